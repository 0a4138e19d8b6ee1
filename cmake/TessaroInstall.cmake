# Install rules and the Debian package (make install, make package). Included once from the
# top-level CMakeLists.txt before its folders; the rules themselves run deferred, at the end of
# the top-level folder, when every target exists.
#
# Layout below the prefix (default /usr, the package's; `make install` passes its own):
#   bin/                         the programs; tempora is a link to its real file
#   <libdir>/tessaro/            the real tempora, the TimeDrv*.so modules it loads from beside it,
#                                and tessaro-clock-step, the one program that may set the clock
#   <libdir>/                    libEventLink.so and libTesTools.so with SONAME and version
#   include/tessaro/             their public headers; <libdir>/pkgconfig/ one .pc file each
#   share/applications, share/icons/hicolor/scalable/apps, share/tessaro/autostart, share/metainfo
#   share/man/man1               a page for every program on PATH
#   lib/systemd/system/          the units: packaging/systemd/*.service.in (event server, tempora, tavor)
#   /var/lib/tessaro/registry    the machine registry folder (package prefix /usr only)
#
# Every file belongs to one install component, which is one Debian package (see
# packaging/TessaroPackage.cmake): tessaro (programs), libeventlink1, libtestools1, tessaro-dev,
# tessaro-tools (simulators and test tools).
#
# The helpers, for targets that come later:
#   tessaro_install_program(<target> COMPONENT <c> [BESIDE_MODULES])
#   tessaro_install_module(<target>)
#   tessaro_install_library(<target> COMPONENT <c> HEADERS <files> PC_NAME <name> DESCRIPTION <text>)
#   tessaro_install_desktop_entry(<desktop file> ICON <svg> METAINFO <xml> [AUTOSTART])

if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
  set(CMAKE_INSTALL_PREFIX /usr CACHE PATH "Install prefix (the package's is /usr)" FORCE)
endif()
include(GNUInstallDirs)

set(TESSARO_PRIVATE_LIBDIR ${CMAKE_INSTALL_LIBDIR}/tessaro)
set(TESSARO_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)

# Programs with file capabilities run in secure-execution mode, where the loader ignores
# $ORIGIN run paths. Installed copies therefore carry the absolute library folder, unless the
# libraries live in a folder that the loader searches anyway.
# CMake's own run-path editor needs the build tree's run path padded, and its padding leaves an
# empty element there, which the loader reads as the current folder. Installed copies are
# relinked instead.
set(CMAKE_NO_BUILTIN_CHRPATH ON)
list(FIND CMAKE_CXX_IMPLICIT_LINK_DIRECTORIES "${CMAKE_INSTALL_FULL_LIBDIR}" _tessaro_libdir_is_system)
if(_tessaro_libdir_is_system EQUAL -1)
  set(TESSARO_INSTALL_RPATH "${CMAKE_INSTALL_FULL_LIBDIR}")
else()
  set(TESSARO_INSTALL_RPATH "")
endif()

# Every installed file, relative to the prefix, for the package's layout test.
set_property(GLOBAL PROPERTY TESSARO_INSTALLED_FILES "")
function(_tessaro_note_installed)
  set_property(GLOBAL APPEND PROPERTY TESSARO_INSTALLED_FILES ${ARGN})
endfunction()

# Only when there is one: an empty value would leave an empty element (the current folder!) in
# the build tree's run path.
function(_tessaro_set_install_rpath target)
  if(TESSARO_INSTALL_RPATH)
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "${TESSARO_INSTALL_RPATH}")
  endif()
endfunction()

# Shared objects are not programs: installed without execute bits, as Debian wants them.
set(TESSARO_LIBRARY_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
set(TESSARO_MAN_DIR ${CMAKE_BINARY_DIR}/packaging/man)

# The manual page packaging/man/<name>.1, compressed as Debian wants it (gzip -9n: no name, no
# time stamp, so that two builds give the same bytes).
function(_tessaro_install_man_page name component)
  set(page ${TESSARO_PACKAGING_DIR}/man/${name}.1)
  if(NOT EXISTS ${page})
    message(FATAL_ERROR "${name} is installed on PATH without a manual page ${page}")
  endif()
  add_custom_command(OUTPUT ${TESSARO_MAN_DIR}/${name}.1.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TESSARO_MAN_DIR}
    COMMAND gzip -9nc ${page} > ${TESSARO_MAN_DIR}/${name}.1.gz
    DEPENDS ${page} VERBATIM)
  add_custom_target(man_${name} ALL DEPENDS ${TESSARO_MAN_DIR}/${name}.1.gz)
  install(FILES ${TESSARO_MAN_DIR}/${name}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})
  _tessaro_note_installed(${CMAKE_INSTALL_MANDIR}/man1/${name}.1.gz)
endfunction()

# A program on PATH, with its manual page. BESIDE_MODULES: the real file lives in the private
# folder, next to the modules that the program finds beside itself, and PATH gets a relative link
# to it.
function(tessaro_install_program target)
  cmake_parse_arguments(P "BESIDE_MODULES" "COMPONENT" "" ${ARGN})
  _tessaro_set_install_rpath(${target})
  get_target_property(name ${target} OUTPUT_NAME)
  if(NOT name)
    set(name ${target})
  endif()
  _tessaro_install_man_page(${name} ${P_COMPONENT})
  if(NOT P_BESIDE_MODULES)
    install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${P_COMPONENT})
    _tessaro_note_installed(${CMAKE_INSTALL_BINDIR}/${name})
    return()
  endif()
  install(TARGETS ${target} RUNTIME DESTINATION ${TESSARO_PRIVATE_LIBDIR} COMPONENT ${P_COMPONENT})
  file(RELATIVE_PATH link_target /${CMAKE_INSTALL_BINDIR} /${TESSARO_PRIVATE_LIBDIR}/${name})
  install(CODE "
    set(link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${name}\")
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    message(STATUS \"Installing: \${link} -> ${link_target}\")
    file(CREATE_LINK \"${link_target}\" \"\${link}\" SYMBOLIC)" COMPONENT ${P_COMPONENT})
  _tessaro_note_installed(${TESSARO_PRIVATE_LIBDIR}/${name} ${CMAKE_INSTALL_BINDIR}/${name})
endfunction()

# A module of the shell: in the private folder, beside the shell's real program file.
function(tessaro_install_module target)
  _tessaro_set_install_rpath(${target})
  install(TARGETS ${target} LIBRARY DESTINATION ${TESSARO_PRIVATE_LIBDIR} PERMISSIONS ${TESSARO_LIBRARY_PERMISSIONS}
          COMPONENT tessaro)
  _tessaro_note_installed(${TESSARO_PRIVATE_LIBDIR}/$<TARGET_FILE_NAME:${target}>)
endfunction()

# The clock-step program: in the private folder, off PATH. The package's postinst hands it to group
# tessaro (dpkg-statoverride: root:tessaro 0750) and gives it cap_sys_time+ep; as installed here it
# is an ordinary program without any right of its own.
function(tessaro_install_clock_step target)
  install(TARGETS ${target} RUNTIME DESTINATION ${TESSARO_PRIVATE_LIBDIR} COMPONENT tessaro)
  _tessaro_note_installed(${TESSARO_PRIVATE_LIBDIR}/$<TARGET_FILE_NAME:${target}>)
endfunction()

# A shared library for the installation's other programs: versioned file, SONAME link and
# development link, public headers under include/tessaro, a pkg-config file.
# The runtime files go into COMPONENT (the library's package), headers, .so link and .pc file into
# tessaro-dev.
function(tessaro_install_library target)
  cmake_parse_arguments(L "" "COMPONENT;PC_NAME;DESCRIPTION" "HEADERS" ${ARGN})
  set_target_properties(${target} PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
  _tessaro_set_install_rpath(${target})
  install(TARGETS ${target} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} PERMISSIONS ${TESSARO_LIBRARY_PERMISSIONS}
          COMPONENT ${L_COMPONENT} NAMELINK_COMPONENT tessaro-dev)
  install(FILES ${L_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tessaro COMPONENT tessaro-dev)
  get_target_property(PC_LIBRARY ${target} OUTPUT_NAME)
  set(PC_NAME ${L_PC_NAME})
  set(PC_DESCRIPTION ${L_DESCRIPTION})
  configure_file(${TESSARO_PACKAGING_DIR}/pkgconfig.pc.in ${CMAKE_BINARY_DIR}/pkgconfig/${L_PC_NAME}.pc @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/pkgconfig/${L_PC_NAME}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
          COMPONENT tessaro-dev)
  set(lib ${CMAKE_INSTALL_LIBDIR}/lib${PC_LIBRARY}.so)
  _tessaro_note_installed(${lib} ${lib}.${PROJECT_VERSION_MAJOR} ${lib}.${PROJECT_VERSION}
                          ${CMAKE_INSTALL_LIBDIR}/pkgconfig/${L_PC_NAME}.pc)
  foreach(header ${L_HEADERS})
    get_filename_component(header_name ${header} NAME)
    _tessaro_note_installed(${CMAKE_INSTALL_INCLUDEDIR}/tessaro/${header_name})
  endforeach()
endfunction()

# A desktop entry, its icon and its AppStream metainfo. AUTOSTART: also offered as an autostart
# entry, which the operator enables by copying it (see README); a package never starts a window
# program for every user on its own.
function(tessaro_install_desktop_entry desktop_file)
  cmake_parse_arguments(D "AUTOSTART" "ICON;METAINFO" "" ${ARGN})
  get_filename_component(entry ${desktop_file} NAME)
  get_filename_component(icon ${D_ICON} NAME)
  get_filename_component(metainfo ${D_METAINFO} NAME)
  install(FILES ${desktop_file} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT tessaro)
  install(FILES ${D_ICON} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT tessaro)
  install(FILES ${D_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT tessaro)
  _tessaro_note_installed(${CMAKE_INSTALL_DATADIR}/applications/${entry}
                          ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps/${icon}
                          ${CMAKE_INSTALL_DATADIR}/metainfo/${metainfo})
  if(D_AUTOSTART)
    install(FILES ${desktop_file} DESTINATION ${CMAKE_INSTALL_DATADIR}/tessaro/autostart COMPONENT tessaro)
    _tessaro_note_installed(${CMAKE_INSTALL_DATADIR}/tessaro/autostart/${entry})
  endif()
endfunction()

# Every unit packaging/systemd/<name>.service.in, configured (@CMAKE_INSTALL_FULL_BINDIR@ and the
# like) into lib/systemd/system/<name>.service. The event server's unit belongs to the tools
# package with its program; every other unit belongs to the programs package.
function(_tessaro_install_units)
  file(GLOB units CONFIGURE_DEPENDS ${TESSARO_PACKAGING_DIR}/systemd/*.service.in)
  foreach(unit_in ${units})
    get_filename_component(unit ${unit_in} NAME)
    string(REGEX REPLACE "\\.in$" "" unit ${unit})
    set(component tessaro)
    if(unit STREQUAL "tessaro-es-server.service")
      if(NOT TARGET es-server)
        continue()
      endif()
      set(component tessaro-tools)
    endif()
    configure_file(${unit_in} ${CMAKE_BINARY_DIR}/packaging/systemd/${unit} @ONLY)
    install(FILES ${CMAKE_BINARY_DIR}/packaging/systemd/${unit} DESTINATION lib/systemd/system COMPONENT ${component})
    _tessaro_note_installed(lib/systemd/system/${unit})
  endforeach()
endfunction()

# Each package's own documentation folder: copyright, and the changelog compressed (gzip -9n).
function(_tessaro_install_package_docs)
  set(changelog ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
  add_custom_command(OUTPUT ${changelog}
    COMMAND gzip -9nc ${TESSARO_PACKAGING_DIR}/debian/changelog > ${changelog}
    DEPENDS ${TESSARO_PACKAGING_DIR}/debian/changelog VERBATIM)
  add_custom_target(package_changelog ALL DEPENDS ${changelog})
  foreach(component ${ARGN})
    install(FILES ${TESSARO_PACKAGING_DIR}/debian/copyright ${changelog}
            DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${component} COMPONENT ${component})
    _tessaro_note_installed(${CMAKE_INSTALL_DATADIR}/doc/${component}/copyright
                            ${CMAKE_INSTALL_DATADIR}/doc/${component}/changelog.gz)
  endforeach()
endfunction()

# ---- What the installation holds. Targets that other folders add later are picked up by name.
function(_tessaro_install_everything)
  if(TARGET tempora)
    tessaro_install_program(tempora COMPONENT tessaro BESIDE_MODULES)
    tessaro_install_desktop_entry(${TESSARO_PACKAGING_DIR}/desktop/tessaro-tempora.desktop
                                  ICON ${TESSARO_PACKAGING_DIR}/desktop/tessaro-tempora.svg
                                  METAINFO ${TESSARO_PACKAGING_DIR}/desktop/org.example.tessaro.tempora.metainfo.xml)
  endif()
  if(TARGET TimeDrvGnss)
    tessaro_install_module(TimeDrvGnss)
  endif()
  if(TARGET tessaro-clock-step)
    tessaro_install_clock_step(tessaro-clock-step)
  endif()
  if(TARGET tavor)
    tessaro_install_program(tavor COMPONENT tessaro)
    tessaro_install_desktop_entry(${TESSARO_PACKAGING_DIR}/desktop/tessaro-tavor.desktop
                                  ICON ${TESSARO_PACKAGING_DIR}/desktop/tessaro-tavor.svg
                                  METAINFO ${TESSARO_PACKAGING_DIR}/desktop/org.example.tessaro.tavor.metainfo.xml AUTOSTART)
  endif()
  if(TARGET tessaro-reg)
    tessaro_install_program(tessaro-reg COMPONENT tessaro)
  endif()
  # Simulators and test tools: not for a production computer, so a package of their own.
  foreach(tool es-server es-send nmea-sim tavor-sim tessaro-clocks)
    if(TARGET ${tool})
      tessaro_install_program(${tool} COMPONENT tessaro-tools)
    endif()
  endforeach()
  if(TARGET EventLink)
    tessaro_install_library(EventLink COMPONENT libeventlink1
      HEADERS ${PROJECT_SOURCE_DIR}/eventlink/include/EventLink.h
      PC_NAME tessaro-eventlink DESCRIPTION "Client library of the Tessaro event server")
  endif()
  if(TARGET TesTools)
    tessaro_install_library(TesTools COMPONENT libtestools1 HEADERS ${PROJECT_SOURCE_DIR}/testools/include/TesTools.h
      PC_NAME tessaro-testools DESCRIPTION "Helper library of the Tessaro programs (C++)")
  endif()
  _tessaro_install_units()
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tessaro COMPONENT tessaro)
  _tessaro_note_installed(${CMAKE_INSTALL_DATADIR}/doc/tessaro/README.md)
  _tessaro_install_package_docs(tessaro libeventlink1 libtestools1 tessaro-dev tessaro-tools)
  # The machine registry folder belongs to the package (its owner and mode come from the postinst's
  # dpkg-statoverride); the programs look for it at /var/lib/tessaro/registry only. A plain
  # `make install` leaves it out: without the group's owner and mode it would only lock every
  # user but root out of the machine hives.
  if(CMAKE_INSTALL_FULL_LOCALSTATEDIR STREQUAL "/var")
    install(DIRECTORY DESTINATION /var/lib/tessaro/registry COMPONENT tessaro EXCLUDE_FROM_ALL)
  endif()

  include(${TESSARO_PACKAGING_DIR}/TessaroPackage.cmake)
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL _tessaro_install_everything)
