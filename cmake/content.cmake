# Files the build makes besides the binaries: the local certificates, the application
# directory (shipped database, default banner, assets) and the sample content that the
# development server serves. Each part lives in its own file.
add_custom_target(kahkeshan_content ALL)
include(cmake/certs.cmake OPTIONAL)
include(cmake/database.cmake OPTIONAL)
include(cmake/artwork.cmake OPTIONAL)
include(cmake/sample_content.cmake OPTIONAL)
