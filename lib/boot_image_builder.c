/* The C2 image of a firmware for the boot EEPROM (protocol/boot_image.h) with the settings block
 * behind it, and flashing it: everything a person asked for is checked before the board is sent
 * anything. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/reasons.h"
#include "fx2control.h"
#include "lib/installed_firmware.h"
#include "lib/intel_hex.h"
#include "lib/regular_file.h"
#include "lib/settings_block.h"
#include "lib/unique_memory.h"
#include "protocol/boot_image.h"
#include "usb_id/usb_id.h"

/* More than 16 KB of firmware takes as Intel HEX: a larger file is no firmware for the chip. */
#define LARGEST_FIRMWARE_FILE (1u << 20)
/* The I2C bus at 400 kHz once loaded, which every part on a board at 3.3 V takes; the board off
 * the bus until the firmware connects it, which ours does as it starts, so that the host never
 * sees the chip's core before it. */
#define FLASH_CONFIG (BOOT_CONFIG_400KHZ | BOOT_CONFIG_DISCON)

_Static_assert(FLASH_CONFIG == 0x41, "the config byte fx2control.h names");

/* The firmware file read and checked; 0 or the failure, said. */
static int LoadFirmware(const char* firmware, struct lib_firmware* loaded) {
    char installed[LIB_PATH_QUOTE_SIZE];
    const char* path = firmware;
    if (path == NULL) {
        if (!lib_installed_firmware(installed, sizeof installed)) {
            return core_fail(FX2_ERROR_INVALID_ARGUMENT,
                             "cannot tell where fx2-control's firmware is installed: name the "
                             "firmware to flash");
        }
        path = installed;
    }
    char shown[LIB_PATH_QUOTE_SIZE];
    core_clean_text(shown, sizeof shown, path, strlen(path));
    char* text = NULL;
    size_t length = 0;
    int system_error = 0;
    const int read =
        lib_read_regular_file(path, "the firmware", shown, false, LARGEST_FIRMWARE_FILE,
                              "no firmware for the chip", &text, &length, &system_error);
    if (read != FX2_OK) {
        return read;
    }
    const int parsed = lib_parse_intel_hex(text, length, shown, loaded);
    free(text);
    return parsed;
}

static size_t AddRecord(unsigned char* image, size_t at, bool last, unsigned address,
                        const unsigned char* data, size_t count) {
    image[at++] = (unsigned char)((last ? BOOT_RECORD_LAST : 0) | count >> 8);
    image[at++] = (unsigned char)count;
    image[at++] = (unsigned char)(address >> 8);
    image[at++] = (unsigned char)address;
    memcpy(image + at, data, count);
    return at + count;
}

/* The records of every run of bytes the firmware gives, in address order, into image from
 * byte 8 (which has room for all of them); returns where they end. */
static size_t AddFirmware(const struct lib_firmware* firmware, unsigned char* image) {
    size_t at = BOOT_IMAGE_HEADER_LENGTH;
    for (uint32_t address = 0; address < LIB_MEMORY_SIZE;) {
        if (!firmware->given[address]) {
            ++address;
            continue;
        }
        uint32_t end = address;
        while (end < LIB_MEMORY_SIZE && firmware->given[end] && end - address < BOOT_RECORD_MOST) {
            ++end;
        }
        at = AddRecord(image, at, false, address, firmware->bytes + address, end - address);
        address = end;
    }
    const unsigned char run = 0;
    return AddRecord(image, at, true, BOOT_CPUCS_ADDRESS, &run, 1);
}

/* The image's most bytes: the header, every byte of the RAM with a record header for each
 * BOOT_RECORD_MOST of them (and for each run: one a byte at the worst), the CPUCS record, the
 * settings. */
static size_t MostImageBytes(void) {
    const size_t ram = LIB_RAM_END + (LIB_DATA_RAM_END - LIB_DATA_RAM_FIRST);
    return BOOT_IMAGE_HEADER_LENGTH + ram * (1 + BOOT_RECORD_HEADER_LENGTH) +
           BOOT_RECORD_HEADER_LENGTH + 1 + SETTINGS_LONGEST;
}

int fx2_eeprom_build_image(const char* firmware, const struct fx2_eeprom_settings* settings,
                           unsigned char** image, size_t* length) {
    if (image == NULL || length == NULL) {
        return core_fail(FX2_ERROR_INVALID_ARGUMENT,
                         "fx2_eeprom_build_image got NULL for the image or its length");
    }
    *image = NULL;
    *length = 0;
    unsigned char block[SETTINGS_LONGEST];
    size_t block_length = 0;
    if (settings != NULL) {
        const int made = lib_make_settings_block(settings, block, &block_length);
        if (made != FX2_OK) {
            return made;
        }
    }
    struct lib_firmware loaded;
    const int code = LoadFirmware(firmware, &loaded);
    if (code != FX2_OK) {
        return code;
    }
    unsigned char* built = lib_unique_alloc(MostImageBytes());
    if (built == NULL) {
        lib_free_firmware(&loaded);
        return core_fail(FX2_ERROR_NO_RESOURCES, "out of memory for the boot image");
    }
    const unsigned char header[BOOT_IMAGE_HEADER_LENGTH] = {BOOT_IMAGE_LOAD,
                                                            USB_ID_DEFAULT_VENDOR & 0xFF,
                                                            USB_ID_DEFAULT_VENDOR >> 8,
                                                            USB_ID_DEFAULT_PRODUCT & 0xFF,
                                                            USB_ID_DEFAULT_PRODUCT >> 8,
                                                            0,
                                                            0,
                                                            FLASH_CONFIG};
    memcpy(built, header, sizeof header);
    size_t end = AddFirmware(&loaded, built);
    lib_free_firmware(&loaded);
    memcpy(built + end, block, block_length);
    *image = built;
    *length = end + block_length;
    return FX2_OK;
}

void fx2_eeprom_free_image(unsigned char* image) {
    if (image != NULL) {
        lib_unique_free(image);
    }
}

int fx2_eeprom_flash(fx2_board* board, const char* firmware,
                     const struct fx2_eeprom_settings* settings, fx2_progress_handler progress,
                     void* user_data) {
    unsigned char* image = NULL;
    size_t length = 0;
    int code = fx2_eeprom_build_image(firmware, settings, &image, &length);
    if (code == FX2_OK) {
        code = fx2_eeprom_write(board, image, length, progress, user_data);
        fx2_eeprom_free_image(image);
    }
    return code;
}
