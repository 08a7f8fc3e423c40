# Holds every #include of the code to the layers that ARCHITECTURE.md shows: a folder includes its
# own headers and those of the folders it may use, and the formats (image/, disc/, sound/, text/)
# no thread, lock or file of the system's. The programs (cli/) take from system/ only the console,
# the signals and the errors: every file they read or write goes through the work below them.
#   cmake -DSOURCE_DIR=... -P check_layers.cmake
cmake_minimum_required(VERSION 3.25)

set(formats image/ disc/ sound/ text/)
set(work work/ ${formats} system/)
set(allowed_cli cli/ track_making/ disc_making/ disc_reading/ sound_making/ work/ ${formats}
    system/console.hpp system/signals.hpp system/error.hpp)
set(allowed_track_making track_making/ ${work})
set(allowed_disc_making disc_making/ disc_reading/ ${work})
set(allowed_disc_reading disc_reading/ ${work})
set(allowed_sound_making sound_making/ ${work})
set(allowed_work ${work})
set(allowed_image image/ text/ disc/cd.hpp)
set(allowed_disc disc/ text/)
set(allowed_sound sound/)
set(allowed_text text/)
set(allowed_system system/)
# What no format holds: a thread, a lock, a file.
set(refused_by_formats thread mutex future condition_variable atomic fstream)

set(broken "")
foreach(folder cli track_making disc_making disc_reading sound_making work image disc sound text
        system)
    file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${folder}/*.cpp
        ${SOURCE_DIR}/${folder}/*.hpp)
    foreach(path ${files})
        file(STRINGS ${SOURCE_DIR}/${path} includes REGEX "^#include [\"<]")
        foreach(line ${includes})
            if(line MATCHES "^#include \"([^\"]+)\"")
                set(header ${CMAKE_MATCH_1})
                # The build's own headers, made from cli/version.hpp.in.
                if(header STREQUAL "cli/version.hpp")
                    continue()
                endif()
                set(ok FALSE)
                foreach(prefix ${allowed_${folder}})
                    string(FIND "${header}" "${prefix}" at)
                    if(at EQUAL 0)
                        set(ok TRUE)
                    endif()
                endforeach()
                if(NOT ok)
                    string(APPEND broken "${path}: ${line}\n")
                endif()
            elseif("${folder}/" IN_LIST formats AND line MATCHES "^#include <([a-z_]+)>")
                if(CMAKE_MATCH_1 IN_LIST refused_by_formats)
                    string(APPEND broken "${path}: ${line}, which no format holds\n")
                endif()
            endif()
        endforeach()
    endforeach()
endforeach()
if(broken)
    message(FATAL_ERROR "includes across the layers of ARCHITECTURE.md:\n${broken}")
endif()
