# The application directory's assets: the screen document, every picture and sound it
# names (painted by the studio) and the display font's glyph table.
set(KAHKESHAN_ASSETS_OUT ${CMAKE_BINARY_DIR}/appdir/assets)
add_custom_command(
  OUTPUT ${KAHKESHAN_ASSETS_OUT}/screens.json
  COMMAND ${CMAKE_COMMAND} -E make_directory ${KAHKESHAN_ASSETS_OUT}
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/assets/screens.json ${KAHKESHAN_ASSETS_OUT}/screens.json
  DEPENDS ${CMAKE_SOURCE_DIR}/assets/screens.json
  COMMENT "Copying the screen document")
add_custom_command(
  OUTPUT ${KAHKESHAN_ASSETS_OUT}/glyphs/glyphs.tsv
  COMMAND ${CMAKE_COMMAND} -E make_directory ${KAHKESHAN_ASSETS_OUT}/glyphs
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/assets/glyphs/glyphs.tsv ${KAHKESHAN_ASSETS_OUT}/glyphs/glyphs.tsv
  DEPENDS ${CMAKE_SOURCE_DIR}/assets/glyphs/glyphs.tsv
  COMMENT "Copying the glyph table")
file(GLOB KAHKESHAN_ART_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/studio/art_*.cpp ${CMAKE_SOURCE_DIR}/tools/studio/art_*.h)
add_custom_command(
  OUTPUT ${KAHKESHAN_ASSETS_OUT}/.artwork-stamp
  COMMAND $<TARGET_FILE:kahkeshan-studio> artwork --out ${KAHKESHAN_ASSETS_OUT} --doc ${CMAKE_SOURCE_DIR}/assets/screens.json
  COMMAND ${CMAKE_COMMAND} -E touch ${KAHKESHAN_ASSETS_OUT}/.artwork-stamp
  DEPENDS kahkeshan-studio ${CMAKE_SOURCE_DIR}/assets/screens.json ${KAHKESHAN_ART_SOURCES}
          ${CMAKE_SOURCE_DIR}/tools/studio/artwork_command.cpp
  COMMENT "Painting the artwork and sounds")
add_custom_target(kahkeshan_screen_document DEPENDS
  ${KAHKESHAN_ASSETS_OUT}/screens.json ${KAHKESHAN_ASSETS_OUT}/glyphs/glyphs.tsv ${KAHKESHAN_ASSETS_OUT}/.artwork-stamp)
add_dependencies(kahkeshan_content kahkeshan_screen_document)
