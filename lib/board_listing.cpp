// fx2_list_boards: the driver's list of attached boards, in memory the caller frees with one call.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "call_reasons.h"
#include "driver/board_list.h"
#include "error_codes.h"
#include "fx2control.h"
#include "platform/last_error.h"

namespace {

// One list as handed out: the entries and the strings they point into.
struct HandedOutList {
    std::vector<fx2_board_info> entries;
    std::vector<std::unique_ptr<std::string>> strings;

    const char* Keep(std::string text) {
        strings.push_back(std::make_unique<std::string>(std::move(text)));
        return strings.back()->c_str();
    }
    const char* Keep(const std::optional<std::string>& text) {
        return text ? Keep(*text) : nullptr;
    }
};

// Lists by the address of their first entry, so that freeing asks no count of the caller and a
// pointer that is no list (or one freed already) is let go without harm.
struct HandedOutLists {
    std::mutex mutex;
    std::map<const fx2_board_info*, std::unique_ptr<HandedOutList>> lists;
};

HandedOutLists& Lists() {
    static HandedOutLists lists;
    return lists;
}

std::unique_ptr<HandedOutList> ToEntries(const std::vector<ListedBoard>& boards) {
    auto list = std::make_unique<HandedOutList>();
    // Never empty, so that even a list of no boards has an address of its own.
    list->entries.reserve(boards.size() + 1);
    for (const ListedBoard& board : boards) {
        fx2_board_info entry{};
        entry.index = board.index;
        entry.path = list->Keep(FormatUsbPortPath(board.path));
        entry.vid = board.id.vendor;
        entry.pid = board.id.product;
        entry.product = list->Keep(board.product);
        entry.serial = board.serialNumber && !board.serialNumber->empty()
                           ? list->Keep(*board.serialNumber)
                           : nullptr;
        list->entries.push_back(entry);
    }
    list->entries.push_back(fx2_board_info{});
    return list;
}

}  // namespace

extern "C" int fx2_list_boards(fx2_board_info** boards, size_t* count) {
    fx2lib::CallReasons reasons;
    if (boards == nullptr || count == nullptr) {
        return reasons.Fail(FX2_ERROR_INVALID_ARGUMENT,
                            "fx2_list_boards got NULL for the list or its count");
    }
    *boards = nullptr;
    *count = 0;
    const auto listed = ListEzusbBoards();
    if (!listed) {
        const int code = fx2lib::ErrorOfLastError(GetLastError());
        return reasons.Fail(code, std::string("could not look for boards: ") + fx2_strerror(code));
    }
    auto list = ToEntries(*listed);
    fx2_board_info* first = list->entries.data();
    {
        HandedOutLists& lists = Lists();
        const std::lock_guard lock(lists.mutex);
        lists.lists.emplace(first, std::move(list));
    }
    *boards = first;
    *count = listed->size();
    return FX2_OK;
}

extern "C" void fx2_free_board_list(fx2_board_info* boards) {
    std::unique_ptr<HandedOutList> list;
    {
        HandedOutLists& lists = Lists();
        const std::lock_guard lock(lists.mutex);
        if (const auto found = lists.lists.find(boards); found != lists.lists.end()) {
            list = std::move(found->second);
            lists.lists.erase(found);
        }
    }
}
