# Run by cpack after the packages are built (CPACK_POST_BUILD_SCRIPTS). CPack gives every package
# with a library in the loader's folders a postinst and postrm that call ldconfig; the library
# packages carry the ldconfig trigger instead (debian/triggers), so those scripts are dropped and
# the package rebuilt as it was otherwise.
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  get_filename_component(name "${deb}" NAME)
  if(NOT name MATCHES "^lib.*\\.deb$")
    continue()
  endif()
  set(tree "${deb}.tree")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND dpkg-deb -R "${deb}" "${tree}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "dpkg-deb -R ${deb} failed")
  endif()
  file(REMOVE "${tree}/DEBIAN/postinst" "${tree}/DEBIAN/postrm")
  execute_process(COMMAND dpkg-deb --root-owner-group -Zxz --build "${tree}" "${deb}"
                  RESULT_VARIABLE failed OUTPUT_QUIET)
  file(REMOVE_RECURSE "${tree}")
  if(failed)
    message(FATAL_ERROR "dpkg-deb --build ${deb} failed")
  endif()
endforeach()
