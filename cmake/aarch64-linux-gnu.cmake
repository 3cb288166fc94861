# Cross build for 64-bit ARM Linux with Debian's cross compiler and the arm64 libraries
# installed side by side (multiarch): cmake -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
# Libraries, headers and CMake packages only from the arm64 side; programs from the host.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
# yaml-cpp's arm64 -dev files, unpacked by scripts/setup-arm64.sh.
set(TQ_ARM64_DEV_DIR /opt/tessaro-arm64 CACHE PATH "arm64 -dev files not installable beside amd64")
list(APPEND CMAKE_PREFIX_PATH ${TQ_ARM64_DEV_DIR}/usr)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
# The build-time tools (tq_embed, tq_prepare_metadata) are arm64 programs too: qemu runs
# them, with the arm64 C library and runtime of the multiarch packages.
find_program(TQ_QEMU_AARCH64 NAMES qemu-aarch64-static qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${TQ_QEMU_AARCH64})
