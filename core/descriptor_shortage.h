/* Whether libusb ran short of file descriptors, which it does not say: it turns that into an
 * unnamed error (LIBUSB_ERROR_OTHER, LIBUSB_ERROR_IO) or, while it lists the devices, silently
 * leaves out every device whose files it could not open, so that "no board attached" would be a
 * lie. */
#ifndef FX2_CORE_DESCRIPTOR_SHORTAGE_H
#define FX2_CORE_DESCRIPTOR_SHORTAGE_H

#ifdef __cplusplus
extern "C" {
#endif

/* Starts watching the calls made from now on, on this thread. */
void core_shortage_watch(void);

/* EMFILE (this process) or ENFILE (the whole system) if a call since the watch began ran out of
 * descriptors, or if the process could not open CORE_SHORTAGE_HEADROOM more now; else 0. Ask
 * right after the step that failed, while what it holds is still held. */
int core_shortage(void);

/* Twice what listing the devices was measured to hold at once (libusb and libudev, 8): with less
 * room than this, a list that comes back short may have lost devices to the limit. */
#define CORE_SHORTAGE_HEADROOM 16

/* "running out of file descriptors (EMFILE: Too many open files)" for a shortage, into text
 * (size bytes). Returns text. */
char* core_name_shortage(char* text, unsigned long size, int shortage);

#ifdef __cplusplus
}
#endif

#endif
