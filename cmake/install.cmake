# The installed layout, relocatable: bin/kahkeshan finds share/kahkeshan/appdir beside
# itself (nothing of the build tree is compiled in). `cpack -G DEB` makes a Debian package
# of the same tree under /usr, with a desktop entry and an icon.
include(GNUInstallDirs)
install(TARGETS kahkeshan RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_BINARY_DIR}/appdir/ DESTINATION ${CMAKE_INSTALL_DATADIR}/kahkeshan/appdir)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/kahkeshan.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The icon is the first planet of the menu's own artwork.
install(FILES ${CMAKE_BINARY_DIR}/appdir/assets/art/planet1.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps RENAME kahkeshan.png)

set(CPACK_PACKAGE_NAME kahkeshan)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Touch-screen lessons for the fourth school grade")
set(CPACK_PACKAGE_CONTACT "kahkeshan developers <dev@kahkeshan.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# A cross build's package is of the target's architecture (cmake/cross_package.cmake).
if(CMAKE_CROSSCOMPILING)
  include(cmake/cross_package.cmake)
endif()
# The libraries the app binary links, by their Debian 12 package names.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "libsdl2-2.0-0, libsdl2-image-2.0-0, libsdl2-ttf-2.0-0, libsdl2-mixer-2.0-0, libfribidi0, libdeflate0, libcurl4, libzip4, libsqlite3-0, libstdc++6, fonts-noto-core")
include(CPack)
