# The map page's add-on script markerwithlabel.js (npm package @google/markerwithlabel, pinned by
# package-lock.json and installed by the set-up with `npm ci`). The program copies it from its own
# folder next to each map page, so it lies beside the executable, built or installed.
set(map_script "${PROJECT_SOURCE_DIR}/node_modules/@google/markerwithlabel/src/markerwithlabel.js")
if(EXISTS "${map_script}")
    configure_file("${map_script}" "${CMAKE_BINARY_DIR}/markerwithlabel.js" COPYONLY)
    configure_file("${PROJECT_SOURCE_DIR}/data/MARKERWITHLABEL-NOTICE.txt"
        "${CMAKE_BINARY_DIR}/MARKERWITHLABEL-NOTICE.txt" COPYONLY)
    install(FILES "${CMAKE_BINARY_DIR}/markerwithlabel.js"
        "${CMAKE_BINARY_DIR}/MARKERWITHLABEL-NOTICE.txt" DESTINATION ${BRIVOLA_INSTALL_PROGRAM_DIR})
else()
    message(WARNING "markerwithlabel.js is missing (run `npm ci` in ${PROJECT_SOURCE_DIR}): "
        "the map page will show no markers.")
endif()
