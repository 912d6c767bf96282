# The Debian packages, made by CPack from the install rules (scripts/package,
# or `cpack -G DEB` in a build folder):
#   xvtools          keyindex, linepack, xv2tool; the MIME types, the format
#                    pages and docs (no Qt: for machines without a desktop)
#   xvtools-desktop  Tabulo and xv2view with their icons, menu entries and
#                    metainfo; depends on xvtools
# Version: project(VERSION). Dependencies: worked out by dpkg-shlibdeps.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "xvtools maintainers")
set(CPACK_PACKAGE_CONTACT "${XV_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_INSTALL_DIRECTORY ${PROJECT_NAME})
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL cli)
if(XV_DESKTOP_PROGRAMS)
  list(APPEND CPACK_COMPONENTS_ALL desktop)
endif()
set(CPACK_COMPONENT_DESKTOP_DEPENDS cli)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${XV_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)

set(CPACK_DEBIAN_CLI_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_COMPONENT_CLI_DESCRIPTION
"build and check keypad phone dictionaries (.xv1, .xv2)
A keypad phone dictionary finds headwords by the digit keys pressed to type
them. These tools prepare the key index file (.xv2) such a phone reads:
 - linepack packs a two-lines-per-entry text dictionary into a packed
   dictionary (.xv1);
 - keyindex builds the key index file from a packed dictionary;
 - xv2tool inspects, verifies, searches and unpacks key index files.
The package also names .xv2 and .xv1 files for file managers.
Tabulo (Access database export) and the viewer xv2view are in
xvtools-desktop.")

set(CPACK_DEBIAN_DESKTOP_PACKAGE_NAME ${PROJECT_NAME}-desktop)
set(CPACK_DEBIAN_DESKTOP_PACKAGE_SECTION x11)
set(CPACK_COMPONENT_DESKTOP_DESCRIPTION
"desktop programs for keypad phone dictionaries (Qt)
A keypad phone dictionary finds headwords by the digit keys pressed to type
them. This package holds the programs with a window:
 - Tabulo exports the Dictionary table of an MS Access database
   (mdb or accdb file) into a packed dictionary (.xv1), in a window or on
   the command line;
 - xv2view shows a key index file (.xv2) the way the phone does; file
   managers open key index files and packed dictionaries with it.")

include(CPack)
