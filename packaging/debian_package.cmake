# The Debian package, made by CPack from a build configured with the deb preset (the release
# preset installing into /usr): cmake --workflow --preset deb
#   -> build/deb/fx2-control_VERSION_ARCH.deb
# Depends is worked out by dpkg-shlibdeps from the libraries the programs are linked with, plus
# the font the window's Japanese texts need.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME fx2-control)
set(CPACK_PACKAGE_VENDOR "The fx2-control developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "control window for an FX2-based USB input/output board")
set(CPACK_PACKAGE_DESCRIPTION
    "A small desktop program for a USB input/output board built on an FX2-class USB
microcontroller: it opens the board, which also sends it its operating mode,
writes a byte each to output ports B and D and reads input port A in
hexadecimal. The package also holds fx2ctl, which does the same from the
command line and chooses among several boards; fx2-virtual-board, which runs
either program against an emulated board; the firmware for a blank board; and
udev rules: one that lets the user at the seat open the board, and one that
loads the firmware into a blank board with fxload, off until enabled.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER
    "fx2-control maintainers <maintainers@users.noreply.c-seed-60c5cb30.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic | fonts-japanese-gothic")
# fxload for a blank board; s51 for fx2-virtual-board --firmware.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fxload)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS sdcc-ucsim)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${CMAKE_CURRENT_LIST_DIR}/debian/postinst ${CMAKE_CURRENT_LIST_DIR}/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)

# The programs have the installed paths compiled in: a package for /usr needs a build for /usr.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/debian_package_check.cmake)
include(CPack)
