# The application directory's assets: the screen document and everything it names.
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/appdir/assets/screens.json
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/appdir/assets
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/assets/screens.json ${CMAKE_BINARY_DIR}/appdir/assets/screens.json
  DEPENDS ${CMAKE_SOURCE_DIR}/assets/screens.json
  COMMENT "Copying the screen document")
add_custom_target(kahkeshan_screen_document DEPENDS ${CMAKE_BINARY_DIR}/appdir/assets/screens.json)
add_dependencies(kahkeshan_content kahkeshan_screen_document)
