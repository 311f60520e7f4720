# A cross build runs the studio (which makes the application directory's artwork and the
# sample content) and the development server (which the tests talk to) on the build
# machine: both are taken from a native build folder, KAHKESHAN_HOST_TOOLS, as the same
# target names the native build gives them. Neither is built for the target; neither
# ships in the package.
set(KAHKESHAN_HOST_TOOLS "" CACHE PATH "native build folder whose kahkeshan-studio and kahkeshan-server a cross build runs")
foreach(tool kahkeshan-studio kahkeshan-server)
  if(NOT EXISTS "${KAHKESHAN_HOST_TOOLS}/${tool}")
    message(FATAL_ERROR "a cross build needs a native ${tool}: build it (scripts/build.sh) and give its folder as -DKAHKESHAN_HOST_TOOLS=DIR")
  endif()
  add_executable(${tool} IMPORTED GLOBAL)
  set_target_properties(${tool} PROPERTIES IMPORTED_LOCATION "${KAHKESHAN_HOST_TOOLS}/${tool}")
endforeach()
