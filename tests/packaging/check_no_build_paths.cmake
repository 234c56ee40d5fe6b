# Usage: cmake -DBUILD_DIR=<build> -P check_no_build_paths.cmake
#
# Installs everything into a scratch prefix and looks into each installed file for the build
# folder's path: an installed program that names a file in the build tree would load whatever
# the build folder's owner puts there. Debug information names the build folder by its nature
# and is never read at run time, so it is stripped before the look. The prefix lies outside
# the build folder, as installed files rightly name their own prefix.
if(DEFINED ENV{TMPDIR})
  set(temporary $ENV{TMPDIR})
else()
  set(temporary /tmp)
endif()
string(RANDOM LENGTH 8 suffix)
set(PREFIX ${temporary}/fx2-installed-files-${suffix})
set(scratch ${PREFIX}.stripped)

macro(fail text)
  file(REMOVE_RECURSE ${PREFIX} ${scratch})
  message(FATAL_ERROR "${text}")
endmacro()

execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  fail("cmake --install failed: ${result}")
endif()

file(GLOB_RECURSE installed LIST_DIRECTORIES false ${PREFIX}/*)
set(offenders)
foreach(path IN LISTS installed)
  file(READ ${path} magic LIMIT 4 HEX)
  set(looked_at ${path})
  if(magic STREQUAL "7f454c46")  # ELF
    execute_process(COMMAND objcopy --strip-debug ${path} ${scratch} RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      fail("objcopy --strip-debug ${path} failed")
    endif()
    set(looked_at ${scratch})
  endif()
  file(STRINGS ${looked_at} found REGEX "${BUILD_DIR}")
  if(found)
    list(APPEND offenders "${path}: ${found}")
  endif()
endforeach()
list(LENGTH installed count)
if(count EQUAL 0)
  fail("nothing was installed into ${PREFIX}")
endif()
if(offenders)
  list(JOIN offenders "\n  " text)
  fail("installed files name the build folder ${BUILD_DIR}:\n  ${text}")
endif()
file(REMOVE_RECURSE ${PREFIX} ${scratch})
message(STATUS "${count} installed files, none names ${BUILD_DIR}")
