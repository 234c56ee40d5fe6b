"""What the board's device node answers besides transfers, line by line as usbfs_answers prints
it: read() of the descriptors and the ioctls libusb 1.0 and 0.1 ask the node. One table for both
ends: the testbed (usbfs_test.py) and the kernel's usbfs in the VM stage, whose answers it was
read from (with the kernel's usbtest let go of the board's interface first)."""

from usb_sysfs_table import MODEL_DESCRIPTORS

# The kernel offers the mapping of URB buffers too (USBDEVFS_CAP_MMAP, 0x20), which a node in a
# testbed cannot give.
CAPABILITIES = {"testbed": "0x1df", "kernel": "0x1ff"}


def expected(end, bus=1):
    split = 10 * 2
    return [
        f"read: {len(MODEL_DESCRIPTORS) // 2} {MODEL_DESCRIPTORS}",
        "read at the end: 0",
        f"read 10: 10 {MODEL_DESCRIPTORS[:split]}",
        f"read the rest: {(len(MODEL_DESCRIPTORS) - split) // 2} {MODEL_DESCRIPTORS[split:]}",
        f"GET_CAPABILITIES: 0 {CAPABILITIES[end]}",
        "CONNECTINFO: 0 devnum=2 slow=0",
        "GET_SPEED: 3",
        f"CONNINFO_EX: 0 size=24 busnum={bus} devnum=2 speed=3 ports=1 1",
        "GETDRIVER 0: -1 ENODATA",
        "GETDRIVER 1: -1 ENODATA",
        "IOCTL DISCONNECT 0: -1 ENODATA",
        "CLAIMINTERFACE 0: 0",
        "CLAIMINTERFACE 1: -1 ENOENT",
        "CLAIMINTERFACE 0 again: 0",
        "RELEASEINTERFACE 0: 0",
        "RELEASEINTERFACE 0 again: -1 EINVAL",
        "write: -1 EINVAL",
    ]
