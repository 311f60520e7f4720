# Sample content for the development server (lesson and start-up packages, banners, link
# pages) and the application directory's shipped banner, both made by the studio. They are
# rebuilt whenever the studio binary changes.
set(KAHKESHAN_SAMPLE_CONTENT_DIR ${CMAKE_BINARY_DIR}/sample-content)
set(KAHKESHAN_SAMPLE_CONTENT_STAMP ${CMAKE_BINARY_DIR}/sample-content.stamp)
set(KAHKESHAN_SHIPPED_BANNER ${CMAKE_BINARY_DIR}/appdir/banner/default.jpg)

# A change of the movie extension alone must rebuild the content too.
set(KAHKESHAN_SAMPLE_CONTENT_CONFIG ${CMAKE_BINARY_DIR}/sample-content.config)
file(CONFIGURE OUTPUT ${KAHKESHAN_SAMPLE_CONTENT_CONFIG} CONTENT "movie-ext=${KAHKESHAN_MOVIE_EXT}\n")

add_custom_command(
  OUTPUT ${KAHKESHAN_SAMPLE_CONTENT_STAMP}
  COMMAND $<TARGET_FILE:kahkeshan-studio> sample-content
          --out ${KAHKESHAN_SAMPLE_CONTENT_DIR} --movie-ext ${KAHKESHAN_MOVIE_EXT}
  COMMAND ${CMAKE_COMMAND} -E touch ${KAHKESHAN_SAMPLE_CONTENT_STAMP}
  DEPENDS kahkeshan-studio $<TARGET_FILE:kahkeshan-studio> ${KAHKESHAN_SAMPLE_CONTENT_CONFIG}
  COMMENT "Building the sample content"
  VERBATIM)

# The shipped banner has its own look (style 2), so it is never mistaken for a banner
# fetched from the panel server.
add_custom_command(
  OUTPUT ${KAHKESHAN_SHIPPED_BANNER}
  COMMAND $<TARGET_FILE:kahkeshan-studio> picture
          --out ${KAHKESHAN_SHIPPED_BANNER} --size 1024x768 --label "کهکشان" --style 2
  DEPENDS kahkeshan-studio $<TARGET_FILE:kahkeshan-studio>
  COMMENT "Making the shipped banner"
  VERBATIM)

add_custom_target(kahkeshan_sample_content
  DEPENDS ${KAHKESHAN_SAMPLE_CONTENT_STAMP} ${KAHKESHAN_SHIPPED_BANNER})
add_dependencies(kahkeshan_content kahkeshan_sample_content)
