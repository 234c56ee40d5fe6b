# Run by CPack once the packages are built (CPACK_POST_BUILD_SCRIPTS): takes the maintainer
# scripts that only call ldconfig out of the library's package and builds it again. Its
# triggers file has dpkg run ldconfig, as Debian's packages of libraries do.
find_program(DPKG_DEB dpkg-deb REQUIRED)
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "/libfx2control1_[^/]*\\.deb$")
    continue()
  endif()
  set(unpacked "${CPACK_TOPLEVEL_DIRECTORY}/without-ldconfig-scripts")
  file(REMOVE_RECURSE "${unpacked}")
  execute_process(COMMAND ${DPKG_DEB} --raw-extract "${package}" "${unpacked}"
                  COMMAND_ERROR_IS_FATAL ANY)
  foreach(script IN ITEMS postinst postrm)
    file(READ "${unpacked}/DEBIAN/${script}" text)
    if(NOT text MATCHES "ldconfig")
      message(FATAL_ERROR "${package}: ${script} does more than call ldconfig:\n${text}")
    endif()
    file(REMOVE "${unpacked}/DEBIAN/${script}")
  endforeach()
  execute_process(COMMAND ${DPKG_DEB} --root-owner-group --build "${unpacked}" "${package}"
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${unpacked}")
endforeach()
