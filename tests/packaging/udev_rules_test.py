"""The udev rules as installed, run by udevadm against boards emulated by umockdev.

udevadm reads rules only from the system's folders, so each run happens in a private mount
namespace (unshare, as root of a user namespace): the installed rules stand in for udev's own
folder and every other rules folder is empty, /run is a scratch tmpfs, and nothing reaches the
machine's udev. udevadm test prints the tags a device gets and the programs its RUN keys would
start, without starting them."""

import grp
import os
import re
import shutil
import subprocess
import tempfile
import textwrap
import unittest

BUILD_DIR = os.environ["FX2_BUILD_DIR"]
CMAKE = os.environ.get("FX2_CMAKE", "cmake")
AUTOLOAD_RULE = "61-fx2-control-firmware-autoload.rules"
DEVICE = "/sys/devices/pci0000:00/0000:00:14.0/usb1/1-1"
NODE = "/dev/bus/usb/001/002"
# The product string of the board's own firmware (firmware/descriptors.c).
FIRMWARE_PRODUCT = "fx2-control board"

# Runs in the namespace: $1 the installed rules folder, $2 what stands for /etc/udev/rules.d,
# $3 an empty folder, $4 the device description, $5 the device's path.
IN_NAMESPACE = textwrap.dedent("""\
    set -e
    mount -t tmpfs none /run
    mount -t tmpfs none /dev
    for other in /usr/local/lib/udev/rules.d /lib/udev/rules.d; do
        if [ -d "$other" ]; then mount --bind "$3" "$other"; fi
    done
    mount --bind "$1" /usr/lib/udev/rules.d
    mount --bind "$2" /etc/udev/rules.d
    exec umockdev-run -d "$4" -- udevadm test --action=add "$5"
""")


def device_description(vendor, product, product_string=None, serial=None):
    """A USB device as umockdev records one: sysfs attributes (A:) and udev properties (E:)."""
    lines = [f"P: {DEVICE[len('/sys'):]}", f"N: {NODE[len('/dev/'):]}",
             f"E: DEVNAME={NODE}", "E: DEVTYPE=usb_device", "E: SUBSYSTEM=usb",
             f"E: PRODUCT={int(vendor, 16):x}/{int(product, 16):x}/a001",
             "E: BUSNUM=001", "E: DEVNUM=002", "E: MAJOR=189", "E: MINOR=1",
             f"A: idVendor={vendor}", f"A: idProduct={product}",
             "A: busnum=1", "A: devnum=2", "A: dev=189:1"]
    if product_string is not None:
        lines.append(f"A: product={product_string}")
    if serial is not None:
        lines.append(f"A: serial={serial}")
    return "\n".join(lines) + "\n"


class UdevRules(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="fx2-udev-")
        cls.prefix = os.path.join(cls.scratch, "prefix")
        subprocess.run([CMAKE, "--install", BUILD_DIR, "--component", "tools",
                        "--prefix", cls.prefix], check=True, stdout=subprocess.DEVNULL)
        cls.rules_dir = os.path.join(cls.prefix, "lib", "udev", "rules.d")
        cls.autoload_rule = os.path.join(cls.prefix, "share", "fx2-control", AUTOLOAD_RULE)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch)

    def udev_sees(self, description, autoload_enabled):
        """What udev makes of the device being added: its tags, the mode and group (a number) its
        node gets, and the programs it would run."""
        with tempfile.TemporaryDirectory(dir=self.scratch) as run_dir:
            etc_rules = os.path.join(run_dir, "etc-rules")
            empty = os.path.join(run_dir, "empty")
            os.makedirs(etc_rules)
            os.makedirs(empty)
            if autoload_enabled:
                # The README's way to enable it: a link in /etc/udev/rules.d.
                os.symlink(self.autoload_rule, os.path.join(etc_rules, AUTOLOAD_RULE))
            device_file = os.path.join(run_dir, "board.umockdev")
            with open(device_file, "w") as out:
                out.write(description)
            result = subprocess.run(
                ["unshare", "--map-root-user", "--mount", "sh", "-c", IN_NAMESPACE, "sh",
                 self.rules_dir, etc_rules, empty, device_file, DEVICE],
                capture_output=True, text=True, timeout=60)
        output = result.stdout + result.stderr
        self.assertEqual(result.returncode, 0, output)
        # The device's properties close the output; a device without tags has no TAGS line.
        self.assertIn(f"DEVPATH={DEVICE[len('/sys'):]}", result.stdout, output)
        tags = re.search(r"^TAGS=(.*)$", result.stdout, re.MULTILINE)
        runs = re.findall(r"^run: '(.*)'$", result.stdout, re.MULTILINE)
        self.links = sorted(re.search(r"^DEVLINKS=(.*)$", result.stdout, re.MULTILINE).group(1)
                            .split() if "DEVLINKS=" in result.stdout else [])
        # "1-1: /usr/lib/udev/rules.d/60-fx2-control.rules:7 MODE 0660", likewise GROUP 46.
        node = {key: value for key, value in re.findall(r"\.rules:\d+ (MODE|GROUP) (\S+)$", output,
                                                       re.MULTILINE)}
        access = (node["MODE"], int(node["GROUP"])) if node else None
        return (sorted(tag for tag in (tags.group(1) if tags else "").split(":") if tag), access,
                runs)

    def test_rules_by_board_and_auto_load_setting(self):
        fxload = (f"-t fx2lp -I {self.prefix}/share/fx2-control/fx2-control-firmware.ihx "
                  f"-D {NODE}")
        # The seat's user by the tag, a login over SSH or a service by the group.
        board = (["uaccess"], ("0660", grp.getgrnam("plugdev").gr_gid))
        nothing = ([], None)
        cases = [
            # (what is plugged in, auto-load enabled, tags and access, programs run)
            ("a blank board", device_description("04b4", "8613"), False, board, []),
            ("a blank board", device_description("04b4", "8613"), True, board, [fxload]),
            ("a board running our firmware",
             device_description("04b4", "8613", FIRMWARE_PRODUCT), True, board, []),
            ("a board running firmware of its own",
             device_description("04b4", "8613", "Logic analyser"), True, board, []),
            ("another device", device_description("04b4", "8614"), True, nothing, []),
            ("another vendor's device", device_description("1234", "8613"), True, nothing, []),
        ]
        for name, description, enabled, expected_node, expected_runs in cases:
            with self.subTest(device=name, autoload=enabled):
                tags, access, runs = self.udev_sees(description, enabled)
                self.assertEqual((tags, access), expected_node)
                self.assertEqual(len(runs), len(expected_runs), runs)
                for run, expected in zip(runs, expected_runs):
                    # fxload by its absolute path: udev runs nothing from PATH.
                    self.assertRegex(run, r"^/\S*fxload ")
                    self.assertTrue(run.endswith(" " + expected), run)

    def test_a_board_with_a_serial_number_has_a_name_of_its_own(self):
        cases = [
            # (what is plugged in, the links udev makes for it)
            ("our firmware with a serial number",
             device_description("04b4", "8613", FIRMWARE_PRODUCT, "RIG1"),
             ["/dev/fx2-control/by-serial/RIG1"]),
            ("one whose serial number holds what no name may",
             device_description("04b4", "8613", FIRMWARE_PRODUCT, "a b/../c"),
             ["/dev/fx2-control/by-serial/a_b_.._c"]),
            ("our firmware without one", device_description("04b4", "8613", FIRMWARE_PRODUCT),
             []),
            ("firmware of its own with one",
             device_description("04b4", "8613", "Logic analyser", "LA1"), []),
            ("another device", device_description("04b4", "8614", FIRMWARE_PRODUCT, "RIG1"), []),
        ]
        for name, description, links in cases:
            with self.subTest(device=name):
                self.udev_sees(description, False)
                self.assertEqual(self.links, links)


if __name__ == "__main__":
    unittest.main(verbosity=2)
