# The logo of the Info dialog and the program icon, drawn by tools/make_art at build time: the
# logo goes into the program's resources, the icons into the desktop's icon theme on install.
set(art_dir "${CMAKE_BINARY_DIR}/art")
set(icon_sizes 16 24 32 48 64 128 256)
set(art_files "${art_dir}/logo.jpg")
foreach(size IN LISTS icon_sizes)
    list(APPEND art_files "${art_dir}/brivola-${size}.png")
endforeach()
add_custom_command(OUTPUT ${art_files}
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen $<TARGET_FILE:make_art> "${art_dir}"
    DEPENDS make_art
    COMMENT "Drawing the logo and the icons")
file(WRITE "${art_dir}/art.qrc"
    "<RCC><qresource prefix=\"/art\"><file>logo.jpg</file><file>brivola-256.png</file></qresource></RCC>\n")
set_source_files_properties("${art_dir}/art.qrc" PROPERTIES
    OBJECT_DEPENDS "${art_dir}/logo.jpg;${art_dir}/brivola-256.png")
qt_add_resources(brivola_art_resources "${art_dir}/art.qrc")
target_sources(brivola_gui PRIVATE ${brivola_art_resources})

foreach(size IN LISTS icon_sizes)
    install(FILES "${art_dir}/brivola-${size}.png"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps"
        RENAME "${BRIVOLA_APP_ID}.png")
endforeach()
