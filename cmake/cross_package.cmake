# The Debian package of a cross build: of the target's architecture, not the build
# machine's, and with dependencies that dpkg-shlibdeps (when the package asks for it)
# reads from the arm64 root (scripts/arm64-root.sh): its libraries are searched there, and
# their packages are found in the root's own dpkg database, since none of them is
# installed on the machine.
if(NOT CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
  message(FATAL_ERROR "a cross build's package is made for aarch64 only, not ${CMAKE_SYSTEM_PROCESSOR}")
endif()
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
  ${CMAKE_SYSROOT}/usr/lib/aarch64-linux-gnu ${CMAKE_SYSROOT}/lib/aarch64-linux-gnu)
# Read by cpack itself: the dpkg tools it starts look into the root's database, for arm64.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/cross-cpack.cmake)
file(CONFIGURE OUTPUT ${CPACK_PROJECT_CONFIG_FILE} CONTENT
  "set(ENV{DPKG_ADMINDIR} \"${CMAKE_SYSROOT}/var/lib/dpkg\")\nset(ENV{DEB_HOST_ARCH} arm64)\n")
