# The emulator as users get it: its manual page tessaro-emulator(1), its install component
# "emulator" (the executable, the page, and /usr/share/doc/tessaro-emulator with the licence, a
# changelog and the user's manual docs/EMULATOR.md), and a CPack configuration of its own for
# its Debian package: cpack --config CPackEmulatorConfig.cmake in the build directory.
# `cmake --install` leaves it out; `cmake --install BUILD --component emulator` installs it.
foreach(target tq_test_ca tq_emulator tessaro-emulator)
  tq_harden(${target})
endforeach()

set(TQ_EMULATOR_MAN_PAGE ${CMAKE_BINARY_DIR}/tessaro-emulator.1)
set(VERSION ${TQ_VERSION})
set(DATE ${TQ_DATE})
configure_file(${CMAKE_SOURCE_DIR}/tools/man/tessaro-emulator.1.in ${TQ_EMULATOR_MAN_PAGE} @ONLY)
set(TQ_EMULATOR_DOC ${CMAKE_BINARY_DIR}/emulator-doc)
string(CONCAT TQ_EMULATOR_CHANGELOG "tessaro-emulator (${TQ_VERSION}) unstable; urgency=medium\n\n"
  "  * Release ${TQ_VERSION} of the local stand-in for the Tessaro service.\n\n"
  " -- ${TQ_DEB_MAINTAINER}  ${TQ_CHANGELOG_DATE}\n")
file(CONFIGURE OUTPUT ${TQ_EMULATOR_DOC}/changelog CONTENT "${TQ_EMULATOR_CHANGELOG}" @ONLY)
configure_file(LICENSE ${TQ_EMULATOR_DOC}/copyright COPYONLY)
configure_file(docs/EMULATOR.md ${TQ_EMULATOR_DOC}/EMULATOR.md COPYONLY)
add_custom_command(OUTPUT ${TQ_EMULATOR_MAN_PAGE}.gz ${TQ_EMULATOR_DOC}/changelog.gz
  ${TQ_EMULATOR_DOC}/EMULATOR.md.gz
  COMMAND gzip -9nkf ${TQ_EMULATOR_MAN_PAGE} ${TQ_EMULATOR_DOC}/changelog
    ${TQ_EMULATOR_DOC}/EMULATOR.md
  DEPENDS ${TQ_EMULATOR_MAN_PAGE} ${TQ_EMULATOR_DOC}/changelog ${TQ_EMULATOR_DOC}/EMULATOR.md
  COMMENT "Compressing the emulator's manual page and documents" VERBATIM)
add_custom_target(emulator_man_page ALL DEPENDS ${TQ_EMULATOR_MAN_PAGE}.gz
  ${TQ_EMULATOR_DOC}/changelog.gz ${TQ_EMULATOR_DOC}/EMULATOR.md.gz)

install(TARGETS tessaro-emulator COMPONENT emulator EXCLUDE_FROM_ALL)
install(FILES ${TQ_EMULATOR_MAN_PAGE}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
  COMPONENT emulator EXCLUDE_FROM_ALL)
install(FILES ${TQ_EMULATOR_DOC}/copyright ${TQ_EMULATOR_DOC}/changelog.gz
  ${TQ_EMULATOR_DOC}/EMULATOR.md.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tessaro-emulator
  COMPONENT emulator EXCLUDE_FROM_ALL)

# The package's dependencies come from the libraries the executable links (dpkg-shlibdeps),
# which for a cross build are the arm64 ones installed beside the host's.
set(TQ_EMULATOR_ARCH amd64)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
  set(TQ_EMULATOR_ARCH arm64)
endif()
string(CONCAT TQ_EMULATOR_DESCRIPTION
  "tessaro-emulator stands in for the Tessaro service of the Nuvari Cloud,\n"
  "its token services and the tessaro plug-in repository, on the loopback\n"
  "interface only, so that scripts that drive the Corvel cloud CLI's tq\n"
  "plug-in can be tested without an account: clusters and workers move\n"
  "through their states on a clock of its own, and faults (error answers,\n"
  "dropped connections, delays) can be set up at start or through its\n"
  "control API. It serves HTTP or HTTPS with a test CA of its own.\n"
  "\n"
  "tessaro-emulator(1) and /usr/share/doc/tessaro-emulator/EMULATOR.md.gz\n"
  "describe it, with an example of a CI job.")
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/CPackEmulatorConfig.cmake CONTENT [=[
set(CPACK_GENERATOR DEB)
set(CPACK_CMAKE_GENERATOR "@CMAKE_GENERATOR@")
set(CPACK_INSTALL_CMAKE_PROJECTS "@CMAKE_BINARY_DIR@;tessaro;emulator;/")
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS "@CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS@")
set(CPACK_PACKAGE_NAME tessaro-emulator)
set(CPACK_PACKAGE_VERSION "@TQ_VERSION@")
set(CPACK_PACKAGE_FILE_NAME "tessaro-emulator-@TQ_VERSION@-Linux")
set(CPACK_SYSTEM_NAME Linux)
set(CPACK_TOPLEVEL_TAG Linux)
set(CPACK_SET_DESTDIR OFF)
set(CPACK_THREADS 1)
set(CPACK_OBJCOPY_EXECUTABLE "@CMAKE_OBJCOPY@")
set(CPACK_OBJDUMP_EXECUTABLE "@CMAKE_OBJDUMP@")
set(CPACK_READELF_EXECUTABLE "@CMAKE_READELF@")
set(CPACK_PACKAGE_CONTACT "@TQ_DEB_MAINTAINER@")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "local stand-in for the Tessaro service, for testing scripts")
set(CPACK_PACKAGE_DESCRIPTION "@TQ_EMULATOR_DESCRIPTION@")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE @TQ_EMULATOR_ARCH@)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS tessaro)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_STRIP_FILES ON)
]=] @ONLY)
