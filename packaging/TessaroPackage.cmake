# The Debian package (`make package`: build/tessaro_<version>_<arch>.deb) and its tests.
# Included by cmake/TessaroInstall.cmake after every install rule.

set(TESSARO_TEMPORA_FILE ${CMAKE_INSTALL_PREFIX}/${TESSARO_PRIVATE_LIBDIR}/tempora)
set(TESSARO_TAVOR_FILE ${CMAKE_INSTALL_FULL_BINDIR}/tavor)
set(TESSARO_MACHINE_REGISTRY /var/lib/tessaro/registry)
set(TESSARO_GROUP tessaro)
foreach(script postinst postrm)
  configure_file(${TESSARO_PACKAGING_DIR}/debian/${script}.in ${CMAKE_BINARY_DIR}/packaging/debian/${script} @ONLY)
endforeach()

get_property(_tessaro_files GLOBAL PROPERTY TESSARO_INSTALLED_FILES)
list(JOIN _tessaro_files "\n" _tessaro_files_text)
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/packaging/installed-files.txt CONTENT "${_tessaro_files_text}\n")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tessaro)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tessaro team")
set(CPACK_PACKAGE_CONTACT "Tessaro team <tessaro@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Tessaro time services: time service shell, GNSS and device time modules, client libraries")
set(CPACK_PACKAGE_DESCRIPTION "Keeps the clocks of a metering installation's computers correct: the Tempora shell with its time-synchronisation modules, the Tavor device program, the event-server client library EventLink and the helper library TesTools, with their headers and pkg-config files.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
# setcap gives the window programs the right to set the clock; without it they still run.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libcap2-bin")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${CMAKE_BINARY_DIR}/packaging/debian/postinst
    ${CMAKE_BINARY_DIR}/packaging/debian/postrm
    ${TESSARO_PACKAGING_DIR}/debian/triggers)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set(CPACK_STRIP_FILES ON)  # debug information stays in the build tree
include(CPack)

include(${TESSARO_PACKAGING_DIR}/tests/PackageTests.cmake)
