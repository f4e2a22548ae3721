# Cross-compiling for 64-bit ARM Linux with Debian's aarch64-linux-gnu toolchain, against the
# arm64 libraries installed beside the machine's own (dpkg multiarch: /usr/lib/aarch64-linux-gnu,
# headers in /usr/include). scripts/arm64 installs both and uses this file:
#   cmake -S . -B build-arm64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
#         -DBRISAMO_SDL=OFF -DBRISAMO_BENCH=OFF
# Test programs run under Debian's user-mode emulator: CTest and gtest_discover_tests prefix
# every test command with CMAKE_CROSSCOMPILING_EMULATOR.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

# The programs run on Debian's own arm64 runtime (libc6, libstdc++6, libvorbis0a... :arm64),
# as on an arm64 Debian machine: the loader /lib/ld-linux-aarch64.so.1 and every library from
# the multiarch folders. Not with `-L /usr/aarch64-linux-gnu`: that takes the loader from the
# cross toolchain's own glibc, which then loads the libc.so.6 of libc6:arm64 (the machine's
# library cache lists the multiarch folder), and a loader and libc of two glibc builds hang
# in the first pthread_create.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)  # GCC's note on a pair's ABI change in GCC 10.1

# Libraries and headers are found in the machine's own prefix (/usr, with CMake's per-architecture
# lib/aarch64-linux-gnu); programs (pkg-config, the emulator) are the machine's own.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

# pkg-config reads only the arm64 .pc files, never the machine's own x86-64 ones.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
