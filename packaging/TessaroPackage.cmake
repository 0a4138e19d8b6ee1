# The Debian packages (`make package`: build/<package>_<version>_<arch>.deb each) and their tests.
# Included by cmake/TessaroInstall.cmake after every install rule; one install component is one
# package:
#   tessaro          the programs: tempora with its modules, tavor, tessaro-reg, tessaro-clock-step,
#                    desktop entries, units of packaging/systemd (but the event server's), the
#                    machine registry folder
#   libeventlink1    libEventLink.so.1        libtestools1    libTesTools.so.1
#   tessaro-dev      headers, .so links, pkg-config files
#   tessaro-tools    es-server (with its unit), es-send, nmea-sim, tavor-sim

set(TESSARO_CLOCK_STEP_FILE ${CMAKE_INSTALL_PREFIX}/${TESSARO_PRIVATE_LIBDIR}/tessaro-clock-step)
set(TESSARO_MACHINE_REGISTRY /var/lib/tessaro/registry)
set(TESSARO_GROUP tessaro)
set(_tessaro_control ${CMAKE_BINARY_DIR}/packaging/debian)
foreach(script postinst postrm)
  configure_file(${TESSARO_PACKAGING_DIR}/debian/${script}.in ${_tessaro_control}/tessaro/${script} @ONLY)
endforeach()

get_property(_tessaro_files GLOBAL PROPERTY TESSARO_INSTALLED_FILES)
list(JOIN _tessaro_files "\n" _tessaro_files_text)
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/packaging/installed-files.txt CONTENT "${_tessaro_files_text}\n")

# A library package's symbols file: the committed list (packaging/debian/<package>.symbols) merged
# with the built library by dpkg-gensymbols, which adds new symbols at this version. A symbol of the
# list that the library no longer exports is an ABI break that needs a new SONAME: package_layout
# fails on it, while the build goes on so that work in progress on a library is not stopped.
function(_tessaro_library_symbols target package)
  set(stage ${CMAKE_BINARY_DIR}/packaging/symbols-stage/${package})
  set(out ${_tessaro_control}/${package}/symbols)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}/${CMAKE_INSTALL_LIBDIR} ${_tessaro_control}/${package}
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${target}> ${stage}/${CMAKE_INSTALL_LIBDIR}/$<TARGET_SONAME_FILE_NAME:${target}>
    COMMAND dpkg-gensymbols -c0 -q -v${PROJECT_VERSION} -p${package} -P${stage}
            -I${TESSARO_PACKAGING_DIR}/debian/${package}.symbols -O${out}
    DEPENDS ${target} ${TESSARO_PACKAGING_DIR}/debian/${package}.symbols VERBATIM)
  add_custom_target(symbols_${package} ALL DEPENDS ${out})
  string(TOUPPER ${package} component)
  set(CPACK_DEBIAN_${component}_PACKAGE_CONTROL_EXTRA ${out} ${TESSARO_PACKAGING_DIR}/debian/triggers PARENT_SCOPE)
endfunction()

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING IGNORE)
set(CPACK_PACKAGE_NAME tessaro)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tessaro team")
set(CPACK_PACKAGE_CONTACT "Tessaro team <tessaro-team@example.org>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Tessaro team <tessaro-team@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Programs of one package find the libraries of the others: dpkg-shlibdeps reads their shlibs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/lib)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://tessaro.example.org/")
set(CPACK_STRIP_FILES ON)  # debug information stays in the build tree
set(CPACK_COMPONENTS_ALL tessaro libeventlink1 libtestools1 tessaro-dev tessaro-tools)

# Description lines stay under 80 columns; CPack puts the summary first.
set(CPACK_DEBIAN_TESSARO_PACKAGE_NAME tessaro)
set(CPACK_DEBIAN_TESSARO_PACKAGE_SECTION admin)
set(CPACK_COMPONENT_TESSARO_DESCRIPTION "time services of a metering installation
Keeps the clocks of a metering installation's computers correct: the Tempora
shell with its GNSS time-synchronisation module and the Tavor device program.
Members of group tessaro may set the clock through a small privileged helper
and change the machine registry.")
# groupadd creates the operators' group; setcap (recommended) gives the helper its right. The
# libraries of this build by minimum version, as their shlibs say: dpkg-shlibdeps does not see the
# sibling packages' shlibs.
set(CPACK_DEBIAN_TESSARO_PACKAGE_DEPENDS
    "passwd, libeventlink1 (>= ${PROJECT_VERSION}), libtestools1 (>= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_TESSARO_PACKAGE_RECOMMENDS "libcap2-bin")
set(CPACK_DEBIAN_TESSARO_PACKAGE_CONTROL_EXTRA ${_tessaro_control}/tessaro/postinst ${_tessaro_control}/tessaro/postrm)

set(CPACK_DEBIAN_LIBEVENTLINK1_PACKAGE_NAME libeventlink1)
set(CPACK_DEBIAN_LIBEVENTLINK1_PACKAGE_SECTION libs)
set(CPACK_COMPONENT_LIBEVENTLINK1_DESCRIPTION "client library of the Tessaro event server
EventLink connects a program to the Tessaro event server: it subscribes to
events, sends them and follows the connection's state. Plain C interface.")

set(CPACK_DEBIAN_LIBTESTOOLS1_PACKAGE_NAME libtestools1)
set(CPACK_DEBIAN_LIBTESTOOLS1_PACKAGE_SECTION libs)
set(CPACK_COMPONENT_LIBTESTOOLS1_DESCRIPTION "helper library of the Tessaro programs
TesTools holds the date, text, logging and device-port helpers that the
Tessaro programs share. C++ interface.")

set(CPACK_DEBIAN_TESSARO-DEV_PACKAGE_NAME tessaro-dev)
set(CPACK_DEBIAN_TESSARO-DEV_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_TESSARO-DEV_DESCRIPTION "development files of the Tessaro libraries
Headers, linker links and pkg-config files (tessaro-eventlink,
tessaro-testools) for programs built against libEventLink and libTesTools.")
set(CPACK_COMPONENT_TESSARO-DEV_DEPENDS libeventlink1 libtestools1)

set(CPACK_DEBIAN_TESSARO-TOOLS_PACKAGE_NAME tessaro-tools)
set(CPACK_DEBIAN_TESSARO-TOOLS_PACKAGE_SECTION utils)
set(CPACK_COMPONENT_TESSARO-TOOLS_DESCRIPTION "simulators and test tools of the Tessaro time services
The reference event server es-server (with a systemd unit, not enabled),
the event sender es-send, the GNSS receiver simulator nmea-sim and the Tavor-1
device simulator tavor-sim, for test installations and demonstrations; not
needed on a production computer.")
set(CPACK_DEBIAN_TESSARO-TOOLS_PACKAGE_DEPENDS "libeventlink1 (>= ${PROJECT_VERSION})")

if(TARGET EventLink)
  _tessaro_library_symbols(EventLink libeventlink1)
endif()
if(TARGET TesTools)
  _tessaro_library_symbols(TesTools libtestools1)
endif()
set(CPACK_POST_BUILD_SCRIPTS ${TESSARO_PACKAGING_DIR}/debian/drop_ldconfig_scripts.cmake)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
include(CPack)

include(${TESSARO_PACKAGING_DIR}/tests/PackageTests.cmake)
