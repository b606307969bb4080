# The Debian package: `cpack -G DEB` in the build folder installs the same files as
# `cmake --install` under /usr, with the shared libraries it needs as dependencies and
# a print spooler as a recommendation (the manual can be printed without one through an
# interpreter of one's own). debian_package_files.cmake then adds what only the
# package has: its changelog and lintian overrides.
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
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "set-up program of the Dornake invoicing application")
set(CPACK_PACKAGE_DESCRIPTION
    "dornake-setup maintains DORNAKE.CFG, the configuration file of the Dornake
invoicing application: the company's name, address, city, state and ZIP
code, phone number, first invoice number, tax rate and the name cheques are
made payable to. It shows one 80x25 colour form on the terminal, writes the
file back byte for byte as the application reads it, and can print the
application's manual through the system's print spooler. It can also be
driven by a file of keystrokes, with nobody at the keyboard, or show, check
and change the settings from the command line; the Ansible module
dornake_config keeps the settings of many installations through it.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${DORNAKE_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "cups-client | lpr")
# The Ansible module in /usr/share/ansible is for a host that runs ansible-playbook.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "ansible-core | ansible")

set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian_package_files.cmake)
set(CPACK_DORNAKE_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(CPACK_DORNAKE_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_DORNAKE_DEFAULT_MAINTAINER ${dornake_default_maintainer})
set(CPACK_DORNAKE_OBJCOPY ${CMAKE_OBJCOPY})

include(CPack)
