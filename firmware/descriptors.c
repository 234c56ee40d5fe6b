#include "descriptors.h"

#include "fx2_registers.h"
#include "protocol/settings_block.h"
#include "settings.h"

/* The IDs a blank chip shows, so that the program finds a loaded board with its default list. */
static const uint8_t device[] = {
    18,   DESCRIPTOR_DEVICE,
    0x00, 0x02, /* USB 2.0 */
    0xFF, 0xFF,
    0xFF, 64, /* vendor-specific; endpoint 0 takes 64 bytes */
    0xB4, 0x04,
    0x13, 0x86, /* 04b4:8613 */
    0x01, 0x00,
    1,    2, /* release 0.01; manufacturer string 1, product 2 */
    0,    1, /* no serial number (but from a settings block); one configuration */
};
#define DEVICE_SERIAL_NUMBER_FIELD 16

/* One interface without endpoints of its own: everything happens on endpoint 0, at either
 * speed, so the other-speed configuration is the same but for its type. */
static const uint8_t configuration[] = {
    9,    DESCRIPTOR_CONFIGURATION,
    18,   0,
    1,    CONFIGURATION_VALUE,
    0,    0x80, /* no string (but a settings block's name) */
    50,         /* bus, 100 mA */
    9,    4,
    0,    0,
    0,    0xFF,
    0xFF, 0xFF,
    0,
};

#define CONFIGURATION_STRING_FIELD 6

static const uint8_t qualifier[] = {
    10, DESCRIPTOR_DEVICE_QUALIFIER, 0x00, 0x02, 0xFF, 0xFF, 0xFF, 64, 1, 0,
};

#define MANUFACTURER "fx2-control"
#define PRODUCT "fx2-control board"
/* A reply that fills its last packet needs a zero-length packet after it when the host asked for
 * more, and this firmware sends none: every string descriptor (2 bytes, then 2 a character) stays
 * shorter than one packet, so at most 30 characters. */
#define FITS_ONE_PACKET(text) (2 + 2 * (sizeof(text) - 1) < EP0BUF_SIZE)
_Static_assert(FITS_ONE_PACKET(MANUFACTURER), "the manufacturer string must fit one packet");
_Static_assert(FITS_ONE_PACKET(PRODUCT), "the product string must fit one packet");

static const char* const strings[] = {MANUFACTURER, PRODUCT};
#define STRING_COUNT (sizeof strings / sizeof strings[0])

static uint8_t copy(const uint8_t* bytes, uint8_t length) {
    uint8_t i;
    for (i = 0; i < length; ++i) {
        EP0BUF[i] = bytes[i];
    }
    return length;
}

/* String 0 lists the languages (US English only); the others are ASCII widened to UTF-16LE. */
static uint8_t load_string(uint8_t index) {
    const char* text;
    uint8_t length = 2;
    if (index == 0) {
        EP0BUF[2] = 0x09;
        EP0BUF[3] = 0x04;
        length = 4;
    } else if (index <= STRING_COUNT) {
        for (text = strings[index - 1]; *text != 0; ++text) {
            EP0BUF[length++] = (uint8_t)*text;
            EP0BUF[length++] = 0;
        }
    } else {
        return 0;
    }
    EP0BUF[0] = length;
    EP0BUF[1] = DESCRIPTOR_STRING;
    return length;
}

uint8_t descriptors_load(uint8_t type, uint8_t index) {
    uint8_t length;
    switch (type) {
        case DESCRIPTOR_DEVICE:
            if (index != 0) {
                return 0;
            }
            length = copy(device, sizeof device);
            if (settings_serial() != 0) {
                EP0BUF[DEVICE_SERIAL_NUMBER_FIELD] = SETTINGS_SERIAL_STRING_INDEX;
            }
            return length;
        case DESCRIPTOR_DEVICE_QUALIFIER:
            return index == 0 ? copy(qualifier, sizeof qualifier) : 0;
        case DESCRIPTOR_CONFIGURATION:
        case DESCRIPTOR_OTHER_SPEED_CONFIGURATION:
            if (index != 0) {
                return 0;
            }
            length = copy(configuration, sizeof configuration);
            EP0BUF[1] = type;
            if (settings_name() != 0) {
                EP0BUF[CONFIGURATION_STRING_FIELD] = SETTINGS_NAME_STRING_INDEX;
            }
            return length;
        case DESCRIPTOR_STRING:
            return load_string(index);
        default:
            return 0;
    }
}

uint16_t descriptors_pointer(uint8_t type, uint8_t index) {
    if (type != DESCRIPTOR_STRING) {
        return 0;
    }
    return index == SETTINGS_SERIAL_STRING_INDEX ? settings_serial()
           : index == SETTINGS_NAME_STRING_INDEX ? settings_name()
                                                 : 0;
}
