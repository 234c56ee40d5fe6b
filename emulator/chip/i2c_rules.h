// The rules of the chip's I2C controller that the simulated chip enforces on a firmware, from the
// chip family's register documentation, as usb_engine_rules.h states the USB engine's: each
// says what the controller does, what the simulated chip does about it, and the firmware fault
// it catches. A broken rule fails the request under way (or the next one) and is reported by
// its name; tests/firmware/mutants/ holds a firmware fault for each and shows it caught. What
// the part on the bus does (emulator/model/eeprom_part.h) is not a rule: a firmware that
// misuses it gets what the part gives, wrong bytes or a refused request.
#pragma once

#include <string>
#include <string_view>

#include "emulator/chip/chip_rule.h"

enum class I2cRule {
    Done,
    StopSent,
    LastRead,
    Transfer,
};

using I2cRuleText = ChipRuleText<I2cRule>;

inline constexpr I2cRuleText kI2cRules[] = {
    {I2cRule::Done, "i2c-done", false, "I2CS.DONE, I2DAT",
     "a byte takes 9 clocks of the bus (90 us at 100 kHz, 22.5 us at 400 kHz, I2CTL's 400KHZ); "
     "DONE says it is through, with its acknowledge in ACK, and clears when I2DAT is read or "
     "written",
     "sets DONE once the byte's time has gone by the cycles the firmware ran (chip_time.h), and "
     "fails a write or read of I2DAT before that",
     "DONE not waited for: the byte under way is cut short, or a read takes the byte before it"},
    {I2cRule::StopSent, "i2c-stop", false, "I2CS.STOP",
     "STOP stays set until the STOP condition is out (a bit's time); a START may not be asked "
     "for before",
     "clears STOP a bit's time after the STOP goes out, and fails a START sent while it is set",
     "a START right after a STOP: the STOP is lost, and the part's write cycle with it"},
    {I2cRule::LastRead, "i2c-last-read", true, "I2CS.LASTRD",
     "LASTRD set before the read of I2DAT that starts a read's last byte keeps the controller "
     "from acknowledging that byte, so that the part lets go of the bus; a part whose byte was "
     "acknowledged drives the next byte's first bit, and a STOP then fails where that bit is 0 "
     "(BERR) (a convention where the bit is 1: the STOP then gets through)",
     "fails the STOP after an acknowledged byte whatever the bit, and raises BERR where it is 0",
     "LASTRD not set before the last read: the part holds the bus, the STOP is lost"},
    {I2cRule::Transfer, "i2c-transfer", false, "I2DAT",
     "a write of I2DAT sends the address after a START, and a byte of a write after an "
     "acknowledged address: nothing else",
     "fails a write of I2DAT with no transfer open, or during a read",
     "a byte sent without a START (no part listens) or into a read"},
};

// "rule-name: what", as BrokenRule does for the USB engine's.
inline std::string BrokenI2cRule(I2cRule rule, const std::string& what) {
    const I2cRuleText& text = RuleText(kI2cRules, rule);
    return std::string(text.name) + ": " + what +
           (text.convention ? " (a convention of this project's, stricter than the chip where the "
                              "part's next bit is 1)"
                            : "");
}
