# Tests of the Debian packages (included by TessaroPackage.cmake): they are built (cpack, into a
# scratch folder), hold the layout, pass lintian, and an unpacked copy runs. The shell tests load a probe
# module placed beside the real program file.
add_library(TimeDrvInstallProbe MODULE ${CMAKE_CURRENT_LIST_DIR}/install_probe_module.cpp)
target_link_libraries(TimeDrvInstallProbe PRIVATE contract tessaro_test_flags)
set_target_properties(TimeDrvInstallProbe PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)

set(package_scratch ${TESSARO_TEST_SCRATCH}/package)
list(JOIN CPACK_COMPONENTS_ALL " " _tessaro_package_list)
# What the scripts need to know about the configured installation.
set(layout_env
  "PACKAGE_SCRATCH=${package_scratch}"
  "PACKAGES=${_tessaro_package_list}"
  "PACKAGE_VERSION=${CPACK_PACKAGE_VERSION}"
  "INSTALL_PREFIX=${CMAKE_INSTALL_PREFIX}"
  "INSTALL_LIBDIR=${CMAKE_INSTALL_LIBDIR}"
  "INSTALL_BINDIR=${CMAKE_INSTALL_BINDIR}"
  "PRIVATE_LIBDIR=${TESSARO_PRIVATE_LIBDIR}"
  "INSTALL_RPATH=${TESSARO_INSTALL_RPATH}"
  "INSTALLED_FILES=${CMAKE_BINARY_DIR}/packaging/installed-files.txt"
  "PROBE_MODULE=$<TARGET_FILE:TimeDrvInstallProbe>"
  "BUILD_BIN=${CMAKE_RUNTIME_OUTPUT_DIRECTORY}"
  "TEST_SOURCES=${CMAKE_CURRENT_LIST_DIR}"
  "PRIVATE_FOLDER_FULL=${CMAKE_INSTALL_PREFIX}/${TESSARO_PRIVATE_LIBDIR}"
  "QT_QPA_PLATFORM=offscreen"
  "TESSARO_CLOCK=simulated"
  "TESSARO_REGISTRY_DIR=${package_scratch}/registry")

add_test(NAME package_build
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/build_package.sh ${CMAKE_BINARY_DIR}/CPackConfig.cmake)
set_tests_properties(package_build PROPERTIES FIXTURES_SETUP tessaro_package TIMEOUT 300
                     ENVIRONMENT "${layout_env}")

foreach(check layout runs_tempora pkg_config installed_system lintian)
  add_test(NAME package_${check} COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/package_${check}.sh)
  set_tests_properties(package_${check} PROPERTIES FIXTURES_REQUIRED tessaro_package TIMEOUT 300
                       SKIP_RETURN_CODE 77 ENVIRONMENT "${layout_env}")
endforeach()

# The service units, as systemd-analyze verify reads them (skipped where systemd is missing).
add_test(NAME package_service_units COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/service_units.sh)
set_tests_properties(package_service_units PROPERTIES TIMEOUT 120 SKIP_RETURN_CODE 77
                     ENVIRONMENT "TEST_SOURCES=${CMAKE_CURRENT_LIST_DIR};BUILD_BIN=${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
