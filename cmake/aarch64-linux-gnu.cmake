# Cross-compiling for 64-bit ARM Linux with Debian's GNU toolchain (g++-aarch64-linux-gnu).
# Programs built here run on this machine through qemu's user-mode emulator, so CTest and
# GoogleTest's test discovery work as in a native build.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(TAVORN_ARM64_TRIPLE aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${TAVORN_ARM64_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${TAVORN_ARM64_TRIPLE}-g++)

# The emulator finds the ARM dynamic loader and C/C++ runtimes in Debian's cross sysroot.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static -L /usr/${TAVORN_ARM64_TRIPLE})

# Libraries and packages come from the cross sysroot (or a prefix named on the command line,
# such as GTest_DIR), programs from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${TAVORN_ARM64_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
