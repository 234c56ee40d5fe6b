"""Which usbfs calls the program's driver makes, seen through a library preloaded in front of
umockdev's. A kernel driver that binds to the board's interface (the kernel's usbtest does, for
04b4:8613) makes every interface claim fail with EBUSY; vendor requests on endpoint 0 need no
claim, so the driver must make none."""

import os
import subprocess
import tempfile
import unittest

LAUNCHER = os.environ["FX2_VIRTUAL_BOARD"]
PROBE = os.environ["FX2_BOARD_PROBE"]
CALL_LOG_LIBRARY = os.environ["FX2_USBFS_CALL_LOG_LIBRARY"]

# From linux/usbdevice_fs.h: the calls that take over an interface or change the device's state.
CLAIMING_CALLS = {
    0x8004550F: "CLAIMINTERFACE", 0x80045510: "RELEASEINTERFACE",
    0x80085504: "SETINTERFACE", 0x80045505: "SETCONFIGURATION",
    0xC0105512: "IOCTL (kernel driver detach)", 0x8108551B: "DISCONNECT_CLAIM",
    0x5514: "RESET", 0x80045518: "CLAIM_PORT",
}
SUBMITURB = 0x8038550A
URB_TYPE_CONTROL = 2


class UsbfsCalls(unittest.TestCase):
    def test_open_and_every_request_claim_nothing_and_use_endpoint_zero(self):
        with tempfile.TemporaryDirectory() as scratch:
            log_path = os.path.join(scratch, "usbfs-calls")
            env = dict(os.environ, FX2_USBFS_CALL_LOG=log_path,
                       LD_PRELOAD=f"{CALL_LOG_LIBRARY}:libumockdev-preload.so.0")
            # A launcher built with AddressSanitizer refuses to start behind a preload.
            env["ASAN_OPTIONS"] = ":".join(
                filter(None, [os.environ.get("ASAN_OPTIONS"), "verify_asan_link_order=0"]))
            result = subprocess.run(
                [LAUNCHER, "--", PROBE, "open", "mode", "write:1:31", "read", "close"],
                env=env, capture_output=True, text=True, timeout=20, stdin=subprocess.DEVNULL)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertIn("open ok", result.stdout)
            self.assertIn("write 0", result.stdout)
            with open(log_path) as log:
                calls = [line.split()[1:] for line in log]

        numbers = {int(call[0], 16) for call in calls}
        claims = sorted(CLAIMING_CALLS[number] for number in numbers & CLAIMING_CALLS.keys())
        self.assertEqual(claims, [])
        submitted = [dict(field.split("=") for field in call[1:])
                     for call in calls if int(call[0], 16) == SUBMITURB]
        self.assertEqual(len(submitted), 3, calls)  # mode, write, read
        for urb in submitted:
            self.assertEqual((int(urb["type"]), int(urb["endpoint"], 16)), (URB_TYPE_CONTROL, 0))
            # Vendor requests to the device: usbfs checks no interface for them.
            self.assertEqual(int(urb["requesttype"], 16) & 0x7F, 0x40)


if __name__ == "__main__":
    unittest.main(verbosity=2)
