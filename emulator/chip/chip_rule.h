// A rule of the chip that the simulated chip enforces on a firmware, as its tables state them
// (usb_engine_rules.h for the USB engine, i2c_rules.h for the I2C controller): one row each.
#pragma once

#include <cstddef>
#include <string_view>

template <typename Id>
struct ChipRuleText {
    Id id;
    std::string_view name;  // as protocol errors name it
    bool convention;        // stricter than the chip
    std::string_view registers;
    std::string_view rule;
    std::string_view chipDoes;
    std::string_view faultCaught;
};

// The row of rule in rules; every rule has one.
template <typename Id, std::size_t N>
constexpr const ChipRuleText<Id>& RuleText(const ChipRuleText<Id> (&rules)[N], Id rule) {
    for (const ChipRuleText<Id>& text : rules) {
        if (text.id == rule) {
            return text;
        }
    }
    return rules[0];
}
