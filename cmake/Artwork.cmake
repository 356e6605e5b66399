# gauge_artwork(<target> MANIFEST <csv> OUTPUT_DIR <dir>)
#
# Turns a module's artwork into 8-bit BMP files, one per line of its manifest:
#
#     id,source,width,height
#     0x1000,bezel.svg,325,325
#
# Each bitmap is built as <dir>/<HEX>.bmp (four upper-case hex digits: 1000.bmp) from the
# SVG named in the line, relative to the manifest, and rebuilt when the SVG or the converter
# changes. <target> depends on all of them. For Windows the bitmaps also go into the module's
# resources, as BITMAP resources by their numeric ids.
#
# The ids are named in a header generated beside the build, <target>_bitmaps.h, which <target>'s
# sources include: each bitmap is named after its source file (range_frame.svg becomes
# kRangeFrameBitmap), so a source name must be lower case letters, digits and underscores.

set(ARTWORK_CONVERTER ${CMAKE_CURRENT_LIST_DIR}/../scripts/svg2bmp.py)
cmake_path(NORMAL_PATH ARTWORK_CONVERTER)

find_package(Python3 COMPONENTS Interpreter)
if(NOT Python3_EXECUTABLE)
    # A cross toolchain may hide the host's interpreter from find_package.
    find_program(Python3_EXECUTABLE NAMES python3)
endif()
if(NOT Python3_EXECUTABLE)
    message(FATAL_ERROR "Artwork: python3 not found; it converts the SVG artwork into bitmaps "
                        "(scripts/setup.sh installs it)")
endif()
find_program(RSVG_CONVERT_EXECUTABLE NAMES rsvg-convert)
if(NOT RSVG_CONVERT_EXECUTABLE)
    message(FATAL_ERROR "Artwork: rsvg-convert not found; it renders the SVG artwork "
                        "(Debian package librsvg2-bin, installed by scripts/setup.sh)")
endif()

# Reads the manifest into the lists <prefix>_IDS, <prefix>_SOURCES, <prefix>_SIZES and
# <prefix>_NAMES (the C++ name of each id).
function(_artwork_read_manifest manifest prefix)
    if(NOT EXISTS ${manifest})
        message(FATAL_ERROR "Artwork: manifest ${manifest} does not exist")
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${manifest})
    cmake_path(GET manifest PARENT_PATH base)
    file(STRINGS ${manifest} lines)
    list(POP_FRONT lines header)
    string(STRIP "${header}" header)
    if(NOT header STREQUAL "id,source,width,height")
        message(FATAL_ERROR "Artwork: ${manifest}:1: the header must be 'id,source,width,height', not '${header}'")
    endif()
    set(ids)
    set(sources)
    set(sizes)
    set(names)
    set(line_number 1)
    foreach(line IN LISTS lines)
        math(EXPR line_number "${line_number} + 1")
        string(STRIP "${line}" line)
        if(line STREQUAL "")
            continue()
        endif()
        if(NOT line MATCHES "^0x([0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f]),([^,]+),([1-9][0-9]*),([1-9][0-9]*)$")
            message(FATAL_ERROR "Artwork: ${manifest}:${line_number}: expected 'id,source,width,height' "
                                "with a four-digit hex id like 0x1000, got '${line}'")
        endif()
        string(TOUPPER "${CMAKE_MATCH_1}" hex)
        set(source_file "${CMAKE_MATCH_2}")
        set(source ${base}/${source_file})
        set(size "${CMAKE_MATCH_3}x${CMAKE_MATCH_4}")
        if(hex IN_LIST ids)
            message(FATAL_ERROR "Artwork: ${manifest}:${line_number}: id 0x${hex} is listed twice")
        endif()
        if(NOT EXISTS ${source})
            message(FATAL_ERROR "Artwork: ${manifest}:${line_number}: source ${source} does not exist")
        endif()
        _artwork_id_name("${source_file}" name)
        if(NOT name)
            message(FATAL_ERROR "Artwork: ${manifest}:${line_number}: source '${source_file}' does not give a "
                                "name: it must be lower case letters, digits and underscores, ending in .svg")
        endif()
        if(name IN_LIST names)
            message(FATAL_ERROR "Artwork: ${manifest}:${line_number}: a second bitmap would be named ${name}")
        endif()
        list(APPEND ids ${hex})
        list(APPEND sources ${source})
        list(APPEND sizes ${size})
        list(APPEND names ${name})
    endforeach()
    if(NOT ids)
        message(FATAL_ERROR "Artwork: ${manifest} lists no bitmap")
    endif()
    set(${prefix}_IDS ${ids} PARENT_SCOPE)
    set(${prefix}_SOURCES ${sources} PARENT_SCOPE)
    set(${prefix}_SIZES ${sizes} PARENT_SCOPE)
    set(${prefix}_NAMES ${names} PARENT_SCOPE)
endfunction()

# The C++ name of a bitmap from its source file: compass_card_mask.svg gives
# kCompassCardMaskBitmap. Empty when the file name does not give one.
function(_artwork_id_name source out)
    set(${out} "" PARENT_SCOPE)
    if(NOT source MATCHES "^([a-z][a-z0-9_]*)\\.svg$")
        return()
    endif()
    string(REPLACE "_" ";" words "${CMAKE_MATCH_1}")
    set(name "k")
    foreach(word IN LISTS words)
        string(SUBSTRING "${word}" 0 1 first)
        string(SUBSTRING "${word}" 1 -1 rest)
        string(TOUPPER "${first}" first)
        string(APPEND name "${first}${rest}")
    endforeach()
    set(${out} "${name}Bitmap" PARENT_SCOPE)
endfunction()

function(gauge_artwork target)
    cmake_parse_arguments(PARSE_ARGV 1 ART "" "MANIFEST;OUTPUT_DIR" "")
    if(NOT ART_MANIFEST OR NOT ART_OUTPUT_DIR OR ART_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "gauge_artwork(${target} MANIFEST <csv> OUTPUT_DIR <dir>): bad arguments")
    endif()
    _artwork_read_manifest(${ART_MANIFEST} art)

    set(bitmaps)
    set(rc_lines)
    set(id_lines)
    foreach(hex source size name IN ZIP_LISTS art_IDS art_SOURCES art_SIZES art_NAMES)
        set(bitmap ${ART_OUTPUT_DIR}/${hex}.bmp)
        cmake_path(GET source FILENAME source_name)
        add_custom_command(
            OUTPUT ${bitmap}
            COMMAND ${Python3_EXECUTABLE} ${ARTWORK_CONVERTER} --size ${size}
                    --rsvg ${RSVG_CONVERT_EXECUTABLE} ${source} ${bitmap}
            DEPENDS ${source} ${ARTWORK_CONVERTER}
            COMMENT "Artwork ${source_name} -> ${hex}.bmp"
            VERBATIM)
        list(APPEND bitmaps ${bitmap})
        string(APPEND rc_lines "0x${hex} BITMAP \"${bitmap}\"\n")
        string(REPLACE "x" " x " size_text "${size}")
        string(APPEND id_lines "constexpr int32_t ${name} = 0x${hex};  // ${source_name}, ${size_text}\n")
    endforeach()

    # The named ids, rewritten only when they change.
    set(id_dir ${CMAKE_CURRENT_BINARY_DIR}/generated)
    file(CONFIGURE OUTPUT ${id_dir}/${target}_bitmaps.h CONTENT
"// The bitmap resource ids of ${target}, generated from its artwork list
// ${ART_MANIFEST}: change that list, not this file.
#pragma once

#include <cstdint>

${id_lines}" @ONLY)
    target_include_directories(${target} PRIVATE ${id_dir})

    add_custom_target(${target}_artwork DEPENDS ${bitmaps})
    add_dependencies(${target} ${target}_artwork)
    # for the artwork check: what was built from which manifest, and where
    set_target_properties(${target}_artwork PROPERTIES
        ARTWORK_MANIFEST ${ART_MANIFEST}
        ARTWORK_OUTPUT_DIR ${ART_OUTPUT_DIR})

    if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
        set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_artwork.rc)
        file(CONFIGURE OUTPUT ${rc} CONTENT "// Bitmap resources of ${target}, made from ${ART_MANIFEST}\n${rc_lines}" @ONLY)
        set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${bitmaps}")
        target_sources(${target} PRIVATE ${rc})
    endif()
endfunction()
