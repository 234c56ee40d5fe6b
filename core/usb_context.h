/* The core's one libusb context, shared by every open board and every listing. It is made when
 * the first one needs it and ended when the last lets it go: a board kept open costs only its
 * device node, and once every board is closed nothing of libusb is left in the process. */
#ifndef FX2_CORE_USB_CONTEXT_H
#define FX2_CORE_USB_CONTEXT_H

#ifdef __cplusplus
extern "C" {
#endif

struct libusb_context;

/* The context, made now if nothing holds it, for the caller to release once. On failure returns
 * NULL and stores libusb_init's error in *libusb_error. */
struct libusb_context* core_context_acquire(int* libusb_error);

/* Lets go of one acquisition; the last ends the context. */
void core_context_release(void);

#ifdef __cplusplus
}
#endif

#endif
