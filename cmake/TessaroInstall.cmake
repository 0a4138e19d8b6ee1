# Install rules and the Debian package (make install, make package). Included once from the
# top-level CMakeLists.txt before its folders; the rules themselves run deferred, at the end of
# the top-level folder, when every target exists.
#
# Layout below the prefix (default /usr, the package's; `make install` passes its own):
#   bin/                         the programs; tempora is a link to its real file
#   <libdir>/tessaro/            the real tempora and the TimeDrv*.so modules it loads from beside it
#   <libdir>/                    libEventLink.so and libTesTools.so with SONAME and version
#   include/tessaro/             their public headers; <libdir>/pkgconfig/ one .pc file each
#   share/applications, share/icons/hicolor/scalable/apps, share/tessaro/autostart
#   lib/systemd/system/          the units of the event server, tempora and tavor
#
# The helpers, for targets that come later:
#   tessaro_install_program(<target> [BESIDE_MODULES])
#   tessaro_install_module(<target>)
#   tessaro_install_library(<target> HEADERS <files> PC_NAME <name> DESCRIPTION <text>)
#   tessaro_install_desktop_entry(<desktop file> ICON <svg> [AUTOSTART])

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

# A program on PATH. BESIDE_MODULES: the real file lives in the private folder, next to the
# modules that the program finds beside itself, and PATH gets a relative link to it.
function(tessaro_install_program target)
  cmake_parse_arguments(P "BESIDE_MODULES" "" "" ${ARGN})
  _tessaro_set_install_rpath(${target})
  get_target_property(name ${target} OUTPUT_NAME)
  if(NOT name)
    set(name ${target})
  endif()
  if(NOT P_BESIDE_MODULES)
    install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    _tessaro_note_installed(${CMAKE_INSTALL_BINDIR}/${name})
    return()
  endif()
  install(TARGETS ${target} RUNTIME DESTINATION ${TESSARO_PRIVATE_LIBDIR})
  file(RELATIVE_PATH link_target /${CMAKE_INSTALL_BINDIR} /${TESSARO_PRIVATE_LIBDIR}/${name})
  install(CODE "
    set(link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${name}\")
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    message(STATUS \"Installing: \${link} -> ${link_target}\")
    file(CREATE_LINK \"${link_target}\" \"\${link}\" SYMBOLIC)")
  _tessaro_note_installed(${TESSARO_PRIVATE_LIBDIR}/${name} ${CMAKE_INSTALL_BINDIR}/${name})
endfunction()

# A module of the shell: in the private folder, beside the shell's real program file.
function(tessaro_install_module target)
  _tessaro_set_install_rpath(${target})
  install(TARGETS ${target} LIBRARY DESTINATION ${TESSARO_PRIVATE_LIBDIR})
  _tessaro_note_installed(${TESSARO_PRIVATE_LIBDIR}/$<TARGET_FILE_NAME:${target}>)
endfunction()

# A shared library for the installation's other programs: versioned file, SONAME link and
# development link, public headers under include/tessaro, a pkg-config file.
function(tessaro_install_library target)
  cmake_parse_arguments(L "" "PC_NAME;DESCRIPTION" "HEADERS" ${ARGN})
  set_target_properties(${target} PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
  _tessaro_set_install_rpath(${target})
  install(TARGETS ${target} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  install(FILES ${L_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tessaro)
  get_target_property(PC_LIBRARY ${target} OUTPUT_NAME)
  set(PC_NAME ${L_PC_NAME})
  set(PC_DESCRIPTION ${L_DESCRIPTION})
  configure_file(${TESSARO_PACKAGING_DIR}/pkgconfig.pc.in ${CMAKE_BINARY_DIR}/pkgconfig/${L_PC_NAME}.pc @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/pkgconfig/${L_PC_NAME}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
  set(lib ${CMAKE_INSTALL_LIBDIR}/lib${PC_LIBRARY}.so)
  _tessaro_note_installed(${lib} ${lib}.${PROJECT_VERSION_MAJOR} ${lib}.${PROJECT_VERSION}
                          ${CMAKE_INSTALL_LIBDIR}/pkgconfig/${L_PC_NAME}.pc)
  foreach(header ${L_HEADERS})
    get_filename_component(header_name ${header} NAME)
    _tessaro_note_installed(${CMAKE_INSTALL_INCLUDEDIR}/tessaro/${header_name})
  endforeach()
endfunction()

# A desktop entry and its icon. AUTOSTART: also offered as an autostart entry, which the
# operator enables by copying it (see README); a package never starts a window program for
# every user on its own.
function(tessaro_install_desktop_entry desktop_file)
  cmake_parse_arguments(D "AUTOSTART" "ICON" "" ${ARGN})
  get_filename_component(entry ${desktop_file} NAME)
  get_filename_component(icon ${D_ICON} NAME)
  install(FILES ${desktop_file} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${D_ICON} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  _tessaro_note_installed(${CMAKE_INSTALL_DATADIR}/applications/${entry}
                          ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps/${icon})
  if(D_AUTOSTART)
    install(FILES ${desktop_file} DESTINATION ${CMAKE_INSTALL_DATADIR}/tessaro/autostart)
    _tessaro_note_installed(${CMAKE_INSTALL_DATADIR}/tessaro/autostart/${entry})
  endif()
endfunction()

# ---- What the installation holds. Targets that other folders add later are picked up by name.
function(_tessaro_install_everything)
  if(TARGET tempora)
    tessaro_install_program(tempora BESIDE_MODULES)
    tessaro_install_desktop_entry(${TESSARO_PACKAGING_DIR}/desktop/tessaro-tempora.desktop
                                  ICON ${TESSARO_PACKAGING_DIR}/desktop/tessaro-tempora.svg)
  endif()
  if(TARGET TimeDrvGnss)
    tessaro_install_module(TimeDrvGnss)
  endif()
  if(TARGET tavor)
    tessaro_install_program(tavor)
    tessaro_install_desktop_entry(${TESSARO_PACKAGING_DIR}/desktop/tessaro-tavor.desktop
                                  ICON ${TESSARO_PACKAGING_DIR}/desktop/tessaro-tavor.svg AUTOSTART)
  endif()
  foreach(tool tessaro-reg es-server es-send nmea-sim tavor-sim tessaro-clocks)
    if(TARGET ${tool})
      tessaro_install_program(${tool})
    endif()
  endforeach()
  if(TARGET EventLink)
    tessaro_install_library(EventLink HEADERS ${PROJECT_SOURCE_DIR}/eventlink/include/EventLink.h
      PC_NAME tessaro-eventlink DESCRIPTION "Client library of the Tessaro event server")
  endif()
  if(TARGET TesTools)
    tessaro_install_library(TesTools HEADERS ${PROJECT_SOURCE_DIR}/testools/include/TesTools.h
      PC_NAME tessaro-testools DESCRIPTION "Helper library of the Tessaro programs (C++)")
  endif()
  if(TARGET es-server)
    configure_file(${TESSARO_PACKAGING_DIR}/systemd/tessaro-es-server.service.in
                   ${CMAKE_BINARY_DIR}/packaging/tessaro-es-server.service @ONLY)
    install(FILES ${CMAKE_BINARY_DIR}/packaging/tessaro-es-server.service DESTINATION lib/systemd/system)
    _tessaro_note_installed(lib/systemd/system/tessaro-es-server.service)
  endif()
  # The programs as system services (installed, not enabled), beside the programs themselves.
  foreach(program tempora tavor)
    if(TARGET ${program})
      configure_file(${TESSARO_PACKAGING_DIR}/systemd/tessaro-${program}.service.in
                     ${CMAKE_BINARY_DIR}/packaging/tessaro-${program}.service @ONLY)
      install(FILES ${CMAKE_BINARY_DIR}/packaging/tessaro-${program}.service DESTINATION lib/systemd/system)
      _tessaro_note_installed(lib/systemd/system/tessaro-${program}.service)
    endif()
  endforeach()
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tessaro)
  _tessaro_note_installed(${CMAKE_INSTALL_DATADIR}/doc/tessaro/README.md)

  include(${TESSARO_PACKAGING_DIR}/TessaroPackage.cmake)
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL _tessaro_install_everything)
