# The Debian package (cpack in the build folder, after the build): the programs, the manual page, the menu entry and
# the icons under /usr, the dependencies the shared libraries need (dpkg-shlibdeps) and those loaded at run time.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orlamo)
set(CPACK_PACKAGE_VENDOR "Brevix")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Orlamo maintainers <maintainers@users.noreply.c-seed-c1397f28.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "client of a TV schedule subscription service")
set(CPACK_PACKAGE_DESCRIPTION
    "Orlamo downloads television schedules from a subscription service into a local\n"
    "Firebird store, lists them, cleans and abbreviates them, glues the channels of\n"
    "one day into a print-ready table and exports them as TXT, RTF, DOS-codepage\n"
    "text or an XML data packet. The package also holds orlamo-cli, the batch tool\n"
    "on the same engines, orlamo-service, a local stand-in of the service, and\n"
    "orlamo-sign, which signs a release executable.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so dpkg-shlibdeps cannot see them: the embedded engine's provider (libEngine12.so). libxml2,
# the XMLTV reader's parser, is linked (dpkg-shlibdeps finds it too) and named as the package's own need.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "firebird3.0-server-core, libxml2")
# The windows' font (Arial's metric twin, else DejaVu) and Qt's Russian button texts.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation | fonts-dejavu-core, qt6-translations-l10n")
set(CPACK_STRIP_FILES ON)
# What the staging tree gets before it is packed (cmake/PackageTree.cmake.in): the marker that tells the program it
# was installed by the package (platform/program_folders.h), never written by a plain cmake --install, the
# compressed manual pages, the package's change log and programs without the sections no one reads.
string(TIMESTAMP ORLAMO_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${CMAKE_SOURCE_DIR}/cmake/PackageTree.cmake.in ${CMAKE_BINARY_DIR}/package_tree.cmake @ONLY)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_BINARY_DIR}/package_tree.cmake)
include(CPack)
