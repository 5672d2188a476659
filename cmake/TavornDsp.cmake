# The signal-processing core: shared primitives, engine and Lift stage, plain C++ with no JUCE dependency.
# The arithmetic is written in the order the sound was designed in, so the compiler must not
# reorder or fuse it: no fast-math, no FMA contraction.
add_library(tavorn_dsp STATIC)
tavorn_write_identity_header(${PROJECT_BINARY_DIR}/generated)
target_include_directories(tavorn_dsp PUBLIC ${PROJECT_SOURCE_DIR}/source ${PROJECT_BINARY_DIR}/generated)
target_compile_options(tavorn_dsp PRIVATE
    $<$<CXX_COMPILER_ID:GNU,Clang,AppleClang>:-ffp-contract=off -fno-fast-math -Wall -Wextra>
    $<$<CXX_COMPILER_ID:MSVC>:/fp:precise /W4>)
# Hosts may run the audio thread with floating-point traps on. GCC keeps an operation from
# raising where the code chose an operand to avoid it; clang assumes by default that nothing
# traps and may divide before it selects the divisor, unless told otherwise. (WebAssembly has
# no traps.)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND NOT EMSCRIPTEN)
    target_compile_options(tavorn_dsp PRIVATE -ffp-exception-behavior=maytrap)
endif()
# The plain C++ that processors without SSE2 run (through SIMDe), built here on x86-64 as well so
# that it is compiled and tested; the output must not change by a bit.
option(TAVORN_PORTABLE_SIMD "Build the DSP without native SIMD instructions" OFF)
if(TAVORN_PORTABLE_SIMD)
    target_compile_definitions(tavorn_dsp PUBLIC TAVORN_PORTABLE_SIMD)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/Simde.cmake)
tavorn_use_simde(tavorn_dsp PUBLIC)

add_subdirectory(source/engine)
add_subdirectory(source/lift)
