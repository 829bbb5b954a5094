# SPDX-License-Identifier: GPL-3.0-or-later
# Includes name their layer and point one way. Every include of a project header is written from the
# repository root ("engine/fs/FileSystem.h"), and each folder includes only from the layers below it:
#   app -> windowcore -> filecrypt -> passwords -> engine,  cli -> filecrypt,
#   passwords/gui -> qtcommon -> engine (the Qt layers under the window).
# The Qt-free folders include no Qt header. The compiler cannot see these: every library exports the
# repository root, and a header beside the including file is found without any include path.
#   cmake -DSOURCE_DIR=repository -P LayerIncludes.cmake

# Folder, then the folders its includes may name (the folder itself first).
set(layers
    "engine|engine"
    "passwords|passwords engine"
    "filecrypt|filecrypt passwords engine"
    "cli|cli filecrypt passwords engine"
    "qtcommon|qtcommon engine"
    "passwords/gui|passwords/gui qtcommon passwords engine"
    "windowcore|windowcore passwords/gui qtcommon filecrypt passwords engine"
    "app|app windowcore passwords/gui qtcommon filecrypt passwords engine")
set(qt_free engine passwords filecrypt cli)
# Tests, benchmarks and fuzz targets may include any layer, from the root like everyone else.
set(anywhere tests bench fuzz)
set(roots engine passwords filecrypt cli qtcommon windowcore app tests bench fuzz)

set(faults)
set(seen 0)

# The layer a quoted include names: the longest folder of `layers` it starts with.
function(named_layer include out)
    set(found "")
    foreach(entry IN LISTS layers)
        string(REPLACE "|" ";" parts "${entry}")
        list(GET parts 0 folder)
        string(LENGTH "${folder}" length)
        string(LENGTH "${found}" found_length)
        if(include MATCHES "^${folder}/" AND length GREATER found_length)
            set(found "${folder}")
        endif()
    endforeach()
    set(${out} "${found}" PARENT_SCOPE)
endfunction()

function(check_file file folder allowed qt_forbidden)
    file(STRINGS "${SOURCE_DIR}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    list(LENGTH lines count)
    math(EXPR count "${seen} + ${count}")
    set(seen ${count} PARENT_SCOPE)
    foreach(line IN LISTS lines)
        if(line MATCHES "<(Q[A-Za-z]*|Qt[A-Za-z]*/[^>]*)>" AND qt_forbidden)
            list(APPEND faults "${file}: a Qt header in a Qt-free layer: ${line}")
        endif()
        if(NOT line MATCHES "\"([^\"]+)\"")
            continue()
        endif()
        set(include "${CMAKE_MATCH_1}")
        if(include MATCHES "\\.moc$")
            continue() # made by moc beside the test, not a header of ours
        endif()
        string(REGEX MATCH "^[^/]+" first "${include}")
        list(FIND roots "${first}" root_index)
        if(NOT include MATCHES "/" OR root_index EQUAL -1)
            list(APPEND faults "${file}: not written from the repository root: ${line}")
            continue()
        endif()
        if(NOT EXISTS "${SOURCE_DIR}/${include}")
            list(APPEND faults "${file}: no such header: ${line}")
            continue()
        endif()
        if(allowed STREQUAL "*")
            continue()
        endif()
        named_layer("${include}" target)
        if(NOT target)
            set(target "${first}")
        endif()
        list(FIND allowed "${target}" allowed_index)
        if(allowed_index EQUAL -1)
            list(APPEND faults "${file}: ${folder} may not include from ${target}: ${line}")
        endif()
    endforeach()
    set(faults "${faults}" PARENT_SCOPE)
endfunction()

set(sources)
foreach(root IN LISTS roots)
    file(GLOB_RECURSE found RELATIVE "${SOURCE_DIR}" LIST_DIRECTORIES false
        "${SOURCE_DIR}/${root}/*.cpp" "${SOURCE_DIR}/${root}/*.h")
    list(APPEND sources ${found})
endforeach()
foreach(file IN LISTS sources)
    string(REGEX MATCH "^[^/]+" top "${file}")
    list(FIND anywhere "${top}" anywhere_index)
    if(NOT anywhere_index EQUAL -1)
        check_file("${file}" "${top}" "*" FALSE)
        continue()
    endif()
    named_layer("${file}" folder)
    foreach(entry IN LISTS layers)
        string(REPLACE "|" ";" parts "${entry}")
        list(GET parts 0 name)
        if(name STREQUAL folder)
            list(GET parts 1 allowed)
            string(REPLACE " " ";" allowed "${allowed}")
        endif()
    endforeach()
    list(FIND qt_free "${folder}" qt_index)
    if(qt_index EQUAL -1)
        set(qt_forbidden FALSE)
    else()
        set(qt_forbidden TRUE)
    endif()
    check_file("${file}" "${folder}" "${allowed}" ${qt_forbidden})
endforeach()

if(seen LESS 100)
    message(FATAL_ERROR "only ${seen} includes found under ${SOURCE_DIR}: the check looks in the wrong place")
endif()
if(faults)
    list(JOIN faults "\n" text)
    message(FATAL_ERROR "${text}")
endif()
message(STATUS "${seen} includes, each from the root and one way")
