# The packages, made with `cpack` in a build folder (scripts/package.sh):
# a Debian package and a tarball from a Linux build, a zip from the Windows
# build.
set(CPACK_PACKAGE_NAME tarne-mark)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${TARNE_MAINTAINER}")
set(CPACK_PACKAGE_VENDOR "The tarne_mark developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "floating-point and memory benchmark with a sweep runner")
set(CPACK_PACKAGE_DESCRIPTION "tarne_mark measures floating-point throughput (MFLOP/s) in registers
and from a cache-sized block, and memory read bandwidth (MB/s) over buffers
of 4 KB to 1 GB, with SSE, SSE2 or 3DNow! kernels, checking every result.
tarne_host runs it over sweeps of tests, instruction sets and sizes, with
repetitions, and writes tables, JSON and CSV files, comparisons and plots.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

if(WIN32)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_PACKAGE_FILE_NAME tarne_mark-${PROJECT_VERSION}-win32)
else()
    # The tarball, for hosts without dpkg: the `cmake --install` layout (bin/,
    # share/...) under one top folder of the file's name.
    set(CPACK_GENERATOR DEB TGZ)
    set(CPACK_PACKAGE_FILE_NAME tarne-mark-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR})
    set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/cpack_generator.cmake)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_SECTION utils)
    set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS gnuplot-nox)
endif()
include(CPack)
