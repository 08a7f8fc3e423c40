# Installing and packaging: the programs, their manual pages compressed, the README and the
# guides it links to, and the papers a distribution expects beside them (a machine-readable
# copyright, a changelog). The .deb, the .tar.gz and `cmake --install` hold the same files; the
# .deb adds a lintian override where it has to.

# The project has no address of its own to give; a packager names themselves at configure
# time: cmake --preset default -DQUARLOW_PACKAGE_MAINTAINER="Name <address>"
set(QUARLOW_PACKAGE_MAINTAINER "" CACHE STRING "The .deb's maintainer, as: Name <address>")

set(QUARLOW_PROGRAMS quarlow quarlow-info quarlow-disc)
set(QUARLOW_PAGES quarlow.1 quarlow-info.1 quarlow-disc.1)
if(QUARLOW_ADPCM)
    list(APPEND QUARLOW_PROGRAMS quarlow-adpcm)
    list(APPEND QUARLOW_PAGES quarlow-adpcm.1)
endif()
# The guides that the README links to, in doc/.
set(quarlow_guides doc/guide.md doc/several-files.md)

if(WIN32)
    # A Windows zip keeps the programs and their papers side by side.
    install(TARGETS ${QUARLOW_PROGRAMS} RUNTIME DESTINATION .)
    # The programs carry nlohmann-json, under the same terms: its notice goes with the license.
    file(READ LICENSE license)
    file(WRITE ${PROJECT_BINARY_DIR}/doc/LICENSE "${license}\n"
        "The programs carry nlohmann-json, under the terms above:\n"
        "Copyright (c) 2013-2022 Niels Lohmann <mail@nlohmann.me>\n"
        "Copyright (c) 2009 Florian Loitsch\n"
        "Copyright (c) 2008-2009 Bjoern Hoehrmann <bjoern@hoehrmann.de>\n")
    install(FILES README.md ${PROJECT_BINARY_DIR}/doc/LICENSE DESTINATION .)
    # The guides beside the README, where its links lead.
    install(FILES ${quarlow_guides} DESTINATION doc)
else()
    install(TARGETS ${QUARLOW_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

    # gzip -9n: the best compression, and no name or time stamp, so the bytes do not depend on
    # when they were made.
    function(quarlow_gzip source target)
        add_custom_command(OUTPUT ${target}
            COMMAND ${CMAKE_COMMAND} -DSOURCE=${source} -DTARGET=${target}
                -P ${PROJECT_SOURCE_DIR}/cmake/gzip.cmake
            DEPENDS ${source} ${PROJECT_SOURCE_DIR}/cmake/gzip.cmake
            VERBATIM)
    endfunction()

    set(compressed_pages)
    foreach(page ${QUARLOW_PAGES})
        # Every page names the project and its version in its footer.
        file(STRINGS man/${page} os_line REGEX "^\\.Os ")
        if(NOT os_line STREQUAL ".Os Quarlow ${PROJECT_VERSION}")
            message(FATAL_ERROR
                "man/${page} has \"${os_line}\"; it must read \".Os Quarlow ${PROJECT_VERSION}\"")
        endif()
        quarlow_gzip(${PROJECT_SOURCE_DIR}/man/${page} ${PROJECT_BINARY_DIR}/man/${page}.gz)
        list(APPEND compressed_pages ${PROJECT_BINARY_DIR}/man/${page}.gz)
    endforeach()
    install(FILES ${compressed_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

    # The license as a machine-readable copyright file (copyright-format 1.0), from LICENSE.
    file(READ LICENSE license)
    string(REGEX MATCH "Copyright \\(c\\) ([^\n]+)" copyright_line "${license}")
    set(QUARLOW_COPYRIGHT_HOLDERS "${CMAKE_MATCH_1}")
    string(REGEX REPLACE "^.*Copyright \\(c\\) [^\n]+\n+" "" terms "${license}")
    string(STRIP "${terms}" terms)
    string(REPLACE "\n\n" "\n.\n" terms "${terms}")
    string(REPLACE "\n" "\n " QUARLOW_LICENSE_TERMS " ${terms}")
    configure_file(cmake/copyright.in ${PROJECT_BINARY_DIR}/doc/copyright @ONLY)

    # The changelog, in the form Debian's tools read; its sign-off lines name the package's
    # maintainer where a packager has given one.
    file(READ CHANGELOG changelog)
    if(QUARLOW_PACKAGE_MAINTAINER)
        string(REPLACE "\n -- The Quarlow developers <>  " "\n -- ${QUARLOW_PACKAGE_MAINTAINER}  "
            changelog "${changelog}")
    endif()
    file(WRITE ${PROJECT_BINARY_DIR}/doc/changelog.new "${changelog}")
    # Copied only when it changed, so that it is compressed again only then.
    configure_file(${PROJECT_BINARY_DIR}/doc/changelog.new ${PROJECT_BINARY_DIR}/doc/changelog
        COPYONLY)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG)
    quarlow_gzip(${PROJECT_BINARY_DIR}/doc/changelog ${PROJECT_BINARY_DIR}/doc/changelog.gz)
    install(FILES README.md ${PROJECT_BINARY_DIR}/doc/copyright ${PROJECT_BINARY_DIR}/doc/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
    # The guides beside the README, where its links lead (doc/guide.md from README.md), as they
    # are: a link names the file, so none is compressed.
    install(FILES ${quarlow_guides} DESTINATION ${CMAKE_INSTALL_DOCDIR}/doc)
    add_custom_target(papers ALL DEPENDS ${compressed_pages} ${PROJECT_BINARY_DIR}/doc/changelog.gz)
endif()

# Packages: cpack -G "TGZ;DEB" on Linux, a zip for Windows.
set(CPACK_PACKAGE_VENDOR "The Quarlow developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# The .deb's extended description, as its lines are to read.
set(CPACK_PACKAGE_DESCRIPTION [[
Quarlow turns a program for the PC Engine CD-ROM system (the ROM) and the
boot-area template of the toolchain it was built with (ipl.bin) into a
bootable CD-ROM data image, with the values the console's boot loader reads
from the disc: the blocks to load, the load and start addresses, the memory
mapping and the program's name. The image replaces its file only once it is
complete, so a failed build never leaves a broken one.

quarlow-info reads an image back: its boot parameters, warnings about what
an emulator or the console would trip on, and the quarlow command that
rebuilds it.

quarlow-disc makes the whole disc: the CUE sheet, the audio tracks and the
data track in raw MODE1/2352 sectors, for emulators, FPGA cores and burners,
and a TOC for cdrdao.

quarlow-adpcm turns a sound file (WAV, FLAC, Ogg, AIFF and what else
libsndfile reads) into the ADPCM that the system's ADPCM chip plays, never
leaving the chip's range, with a WAV of what it will play.]])
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)
if(WIN32)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_SYSTEM_NAME win64)
else()
    set(CPACK_GENERATOR "TGZ;DEB")
endif()

if(QUARLOW_PACKAGE_MAINTAINER)
    set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUARLOW_PACKAGE_MAINTAINER}")
elseif(NOT WIN32)
    set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Quarlow developers")
    # Without an address, the .deb says so to lintian, with the reason.
    file(COPY cmake/lintian-overrides/quarlow DESTINATION ${PROJECT_BINARY_DIR}/lintian)
    install(FILES ${PROJECT_BINARY_DIR}/lintian/quarlow
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        COMPONENT deb_only EXCLUDE_FROM_ALL)
    set(CPACK_QUARLOW_DEB_ONLY_COMPONENT deb_only)
endif()
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
# The CD software the programs call (chdman for --chd) or the README names: a burner, the audio
# converters the refusals name, an emulator to try the disc in.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "mame-tools, cdrdao, sox, ffmpeg, mednafen")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};ALL;/")
set(CPACK_QUARLOW_BINARY_DIR "${PROJECT_BINARY_DIR}")
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/cpack_generator.cmake)
include(CPack)
