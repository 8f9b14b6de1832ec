# Installs the game like any Linux game (cmake --install build --prefix P; DESTDIR works) and
# packs it as a Debian package (cpack -G DEB in the build tree).
set(GORVANE_APP_ID org.gorvane.Gorvane)
set(GORVANE_DATA_DESTINATION "${CMAKE_INSTALL_DATADIR}/gorvane")
set(GORVANE_DOC_DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/doc/gorvane")
set(GORVANE_PACKAGE_MAINTAINER "Gorvane developers <gorvane@example.org>" CACHE STRING
  "Maintainer of the Debian package cpack makes: name <address>")
# Debian keeps games in /usr/games; cmake --install keeps CMAKE_INSTALL_BINDIR.
set(GORVANE_PACKAGE_BINDIR games)
# Folders made by an install or a package are 0755 whatever the installer's umask (files get
# 0644, the game 0755, by install()'s own defaults).
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})

# The game finds its data folder by one relative path, which must hold from games/ too.
file(RELATIVE_PATH data_from_package_bindir "/usr/${GORVANE_PACKAGE_BINDIR}" "/usr/${GORVANE_DATA_DESTINATION}")
if(NOT data_from_package_bindir STREQUAL GORVANE_DATA_FROM_BINARY)
  message(WARNING "The game looks for its data in ${GORVANE_DATA_FROM_BINARY} from its binary; from the "
    "package's /usr/${GORVANE_PACKAGE_BINDIR} that is ${data_from_package_bindir}, so the Debian package "
    "would not find it. cmake --install is not concerned.")
endif()

configure_file(dist/metainfo.xml.in dist/${GORVANE_APP_ID}.metainfo.xml @ONLY)
configure_file(dist/gorvane.6.in dist/gorvane.6 @ONLY)
execute_process(COMMAND date -u -R -d "${GORVANE_RELEASE_DATE} 12:00"
  OUTPUT_VARIABLE GORVANE_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
configure_file(dist/changelog.in dist/changelog @ONLY)
# Compressed as Debian wants them: best compression, no name or time stamp inside.
foreach(file gorvane.6 changelog)
  execute_process(COMMAND gzip -9 -n -f -k "${CMAKE_BINARY_DIR}/dist/${file}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()

# The binary's folder under the prefix is chosen when installing: cpack sets it to games/.
install(CODE "if(NOT DEFINED GORVANE_INSTALL_BINDIR)
  set(GORVANE_INSTALL_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
endif()")
install(TARGETS gorvane RUNTIME DESTINATION "\${GORVANE_INSTALL_BINDIR}")
# A stripped install (the package) drops the compilers' notes too.
install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${GORVANE_INSTALL_BINDIR}/gorvane\" COMMAND_ERROR_IS_FATAL ANY)
endif()")
install(FILES "${GORVANE_MEDIA_DIR}/media.zip" DESTINATION "${GORVANE_DATA_DESTINATION}")
install(DIRECTORY "${GORVANE_MEDIA_DIR}/sfx" DESTINATION "${GORVANE_DATA_DESTINATION}")
# The menu starts the game by its full path: a desktop session's PATH may lack games/ or
# ~/.local/bin. Each install configures its own copy, so installs in parallel never mix.
install(CODE "string(RANDOM LENGTH 12 tag)
set(GORVANE_INSTALLED_BINARY \"\${CMAKE_INSTALL_PREFIX}/\${GORVANE_INSTALL_BINDIR}/gorvane\")
set(entry \"${CMAKE_BINARY_DIR}/dist/gorvane.desktop.\${tag}\")
configure_file(\"${CMAKE_SOURCE_DIR}/dist/gorvane.desktop.in\" \"\${entry}\" @ONLY)
file(INSTALL \"\${entry}\" DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications\"
  RENAME gorvane.desktop)
file(REMOVE \"\${entry}\")")
install(FILES "${CMAKE_BINARY_DIR}/dist/${GORVANE_APP_ID}.metainfo.xml"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
install(FILES "${CMAKE_BINARY_DIR}/dist/gorvane.6.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man6")
install(FILES dist/copyright "${CMAKE_BINARY_DIR}/dist/changelog.gz" DESTINATION "${GORVANE_DOC_DESTINATION}")
foreach(size ${GORVANE_ICON_SIZES})
  install(FILES "${GORVANE_MEDIA_DIR}/icons/gorvane-${size}.png"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps" RENAME gorvane.png)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME gorvane)
set(CPACK_PACKAGE_VENDOR "Gorvane")
set(CPACK_PACKAGE_CONTACT "${GORVANE_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen 3D shooting gallery")
# Wrapped as the control file shows it; an empty line starts a new paragraph.
set(CPACK_PACKAGE_DESCRIPTION [=[
From a fixed camera you look at the back of a building standing on a lawn.
People are thrown out of its windows towards you, ducks waddle across the
lawn and demons fly past. Aim with the mouse and shoot: hits score, burst
the targets in comic gore and paint the wall and the lawn for good.

Ducks and demons give shells back; every person who lands unshot fills the
fullness meter, and when it is full the game is over.]=])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_CUSTOM_INSTALL_VARIABLES "GORVANE_INSTALL_BINDIR=${GORVANE_PACKAGE_BINDIR}")
set(CPACK_STRIP_FILES ON)
# gorvane_<version>_<arch>.deb
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# Dependencies from the libraries the binary links: the runtime packages, never -dev ones.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_POST_BUILD_SCRIPTS "${CMAKE_SOURCE_DIR}/cmake/DebMembers.cmake")
include(CPack)
