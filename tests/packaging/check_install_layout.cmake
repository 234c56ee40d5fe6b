# Usage: cmake -DBUILD_DIR=<build> -DSOURCE_DIR=<source> -DSCRATCH=<scratch folder>
#        [-DFIRMWARE_BUILT=1] [-DWINDOW_BUILT=1] -P check_install_layout.cmake
# Installs the fx2-control and fx2-virtual-board packages' components into scratch prefixes and
# checks where the files land: udev, the menu, man and the software centre each look in one fixed
# place, and the firmware auto-load rule must name the firmware where that very install put it.
file(REMOVE_RECURSE ${SCRATCH})

function(install_into prefix)  # further arguments: environment settings for the install
  foreach(component tools virtual_board)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env ${ARGN}
                            ${CMAKE_COMMAND} --install ${BUILD_DIR} --component ${component}
                            --prefix ${prefix}
                    RESULT_VARIABLE result OUTPUT_QUIET)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "cmake --install --component ${component} failed: ${result}")
    endif()
  endforeach()
endfunction()

function(expect_files root)
  foreach(path IN LISTS ARGN)
    if(NOT EXISTS ${root}/${path})
      message(FATAL_ERROR "not installed: ${root}/${path}")
    endif()
  endforeach()
endfunction()

set(autoload share/fx2-control/61-fx2-control-firmware-autoload.rules)
set(firmware share/fx2-control/fx2-control-firmware.ihx)
set(loader share/fx2-control/fx2-control-loader.ihx)

# The rule's fxload line names the firmware at expected_path, with fxload's absolute path (udev
# runs nothing from PATH).
function(expect_autoload_names rule_file expected_path)
  file(READ ${rule_file} rule)
  string(REPLACE "." "\\." escaped "${expected_path}")
  string(CONCAT pattern [=[RUN\+="/[^ ]*fxload -t fx2lp -I ]=] "${escaped}"
         [=[ -D \$env\{DEVNAME\}"]=])
  if(NOT rule MATCHES "${pattern}")
    message(FATAL_ERROR "${rule_file} does not load ${expected_path} with fxload:\n${rule}")
  endif()
endfunction()

set(prefix ${SCRATCH}/prefix)
install_into(${prefix})
# The window's place on the desktop and its page come with the window, and only with it.
set(window_files
  share/applications/org.fx2control.Fx2Control.desktop
  share/metainfo/org.fx2control.Fx2Control.metainfo.xml
  share/icons/hicolor/scalable/apps/org.fx2control.Fx2Control.svg
  share/man/man1/fx2-control.1.gz)
if(WINDOW_BUILT)
  expect_files(${prefix} ${window_files})
else()
  foreach(path IN LISTS window_files)
    if(EXISTS ${prefix}/${path})
      message(FATAL_ERROR "installed without the window: ${prefix}/${path}")
    endif()
  endforeach()
endif()
expect_files(${prefix}
  lib/udev/rules.d/60-fx2-control.rules
  share/man/man1/fx2-virtual-board.1.gz
  share/man/man1/fx2ctl.1.gz)

if(FIRMWARE_BUILT)
  expect_files(${prefix} ${firmware} ${loader} ${autoload})
  # Off by default: beside the firmware, not where udev reads rules.
  if(EXISTS ${prefix}/lib/udev/rules.d/61-fx2-control-firmware-autoload.rules)
    message(FATAL_ERROR "the firmware auto-load rule is active without being asked for")
  endif()
  # The prefix given at install time, not the one configured.
  expect_autoload_names(${prefix}/${autoload} ${prefix}/${firmware})

  # A staged install (a package's): the rule names the final place, not the staging folder.
  set(stage ${SCRATCH}/destdir)
  install_into(/usr DESTDIR=${stage})
  expect_files(${stage}/usr ${firmware} ${autoload})
  expect_autoload_names(${stage}/usr/${autoload} /usr/${firmware})

  # A packager's build with FX2_FIRMWARE_AUTOLOAD=ON: the same rule, active.
  set(active ${SCRATCH}/active)
  execute_process(
    COMMAND ${CMAKE_COMMAND}
            -DFX2_AUTOLOAD_TEMPLATE=${SOURCE_DIR}/packaging/61-fx2-control-firmware-autoload.rules.in
            -DFX2_FXLOAD=/sbin/fxload -DFX2_DATADIR=share -DFX2_AUTOLOAD_ACTIVE=ON
            -DCMAKE_INSTALL_PREFIX=${active}
            -P ${SOURCE_DIR}/packaging/install_autoload_rule.cmake
    RESULT_VARIABLE result OUTPUT_QUIET)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "the auto-load rule's install script failed: ${result}")
  endif()
  expect_autoload_names(${active}/lib/udev/rules.d/61-fx2-control-firmware-autoload.rules
                        ${active}/${firmware})
endif()
