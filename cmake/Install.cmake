# Installs the game like any Linux game (cmake --install build --prefix P; DESTDIR works) and
# packs it as a Debian package (cpack -G DEB in the build tree).
set(GORVANE_APP_ID org.gorvane.Gorvane)
set(GORVANE_DATA_DESTINATION "${CMAKE_INSTALL_DATADIR}/gorvane")

configure_file(dist/metainfo.xml.in dist/${GORVANE_APP_ID}.metainfo.xml @ONLY)
configure_file(dist/gorvane.6.in dist/gorvane.6 @ONLY)

install(TARGETS gorvane RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(FILES "${GORVANE_MEDIA_DIR}/media.zip" DESTINATION "${GORVANE_DATA_DESTINATION}")
install(DIRECTORY "${GORVANE_MEDIA_DIR}/sfx" DESTINATION "${GORVANE_DATA_DESTINATION}")
install(FILES dist/gorvane.desktop DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${CMAKE_BINARY_DIR}/dist/${GORVANE_APP_ID}.metainfo.xml"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
install(FILES "${CMAKE_BINARY_DIR}/dist/gorvane.6" DESTINATION "${CMAKE_INSTALL_MANDIR}/man6")
foreach(size ${GORVANE_ICON_SIZES})
  install(FILES "${GORVANE_MEDIA_DIR}/icons/gorvane-${size}.png"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps" RENAME gorvane.png)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME gorvane)
set(CPACK_PACKAGE_VENDOR "Gorvane")
set(CPACK_PACKAGE_CONTACT "Gorvane developers <gorvane@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen 3D shooting gallery")
set(CPACK_PACKAGE_DESCRIPTION
  "Shoot the people thrown from the windows of a building before they fill the lawn, \
the ducks that waddle across it and the demons that fly past.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# gorvane_<version>_<arch>.deb
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# Dependencies from the libraries the binary links: the runtime packages, never -dev ones.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
