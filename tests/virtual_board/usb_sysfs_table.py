"""The board in sysfs as the kernel writes it: one table of names and values, and the check that
holds an end to it. Both ends are checked against the same table: the umockdev testbed (run under
fx2-virtual-board, whose preload makes /sys the testbed's) and the kernel itself (in the VM stage,
under fx2-virtual-board --gadget), whose values the table was read from.

    usb_sysfs_table.py END BOARD [BUS]   END: testbed or kernel; BOARD: model, blank or loaded;
                                         BUS: the bus number, 1 unless given

It reads the board at port 1 of the bus (1-1), its interface, their ep_XX folders, the root hub
and its interface, and prints each difference: a value the table does not have, an entry it has
that is missing, an entry that is not in the table at all. Exit status 1 if there was one.

In the table a value is the attribute's text, ("->", NAME) for a link to something named NAME,
or a pair {"testbed": ..., "kernel": ...} where the ends differ by nature (the root hub's host
controller, the device's address: the kernel's counts up with each device the bus has had, the
testbed's is the board's port plus 1). KERNEL_ONLY marks what the kernel writes
and the testbed leaves out, with the reason; a folder marked so is not looked into."""

import os
import platform
import sys


class KernelOnly:
    def __init__(self, why):
        self.why = why


COUNTER = KernelOnly("a count or a time of the kernel's own")
POWER = KernelOnly("runtime power management: counts and states of the kernel's own")
PORTS = KernelOnly("the hub's port devices, which the testbed has none of")
REMOVE = KernelOnly("write-only: it removes the device from the kernel")


# A device's folder that sits in another's, as each device sits in its hub's.
FOLDER = "(a folder)"


def link(name):
    return ("->", name)


def release_parts():
    """The running kernel's version as its root hubs show it: 6.1 is bcdDevice 0601."""
    major, minor = (platform.release().split(".") + ["0"])[:2]
    bcd = lambda number: f"{int(number) % 100:02d}"  # noqa: E731 - two BCD digits
    rev = bcd(major) + bcd("".join(c for c in minor if c.isdigit()) or "0")
    return rev, f"{int(rev, 16):x}"


REV, REV_X = release_parts()


def endpoint(address, attributes, interval_code, packet, interval, kind, direction):
    return {
        "bLength": "07\n", "bEndpointAddress": f"{address}\n", "bmAttributes": f"{attributes}\n",
        "bInterval": f"{interval_code}\n", "wMaxPacketSize": f"{packet}\n", "type": f"{kind}\n",
        "interval": f"{interval}\n", "direction": f"{direction}\n", "uevent": "",
        "power": POWER,
    }


EP_00 = endpoint("00", "00", "00", "0040", "0ms", "Control", "both")

DEVICE_POWER = {
    "power/control": "on\n", "power/level": "on\n", "power/autosuspend": "2\n",
    "power/autosuspend_delay_ms": "2000\n", "power/persist": "1\n", "power/async": "enabled\n",
    **{f"power/{name}": POWER for name in (
        "active_duration", "connected_duration", "runtime_active_kids", "runtime_active_time",
        "runtime_enabled", "runtime_status", "runtime_suspended_time", "runtime_usage")},
}


def minor(bus, address):
    """usbfs's minor number of a device node."""
    return (bus - 1) * 128 + address - 1


def board(bus, address, ids, release, classes, descriptors, strings=True):
    """The board at port 1 of the bus with these IDs ("04b4", "8613"), bcdDevice, device class
    triple ("ff", "00", "00") and descriptors; address: the kernel's for it (the testbed's is
    2)."""
    vendor, product = ids
    dc, dsc, dp = classes
    decimal = "/".join(str(int(c, 16)) for c in classes)
    per_end = {"testbed": 2, "kernel": address}

    def by_address(text):
        return {end: text(number) for end, number in per_end.items()}

    product_property = f"{int(vendor, 16):x}/{int(product, 16):x}/{int(release, 16):x}"
    modalias = (f"usb:v{vendor.upper()}p{product.upper()}d{release}dc{dc.upper()}"
                f"dsc{dsc.upper()}dp{dp.upper()}icFFiscFFipFFin00\n")
    device = {
        "authorized": "1\n", "avoid_reset_quirk": "0\n", "bConfigurationValue": "1\n",
        "bDeviceClass": f"{dc}\n", "bDeviceSubClass": f"{dsc}\n", "bDeviceProtocol": f"{dp}\n",
        "bMaxPacketSize0": "64\n", "bMaxPower": "100mA\n", "bNumConfigurations": "1\n",
        "bNumInterfaces": " 1\n", "bcdDevice": f"{release}\n", "bmAttributes": "80\n",
        "busnum": f"{bus}\n", "configuration": "", "descriptors": descriptors,
        "dev": by_address(lambda n: f"189:{minor(bus, n)}\n"),
        "devnum": by_address(lambda n: f"{n}\n"),
        "devpath": "1\n", "driver": link("usb"), "idProduct": f"{product}\n",
        "idVendor": f"{vendor}\n", "ltm_capable": "no\n", "maxchild": "0\n", "port": PORTS,
        "quirks": "0x0\n", "removable": "unknown\n", "remove": REMOVE, "rx_lanes": "1\n",
        "speed": "480\n", "subsystem": link("usb"), "tx_lanes": "1\n", "urbnum": COUNTER,
        "version": " 2.00\n",
        "uevent": by_address(lambda n: f"MAJOR=189\nMINOR={minor(bus, n)}\n"
                                       f"DEVNAME=bus/usb/{bus:03d}/{n:03d}\n"
                                       f"DEVTYPE=usb_device\nDRIVER=usb\n"
                                       f"PRODUCT={product_property}\nTYPE={decimal}\n"
                                       f"BUSNUM={bus:03d}\nDEVNUM={n:03d}\n"),
        **DEVICE_POWER,
    }
    if strings:
        device.update({"manufacturer": "fx2-control\n", "product": "fx2-control board\n"})
    interface = {
        "authorized": "1\n", "bAlternateSetting": " 0\n", "bInterfaceClass": "ff\n",
        "bInterfaceNumber": "00\n", "bInterfaceProtocol": "ff\n", "bInterfaceSubClass": "ff\n",
        "bNumEndpoints": "00\n", "modalias": modalias, "power": POWER, "subsystem": link("usb"),
        # No driver holds it (the VM stage lets go of the kernel's usbtest first).
        "supports_autosuspend": "1\n",
        "uevent": f"DEVTYPE=usb_interface\nPRODUCT={product_property}\nTYPE={decimal}\n"
                  f"INTERFACE=255/255/255\nMODALIAS={modalias}",
    }
    return {f"{bus}-1": device, f"{bus}-1/{bus}-1:1.0": interface, f"{bus}-1/ep_00": EP_00}


ROOT_HUB_MODALIAS = f"usb:v1D6Bp0002d{REV}dc09dsc00dp01ic09isc00ip00in00\n"


def root_hub(bus):
    """Bus bus's root hub with one port, as the kernel makes a USB 2.0 one."""
    hub = f"usb{bus}"
    return {hub: {
        f"{bus}-1": FOLDER, "authorized": "1\n", "authorized_default": "1\n",
        "avoid_reset_quirk": "0\n",
        "bConfigurationValue": "1\n", "bDeviceClass": "09\n", "bDeviceSubClass": "00\n",
        "bDeviceProtocol": "01\n", "bMaxPacketSize0": "64\n", "bMaxPower": "0mA\n",
        "bNumConfigurations": "1\n", "bNumInterfaces": " 1\n", "bcdDevice": f"{REV}\n",
        "bmAttributes": "e0\n", "busnum": f"{bus}\n", "configuration": "",
        "descriptors": bytes.fromhex(f"12010002090001406b1d0200{REV[2:]}{REV[:2]}030201010902"
                                     f"1900010100e0000904000001090000000705810304000c"),
        "dev": f"189:{minor(bus, 1)}\n", "devnum": "1\n", "devpath": "0\n", "driver": link("usb"),
        "idProduct": "0002\n", "idVendor": "1d6b\n", "interface_authorized_default": "1\n",
        "ltm_capable": "no\n", "maxchild": "1\n", "quirks": "0x0\n", "removable": "unknown\n",
        "remove": REMOVE, "rx_lanes": "1\n", "speed": "480\n", "subsystem": link("usb"),
        "tx_lanes": "1\n", "urbnum": COUNTER, "version": " 2.00\n",
        # The host controller's own: the kernel names the driver behind the bus.
        "manufacturer": {"testbed": f"Linux {platform.release()} umockdev\n",
                         "kernel": f"Linux {platform.release()} dummy_hcd\n"},
        "product": {"testbed": "Emulated host controller\n", "kernel": "Dummy host controller\n"},
        "serial": {"testbed": "umockdev\n", "kernel": "dummy_hcd.0\n"},
        "uevent": f"MAJOR=189\nMINOR={minor(bus, 1)}\nDEVNAME=bus/usb/{bus:03d}/001\n"
                  f"DEVTYPE=usb_device\nDRIVER=usb\nPRODUCT=1d6b/2/{REV_X}\nTYPE=9/0/1\n"
                  f"BUSNUM={bus:03d}\nDEVNUM=001\n",
        "power/control": "auto\n", "power/level": "auto\n", "power/autosuspend": "0\n",
        "power/autosuspend_delay_ms": "0\n", "power/wakeup": "disabled\n",
        "power/async": "enabled\n",
        **{f"power/{name}": POWER for name in (
            "active_duration", "connected_duration", "runtime_active_kids",
            "runtime_active_time", "runtime_enabled", "runtime_status", "runtime_suspended_time",
            "runtime_usage", "wakeup_abort_count", "wakeup_active", "wakeup_active_count",
            "wakeup_count", "wakeup_expire_count", "wakeup_last_time_ms", "wakeup_max_time_ms",
            "wakeup_total_time_ms")},
    }, f"{hub}/ep_00": EP_00, f"{hub}/{bus}-0:1.0": {
        "authorized": "1\n", "bAlternateSetting": " 0\n", "bInterfaceClass": "09\n",
        "bInterfaceNumber": "00\n", "bInterfaceProtocol": "00\n", "bInterfaceSubClass": "00\n",
        "bNumEndpoints": "01\n", "driver": link("hub"), "modalias": ROOT_HUB_MODALIAS,
        "power": POWER, "subsystem": link("usb"), "supports_autosuspend": "1\n",
        f"{hub}-port1": PORTS,
        "uevent": f"DEVTYPE=usb_interface\nDRIVER=hub\nPRODUCT=1d6b/2/{REV_X}\nTYPE=9/0/1\n"
                  f"INTERFACE=9/0/0\nMODALIAS={ROOT_HUB_MODALIAS}",
    }, f"{hub}/{bus}-0:1.0/ep_81": endpoint("81", "03", "0c", "0004", "256ms", "Interrupt",
                                            "in")}


MODEL_DESCRIPTORS = "12010002ff000040b40413860100010200010902120001010080320904000000ffffff00"

def boards(bus, address):
    """Each board the table holds, by name, at port 1 of the bus, the kernel's at address."""
    return {
        # The board model, as fx2-virtual-board attaches it.
        "model": board(bus, address, ("04b4", "8613"), "0001", ("ff", "00", "00"),
                       bytes.fromhex(MODEL_DESCRIPTORS)),
        # A blank chip: its core's tables, with the endpoints of alternate settings 1 and 2 that
        # FunctionFS cannot show (docs/virtual-board.md).
        "blank": board(bus, address, ("04b4", "8613"), "0000", ("ff", "ff", "ff"), {
            "testbed": bytes.fromhex(
                "12010002ffffff40b4041386000000000001090240000101008032"
                "0904000000ffffff00" "0904000102ffffff00" "0705020200020007058602000200"
                "0904000202ffffff00" "07050103400001" "07058103400001"),
            "kernel": bytes.fromhex(
                "12010002ffffff40b404138600000000000109022400010100803209040000"
                "00ffffff000904000100ffffff000904000200ffffff00")}, strings=False),
        # The blank chip once Debian's fxload has loaded the firmware into it: it re-enumerates
        # with the firmware's descriptors, through FunctionFS with a serial number string index
        # of 3 (docs/virtual-board.md).
        "loaded": board(bus, address, ("04b4", "8613"), "0001", ("ff", "ff", "ff"), {
            "testbed": bytes.fromhex(
                "12010002ffffff40b40413860100010200010902120001010080320904000000ffffff00"),
            "kernel": bytes.fromhex(
                "12010002ffffff40b40413860100010203010902120001010080320904000000ffffff00")}),
    }


BOARD_KINDS = ("model", "blank", "loaded")


def expected_value(value, end):
    return value[end] if isinstance(value, dict) else value


def entries(folder, table):
    """What the folder holds, by the names the table uses: the power folder's attributes as
    power/NAME, other subfolders that the table does not name as one entry each."""
    found = {}
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if name == "power" and name not in table and os.path.isdir(path):
            for inner in sorted(os.listdir(path)):
                found[f"power/{inner}"] = os.path.join(path, inner)
        else:
            found[name] = path
    return found


def read(path):
    if os.path.islink(path):
        return link(os.path.basename(os.readlink(path)))
    if os.path.isdir(path):
        return FOLDER
    try:
        with open(path, "rb") as attribute:
            data = attribute.read()
    except OSError as error:
        return f"(cannot be read: {error.strerror})"
    try:
        return data.decode("utf-8") if not data.startswith(b"\x12\x01") else data
    except UnicodeDecodeError:
        return data


def check(end, tables):
    """Every difference between the sysfs of this end and the tables, one line each."""
    differences = []
    for relative, table in tables.items():
        folder = os.path.join("/sys/bus/usb/devices", relative)
        if not os.path.isdir(folder):
            differences.append(f"{relative}: missing")
            continue
        present = entries(folder, table)
        for name, value in table.items():
            where = f"{relative}/{name}"
            if isinstance(value, KernelOnly):
                if end == "testbed" and name in present:
                    differences.append(f"{where}: shown, though the kernel's own ({value.why})")
                continue
            if name not in present:
                differences.append(f"{where}: missing")
                continue
            shown = read(present[name])
            expected = expected_value(value, end)
            if shown != expected:
                differences.append(f"{where}: {shown!r}, the table says {expected!r}")
        for name in present:
            nested = f"{relative}/{name}"
            if name not in table and nested not in tables:
                differences.append(f"{nested}: not in the table ({read(present[name])!r})")
    return differences


def main():
    arguments = sys.argv[1:]
    if (len(arguments) not in (2, 3) or arguments[0] not in ("testbed", "kernel")
            or arguments[1] not in BOARD_KINDS
            or (len(arguments) == 3 and not arguments[2].isdigit())):
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    end, board_kind = arguments[:2]
    bus = int(arguments[2]) if len(arguments) == 3 else 1
    # The kernel's address for the board is its own to choose: the table holds it to that.
    try:
        with open(f"/sys/bus/usb/devices/{bus}-1/devnum") as devnum:
            address = int(devnum.read())
    except (OSError, ValueError):
        address = 2
    tables = {**root_hub(bus), **boards(bus, address)[board_kind]}
    differences = check(end, tables)
    for line in differences:
        print(line)
    named = sum(len(table) for table in tables.values())
    print(f"{end}, {board_kind} board: {len(differences)} differences from the table's "
          f"{named} entries")
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main())
