// Forced into every file of the WebAssembly build: the C++ library of the Debian emscripten
// toolchain predates std::bit_cast, which the compiler itself already provides as a builtin.
#pragma once

#ifdef __cplusplus
 #include <version>
 #if ! defined(__cpp_lib_bit_cast)
  #include <bit>
  #include <type_traits>

namespace std
{
template <class To, class From>
    requires (sizeof (To) == sizeof (From) && is_trivially_copyable_v<To> && is_trivially_copyable_v<From>)
constexpr To bit_cast (const From& from) noexcept
{
    return __builtin_bit_cast (To, from);
}
} // namespace std
 #endif
#endif
