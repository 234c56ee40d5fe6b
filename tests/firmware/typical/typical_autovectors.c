/* INT2's jump table, at the start of a page (the build places its code area, INT2AV): the chip
 * keeps the jump's high byte at 0x0043 and makes the low byte the source's offset. Only the
 * sources the firmware enables have a handler; the rest return. */
#pragma codeseg INT2AV
#include "typical_autovectors.h"

/* The assembly is one instruction a line, which the formatter would join. */
/* clang-format off */
void usb_autovectors(void) __interrupt(8) __naked {
    __asm
    ljmp _sudav_isr ; 0x00 SUDAV
    nop
    reti            ; 0x04 SOF
    nop
    nop
    nop
    reti            ; 0x08 SUTOK
    nop
    nop
    nop
    ljmp _susp_isr  ; 0x0C SUSP
    nop
    ljmp _ures_isr  ; 0x10 URES
    nop
    __endasm;
}
/* clang-format on */
