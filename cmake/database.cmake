# The database shipped in the application directory, made from store/schema.sql with the
# sqlite3 command-line tool. It is written under a temporary name and renamed, so an
# interrupted build never leaves a half-made file that looks up to date.
find_program(KAHKESHAN_SQLITE3_TOOL sqlite3 REQUIRED)

set(KAHKESHAN_SCHEMA_SQL ${CMAKE_SOURCE_DIR}/store/schema.sql)
set(KAHKESHAN_SHIPPED_DB ${CMAKE_BINARY_DIR}/appdir/db/mirel.idf)

add_custom_command(
  OUTPUT ${KAHKESHAN_SHIPPED_DB}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/appdir/db
  COMMAND ${CMAKE_COMMAND} -E rm -f ${KAHKESHAN_SHIPPED_DB}.part
  COMMAND ${KAHKESHAN_SQLITE3_TOOL} -batch -bail ${KAHKESHAN_SHIPPED_DB}.part
          ".read '${KAHKESHAN_SCHEMA_SQL}'"
  COMMAND ${CMAKE_COMMAND} -E rename ${KAHKESHAN_SHIPPED_DB}.part ${KAHKESHAN_SHIPPED_DB}
  DEPENDS ${KAHKESHAN_SCHEMA_SQL}
  COMMENT "Making the shipped database db/mirel.idf"
  VERBATIM)
add_custom_target(kahkeshan_database DEPENDS ${KAHKESHAN_SHIPPED_DB})
add_dependencies(kahkeshan_content kahkeshan_database)
