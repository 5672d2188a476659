# Exploit mitigations for everything this project links, the set Debian's dpkg-buildflags gives
# its own packages: the stack protector, fortified C library calls, relocations made read-only
# and bound at load time, executables loaded at random addresses. On Windows, the module is
# marked for address randomisation (64-bit wide) and a non-executable stack and heap.
#
# None of this touches the arithmetic: the renders stay the same to the bit. The sanitizer
# presets turn it off (-DTAVORN_HARDENING=OFF): their runtimes do the checking there, and the
# fortified calls (__memcpy_chk and the like) would go round the interceptors through which
# AddressSanitizer sees the plain ones. The WebAssembly build has no use for any of it.
option(TAVORN_HARDENING "Build with the stack protector, fortified libc calls, RELRO, BIND_NOW and PIE" ON)
if(NOT TAVORN_HARDENING OR EMSCRIPTEN OR NOT CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang)$")
    return()
endif()

# C and C++ only: the Windows resource compiler takes the same options and knows none of these.
add_compile_options($<$<COMPILE_LANGUAGE:C,CXX>:-fstack-protector-strong>)

if(MINGW)
    # The compiler driver adds libssp for the stack protector's check at link time; the
    # toolchain file's -static makes that the archive, so the module still needs no DLL that
    # Windows does not ship.
    add_link_options(-fstack-protector-strong "LINKER:--dynamicbase,--high-entropy-va,--nxcompat")
    return()
endif()

# Fortification works from what the optimiser knows about buffer sizes: without optimisation
# it does nothing but warn. Set after any -D_FORTIFY_SOURCE in the user's flags, so the level
# is ours either way.
add_compile_options("$<$<AND:$<COMPILE_LANGUAGE:C,CXX>,$<NOT:$<CONFIG:Debug>>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
add_link_options("LINKER:-z,relro" "LINKER:-z,now")

# The project sets CMAKE_POSITION_INDEPENDENT_CODE, which with this check makes every executable
# a PIE (-pie at the link), whatever the compiler's default.
include(CheckPIESupported)
check_pie_supported(OUTPUT_VARIABLE tavorn_pie_output LANGUAGES C CXX)
if(NOT CMAKE_CXX_LINK_PIE_SUPPORTED)
    message(FATAL_ERROR "The linker cannot make position-independent executables:\n${tavorn_pie_output}")
endif()
