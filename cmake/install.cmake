# Installs the program, the stand-in interpreter (command/CMakeLists.txt installs it), the
# manual pages and the documentation in the usual places under the prefix, and sets up
# the Debian package of the same.
include(GNUInstallDirs)
# Folders 0755, not the umask's 0775 (the Debian package sets them whatever the umask).
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
    GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS dornake-setup RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Manual pages are installed compressed, as Debian ships them; -n keeps the name and
# time of the source out of the archive, so that the same page gives the same bytes.
set(dornake_manual_pages_gz)
foreach(page dornake-setup.1 dornake-command.1)
  set(page_gz ${PROJECT_BINARY_DIR}/doc/${page}.gz)
  add_custom_command(
    OUTPUT ${page_gz}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/doc
    COMMAND gzip -9 -n -c ${PROJECT_SOURCE_DIR}/doc/${page} > ${page_gz}
    DEPENDS ${PROJECT_SOURCE_DIR}/doc/${page}
    COMMENT "Compressing the manual page ${page}")
  list(APPEND dornake_manual_pages_gz ${page_gz})
endforeach()
add_custom_target(dornake-manual-pages ALL DEPENDS ${dornake_manual_pages_gz})
install(FILES ${dornake_manual_pages_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/NEWS.md
              ${PROJECT_SOURCE_DIR}/debian/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/sample/DORNAKE.CFG ${PROJECT_SOURCE_DIR}/sample/DORNAKE2.DOC
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# The Ansible module where ansible-core looks for modules without configuration (its
# DEFAULT_MODULE_PATH); under another prefix ANSIBLE_LIBRARY must name the folder.
install(FILES ${PROJECT_SOURCE_DIR}/contrib/ansible/dornake_config.py
        DESTINATION ${CMAKE_INSTALL_DATADIR}/ansible/plugins/modules)

# The bash completion where bash-completion loads it on first use of the command.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/dornake-setup.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME dornake-setup)

include(${CMAKE_CURRENT_LIST_DIR}/packaging.cmake)
