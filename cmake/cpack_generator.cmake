# Read by cpack once per generator: the Debian package installs under /usr;
# the tarball keeps its paths relative to its top folder, as `cmake --install`
# lays them out under a prefix.
if(CPACK_GENERATOR STREQUAL "DEB")
    set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
endif()
