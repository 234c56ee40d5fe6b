#include "driver/board_choice.h"

#include <cstdlib>
#include <mutex>

#include "driver/failure_report.h"

namespace {

std::mutex& ChoiceMutex() {
    static std::mutex mutex;
    return mutex;
}

std::optional<BoardChoice>& ProgramsChoice() {
    static std::optional<BoardChoice> choice;
    return choice;
}

}  // namespace

void ChooseEzusbBoard(std::optional<BoardChoice> choice) {
    const std::lock_guard lock(ChoiceMutex());
    ProgramsChoice() = std::move(choice);
}

std::optional<BoardChoice> ChosenBoardFor(unsigned index, bool& malformed) {
    malformed = false;
    if (index != 0) {
        return std::nullopt;
    }
    {
        const std::lock_guard lock(ChoiceMutex());
        if (ProgramsChoice()) {
            return ProgramsChoice();
        }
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
