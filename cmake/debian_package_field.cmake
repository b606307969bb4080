# Run by cpack on the package it made (CPACK_POST_BUILD_SCRIPTS): adds the
# Static-Built-Using field, for which cpack has no variable, where the build carries
# libstdc++, and builds the package again from the same files with dpkg-deb, as
# dpkg-buildpackage builds its own.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  set(tree ${CPACK_TOPLEVEL_DIRECTORY}/static-built-using)
  file(REMOVE_RECURSE ${tree})
  execute_process(COMMAND dpkg-deb -R ${package} ${tree} COMMAND_ERROR_IS_FATAL ANY)
  file(READ ${tree}/DEBIAN/control control)
  string(STRIP "${control}" control)
  if(CPACK_DORNAKE_STATIC_BUILT_USING)
    string(APPEND control "\nStatic-Built-Using: ${CPACK_DORNAKE_STATIC_BUILT_USING}")
  endif()
  file(WRITE ${tree}/DEBIAN/control "${control}\n")
  # The times cpack gave its files (SOURCE_DATE_EPOCH's, if set), for the same bytes again.
  execute_process(COMMAND touch -r ${tree}/DEBIAN/md5sums ${tree}/DEBIAN/control ${tree}/DEBIAN ${tree}
                  COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND dpkg-deb --root-owner-group -Zgzip --build ${tree} ${package}
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${tree})
endforeach()
