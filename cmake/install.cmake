# Installs the program, the stand-in interpreter (command/CMakeLists.txt installs it), the
# manual page and the documentation in the usual places under the prefix, and sets up
# the Debian package of the same.
include(GNUInstallDirs)

install(TARGETS dornake-setup RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Manual pages are installed compressed, as Debian ships them; -n keeps the name and
# time of the source out of the archive, so that the same page gives the same bytes.
set(dornake_manual_page ${PROJECT_SOURCE_DIR}/doc/dornake-setup.1)
set(dornake_manual_page_gz ${PROJECT_BINARY_DIR}/doc/dornake-setup.1.gz)
add_custom_command(
  OUTPUT ${dornake_manual_page_gz}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/doc
  COMMAND gzip -9 -n -c ${dornake_manual_page} > ${dornake_manual_page_gz}
  DEPENDS ${dornake_manual_page}
  COMMENT "Compressing the manual page")
add_custom_target(dornake-manual-page ALL DEPENDS ${dornake_manual_page_gz})
install(FILES ${dornake_manual_page_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/sample/DORNAKE.CFG ${PROJECT_SOURCE_DIR}/sample/DORNAKE2.DOC
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

include(${CMAKE_CURRENT_LIST_DIR}/packaging.cmake)
