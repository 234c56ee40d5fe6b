# Runs at install time (install(CODE) in this folder's CMakeLists.txt), when the prefix is known
# for certain: `cmake --install --prefix OTHER` and the package's staging both change it after
# configuring. The rule must name the firmware where this very install puts it.
# In: FX2_AUTOLOAD_TEMPLATE (NAME.rules.in), FX2_FXLOAD, FX2_DATADIR (CMAKE_INSTALL_DATADIR),
#     FX2_AUTOLOAD_ACTIVE (FX2_FIRMWARE_AUTOLOAD), CMAKE_INSTALL_PREFIX (set by the install).
set(datadir "${FX2_DATADIR}")
if(NOT IS_ABSOLUTE "${datadir}")
  set(datadir "${CMAKE_INSTALL_PREFIX}/${datadir}")
endif()
get_filename_component(rule_name "${FX2_AUTOLOAD_TEMPLATE}" NAME)
string(REGEX REPLACE "\\.in$" "" rule_name "${rule_name}")
set(FX2_FIRMWARE_INSTALLED "${datadir}/fx2-control/fx2-control-firmware.ihx")
set(FX2_AUTOLOAD_RULE "${datadir}/fx2-control/${rule_name}")

# Filled in a scratch folder of its own, not in the build tree: an install by root must not leave
# a file there that a later install by the user cannot overwrite. mktemp makes the folder anew,
# for this user alone, and fails rather than take one that is there already: a name merely
# unlikely could be made beforehand by another user, as a link to where the rule should not go.
set(scratch_root "$ENV{TMPDIR}")
if(NOT scratch_root)
  set(scratch_root /tmp)
endif()
execute_process(COMMAND mktemp -d "${scratch_root}/fx2-control-install.XXXXXXXXXX"
                OUTPUT_VARIABLE scratch OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE made)
if(NOT made EQUAL 0 OR NOT IS_DIRECTORY "${scratch}")
  message(FATAL_ERROR "cannot make a scratch folder in ${scratch_root} for the udev rule")
endif()
configure_file("${FX2_AUTOLOAD_TEMPLATE}" "${scratch}/${rule_name}" @ONLY)

# file(INSTALL) is what install(FILES) does: it honours DESTDIR and lists the file for the
# package and for install_manifest.txt.
file(INSTALL DESTINATION "${datadir}/fx2-control" TYPE FILE FILES "${scratch}/${rule_name}")
if(FX2_AUTOLOAD_ACTIVE)
  file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/lib/udev/rules.d" TYPE FILE
       FILES "${scratch}/${rule_name}")
endif()
file(REMOVE_RECURSE "${scratch}")
