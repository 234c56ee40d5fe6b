# The shared library needs the C library and libusb and nothing more: no C++ runtime for every
# program that loads it. A sanitizer's runtime is let through in the builds that use one.
#   cmake -DLIBRARY=... -DREADELF=readelf -P check_needed.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${READELF} -d ${LIBRARY} OUTPUT_VARIABLE dynamic RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${READELF} could not read ${LIBRARY}")
endif()
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[[^]]+\\]" entries "${dynamic}")
set(needed)
foreach(entry IN LISTS entries)
  string(REGEX REPLACE ".*\\[([^]]+)\\]$" "\\1" name "${entry}")
  list(APPEND needed ${name})
endforeach()
set(unwanted ${needed})
list(FILTER unwanted EXCLUDE REGEX "^(libc\\.so\\.6|libusb-1\\.0\\.so\\.0|lib(a|ub|t)san\\.so\\.[0-9]+)$")
if(unwanted OR NOT "libusb-1.0.so.0" IN_LIST needed)
  message(FATAL_ERROR "${LIBRARY} needs\n  ${needed}\nbut may need only libc.so.6 and "
                      "libusb-1.0.so.0: ${unwanted}")
endif()
message(STATUS "${LIBRARY} needs ${needed}")
