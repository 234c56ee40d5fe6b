# The shared library exports exactly the functions its header declares.
#   cmake -DLIBRARY=... -DHEADER=... -DNM=nm -P check_exports.cmake
execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY} OUTPUT_VARIABLE symbols
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} could not read ${LIBRARY}")
endif()
string(REGEX MATCHALL "[ \t][A-Za-z] [A-Za-z0-9_]+" entries "${symbols}")
set(exported)
foreach(entry IN LISTS entries)
  string(REGEX REPLACE "^[ \t][A-Za-z] " "" name "${entry}")
  # The version node the version script names is a symbol of its own.
  if(NOT name STREQUAL "FX2CONTROL_1")
    list(APPEND exported ${name})
  endif()
endforeach()
list(SORT exported)

file(READ ${HEADER} header)
string(REGEX MATCHALL "FX2_API [^;(]*[ *](fx2_[a-z0-9_]+)\\(" declarations "${header}")
set(declared)
foreach(declaration IN LISTS declarations)
  string(REGEX REPLACE ".*[ *](fx2_[a-z0-9_]+)\\($" "\\1" name "${declaration}")
  list(APPEND declared ${name})
endforeach()
list(SORT declared)

if(NOT exported STREQUAL declared)
  message(FATAL_ERROR "${LIBRARY} exports\n  ${exported}\nbut its header declares\n  ${declared}")
endif()
list(LENGTH exported count)
message(STATUS "${count} functions exported, each declared in the header")
