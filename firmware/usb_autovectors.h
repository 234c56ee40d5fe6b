/* The jump table the USB interrupt (INT2) enters through its autovector: an entry of 4 bytes
 * for each source, at the offset the chip puts into the jump at 0x0043 (INT2IVEC). The build
 * places the table at the start of a page (USB_AUTOVECTORS_PAGE). */
#ifndef FX2_CONTROL_USB_AUTOVECTORS_H
#define FX2_CONTROL_USB_AUTOVECTORS_H

/* Named here so that the image's vector at 0x0043 jumps to the table. */
void usb_autovectors(void) __interrupt(8) __naked;

#endif
