#include "cli/eeprom_output.h"

#include <string.h>

#include "cli/output_format.h"
#include "cli/terminal_text.h"

void format_eeprom_part(struct text_buffer* line, const struct fx2_eeprom_part* part) {
    if (part->bus_address == 0) {
        text_add(line, "part: none (no EEPROM answers on the board's I2C bus, at 0x50 or 0x51)");
        return;
    }
    text_printf(line, "part: %zu bytes at I2C 0x%02X, %s addresses, written %u bytes at a time",
                part->size, part->bus_address, part->address_bytes == 1 ? "one-byte" : "two-byte",
                part->page_size);
}

void format_eeprom_power_up(struct text_buffer* line, const struct fx2_eeprom_part* part) {
    static const char* const kFound[] = {"no part", "a part of one-byte addresses",
                                         "a part of two-byte addresses"};
    text_printf(line, "at power-up: the boot ROM found %s; the firmware %s",
                part->found_at_power_up < 3 ? kFound[part->found_at_power_up] : "a part",
                part->took_settings ? "took its settings" : "took no settings");
}

void format_next_boot(struct text_buffer* line, const struct fx2_eeprom_contents* contents,
                      const char* reason) {
    text_add(line, "next power-up: ");
    switch (contents->boot) {
        case FX2_BOOT_BLANK:
            text_add(line, "a blank chip (04b4:8613): the EEPROM boots nothing");
            break;
        case FX2_BOOT_IDS:
            text_printf(line, "a blank chip with the EEPROM's IDs %04x:%04x, release 0x%04X",
                        contents->vid, contents->pid, contents->did);
            break;
        case FX2_BOOT_FIRMWARE:
            text_printf(line,
                        "the EEPROM's firmware, %zu bytes in %zu records, run with config "
                        "0x%02X (I2C at %s kHz",
                        contents->loaded, contents->records, contents->config,
                        (contents->config & 0x01) != 0 ? "400" : "100");
            text_add(line, (contents->config & 0x40) != 0
                               ? ", off the bus until the firmware connects)"
                               : ", on the bus as the chip's core until the firmware takes over)");
            break;
        case FX2_BOOT_BROKEN:
            text_add(line, "the chip would not start: ");
            add_for_the_terminal(line, reason, strlen(reason));
            break;
    }
}

/* " B0=1 B1=0": each line that is an output at power-up, with its level. */
static void AddPowerOn(struct text_buffer* line, const struct fx2_power_on* power_on) {
    bool any = false;
    for (unsigned port = 0; port < FX2_PORT_COUNT; ++port) {
        for (unsigned bit = 0; bit < 8; ++bit) {
            if ((power_on->outputs[port] & 1u << bit) != 0) {
                text_printf(line, " %c%u=%u", port_letter((uint8_t)port), bit,
                            (power_on->levels[port] >> bit) & 1u);
                any = true;
            }
        }
    }
    if (!any) {
        text_add(line, " none, every line an input");
    }
}

void format_eeprom_settings(struct text_buffer* line, const struct fx2_eeprom_contents* contents) {
    if (!contents->has_settings) {
        text_add(line, "settings: none");
        return;
    }
    text_add(line, "settings: serial ");
    if (contents->serial[0] == '\0') {
        text_add(line, "none");
    } else {
        add_for_the_terminal(line, contents->serial, strlen(contents->serial));
    }
    text_add(line, ", name ");
    if (contents->name[0] == '\0') {
        text_add(line, "none");
    } else {
        text_add_char(line, '"');
        add_for_the_terminal(line, contents->name, strlen(contents->name));
        text_add_char(line, '"');
    }
    text_add(line, ", outputs at power-up:");
    AddPowerOn(line, &contents->power_on);
}
