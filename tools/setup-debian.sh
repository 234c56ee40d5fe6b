#!/usr/bin/env bash
# Installs every Debian 12 package that building, running and testing fx2-control needs.
# Runs as the user; calls sudo for apt only, and only when a package is missing.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkg-config clang-format
  qt6-base-dev libusb-1.0-0-dev libgtest-dev libgmock-dev
  # command lines without Qt (header-only)
  libcli11-dev
  # the window's Japanese font
  fonts-ipafont-gothic
  # the emulated board; a test program on the original libusb 0.1, which reads device nodes
  umockdev libumockdev-dev libusb-dev
  # fuzzing (libFuzzer and the sanitizers come with clang's runtime)
  clang libclang-rt-14-dev
  # real-window tests: X server, input, screenshots, accessibility read-back
  xvfb xauth xdotool x11-utils imagemagick dbus-daemon at-spi2-core python3-pyatspi
  # a window manager, so the real-window tests see a frame as users do
  openbox
  # the start-up benchmark watches the X server directly
  libxcb1-dev
  # the request-path benchmark
  libbenchmark-dev
  # the Python module: built for Debian's python3, tested with pytest, its type hints checked by
  # mypy; its benchmark compares it with pyusb; `pip install ./python` into a venv, tested
  # without a package index (Debian's venv, setuptools and wheel)
  python3-dev python3-pytest python3-mypy python3-usb python3-venv python3-setuptools python3-wheel
  # packaging checks: desktop files, manual pages, the udev rules run by udevadm, and the Debian
  # packages (dpkg-buildpackage on debhelper with its Python, pyproject and DKMS add-ons;
  # lintian judges them, autopkgtest runs their tests)
  appstream desktop-file-utils groff-base udev dpkg-dev file lintian
  build-essential debhelper dh-python pybuild-plugin-pyproject dh-dkms autopkgtest
  # the board's firmware: compiler, 8051 simulator (its tests and fx2-virtual-board --firmware),
  # the loader the udev rule runs; procps for the launcher test that finds the simulator;
  # usbutils for the test that reads a blank virtual board with lsusb
  sdcc sdcc-ucsim fxload procps usbutils
  # the tests in a real kernel: qemu (TCG) with qboot (in qemu-system-data), the guest's
  # initramfs (busybox-static, kmod's modprobe and depmod, cpio); in the guest usbip
  qemu-system-x86 qemu-system-data busybox-static kmod cpio usbip
  # the GPIO driver in the guest: libgpiod's tools and Python binding (the guest runs this
  # machine's); DKMS, which the driver's package runs, so that its round trip finds it in place
  gpiod python3-libgpiod dkms
)

sudo_if_needed=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_if_needed=(sudo)
fi

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q '^install ok installed$' ||
    missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  "${sudo_if_needed[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_if_needed[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}"
fi
