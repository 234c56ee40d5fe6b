#include "test_requests.h"

#include "fx2_registers.h"

#define TO_DEVICE 0x40
#define FROM_DEVICE 0xC0

static __xdata uint8_t kept[EP0BUF_SIZE];
static uint8_t kept_count;

/* The data stage waits (the chip NAKs it) until EP0 is armed by a write of EP0BCL; the bytes are
 * in EP0BUF, and their number in EP0BCL, once BUSY clears. HSNAK is cleared only then: the host
 * takes the request as done at the status stage. */
static void keep_data(void) {
    uint8_t i;
    EP0BCL = 0;
    while (EP0CS & EP0CS_BUSY) {
    }
    kept_count = EP0BCL;
    for (i = 0; i < kept_count; ++i) {
        kept[i] = EP0BUF[i];
    }
    EP0CS = EP0CS_HSNAK;
}

static void give_data(uint8_t length) {
    uint8_t i;
    uint8_t count = length < kept_count ? length : kept_count;
    for (i = 0; i < count; ++i) {
        EP0BUF[i] = kept[i];
    }
    EP0BCH = 0;
    EP0BCL = count;
    EP0CS = EP0CS_HSNAK;
}

uint8_t test_requests_answer(void) {
    uint8_t length_high = SETUPDAT[7];
    uint8_t length = SETUPDAT[6];
    if (SETUPDAT[1] != TEST_DATA_REQUEST) {
        return 0;
    }
    if (SETUPDAT[0] == TO_DEVICE && length_high == 0 && length > 0 && length <= EP0BUF_SIZE) {
        keep_data();
    } else if (SETUPDAT[0] == FROM_DEVICE && (length_high != 0 || length > 0)) {
        give_data(length_high != 0 ? EP0BUF_SIZE : length);
    } else if (SETUPDAT[0] == TO_DEVICE || SETUPDAT[0] == FROM_DEVICE) {
        EP0CS = EP0CS_HSNAK | EP0CS_STALL;
    } else {
        return 0;
    }
    return 1;
}
