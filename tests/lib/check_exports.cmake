# The shared library exports exactly the functions its header declares, and the Debian symbols
# file lists exactly what it exports, with each symbol's version node, under its soname.
#   cmake -DLIBRARY=... -DHEADER=... -DNM=nm -DSYMBOLS=... -DSONAME=... -DVERSION=...
#         -P check_exports.cmake
execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY} OUTPUT_VARIABLE symbols
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} could not read ${LIBRARY}")
endif()
# "ADDRESS TYPE NAME@@NODE" for a versioned symbol; the version node itself has no node.
string(REGEX MATCHALL "[ \t][A-Za-z] [A-Za-z0-9_]+(@@?[A-Za-z0-9_.]+)?" entries "${symbols}")
set(exported)
set(versioned)
foreach(entry IN LISTS entries)
  string(REGEX REPLACE "^[ \t][A-Za-z] " "" entry "${entry}")
  string(REGEX REPLACE "@.*$" "" name "${entry}")
  if(entry MATCHES "@@?(.*)$")
    set(node ${CMAKE_MATCH_1})
  else()
    set(node ${name})
  endif()
  # As dpkg-gensymbols names them: NAME@NODE, the version node as NODE@NODE.
  list(APPEND versioned "${name}@${node}")
  # Each version node the version script names is a symbol of its own.
  if(NOT name MATCHES "^FX2CONTROL_[0-9]+$")
    list(APPEND exported ${name})
  endif()
endforeach()
# A function whose entries changed is exported twice, once for each node (fx2_list_boards).
list(REMOVE_DUPLICATES exported)
list(SORT exported)
list(SORT versioned)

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

# The symbols file: "SONAME PACKAGE #MINVER#", then " NAME@NODE MINIMUM-VERSION" a line, each
# minimum version one the project has had (none newer than this one).
file(STRINGS ${SYMBOLS} lines)
list(GET lines 0 first)
if(NOT first MATCHES "^${SONAME} libfx2control1 #MINVER#$")
  message(FATAL_ERROR "${SYMBOLS} begins '${first}', not with the soname ${SONAME}")
endif()
set(listed)
foreach(line IN LISTS lines)
  if(line MATCHES "^ ([^ ]+) ([^ ]+)$")
    list(APPEND listed ${CMAKE_MATCH_1})
    if(CMAKE_MATCH_2 VERSION_GREATER VERSION)
      message(FATAL_ERROR "${SYMBOLS}: ${CMAKE_MATCH_1} from ${CMAKE_MATCH_2}, "
                          "after this version, ${VERSION}")
    endif()
  elseif(NOT line STREQUAL first AND NOT line MATCHES "^\\* ")
    message(FATAL_ERROR "${SYMBOLS}: a line neither a symbol nor a field: '${line}'")
  endif()
endforeach()
set(unlisted ${versioned})
set(not_exported ${listed})
list(REMOVE_ITEM unlisted ${listed})
list(REMOVE_ITEM not_exported ${versioned})
if(unlisted OR not_exported)
  message(FATAL_ERROR "${SYMBOLS} against ${LIBRARY}:\n"
                      "  exported, not listed: ${unlisted}\n"
                      "  listed, not exported: ${not_exported}")
endif()
message(STATUS "${SYMBOLS} lists each of them under ${SONAME}")
