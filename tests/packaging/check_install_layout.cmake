# Usage: cmake -DBUILD_DIR=<build> -DPREFIX=<scratch prefix> -P check_install_layout.cmake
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
