// Forced into every file of the WebAssembly build after the SSE2 switch: WebAssembly has no
// floating-point control register, so denormals are always kept, and emscripten's SSE headers
// report the fixed default mode but leave out the call that would change it, which the engine's
// denormal guard makes. Here it does nothing.
#pragma once

#if defined(__wasm__) && defined(__SSE__)
 #include <xmmintrin.h>

inline void _mm_setcsr (unsigned int) noexcept {}
#endif
