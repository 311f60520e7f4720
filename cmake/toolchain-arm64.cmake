# Cross build for arm64 Linux phones and tablets with Debian's cross toolchain
# (crossbuild-essential-arm64):
#
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-arm64.cmake \
#         -DKAHKESHAN_ARM64_ROOT=$PWD/build-arm64-root -DKAHKESHAN_HOST_TOOLS=$PWD/build
#
# KAHKESHAN_ARM64_ROOT is a folder holding Debian's arm64 packages of the libraries
# (scripts/arm64-root.sh makes it): the compiler and linker take it as their sysroot,
# pkg-config reads its .pc files, and qemu-aarch64-static runs the arm64 binaries with it
# as their root (this machine has no binfmt_misc, so every arm64 binary a test starts
# goes through qemu explicitly). KAHKESHAN_HOST_TOOLS is a native build folder whose
# studio and development server the cross build runs (cmake/host_tools.cmake).
# scripts/build-arm64.sh does all of it in one command.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

# The compiler checks run in projects of their own: they need the root too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KAHKESHAN_ARM64_ROOT)
if(NOT KAHKESHAN_ARM64_ROOT)
  message(FATAL_ERROR "KAHKESHAN_ARM64_ROOT is not set: the folder of arm64 libraries (scripts/arm64-root.sh ROOT makes it)")
endif()
set(CMAKE_SYSROOT ${KAHKESHAN_ARM64_ROOT})

# The libraries, headers and CMake packages of the root only; programs are the machine's.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The machine's pkg-config reading the root's arm64 .pc files, paths prefixed with the root.
set(ENV{PKG_CONFIG_LIBDIR} "${KAHKESHAN_ARM64_ROOT}/usr/lib/aarch64-linux-gnu/pkgconfig:${KAHKESHAN_ARM64_ROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${KAHKESHAN_ARM64_ROOT}")
unset(ENV{PKG_CONFIG_PATH})

# ctest runs the test binaries (and gtest's listing of their tests) through qemu.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static -L ${KAHKESHAN_ARM64_ROOT})
