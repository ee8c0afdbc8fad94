# The program as a desktop installs it: the icons rendered from the one drawing (data/icons/orlamo.svg) into the
# hicolor sizes, the same PNGs as the application's window icon (a Qt resource of orlamo_ui), and the menu entry.
# Included from src/ in the window build, so the rendering rules sit beside the library that embeds them.
find_program(RSVG_CONVERT_EXECUTABLE rsvg-convert REQUIRED) # librsvg2-bin

set(ORLAMO_ICON_SVG ${CMAKE_SOURCE_DIR}/data/icons/orlamo.svg)
set(ORLAMO_ICON_SIZES 16 22 24 32 48 64 128 256)
set(ORLAMO_ICON_DIR ${CMAKE_BINARY_DIR}/icons)
set(ORLAMO_ICON_PNGS "")
foreach(size IN LISTS ORLAMO_ICON_SIZES)
    set(png ${ORLAMO_ICON_DIR}/${size}x${size}/orlamo.png)
    add_custom_command(OUTPUT ${png}
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${ORLAMO_ICON_DIR}/${size}x${size}
                       COMMAND ${RSVG_CONVERT_EXECUTABLE} --width=${size} --height=${size} --output=${png}
                               ${ORLAMO_ICON_SVG}
                       DEPENDS ${ORLAMO_ICON_SVG}
                       COMMENT "Rendering the ${size}x${size} icon"
                       VERBATIM)
    list(APPEND ORLAMO_ICON_PNGS ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(orlamo-icons ALL DEPENDS ${ORLAMO_ICON_PNGS})

install(FILES ${ORLAMO_ICON_SVG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_SOURCE_DIR}/data/orlamo.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The XMLTV file type (for systems whose shared-mime-info lacks it) that the menu entry opens, and the program's
# AppStream description for software centres, dated by the build (SOURCE_DATE_EPOCH when it is set).
install(FILES ${CMAKE_SOURCE_DIR}/data/orlamo-xmltv.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME orlamo.xml)
string(TIMESTAMP ORLAMO_RELEASE_DATE "%Y-%m-%d" UTC)
configure_file(${CMAKE_SOURCE_DIR}/data/ru.orlamo.orlamo.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/data/ru.orlamo.orlamo.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/data/ru.orlamo.orlamo.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
