# The installed layout, relocatable: bin/kahkeshan finds share/kahkeshan/appdir beside
# itself (nothing of the build tree is compiled in). `cpack -G DEB` makes a Debian package
# of the same tree under /usr: a desktop entry, the icon at the sizes of its folders, the
# copyright file and changelog, the binary stripped with its debug symbols in a -dbgsym
# package, dependencies found by dpkg-shlibdeps. The rules hold for every architecture the
# build is made for.
include(GNUInstallDirs)
install(TARGETS kahkeshan RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The application directory less what belongs to the build tree alone: the development CA,
# whose key sits on the build machine (an installed app verifies its servers against the
# system's CA store), and the build's stamp files.
install(DIRECTORY ${CMAKE_BINARY_DIR}/appdir/ DESTINATION ${CMAKE_INSTALL_DATADIR}/kahkeshan/appdir
        PATTERN certs EXCLUDE
        PATTERN ".*" EXCLUDE
        PATTERN "*stamp*" EXCLUDE)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/kahkeshan.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# The icon: the first planet of the menu's artwork, painted by the studio at each size.
set(KAHKESHAN_ICON_SIZES 48 64 128 256)
set(KAHKESHAN_ICONS_OUT ${CMAKE_BINARY_DIR}/packaging/icons)
set(KAHKESHAN_ICON_FILES)
foreach(size ${KAHKESHAN_ICON_SIZES})
  set(icon ${KAHKESHAN_ICONS_OUT}/hicolor/${size}x${size}/apps/kahkeshan.png)
  add_custom_command(
    OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KAHKESHAN_ICONS_OUT}/hicolor/${size}x${size}/apps
    COMMAND $<TARGET_FILE:kahkeshan-studio> icon --out ${icon} --size ${size}
    DEPENDS kahkeshan-studio
    COMMENT "Painting the ${size}x${size} icon"
    VERBATIM)
  list(APPEND KAHKESHAN_ICON_FILES ${icon})
endforeach()

# The changelog and the manual page, compressed without a name or time stamp so the same
# sources give the same bytes.
set(KAHKESHAN_CHANGELOG_GZ ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
set(KAHKESHAN_MANPAGE_GZ ${CMAKE_BINARY_DIR}/packaging/kahkeshan.1.gz)
foreach(pair "changelog|${KAHKESHAN_CHANGELOG_GZ}" "kahkeshan.1|${KAHKESHAN_MANPAGE_GZ}")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 source)
  list(GET pair 1 compressed)
  add_custom_command(
    OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
    COMMAND sh -c "gzip -9 -n -c '${CMAKE_SOURCE_DIR}/packaging/${source}' > '${compressed}'"
    DEPENDS ${CMAKE_SOURCE_DIR}/packaging/${source}
    COMMENT "Compressing packaging/${source}"
    VERBATIM)
endforeach()
add_custom_target(kahkeshan_packaging ALL DEPENDS ${KAHKESHAN_ICON_FILES} ${KAHKESHAN_CHANGELOG_GZ} ${KAHKESHAN_MANPAGE_GZ})
install(FILES ${KAHKESHAN_MANPAGE_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(DIRECTORY ${KAHKESHAN_ICONS_OUT}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
# The documentation folder: the copyright file and the changelog.
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${KAHKESHAN_CHANGELOG_GZ}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kahkeshan)

set(CPACK_PACKAGE_NAME kahkeshan)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "touch-screen lessons for the fourth school grade")
set(CPACK_PACKAGE_DESCRIPTION
  "Lessons of the fourth school grade on the Persian-language curriculum:
eight books on a carousel, lessons fetched once from a content server and
then played offline as short movies, timed exercises graded with one to
four stars, and a report card.")
set(CPACK_PACKAGE_CONTACT "kahkeshan developers <dev@kahkeshan.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# A cross build's package is of the target's architecture (cmake/cross_package.cmake).
if(CMAKE_CROSSCOMPILING)
  include(cmake/cross_package.cmake)
endif()
# The libraries the binary links, as dpkg-shlibdeps finds them; beside them the font the
# app draws with and the CA store its servers are verified against.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-noto-core, ca-certificates")
# Stripped, the debug symbols apart in kahkeshan-dbgsym (a .ddeb beside the .deb), with
# the build's own binary tools (a cross build names its target's).
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
if(CMAKE_OBJCOPY)
  set(CPACK_OBJCOPY_EXECUTABLE ${CMAKE_OBJCOPY})
endif()
if(CMAKE_READELF)
  set(CPACK_READELF_EXECUTABLE ${CMAKE_READELF})
endif()
include(CPack)
