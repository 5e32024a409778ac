# Country files: generated from the GeoNames extracts at build time.
#
# The program reads de.txt, at.txt and ch.txt from its own folder. They are made by geonames2plz
# from GeoNames' postal-code extracts DE.txt, AT.txt, CH.txt and LI.txt (Liechtenstein uses Swiss
# codes, so it goes into ch.txt), found in this order (with de.txt comes kreise.txt, each German
# code's Kreis; without it the program only lacks the Kreis figures):
#   1. the folder BRIVOLA_GEONAMES_DIR names (cache variable, else the environment variable of
#      that name, read at every configure; a relative path counts from the source folder);
#   2. GeoNames' per-country zip files, downloaded once into <build>/geonames;
#   3. none: the build goes on without country files and says so in one line.

set(BRIVOLA_GEONAMES_DIR "" CACHE PATH
    "Folder with GeoNames' postal-code extracts DE.txt, AT.txt, CH.txt, LI.txt")
option(BRIVOLA_GEONAMES_DOWNLOAD
    "Download GeoNames' postal-code extracts when BRIVOLA_GEONAMES_DIR names no folder" ON)

set(geonames_countries DE AT CH LI)
set(geonames_url https://download.geonames.org/export/zip)

# Sets ${out} to the extracts that ${dir} lacks.
function(brivola_missing_extracts dir out)
    set(missing "")
    foreach(country IN LISTS geonames_countries)
        if(NOT EXISTS "${dir}/${country}.txt")
            list(APPEND missing ${country}.txt)
        endif()
    endforeach()
    set(${out} "${missing}" PARENT_SCOPE)
endfunction()

# Downloads and unpacks the missing extracts into ${dir}; sets ${error} to why it failed, or "".
# Stops at the first failure: without a network that is one quick DNS error.
function(brivola_download_extracts dir error)
    set(${error} "" PARENT_SCOPE)
    foreach(country IN LISTS geonames_countries)
        if(EXISTS "${dir}/${country}.txt")
            continue()
        endif()
        set(zip "${dir}/${country}.zip")
        file(DOWNLOAD "${geonames_url}/${country}.zip" "${zip}.part"
            TIMEOUT 60 INACTIVITY_TIMEOUT 15 TLS_VERIFY ON STATUS status)
        list(GET status 0 code)
        if(NOT code EQUAL 0)
            file(REMOVE "${zip}.part")
            list(GET status 1 text)
            set(${error} "download of ${geonames_url}/${country}.zip failed (${text})"
                PARENT_SCOPE)
            return()
        endif()
        file(RENAME "${zip}.part" "${zip}")
        file(ARCHIVE_EXTRACT INPUT "${zip}" DESTINATION "${dir}" PATTERNS ${country}.txt)
        if(NOT EXISTS "${dir}/${country}.txt")
            set(${error} "${country}.zip holds no ${country}.txt" PARENT_SCOPE)
            return()
        endif()
    endforeach()
endfunction()

set(geonames_dir "${BRIVOLA_GEONAMES_DIR}")
if(geonames_dir STREQUAL "")
    set(geonames_dir "$ENV{BRIVOLA_GEONAMES_DIR}")
endif()
set(geonames_problem "")
if(NOT geonames_dir STREQUAL "")
    get_filename_component(geonames_dir "${geonames_dir}" ABSOLUTE BASE_DIR "${PROJECT_SOURCE_DIR}")
    brivola_missing_extracts("${geonames_dir}" missing)
    if(missing)
        list(JOIN missing ", " missing)
        set(geonames_problem "BRIVOLA_GEONAMES_DIR (${geonames_dir}) lacks ${missing}")
    endif()
else()
    set(geonames_dir "${CMAKE_BINARY_DIR}/geonames")
    brivola_missing_extracts("${geonames_dir}" missing)
    if(missing AND BRIVOLA_GEONAMES_DOWNLOAD)
        file(MAKE_DIRECTORY "${geonames_dir}")
        brivola_download_extracts("${geonames_dir}" geonames_problem)
    elseif(missing)
        set(geonames_problem "BRIVOLA_GEONAMES_DIR is not set and downloading is off")
    endif()
endif()

if(geonames_problem)
    message(WARNING "No GeoNames postal-code extracts (${geonames_problem}): brivola will give "
        "new postal codes no coordinates; set BRIVOLA_GEONAMES_DIR to a folder holding DE.txt, "
        "AT.txt, CH.txt and LI.txt and configure again.")
    return()
endif()
message(STATUS "Country files from the GeoNames extracts in ${geonames_dir}")

# The program looks for its country files in its own folder.
get_target_property(brivola_program_dir brivola RUNTIME_OUTPUT_DIRECTORY)
if(NOT brivola_program_dir)
    set(brivola_program_dir "${CMAKE_BINARY_DIR}")
endif()

set(country_files "")
foreach(pair IN ITEMS de.txt:DE at.txt:AT ch.txt:CH+LI)
    string(REGEX REPLACE "[:+]" ";" pair "${pair}")
    list(POP_FRONT pair output)
    list(TRANSFORM pair APPEND ".txt" OUTPUT_VARIABLE names)
    list(TRANSFORM names PREPEND "${geonames_dir}/" OUTPUT_VARIABLE inputs)
    list(JOIN names " + " names)
    set(outputs "${brivola_program_dir}/${output}")
    set(kreise "")
    if(output STREQUAL "de.txt")
        list(APPEND outputs "${brivola_program_dir}/kreise.txt")
        set(kreise --kreise "${brivola_program_dir}/kreise.txt")
    endif()
    add_custom_command(OUTPUT ${outputs}
        COMMAND geonames2plz ${kreise} "${brivola_program_dir}/${output}"
            ${inputs}
        DEPENDS geonames2plz ${inputs}
        COMMENT "Generating ${output} from GeoNames' ${names}"
        VERBATIM)
    list(APPEND country_files ${outputs})
endforeach()

# The licence asks for the credit wherever the data goes.
configure_file(${PROJECT_SOURCE_DIR}/data/GEONAMES-NOTICE.txt
    "${brivola_program_dir}/GEONAMES-NOTICE.txt" COPYONLY)

add_custom_target(country_files ALL DEPENDS ${country_files})
# The program reads them from its own folder (cmake/Install.cmake).
install(FILES ${country_files} "${brivola_program_dir}/GEONAMES-NOTICE.txt"
    DESTINATION ${BRIVOLA_INSTALL_PROGRAM_DIR})
