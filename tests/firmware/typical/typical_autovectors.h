/* The USB interrupt's handlers, entered through the jump table of typical_autovectors.c. */
#ifndef FX2_CONTROL_TYPICAL_AUTOVECTORS_H
#define FX2_CONTROL_TYPICAL_AUTOVECTORS_H

void sudav_isr(void) __interrupt;
void ures_isr(void) __interrupt;
void susp_isr(void) __interrupt;
/* At 0x0043, the USB interrupt's vector: sdcc writes the jump there, to the table. */
void usb_autovectors(void) __interrupt(8) __naked;

#endif
