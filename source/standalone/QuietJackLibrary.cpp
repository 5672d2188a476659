#include "QuietJackLibrary.h"

#include <initializer_list>

#ifdef __linux__
 #include <dlfcn.h>
#endif

namespace vell
{

void quietJackLibrary()
{
#ifdef __linux__
    // The library the framework loads, by the same name; it stays loaded for the framework.
    void* library = ::dlopen ("libjack.so.0", RTLD_LAZY);
    if (library == nullptr)
        return;

    using MessageFunction = void (*) (const char*);
    using SetMessageFunction = void (*) (MessageFunction);
    for (const char* setter : { "jack_set_error_function", "jack_set_info_function" })
        if (auto* set = reinterpret_cast<SetMessageFunction> (::dlsym (library, setter)))
            set ([] (const char*) {});
#endif
}

} // namespace vell
