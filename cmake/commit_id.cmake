# Run at every build (cmake -P): writes the commit the sources come from into
# a header, rewriting it only when it changes, so that an unchanged tree
# compiles nothing again. A tree without git (a source archive) gets an empty
# commit, which the program reports as such.
#   -DSOURCE_DIR=<tree> -DOUTPUT=<header>
set(commit "")
find_package(Git QUIET)
if(GIT_FOUND AND EXISTS "${SOURCE_DIR}/.git")
    execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}" rev-parse --short=12 HEAD
                    OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
    if(failed)
        set(commit "")
    else()
        # Tracked files changed since that commit: the build is not the commit.
        execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}" status --porcelain --untracked-files=no
                        OUTPUT_VARIABLE changes ERROR_QUIET)
        if(NOT changes STREQUAL "")
            string(APPEND commit "-modified")
        endif()
    endif()
endif()
set(content "// Written by cmake/commit_id.cmake at build time.\n#define TARNE_COMMIT \"${commit}\"\n")
if(EXISTS "${OUTPUT}")
    file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL content)
    file(WRITE "${OUTPUT}" "${content}")
endif()
