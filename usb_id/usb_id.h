/* Which USB devices count as a board, and the one form a person writes a USB ID in (the core's
 * FX2_CONTROL_USB_IDS and the virtual board's --usb-id). Plain C, for the core; C++ code takes
 * usb_id_list.h. */
#ifndef FX2_USB_ID_H
#define FX2_USB_ID_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct usb_id {
    uint16_t vendor;
    uint16_t product;
};

/* Replaces the list of IDs to look for when set: "vid:pid[,vid:pid...]" in hexadecimal. */
#define USB_IDS_VARIABLE "FX2_CONTROL_USB_IDS"

/* The chip's own IDs, which it enumerates with while it has no EEPROM. */
#define USB_ID_DEFAULT_VENDOR 0x04b4
#define USB_ID_DEFAULT_PRODUCT 0x8613

/* "vid:pid", each number one to four hexadecimal digits of either case, no prefix, nothing else.
 * false when the text (length bytes) does not follow that form. */
bool usb_id_parse(const char* text, size_t length, struct usb_id* id);

/* How many IDs a list holds if it is well-formed: one more than its commas. */
size_t usb_id_list_length(const char* text, size_t length);

/* "vid:pid[,vid:pid...]": IDs as above, separated by commas, no spaces, no empty items, into ids,
 * which has room for usb_id_list_length of them. false when the text is no such list. */
bool usb_id_parse_list(const char* text, size_t length, struct usb_id* ids);

/* "04b4:8613", as lsusb shows it, into text (USB_ID_TEXT_SIZE bytes, with the NUL). */
#define USB_ID_TEXT_SIZE 10
void usb_id_format(struct usb_id id, char* text);

#ifdef __cplusplus
}
#endif

#endif
