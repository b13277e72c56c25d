# Where `cmake --install` and the packages put things. The module goes beside
# tarne_host, where tarne_host looks for it, in both layouts: bin/ on Linux,
# the folder's top on Windows; tarne_latency beside them.
include(GNUInstallDirs)

set(TARNE_RELEASE_DATE "2026-12-17") # of this version: the manual pages' date
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/tarne-mark)
set(generated ${CMAKE_BINARY_DIR}/install_files)
file(MAKE_DIRECTORY ${generated})
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE)

if(WIN32)
    install(TARGETS tarne_mark tarne_host tarne_latency RUNTIME DESTINATION .)
    # Text for Notepad: CR LF line ends, and names Windows opens.
    foreach(pair "README.md;README.txt" "LICENSE;LICENSE.txt")
        list(GET pair 0 source)
        list(GET pair 1 target)
        file(READ ${PROJECT_SOURCE_DIR}/${source} text)
        string(REPLACE "\r\n" "\n" text "${text}")
        string(REPLACE "\n" "\r\n" text "${text}")
        file(WRITE ${generated}/${target} "${text}")
        install(FILES ${generated}/${target} DESTINATION .)
    endforeach()
    return()
endif()

install(TARGETS tarne_mark tarne_host tarne_latency RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Manual pages: the version, date and marker word filled in, compressed as
# Debian keeps them (gzip -n: no name or time inside, so builds compare equal).
set(TARNE_MAN_DATE ${TARNE_RELEASE_DATE})
set(man_pages)
foreach(page tarne_host tarne_mark tarne_latency)
    configure_file(${PROJECT_SOURCE_DIR}/man/${page}.1.in ${generated}/${page}.1 @ONLY)
    add_custom_command(OUTPUT ${generated}/${page}.1.gz
                       COMMAND gzip -9n -c ${generated}/${page}.1 > ${generated}/${page}.1.gz
                       DEPENDS ${generated}/${page}.1)
    list(APPEND man_pages ${generated}/${page}.1.gz)
endforeach()
add_custom_target(man_pages ALL DEPENDS ${man_pages})
install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES ${PROJECT_SOURCE_DIR}/completions/tarne_host.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME tarne_host)

# The JSON Schemas of the files tarne_host writes, for the tools that read them.
install(FILES ${PROJECT_SOURCE_DIR}/docs/schemas/results.schema.json ${PROJECT_SOURCE_DIR}/docs/schemas/compare.schema.json
              ${PROJECT_SOURCE_DIR}/docs/schemas/fleet.schema.json ${PROJECT_SOURCE_DIR}/docs/schemas/reference.schema.json
              ${PROJECT_SOURCE_DIR}/docs/schemas/check.schema.json
        DESTINATION ${CMAKE_INSTALL_DATADIR}/tarne-mark/schemas)

# The licence in Debian's machine-readable copyright format, from LICENSE.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE licence_lines)
set(copyright "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: tarne_mark
Upstream-Contact: ${TARNE_MAINTAINER}

Files: *
Copyright: 2026 The tarne_mark developers
License: Expat

License: Expat\n")
set(in_body OFF)
foreach(line IN LISTS licence_lines)
    if(line MATCHES "^Permission is hereby granted")
        set(in_body ON)
    endif()
    if(in_body)
        if(line STREQUAL "")
            string(APPEND copyright " .\n")
        else()
            string(APPEND copyright " ${line}\n")
        endif()
    endif()
endforeach()
file(WRITE ${generated}/copyright "${copyright}")

add_custom_command(OUTPUT ${generated}/changelog.gz
                   COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/packaging/debian/changelog > ${generated}/changelog.gz
                   DEPENDS ${PROJECT_SOURCE_DIR}/packaging/debian/changelog)
add_custom_target(changelog ALL DEPENDS ${generated}/changelog.gz)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${generated}/copyright ${generated}/changelog.gz
        DESTINATION ${doc_dir})
