# The offline map's country outlines: borders.txt, reduced by make_borders from Natural Earth's
# 1:10m countries in the npm package world-atlas (pinned by package-lock.json and installed by the
# set-up with `npm ci`). The program reads it from its own folder, built or installed.
set(borders_json "${PROJECT_SOURCE_DIR}/node_modules/world-atlas/countries-10m.json")
if(EXISTS "${borders_json}")
    add_custom_command(OUTPUT "${CMAKE_BINARY_DIR}/borders.txt"
        COMMAND make_borders "${borders_json}" "${CMAKE_BINARY_DIR}/borders.txt"
        DEPENDS make_borders "${borders_json}"
        COMMENT "Generating borders.txt from Natural Earth's countries (world-atlas)"
        VERBATIM)
    add_custom_target(borders ALL DEPENDS "${CMAKE_BINARY_DIR}/borders.txt")
    # The licences ask for the credit wherever the outlines go.
    configure_file("${PROJECT_SOURCE_DIR}/data/NATURALEARTH-NOTICE.txt"
        "${CMAKE_BINARY_DIR}/NATURALEARTH-NOTICE.txt" COPYONLY)
    install(FILES "${CMAKE_BINARY_DIR}/borders.txt" "${CMAKE_BINARY_DIR}/NATURALEARTH-NOTICE.txt"
        DESTINATION ${BRIVOLA_INSTALL_PROGRAM_DIR})
else()
    message(WARNING "world-atlas/countries-10m.json is missing (run `npm ci` in "
        "${PROJECT_SOURCE_DIR}): the offline map will show no borders.")
endif()
