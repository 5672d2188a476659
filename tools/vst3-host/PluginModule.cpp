/*
 * Finds the binary inside a VST3 bundle, maps it into the process, runs its entry function and
 * obtains its class factory, with one set of helpers per platform hiding the loader calls. The
 * constructor does the loading in that order and throws if the library, the GetPluginFactory
 * export or the factory is absent. Shutdown runs the other way: release the factory, call the exit
 * function, then unmap the library. Objects made by the factory run code from that library, so
 * they must be gone before the module is shut down.
 */
#include "PluginModule.h"

#include <cstring>
#include <stdexcept>

#ifdef _WIN32
    #include <windows.h>
#else
    #include <dlfcn.h>
#endif

namespace vell::host
{
namespace
{
#ifdef _WIN32
    constexpr const char* architectureFolder = "\\Contents\\x86_64-win\\";
    constexpr const char* moduleSuffix = ""; // the DLL carries the bundle's own name
    constexpr const char* entryName = "InitDll";
    constexpr const char* exitName = "ExitDll";

    // Asks for the length first, then converts. The length counts the terminator because the input
    // length is -1, so "C:\a" gives 5 and the result is trimmed to 4. A failed conversion reports
    // 0, which the minimum of 1 turns into an empty string.
    std::wstring widened (const std::string& text)
    {
        const int length = MultiByteToWideChar (CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
        std::wstring result ((std::size_t) std::max (length, 1), L'\0');
        MultiByteToWideChar (CP_UTF8, 0, text.c_str(), -1, result.data(), length);
        result.resize (result.size() - 1);
        return result;
    }

    void* openLibrary (const std::string& path, std::string& error)
    {
        void* library = LoadLibraryW (widened (path).c_str());
        if (library == nullptr)
            error = "LoadLibrary failed for " + path + " (error " + std::to_string (GetLastError()) + ")";
        return library;
    }

    void (*symbol (void* library, const char* name)) ()
    {
        return reinterpret_cast<void (*)()> (GetProcAddress (static_cast<HMODULE> (library), name));
    }

    void closeLibrary (void* library) { FreeLibrary (static_cast<HMODULE> (library)); }
#else
    constexpr const char* architectureFolder = "/Contents/x86_64-linux/";
    constexpr const char* moduleSuffix = ".so"; // in place of the bundle's ".vst3"
    constexpr const char* entryName = "ModuleEntry";
    constexpr const char* exitName = "ModuleExit";

    void* openLibrary (const std::string& path, std::string& error)
    {
        // RTLD_NOW resolves every function the library needs here, so an unresolved one fails the
        // load instead of a later call. RTLD_LOCAL keeps its symbols from satisfying libraries
        // loaded afterwards.
        void* library = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            error = std::string ("dlopen failed: ") + dlerror();
        return library;
    }

    void (*symbol (void* library, const char* name)) ()
    {
        return reinterpret_cast<void (*)()> (dlsym (library, name));
    }

    void closeLibrary (void* library) { dlclose (library); }
#endif

    // A generic function pointer as the entry point's real type, which is known.
    template <typename Function>
    Function entryPoint (void* library, const char* name)
    {
        // A missing export stays null through the cast, so callers can test the result before
        // calling it.
        return reinterpret_cast<Function> (symbol (library, name));
    }

    std::string bundleFileName (const std::string& bundlePath)
    {
        auto path = bundlePath;
        while (! path.empty() && (path.back() == '\\' || path.back() == '/'))
            path.pop_back();
        // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole
        // string is kept. "/p/Foo.vst3/" becomes "Foo.vst3".
        return path.substr (path.find_last_of ("\\/") + 1);
    }
} // namespace

std::string PluginModule::modulePathIn (const std::string& bundlePath)
{
    auto name = bundleFileName (bundlePath);
    // On Linux "/p/Foo.vst3" leads to "/p/Foo.vst3/Contents/x86_64-linux/Foo.so". The empty
    // Windows suffix skips this step, so the DLL there is still named "Foo.vst3".
    if (*moduleSuffix != 0 && name.size() > 5 && name.compare (name.size() - 5, 5, ".vst3") == 0)
        name = name.substr (0, name.size() - 5) + moduleSuffix;
    return bundlePath + architectureFolder + name;
}

const char* PluginModule::entryPointNames()
{
#ifdef _WIN32
    return "GetPluginFactory, InitDll and ExitDll";
#else
    return "GetPluginFactory, ModuleEntry and ModuleExit";
#endif
}

PluginModule::PluginModule (const std::string& bundlePath)
{
    const auto modulePath = modulePathIn (bundlePath);
    std::string error;
    library = openLibrary (modulePath, error);
    if (library == nullptr)
        throw std::runtime_error (error);

    auto getPluginFactory = entryPoint<Steinberg::IPluginFactory* (PLUGIN_API*) ()> (library, "GetPluginFactory");
    exitFunction = entryPoint<bool (*)()> (library, exitName);
    hasGetPluginFactory = getPluginFactory != nullptr;
    hasExit = exitFunction != nullptr;

    if (getPluginFactory == nullptr)
        throw std::runtime_error (modulePath + " does not export GetPluginFactory");

    // As hosts do: the entry function before anything else, when the module has it.
#ifdef _WIN32
    auto entry = entryPoint<bool (*)()> (library, entryName);
    hasEntry = entry != nullptr;
    // False both when the entry function is absent and when it reports failure. Neither stops
    // construction: exportsAll() and entrySucceeded() let the caller tell them apart.
    entryResult = entry != nullptr && entry();
#else
    auto entry = entryPoint<bool (*) (void*)> (library, entryName);
    hasEntry = entry != nullptr;
    entryResult = entry != nullptr && entry (library);
#endif

    pluginFactory = getPluginFactory();
    if (pluginFactory == nullptr)
        throw std::runtime_error ("GetPluginFactory returned no factory");
}

bool PluginModule::exit()
{
    // The destructor calls this again after an explicit exit(), so the second call must neither
    // release the factory nor run the exit function twice.
    if (exited)
        return false;
    exited = true;
    if (pluginFactory != nullptr)
        pluginFactory->release();
    pluginFactory = nullptr;
    return exitFunction != nullptr && exitFunction();
}

PluginModule::~PluginModule()
{
    exit();
    if (library != nullptr)
        closeLibrary (library);
}

// Each class examined overwrites info, so its contents count only when this returns true. An index
// whose information cannot be read is passed over.
bool findClass (Steinberg::IPluginFactory& factory, const char* category, Steinberg::PClassInfo& info)
{
    for (Steinberg::int32 i = 0; i < factory.countClasses(); ++i)
        if (factory.getClassInfo (i, &info) == Steinberg::kResultOk && std::strcmp (info.category, category) == 0)
            return true;
    return false;
}

} // namespace vell::host
