// The rules for what a person types: a port value, a mode word, a board selector.
#include <string>

#include "board/mode_setting.h"
#include "call_reasons.h"
#include "driver/board_selector.h"
#include "fx2control.h"
#include "port_value/port_value.h"

// The public header must stand alone, so it states these two words itself; they are the board's.
static_assert(FX2_MODE_WORD_DEFAULT == ModeWord(kOperatingMode));
static_assert(FX2_MODE_WORD_RESERVED == kModeWordAlwaysClear);

extern "C" int fx2_parse_value(const char* text, unsigned int* value) {
    fx2lib::CallReasons reasons;
    const auto parsed = text != nullptr ? ParsePortValue(text) : std::nullopt;
    if (!parsed || value == nullptr) {
        return reasons.Fail(FX2_ERROR_INVALID_ARGUMENT,
                            "expected a byte, 0 to 255, such as 10, FF, 0x1F or $1F");
    }
    *value = *parsed;
    return FX2_OK;
}

extern "C" int fx2_parse_mode_word(const char* text, unsigned int* word) {
    fx2lib::CallReasons reasons;
    const auto parsed = text != nullptr ? ParseWordValue(text) : std::nullopt;
    if (!parsed || (*parsed & kModeWordAlwaysClear) != 0 || word == nullptr) {
        return reasons.Fail(FX2_ERROR_INVALID_ARGUMENT,
                            "expected a mode word, 0 to 0xFFFF with bit 13 clear, written as a "
                            "port value is (0954 is decimal)");
    }
    *word = *parsed;
    return FX2_OK;
}

extern "C" int fx2_check_selector(const char* text) {
    fx2lib::CallReasons reasons;
    if (text == nullptr || !ParseBoardSelector(text)) {
        return reasons.Fail(FX2_ERROR_INVALID_ARGUMENT,
                            std::string("expected ") + kBoardSelectorForm);
    }
    return FX2_OK;
}

extern "C" const char* fx2_last_reason(void) { return fx2lib::LastReason(); }

extern "C" void fx2_set_log_handler(fx2_log_handler handler, void* user_data) {
    fx2lib::SetLogHandler(handler, user_data);
}

extern "C" const char* fx2_version(void) { return FX2_CONTROL_VERSION; }
