/* The board's own USB descriptors, shown once the firmware has taken the bus over from the
 * chip's built-in ones. The product string tells a loaded board from a blank chip with the same
 * IDs: the udev rule loads only chips without one. */
#ifndef FX2_CONTROL_DESCRIPTORS_H
#define FX2_CONTROL_DESCRIPTORS_H

#include <stdint.h>

#define DESCRIPTOR_DEVICE 1
#define DESCRIPTOR_CONFIGURATION 2
#define DESCRIPTOR_STRING 3
#define DESCRIPTOR_DEVICE_QUALIFIER 6
#define DESCRIPTOR_OTHER_SPEED_CONFIGURATION 7

#define CONFIGURATION_VALUE 1

/* Puts the descriptor into EP0BUF and returns its length; 0 if the board has no such one there. */
uint8_t descriptors_load(uint8_t type, uint8_t index);
/* Where a descriptor lies that the chip sends itself, in as many packets as it takes (the
 * settings block's strings, up to 254 bytes); 0 if it is not one of those. */
uint16_t descriptors_pointer(uint8_t type, uint8_t index);

#endif
