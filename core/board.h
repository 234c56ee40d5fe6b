/* One open board, and the one road of every request to it: a control transfer on endpoint 0,
 * bounded by the transfer timeout, whose outcome is a code and, on failure, the reason. */
#ifndef FX2_CORE_BOARD_H
#define FX2_CORE_BOARD_H

#include <stdint.h>

#include "core/board_selector.h"
#include "fx2control.h"

#ifdef __cplusplus
extern "C" {
#endif

struct core_board;

/* What goes out as the setup packet, less wLength (the length of the data stage). */
struct core_setup {
    uint8_t request_type; /* direction bit 7, type bits 6-5, recipient bits 4-0 */
    uint8_t request;
    uint16_t value;
    uint16_t index;
};

/* How long one control transfer may take: 1000 ms, enough for any board that answers at all. */
#define CORE_TRANSFER_TIMEOUT_MS 1000

/* Bounds the requests of boards opened from now on by another time and returns the bound it
 * replaces. Programs never call it: tests do, so that a board that never answers costs them
 * milliseconds instead of a second. */
unsigned core_replace_transfer_timeout_ms(unsigned milliseconds);
/* The bound that boards opened now get. */
unsigned core_transfer_timeout_ms(void);

/* Opens the board selector names; NULL: the one FX2_CONTROL_BOARD names, else the first. Sends
 * nothing. Returns 0 and the board in *board, or the failure with its reason (logged):
 * FX2_ERROR_INVALID_ARGUMENT (a malformed FX2_CONTROL_BOARD or FX2_CONTROL_USB_IDS),
 * FX2_ERROR_NO_BOARD, FX2_ERROR_ACCESS, FX2_ERROR_BUSY, FX2_ERROR_IO, FX2_ERROR_NO_RESOURCES. */
int core_open_board(const struct core_selector* selector, struct core_board** board);

/* Closes it; NULL is fine. */
void core_close_board(struct core_board* board);

/* One control transfer, as the setup packet's fields say it, whose data stage is data (length
 * bytes): read into it when the direction is to the host, sent from it otherwise. Returns 0 with
 * *transferred the count the transfer moved, or the failure with its reason naming the request
 * as a person knows it ("reading port A: ..."): FX2_ERROR_REFUSED (a stall, not logged: the
 * board's own answer), FX2_ERROR_TIMEOUT, FX2_ERROR_GONE, FX2_ERROR_IO and the others
 * libusb_errors.h maps. One transfer at a time on a board: the caller keeps them from
 * overlapping, and from its close. The fields come one by one, as libusb takes them: gathered
 * into a struct, they went through memory in a way that stalled the processor for longer than
 * everything else of ours on the request's path. */
int core_transfer(struct core_board* board, uint8_t request_type, uint8_t request, uint16_t value,
                  uint16_t index, unsigned char* data, uint16_t length, uint16_t* transferred);

/* "reading port A", "writing 0x1F to port B", "sending the mode word 0x0954": what a request does,
 * as a sentence names it, into text (size bytes). Returns text. */
char* core_name_request(char* text, size_t size, const struct core_setup* setup);

/* Room for a request's name. */
#define CORE_REQUEST_NAME_SIZE 80

#ifdef __cplusplus
}
#endif

#endif
