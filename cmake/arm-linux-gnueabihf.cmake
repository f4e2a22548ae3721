# Cross-compiling for 32-bit ARM Linux (Android's armeabi-v7a is the same processor: ARMv7 with
# VFP, 32-bit pointers and `long`) with Debian's arm-linux-gnueabihf toolchain, against the
# armhf libraries installed beside the machine's own (dpkg multiarch: /usr/lib/arm-linux-gnueabihf,
# headers in /usr/include). scripts/arm64 installs both and uses this file; everything said in
# cmake/aarch64-linux-gnu.cmake about the loader and the libraries holds here as well.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm)
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)  # GCC's note on an ABI change of GCC 7.1 for ARM

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/arm-linux-gnueabihf/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
