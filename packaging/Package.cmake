# The Debian package, made from this build with `cpack -G DEB` in the build folder: what the
# install rules put under /usr, its dependencies read by dpkg-shlibdeps from what the program
# and its audio module link. lintian passes it (tests/program/PackageTest.cpp checks that).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tolvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tolvane crew")
set(CPACK_PACKAGE_CONTACT "Tolvane crew <author@tolvane.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "choose the multiplayer server StarCraft connects to, under Wine")
# Lines of at most 80 columns, as the package's description is shown.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Tolvane keeps a table of up to ten StarCraft multiplayer servers and writes\n"
  "the one the player chooses where the game reads it: the registry of the Wine\n"
  "prefix the game runs in. It also pings servers, starts the game and clears\n"
  "its cache file.\n"
  "\n"
  "The game is a 32-bit program and needs Wine's 32-bit loader. On amd64 it\n"
  "comes from the i386 architecture: run dpkg --add-architecture i386 and\n"
  "apt update, then install wine32:i386.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# A game's helper, installed as games are (the command in /usr/games, the manual page in
# section 6).
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so no linker sees them: the toolkit's platform plugins (the X11 one opens
# the window). Wine runs the game, and a font close to the window's own keeps its layout. On
# PCs the game needs Wine's 32-bit loader, wine32 of the i386 architecture: recommended, it
# comes in where that architecture was added (the description says how); elsewhere apt
# installs the package without it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|i.86)$")
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "wine, wine32:i386, fonts-liberation")
else()
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "wine, fonts-liberation")
endif()

# The package's own documents: the copyright file, the changelog and the manual page, the
# last two compressed as Debian keeps them (gzip -9n: no name, no time stamp).
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME})
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${PROJECT_BINARY_DIR}/packaging/changelog @ONLY)
set(compressed)
foreach(file changelog tolvane.6)
  if(file STREQUAL "changelog")
    set(from ${PROJECT_BINARY_DIR}/packaging/changelog)
  else()
    set(from ${CMAKE_CURRENT_LIST_DIR}/${file})
  endif()
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/packaging/${file}.gz
    COMMAND gzip -9n -c ${from} > ${PROJECT_BINARY_DIR}/packaging/${file}.gz
    DEPENDS ${from}
    VERBATIM)
  list(APPEND compressed ${PROJECT_BINARY_DIR}/packaging/${file}.gz)
endforeach()
add_custom_target(package_documents ALL DEPENDS ${compressed})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${PROJECT_BINARY_DIR}/packaging/changelog.gz
  DESTINATION ${doc_dir})
install(FILES ${PROJECT_BINARY_DIR}/packaging/tolvane.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

include(CPack)
