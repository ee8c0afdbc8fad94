# The Debian packages (cpack in the build folder, after the build), laid out as Debian's own: "orlamo", the desk's
# program (the command orlamo, the batch tool, the manual pages, the menu entry, the file type, the AppStream
# description and the icons under /usr), and "orlamo-tools", the stand-in service and the signing tool for the
# developers and testers. Dependencies the shared libraries need come from dpkg-shlibdeps, those loaded at run time
# are named. The packages are reproducible: built again from the same tree they are the same bytes (every time stamp
# is SOURCE_DATE_EPOCH, else the last commit's time).
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL desk tools)
set(CPACK_PACKAGE_NAME orlamo)
set(CPACK_PACKAGE_VENDOR "Brevix")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# The Debian revision: the version of this packaging of the upstream version.
set(ORLAMO_DEBIAN_REVISION 1 CACHE STRING "Debian revision of the packages")
set(CPACK_DEBIAN_PACKAGE_RELEASE ${ORLAMO_DEBIAN_REVISION})
set(CPACK_PACKAGE_CONTACT "Orlamo maintainers <maintainers@users.noreply.c-seed-c1397f28.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_DESK_PACKAGE_NAME orlamo)
set(CPACK_COMPONENT_DESK_DESCRIPTION
    "client of a TV schedule subscription service\n"
    "Orlamo downloads television schedules from a subscription service into a local\n"
    "Firebird store, lists them, cleans and abbreviates them, glues the channels of\n"
    "one day into a print-ready table and exports them as TXT, RTF, DOS-codepage\n"
    "text, PDF proofs, XMLTV or an XML data packet. The package also holds\n"
    "orlamo-cli, the batch tool on the same engines.")
# Loaded at run time, so dpkg-shlibdeps cannot see them: the embedded engine's provider (libEngine12.so). libxml2,
# the XMLTV reader's parser, is linked (dpkg-shlibdeps finds it too) and named as the package's own need.
set(CPACK_DEBIAN_DESK_PACKAGE_DEPENDS "firebird3.0-server-core, libxml2")
# The windows' font (Arial's metric twin, else DejaVu) and Qt's Russian button texts.
set(CPACK_DEBIAN_DESK_PACKAGE_RECOMMENDS "fonts-liberation | fonts-dejavu-core, qt6-translations-l10n")
set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME orlamo-tools)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION devel)
set(CPACK_COMPONENT_TOOLS_DESCRIPTION
    "developer tools of the Orlamo TV schedule client\n"
    "orlamo-service, a local stand-in of the subscription service with a generated\n"
    "sample data set, for running and testing the client on one machine, and\n"
    "orlamo-sign, which signs a release executable for the update check.")
foreach(component DESK TOOLS)
    string(REPLACE ";" "" CPACK_COMPONENT_${component}_DESCRIPTION "${CPACK_COMPONENT_${component}_DESCRIPTION}")
endforeach()

# One time for every stamp of the packages: SOURCE_DATE_EPOCH when the builder sets it, else the time of the last
# commit (a tree without history gets a fixed date), never the time of the build.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(ORLAMO_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
    execute_process(COMMAND git -C ${CMAKE_SOURCE_DIR} log -1 --format=%ct OUTPUT_VARIABLE ORLAMO_SOURCE_DATE_EPOCH
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE _git)
    if(NOT _git EQUAL 0 OR ORLAMO_SOURCE_DATE_EPOCH STREQUAL "")
        set(ORLAMO_SOURCE_DATE_EPOCH 1767225600) # 2026-01-01
    endif()
endif()
set(_saved_epoch "$ENV{SOURCE_DATE_EPOCH}")
set(ENV{SOURCE_DATE_EPOCH} ${ORLAMO_SOURCE_DATE_EPOCH})
string(TIMESTAMP ORLAMO_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(ENV{SOURCE_DATE_EPOCH} "${_saved_epoch}")
# What each staging tree gets before it is packed (cmake/PackageTree.cmake.in): the lowercase command, the marker
# that tells the program it was installed by the package (platform/program_folders.h), never written by a plain
# cmake --install, the compressed manual pages, the package's change log, programs without the sections no one reads,
# and every file's time set to the one time.
configure_file(${CMAKE_SOURCE_DIR}/cmake/PackageTree.cmake.in ${CMAKE_BINARY_DIR}/package_tree.cmake @ONLY)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_BINARY_DIR}/package_tree.cmake)
configure_file(${CMAKE_SOURCE_DIR}/cmake/PackageConfig.cmake.in ${CMAKE_BINARY_DIR}/package_config.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/package_config.cmake)
include(CPack)
