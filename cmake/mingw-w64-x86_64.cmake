# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 toolchain, posix-threads variant
# (std::thread and std::mutex need it; the win32 variant has neither).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TAVORN_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TAVORN_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TAVORN_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TAVORN_MINGW_TRIPLE}-windres)

# Libraries come from the MinGW sysroot only; programs (juceaide, pkg-config) from the build
# machine. The JUCE package is the build machine's too: its CMake files describe sources, which
# compile for any target. File lookups may reach the build machine, because the stand-in fonts
# embedded as data are found that way; no header is looked up with find_path.
set(CMAKE_FIND_ROOT_PATH /usr/${TAVORN_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# A Windows host loads the module on its own: the C++ runtime, libgcc and winpthreads go
# inside it, so it needs no DLL that Windows does not ship.
# The VST3 is a MODULE library, the test host an executable.
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
