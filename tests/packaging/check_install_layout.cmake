# Usage: cmake -DBUILD_DIR=<build> -DPREFIX=<scratch prefix> [-DFIRMWARE_BUILT=1]
#        -P check_install_layout.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --component desktop
                        --prefix ${PREFIX}
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

set(expected
    lib/udev/rules.d/60-fx2-control.rules
    share/applications/org.fx2control.Fx2Control.desktop
    share/metainfo/org.fx2control.Fx2Control.metainfo.xml
    share/icons/hicolor/scalable/apps/org.fx2control.Fx2Control.svg)
foreach(path IN LISTS expected)
  if(NOT EXISTS ${PREFIX}/${path})
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()

# The udev rule loads the firmware from where its own component installs it, with fxload's
# absolute path (udev runs nothing from PATH).
set(firmware share/fx2-control/fx2-control-firmware.ihx)
file(READ ${PREFIX}/lib/udev/rules.d/60-fx2-control.rules rule)
string(CONCAT pattern [=[RUN\+="/[^ ]*fxload -t fx2lp -I /[^ ]*/]=] "${firmware}"
       [=[ -D \$env\{DEVNAME\}"]=])
if(NOT rule MATCHES "${pattern}")
  message(FATAL_ERROR "the rule does not load ${firmware} with fxload:\n${rule}")
endif()
if(FIRMWARE_BUILT)
  execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --component firmware
                          --prefix ${PREFIX}
                  RESULT_VARIABLE result OUTPUT_QUIET)
  if(NOT result EQUAL 0 OR NOT EXISTS ${PREFIX}/${firmware})
    message(FATAL_ERROR "the firmware component does not install ${firmware}")
  endif()
endif()
