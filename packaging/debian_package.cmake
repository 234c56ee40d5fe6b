# The Debian packages, made by CPack from a build configured with the deb preset (the release
# preset installing into /usr): cmake --workflow --preset deb -> build/deb/*.deb
#
# They split as Debian splits a library and its tools; each install rule names its package by
# its component:
#   library        libfx2control1      the shared library
#   development    libfx2control-dev   its header, link, pkg-config and CMake files
#   tools          fx2-control         the window, fx2ctl, the udev rules, the firmware
#   virtual_board  fx2-virtual-board   the emulated board, which alone needs umockdev
#   python         python3-fx2control  the Python module (where it is built)
#   dkms           fx2-control-dkms    the kernel driver fx2-gpio's source, built by DKMS
# Depends is worked out by dpkg-shlibdeps from the libraries each program is linked with.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME fx2-control)
set(CPACK_PACKAGE_VENDOR "The fx2-control developers")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL library development tools virtual_board dkms)
if(TARGET fx2control_python)
  list(APPEND CPACK_COMPONENTS_ALL python)
endif()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER
    "fx2-control maintainers <maintainers@users.noreply.c-seed-60c5cb30.example>")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Where dpkg-shlibdeps finds the library the programs of the other packages link with.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/lib)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)

set(debian ${CMAKE_CURRENT_LIST_DIR}/debian)

set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME libfx2control1)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
set(CPACK_COMPONENT_LIBRARY_DESCRIPTION
    "library for FX2-based USB input/output boards
libfx2control opens a USB input/output board built on an FX2-class USB
microcontroller, sends it its operating-mode word, writes its output ports and
reads its ports, from C or any language that calls C. Each request names its
failure with a code and the driver's own sentence.")
set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_EXTRA
    ${debian}/library/shlibs ${debian}/library/symbols ${debian}/library/triggers)

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libfx2control-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS library)
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
    "library for FX2-based USB input/output boards - development files
libfx2control opens a USB input/output board built on an FX2-class USB
microcontroller, sends it its operating-mode word, writes its output ports and
reads its ports.
.
This package holds what building a program with it takes: the header
fx2control.h, the link library, pkg-config's fx2control.pc and CMake's
find_package(fx2control).")

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME fx2-control)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION electronics)
set(CPACK_COMPONENT_TOOLS_DEPENDS library)
set(CPACK_COMPONENT_TOOLS_DESCRIPTION
    "control window and command-line tool for an FX2-based USB I/O board
A small desktop program for a USB input/output board built on an FX2-class USB
microcontroller: it opens the board, which also sends it its operating mode,
writes a byte each to output ports B and D and reads input port A in
hexadecimal. fx2ctl does the same from the command line and chooses among
several boards. The package also holds the firmware for a blank board and udev
rules: one that lets the user at the seat open the board, and one that loads
the firmware into a blank board with fxload, off until enabled.")
set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "fonts-ipafont-gothic | fonts-japanese-gothic")
set(CPACK_DEBIAN_TOOLS_PACKAGE_RECOMMENDS "fxload, fx2-control-dkms")
set(CPACK_DEBIAN_TOOLS_PACKAGE_SUGGESTS fx2-virtual-board)
set(CPACK_DEBIAN_TOOLS_PACKAGE_CONTROL_EXTRA ${debian}/tools/postinst ${debian}/tools/postrm)

set(CPACK_DEBIAN_VIRTUAL_BOARD_PACKAGE_NAME fx2-virtual-board)
set(CPACK_DEBIAN_VIRTUAL_BOARD_PACKAGE_SECTION electronics)
set(CPACK_COMPONENT_VIRTUAL_BOARD_DESCRIPTION
    "emulated FX2-based USB I/O board for testing without hardware
fx2-virtual-board runs a program with an emulated USB input/output board built
on an FX2-class USB microcontroller attached at the USB device-file level, so
that the program's own libusb code talks to it unchanged, and prints every
request the board receives. It runs fx2-control by default, and any other
program that uses the board, such as fx2ctl or a script.")
set(CPACK_DEBIAN_VIRTUAL_BOARD_PACKAGE_RECOMMENDS fx2-control)
# s51 for --firmware and --blank; fxload loads a --blank board.
set(CPACK_DEBIAN_VIRTUAL_BOARD_PACKAGE_SUGGESTS "sdcc-ucsim, fxload")

set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-fx2control)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
set(CPACK_COMPONENT_PYTHON_DEPENDS library)
# The module is built for Debian 12's python3 alone: its file name says 3.11's ABI.
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "python3 (>= 3.11), python3 (<< 3.12)")
set(CPACK_COMPONENT_PYTHON_DESCRIPTION
    "Python module for FX2-based USB input/output boards
import fx2control opens a USB input/output board built on an FX2-class USB
microcontroller by the same selectors as fx2ctl, sends it its mode word,
writes and reads its ports, and raises an exception that carries the driver's
own reason. It binds libfx2control.")

# The driver is source: DKMS builds it on the machine, for each kernel there.
set(CPACK_DEBIAN_DKMS_PACKAGE_NAME fx2-control-dkms)
set(CPACK_DEBIAN_DKMS_PACKAGE_SECTION kernel)
set(CPACK_DEBIAN_DKMS_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_DKMS_PACKAGE_DEPENDS dkms)
set(CPACK_DEBIAN_DKMS_PACKAGE_SHLIBDEPS OFF)
set(CPACK_COMPONENT_DKMS_DESCRIPTION
    "kernel driver for an FX2-based USB I/O board as a GPIO chip (DKMS)
fx2-gpio makes the forty pins of a USB input/output board built on an
FX2-class USB microcontroller, running fx2-control's firmware, one GPIO chip
of the kernel, so that libgpiod's gpioget, gpioset and gpiomon, its bindings
and every other program on the GPIO character device use it. DKMS builds it
for each installed kernel with its headers. A udev rule hands such a board
from the kernel's usbtest driver, which matches it too, to fx2-gpio.")
foreach(script IN ITEMS postinst prerm)
  configure_file(${debian}/dkms/${script}.in ${CMAKE_BINARY_DIR}/packaging/dkms/${script} @ONLY)
endforeach()
set(CPACK_DEBIAN_DKMS_PACKAGE_CONTROL_EXTRA
    ${CMAKE_BINARY_DIR}/packaging/dkms/postinst ${CMAKE_BINARY_DIR}/packaging/dkms/prerm)

# CPack gives every package with a shared library maintainer scripts that call ldconfig; Debian
# runs it through the ldconfig trigger instead (debian/library/triggers), so they are taken out.
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/without_ldconfig_scripts.cmake)

# The programs have the installed paths compiled in: a package for /usr needs a build for /usr.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/debian_package_check.cmake)
include(CPack)

