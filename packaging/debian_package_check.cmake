# Read by cpack before it packages (CPACK_PROJECT_CONFIG_FILE).
if(CPACK_GENERATOR STREQUAL "DEB" AND NOT CPACK_PACKAGING_INSTALL_PREFIX STREQUAL "/usr")
  message(FATAL_ERROR "The Debian package installs into /usr, but this build was configured for "
                      "${CPACK_PACKAGING_INSTALL_PREFIX}: use the deb preset "
                      "(cmake --workflow --preset deb).")
endif()
