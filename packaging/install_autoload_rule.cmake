# Runs at install time (install(CODE) in this folder's CMakeLists.txt), when the prefix is known
# for certain: `cmake --install --prefix OTHER` and the package's staging both change it after
# configuring. The rule must name the firmware where this very install puts it.
# In: FX2_AUTOLOAD_TEMPLATE, FX2_AUTOLOAD_STAGING (a scratch file in the build tree), FX2_FXLOAD,
#     FX2_DATADIR (CMAKE_INSTALL_DATADIR), FX2_AUTOLOAD_ACTIVE (FX2_FIRMWARE_AUTOLOAD),
#     CMAKE_INSTALL_PREFIX (set by the install itself).
set(datadir "${FX2_DATADIR}")
if(NOT IS_ABSOLUTE "${datadir}")
  set(datadir "${CMAKE_INSTALL_PREFIX}/${datadir}")
endif()
get_filename_component(rule_name "${FX2_AUTOLOAD_STAGING}" NAME)
set(FX2_FIRMWARE_INSTALLED "${datadir}/fx2-control/fx2-control-firmware.ihx")
set(FX2_AUTOLOAD_RULE "${datadir}/fx2-control/${rule_name}")
configure_file("${FX2_AUTOLOAD_TEMPLATE}" "${FX2_AUTOLOAD_STAGING}" @ONLY)

# file(INSTALL) is what install(FILES) does: it honours DESTDIR and lists the file for the
# package and for install_manifest.txt.
file(INSTALL DESTINATION "${datadir}/fx2-control" TYPE FILE FILES "${FX2_AUTOLOAD_STAGING}")
if(FX2_AUTOLOAD_ACTIVE)
  file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/lib/udev/rules.d" TYPE FILE
       FILES "${FX2_AUTOLOAD_STAGING}")
endif()
