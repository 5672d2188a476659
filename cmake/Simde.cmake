# SIMDe is header-only, from Debian's libsimde-dev in /usr/include. Cross compilers whose system
# headers live elsewhere (MinGW-w64, emscripten) do not look there, and must not: the C library
# headers in it are not theirs. Every build is shown a folder that holds just SIMDe.
function(tavorn_use_simde target scope)
    find_path(TAVORN_SIMDE_PARENT simde/x86/sse2.h PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
    set(folder ${CMAKE_BINARY_DIR}/simde-include)
    file(MAKE_DIRECTORY ${folder})
    file(CREATE_LINK ${TAVORN_SIMDE_PARENT}/simde ${folder}/simde SYMBOLIC)
    target_include_directories(${target} SYSTEM ${scope} ${folder})
endfunction()
