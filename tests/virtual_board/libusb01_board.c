/* A program on the original libusb 0.1 API, as older tools and bindings are written: it lists
 * every device on every bus, finds the board by its USB IDs, opens it, reads its product string
 * and sends the board's three requests. libusb 0.1 reads each device's descriptors with read()
 * from its device node and asks the node for the driver of each interface, so it sees only what
 * usbfs itself serves, not what sysfs shows.
 *
 * libusb01_board [PORT-B-VALUE]   (hexadecimal, default 1F) */
#include <stdio.h>
#include <stdlib.h>
#include <usb.h>

#include "protocol/board_protocol.h"

enum { kBoardVendor = 0x04b4, kBoardProduct = 0x8613, kTimeoutMs = 1000 };

static struct usb_device* ListAndFind(void) {
    struct usb_device* board = NULL;
    for (struct usb_bus* bus = usb_get_busses(); bus != NULL; bus = bus->next) {
        for (struct usb_device* device = bus->devices; device != NULL; device = device->next) {
            const struct usb_device_descriptor* about = &device->descriptor;
            printf("bus %s device %s: ID %04x:%04x class %02x, %u configuration(s)", bus->dirname,
                   device->filename, about->idVendor, about->idProduct, about->bDeviceClass,
                   about->bNumConfigurations);
            if (device->config != NULL) {
                printf(", %u interface(s), %u mA", device->config[0].bNumInterfaces,
                       device->config[0].MaxPower * 2U);
            }
            printf("\n");
            if (board == NULL && about->idVendor == kBoardVendor &&
                about->idProduct == kBoardProduct) {
                board = device;
            }
        }
    }
    return board;
}

/* One of the board's requests; the reply's bytes, or the failure. */
static int Request(usb_dev_handle* handle, const char* what, int request, int value, int index) {
    char reply[BOARD_REPLY_LENGTH] = {0};
    const int got = usb_control_msg(handle, BOARD_REQUEST_TYPE, request, value, index, reply,
                                    sizeof reply, kTimeoutMs);
    if (got < 0) {
        printf("%s: failed: %s\n", what, usb_strerror());
        return -1;
    }
    printf("%s: %d bytes:", what, got);
    for (int i = 0; i < got; ++i) {
        printf(" %02X", (unsigned char)reply[i]);
    }
    printf("\n");
    return got == BOARD_REPLY_LENGTH ? (unsigned char)reply[0] : -1;
}

int main(int argc, char** argv) {
    const long portB = argc > 1 ? strtol(argv[1], NULL, 16) : 0x1F;
    usb_init();
    usb_find_busses();
    usb_find_devices();
    struct usb_device* board = ListAndFind();
    if (board == NULL) {
        printf("no board %04x:%04x found\n", kBoardVendor, kBoardProduct);
        return 1;
    }
    usb_dev_handle* handle = usb_open(board);
    if (handle == NULL) {
        printf("cannot open the board: %s\n", usb_strerror());
        return 1;
    }
    char driver[64];
    if (usb_get_driver_np(handle, 0, driver, sizeof driver) == 0) {
        printf("interface 0 is held by the kernel's %s\n", driver);
    } else {
        printf("interface 0 has no driver\n");
    }
    char product[64];
    if (board->descriptor.iProduct != 0 &&
        usb_get_string_simple(handle, board->descriptor.iProduct, product, sizeof product) > 0) {
        printf("product: %s\n", product);
    }
    const int status =
        Request(handle, "mode", BOARD_MODE_REQUEST, 0x0954, 0) < 0 ||
                Request(handle, "write B", BOARD_WRITE_PORT_REQUEST, (int)portB, BOARD_PORT_B) <
                    0 ||
                Request(handle, "read A", BOARD_READ_PORT_REQUEST, 0, BOARD_PORT_A) < 0 ||
                Request(handle, "read B", BOARD_READ_PORT_REQUEST, 0, BOARD_PORT_B) != portB
            ? 1
            : 0;
    usb_close(handle);
    return status;
}
