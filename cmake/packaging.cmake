# The Debian package: `cpack -G DEB` in the build folder installs the same files as
# `cmake --install` under /usr, with the shared libraries it needs as dependencies and
# a print spooler as a recommendation (the manual can be printed without one through an
# interpreter of one's own). debian_package_files.cmake then adds what only the
# package has: its changelog and lintian overrides. Its fields are those of
# debian/control, which dpkg-buildpackage builds the same package from.
# debian/changelog is signed by the default maintainer, replaced there by the one set here.
set(dornake_default_maintainer "dornake-setup maintainers <maintainers@dornake.invalid>")
set(DORNAKE_PACKAGE_MAINTAINER ${dornake_default_maintainer}
    CACHE STRING "Maintainer of the Debian package, who also signs its changelog")
# The Debian revision: the top entry of debian/changelog names the version.
set(DORNAKE_PACKAGE_VERSION ${PROJECT_VERSION}-1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dornake-setup)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
string(REGEX REPLACE ".*-" "" CPACK_DEBIAN_PACKAGE_RELEASE ${DORNAKE_PACKAGE_VERSION})
set(CPACK_PACKAGE_CONTACT ${DORNAKE_PACKAGE_MAINTAINER})

# dornake_control_field(NAME VAR): a field of the binary package in debian/control; the
# Description's first line, its extended lines as DESCRIPTION.
function(dornake_control_field name var)
  file(READ ${PROJECT_SOURCE_DIR}/debian/control control)
  string(REGEX REPLACE ".*\nPackage: dornake-setup\n" "" control "${control}")
  if(name STREQUAL DESCRIPTION)
    string(REGEX REPLACE ".*\nDescription: [^\n]*\n" "" value "${control}")
    string(REGEX REPLACE "\n$" "" value "${value}")
    string(REGEX REPLACE "(^|\n) \\.(\n|$)" "\\1\\2" value "${value}")
    string(REGEX REPLACE "(^|\n) " "\\1" value "${value}")
  elseif(control MATCHES "(^|\n)${name}: ([^\n]*)")
    set(value "${CMAKE_MATCH_2}")
  else()
    message(FATAL_ERROR "debian/control: no ${name} for dornake-setup")
  endif()
  set(${var} "${value}" PARENT_SCOPE)
endfunction()
file(STRINGS ${PROJECT_SOURCE_DIR}/debian/control source_fields REGEX "^(Section|Priority): ")
dornake_control_field(Description CPACK_PACKAGE_DESCRIPTION_SUMMARY)
dornake_control_field(DESCRIPTION CPACK_PACKAGE_DESCRIPTION)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${DORNAKE_PACKAGE_MAINTAINER})
foreach(field IN LISTS source_fields)
  string(REGEX MATCH "^([A-Za-z]+): (.*)$" matched "${field}")
  string(TOUPPER ${CMAKE_MATCH_1} name)
  set(CPACK_DEBIAN_PACKAGE_${name} ${CMAKE_MATCH_2})
endforeach()
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
dornake_control_field(Recommends CPACK_DEBIAN_PACKAGE_RECOMMENDS)
# The Ansible module in /usr/share/ansible is for a host that runs ansible-playbook.
dornake_control_field(Suggests CPACK_DEBIAN_PACKAGE_SUGGESTS)

set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian_package_files.cmake)
# dornake-setup carries the static libstdc++ and libgcc (dornake_program_runtime), and the
# package names them in the field cpack has no variable for, added once it is built.
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian_package_field.cmake)
if(NOT DORNAKE_SANITIZE AND NOT DORNAKE_FUZZ)
  execute_process(COMMAND ${PROJECT_SOURCE_DIR}/packaging/static_built_using.sh ${CMAKE_CXX_COMPILER}
                  OUTPUT_VARIABLE CPACK_DORNAKE_STATIC_BUILT_USING OUTPUT_STRIP_TRAILING_WHITESPACE
                  COMMAND_ERROR_IS_FATAL ANY)
endif()
set(CPACK_DORNAKE_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_DORNAKE_DEFAULT_MAINTAINER ${dornake_default_maintainer})
set(CPACK_DORNAKE_OBJCOPY ${CMAKE_OBJCOPY})

include(CPack)
