# The layers of the source tree, read by the build (CMakeLists.txt) and by the layering
# check (tests/check_layers.sh), so both guard the same table.
#
# The folders from the bottom up; a folder may include headers of the folders beneath it.
# Each row stands only on the rows beneath it, and the folders of one row are siblings that
# never include each other. The catalogue is pure data; the store owns the grades and the
# score slots. content, lessons and report are siblings over both.
set(KAHKESHAN_LAYERS
  "platform"
  "catalogue store"
  "content lessons report"
  "app"
  "frontend")
# The platform libraries and, for each, the platform libraries it links.
set(KAHKESHAN_PLATFORM_LIBRARIES base loop display net archive media movie)
set(KAHKESHAN_PLATFORM_USES_base "")
set(KAHKESHAN_PLATFORM_USES_loop "base")
set(KAHKESHAN_PLATFORM_USES_display "base")
set(KAHKESHAN_PLATFORM_USES_net "base;loop")
set(KAHKESHAN_PLATFORM_USES_archive "base")
set(KAHKESHAN_PLATFORM_USES_media "base;loop")
set(KAHKESHAN_PLATFORM_USES_movie "base;loop;display;media")
# The system libraries each platform library links.
set(KAHKESHAN_PLATFORM_PACKAGES_base "")
set(KAHKESHAN_PLATFORM_PACKAGES_loop "Threads::Threads")
set(KAHKESHAN_PLATFORM_PACKAGES_display "nlohmann_json::nlohmann_json")
set(KAHKESHAN_PLATFORM_PACKAGES_net "CURL::libcurl")
set(KAHKESHAN_PLATFORM_PACKAGES_archive "libzip::zip")
set(KAHKESHAN_PLATFORM_PACKAGES_media "SDL2_image::SDL2_image;SDL2::SDL2;PkgConfig::LIBDEFLATE")
set(KAHKESHAN_PLATFORM_PACKAGES_movie "SDL2::SDL2")
