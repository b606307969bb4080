# Run by cpack on the staged files before it packs them (CPACK_PRE_BUILD_SCRIPTS): adds
# what only the Debian package has, compresses its documentation, makes its folders 0755,
# and drops the .comment section (the compilers' version strings) from the stripped
# programs, as Debian's own stripping does.
set(usr ${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
set(doc ${usr}/share/doc/${CPACK_PACKAGE_NAME})
set(overrides ${usr}/share/lintian/overrides)
set(file_mode OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
set(folder_mode OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
    WORLD_EXECUTE)

# README and NEWS compressed, as dh_compress does (NEWS whatever its size).
foreach(text README.md NEWS.md)
  execute_process(COMMAND gzip -9 -n ${doc}/${text} COMMAND_ERROR_IS_FATAL ANY)
  file(CHMOD ${doc}/${text}.gz PERMISSIONS ${file_mode})
endforeach()

# debian/changelog, signed by the package's maintainer; gzip -n: the same bytes every time.
file(READ ${CPACK_DORNAKE_SOURCE_DIR}/debian/changelog changelog)
string(REPLACE " -- ${CPACK_DORNAKE_DEFAULT_MAINTAINER}  " " -- ${CPACK_DEBIAN_PACKAGE_MAINTAINER}  "
       changelog "${changelog}")
file(WRITE ${CPACK_TOPLEVEL_DIRECTORY}/changelog.Debian "${changelog}")
execute_process(COMMAND gzip -9 -n -c ${CPACK_TOPLEVEL_DIRECTORY}/changelog.Debian
                OUTPUT_FILE ${doc}/changelog.Debian.gz COMMAND_ERROR_IS_FATAL ANY)
file(CHMOD ${doc}/changelog.Debian.gz PERMISSIONS ${file_mode})

file(MAKE_DIRECTORY ${overrides})
file(CHMOD ${usr}/share/lintian ${overrides} PERMISSIONS ${folder_mode})
configure_file(${CPACK_DORNAKE_SOURCE_DIR}/debian/${CPACK_PACKAGE_NAME}.lintian-overrides
               ${overrides}/${CPACK_PACKAGE_NAME} COPYONLY)
file(CHMOD ${overrides}/${CPACK_PACKAGE_NAME} PERMISSIONS ${file_mode})

# Every folder 0755 whatever the umask: install() makes them with its permissions, less
# what the umask takes away.
file(GLOB_RECURSE folders LIST_DIRECTORIES true ${CPACK_TEMPORARY_DIRECTORY}/*)
foreach(folder IN LISTS folders)
  if(IS_DIRECTORY ${folder} AND NOT IS_SYMLINK ${folder})
    file(CHMOD ${folder} PERMISSIONS ${folder_mode})
  endif()
endforeach()

foreach(program dornake-setup dornake-command)
  execute_process(COMMAND ${CPACK_DORNAKE_OBJCOPY} --remove-section=.comment ${usr}/bin/${program}
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
