#include "driver/board_choice.h"

#include <cstdlib>
#include <utility>

#include "driver/failure_report.h"

namespace {

// Each thread's own, so that threads that open different boards at the same time each get
// theirs.
std::optional<BoardChoice>& ThisThreadsChoice() {
    thread_local std::optional<BoardChoice> choice;
    return choice;
}

}  // namespace

std::optional<BoardChoice> ChooseEzusbBoard(std::optional<BoardChoice> choice) {
    return std::exchange(ThisThreadsChoice(), std::move(choice));
}

std::optional<BoardChoice> ChosenBoardFor(unsigned index, bool& malformed) {
    malformed = false;
    if (index != 0) {
        return std::nullopt;
    }
    if (ThisThreadsChoice()) {
        return ThisThreadsChoice();
    }
    // Read at every open, like the USB IDs, so that it applies to the next open once set.
    const char* value = std::getenv(kBoardSelectorVariable);
    if (value == nullptr) {
        return std::nullopt;
    }
    const auto selector = ParseBoardSelector(value);
    if (!selector) {
        ReportMalformedBoardSelector(value);
        malformed = true;
        return std::nullopt;
    }
    return BoardChoice{*selector, std::string(kBoardSelectorVariable) + "=" + value};
}
