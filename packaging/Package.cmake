# The Debian package, made from this build with `cpack -G DEB` in the build folder: what the
# install rules put under /usr, its dependencies read by dpkg-shlibdeps from what the program
# and its audio module link.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tolvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tolvane crew")
set(CPACK_PACKAGE_CONTACT "Tolvane crew <author@tolvane.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "choose the multiplayer server StarCraft connects to, under Wine")
set(CPACK_PACKAGE_DESCRIPTION "\
Tolvane keeps a table of up to ten StarCraft multiplayer servers and writes the one the \
player chooses where the game reads it: the registry of the Wine prefix the game runs in. \
It also pings servers, starts the game and clears its cache file.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so no linker sees them: the toolkit's platform plugins (the X11 one opens
# the window). Wine runs the game, and a font close to the window's own keeps its layout.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "wine, fonts-liberation")
include(CPack)
