/* Prints what a device node answers to the calls that libusb 1.0 and 0.1 make on it besides
 * transfers: read() of its descriptors, whole and in pieces, and the ioctls that ask about the
 * device, its connection and its drivers, or claim an interface. One line a call, the same on
 * every run, so that the lines of an emulated node can be compared with the kernel's own.
 *
 * usbfs_answers NODE */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <linux/usbdevice_fs.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

static void Outcome(const char* call, int result) {
    if (result < 0) {
        printf("%s: -1 %s\n", call, strerrorname_np(errno));
    } else {
        printf("%s: %d\n", call, result);
    }
}

static void Bytes(const char* call, ssize_t count, const unsigned char* bytes) {
    if (count < 0) {
        printf("%s: -1 %s\n", call, strerrorname_np(errno));
        return;
    }
    printf("%s: %zd", call, count);
    for (ssize_t i = 0; i < count; ++i) {
        printf("%s%02x", i == 0 ? " " : "", bytes[i]);
    }
    printf("\n");
}

/* The whole file at once, then from a second descriptor in two pieces split inside the device
 * descriptor, then past its end. */
static void Reads(const char* node, int fd) {
    unsigned char whole[4096];
    Bytes("read", read(fd, whole, sizeof whole), whole);
    Bytes("read at the end", read(fd, whole, sizeof whole), whole);
    const int again = open(node, O_RDONLY | O_CLOEXEC);
    if (again < 0) {
        Outcome("open again", again);
        return;
    }
    unsigned char piece[4096];
    Bytes("read 10", read(again, piece, 10), piece);
    Bytes("read the rest", read(again, piece, sizeof piece), piece);
    close(again);
}

static void Questions(int fd) {
    __u32 capabilities = 0;
    const int got = ioctl(fd, USBDEVFS_GET_CAPABILITIES, &capabilities);
    if (got < 0) {
        Outcome("GET_CAPABILITIES", got);
    } else {
        printf("GET_CAPABILITIES: %d 0x%x\n", got, capabilities);
    }
    struct usbdevfs_connectinfo connection = {0};
    const int connected = ioctl(fd, USBDEVFS_CONNECTINFO, &connection);
    if (connected < 0) {
        Outcome("CONNECTINFO", connected);
    } else {
        printf("CONNECTINFO: %d devnum=%u slow=%u\n", connected, connection.devnum,
               connection.slow);
    }
    Outcome("GET_SPEED", ioctl(fd, USBDEVFS_GET_SPEED));
    struct usbdevfs_conninfo_ex extended;
    memset(&extended, 0xEE, sizeof extended);
    const int told = ioctl(fd, USBDEVFS_CONNINFO_EX(sizeof extended), &extended);
    if (told < 0) {
        Outcome("CONNINFO_EX", told);
    } else {
        printf("CONNINFO_EX: %d size=%u busnum=%u devnum=%u speed=%u ports=%u", told, extended.size,
               extended.busnum, extended.devnum, extended.speed, extended.num_ports);
        for (unsigned i = 0; i < extended.num_ports && i < sizeof extended.ports; ++i) {
            printf(" %u", extended.ports[i]);
        }
        printf("\n");
    }
}

static void Drivers(int fd) {
    for (unsigned interface = 0; interface < 2; ++interface) {
        struct usbdevfs_getdriver driver = {.interface = interface};
        char call[40];
        snprintf(call, sizeof call, "GETDRIVER %u", interface);
        const int got = ioctl(fd, USBDEVFS_GETDRIVER, &driver);
        if (got < 0) {
            Outcome(call, got);
        } else {
            printf("%s: %d %.*s\n", call, got, (int)sizeof driver.driver, driver.driver);
        }
    }
    struct usbdevfs_ioctl detach = {.ifno = 0, .ioctl_code = USBDEVFS_DISCONNECT};
    Outcome("IOCTL DISCONNECT 0", ioctl(fd, USBDEVFS_IOCTL, &detach));
    for (unsigned interface = 0; interface < 2; ++interface) {
        char call[40];
        snprintf(call, sizeof call, "CLAIMINTERFACE %u", interface);
        Outcome(call, ioctl(fd, USBDEVFS_CLAIMINTERFACE, &interface));
    }
    unsigned interface = 0;
    Outcome("CLAIMINTERFACE 0 again", ioctl(fd, USBDEVFS_CLAIMINTERFACE, &interface));
    Outcome("RELEASEINTERFACE 0", ioctl(fd, USBDEVFS_RELEASEINTERFACE, &interface));
    Outcome("RELEASEINTERFACE 0 again", ioctl(fd, USBDEVFS_RELEASEINTERFACE, &interface));
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: usbfs_answers NODE\n");
        return 2;
    }
    const int fd = open(argv[1], O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        fprintf(stderr, "usbfs_answers: cannot open %s: %s\n", argv[1], strerror(errno));
        return 1;
    }
    Reads(argv[1], fd);
    Questions(fd);
    Drivers(fd);
    const unsigned char nothing = 0;
    Outcome("write", (int)write(fd, &nothing, 1));
    close(fd);
    return 0;
}
