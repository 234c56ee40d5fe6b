#include "cli/eeprom_arguments.h"

#include <string.h>

#include "cli/line_arguments.h"

static const struct {
    const char* word;
    enum eeprom_action action;
    bool file; /* it takes FILE */
    bool writes;
} kActions[] = {
    {"info", EEPROM_INFO, false, false},  {"read", EEPROM_READ, true, false},
    {"write", EEPROM_WRITE, true, true},  {"verify", EEPROM_VERIFY, true, false},
    {"flash", EEPROM_FLASH, false, true}, {"erase", EEPROM_ERASE, false, true},
};
#define ACTION_COUNT (sizeof kActions / sizeof kActions[0])
#define ACTIONS "info, read FILE, write FILE, verify FILE, flash or erase"

/* Which actions each option goes with, as a sentence says it. */
static const struct {
    enum option_row row;
    const char* goes_with;
} kActionOptions[] = {
    {OPTION_SERIAL, "flash"},
    {OPTION_NAME, "flash"},
    {OPTION_POWER_ON, "flash"},
    {OPTION_FIRMWARE, "flash"},
    {OPTION_BACKUP, "write, flash and erase"},
    {OPTION_FORCE, "write, flash and erase"},
};

static bool GoesWith(enum option_row row, size_t action) {
    const bool writes = kActions[action].writes;
    const bool flash = kActions[action].action == EEPROM_FLASH;
    return row == OPTION_BACKUP || row == OPTION_FORCE ? writes : flash;
}

static bool CheckOptions(const struct eeprom_words* words, size_t action,
                         struct text_buffer* error) {
    for (size_t i = 0; i < sizeof kActionOptions / sizeof kActionOptions[0]; ++i) {
        const enum option_row row = kActionOptions[i].row;
        if (words->given[row] && !GoesWith(row, action)) {
            text_printf(error, "--%s goes with eeprom %s, not with eeprom %s",
                        kOptionDefinitions[row].name, kActionOptions[i].goes_with,
                        kActions[action].word);
            return false;
        }
    }
    if (words->given[OPTION_BACKUP] && words->given[OPTION_FORCE]) {
        text_add(error, "--backup and --force exclude each other");
        return false;
    }
    return true;
}

bool take_eeprom_arguments(const struct eeprom_words* words, struct invocation* invocation,
                           struct text_buffer* error) {
    if (words->count == 0) {
        text_add(error, "eeprom needs what to do: " ACTIONS);
        return false;
    }
    size_t action = 0;
    while (action < ACTION_COUNT && strcmp(words->arguments[0], kActions[action].word) != 0) {
        ++action;
    }
    if (action == ACTION_COUNT) {
        text_add(error, "unknown eeprom action ");
        text_add_quoted(error, words->arguments[0]);
        text_add(error, ": expected " ACTIONS);
        return false;
    }
    const size_t wanted = kActions[action].file ? 2 : 1;
    if (words->count < wanted) {
        text_printf(error, "eeprom %s needs a FILE", kActions[action].word);
        return false;
    }
    if (words->count > wanted) {
        text_add(error, "unexpected argument ");
        text_add_quoted(error, words->arguments[wanted]);
        text_printf(error, " after eeprom %s", kActions[action].word);
        return false;
    }
    if (!CheckOptions(words, action, error)) {
        return false;
    }
    struct eeprom_request* request = &invocation->eeprom;
    request->action = kActions[action].action;
    request->file = kActions[action].file ? words->arguments[1] : NULL;
    request->backup = words->values[OPTION_BACKUP];
    request->force = words->given[OPTION_FORCE];
    request->firmware = words->values[OPTION_FIRMWARE];
    request->settings.serial = words->values[OPTION_SERIAL];
    request->settings.name = words->values[OPTION_NAME];
    return words->power_on_count == 0 ||
           take_power_on_arguments(words->power_on, words->power_on_count,
                                   words->values[OPTION_LINES], invocation, error);
}
