#include "PluginModule.h"

#include <cstring>
#include <stdexcept>
#include <windows.h>

namespace vell::host
{
namespace
{
    std::wstring widened (const std::string& text)
    {
        const int length = MultiByteToWideChar (CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
        std::wstring result ((std::size_t) std::max (length, 1), L'\0');
        MultiByteToWideChar (CP_UTF8, 0, text.c_str(), -1, result.data(), length);
        result.resize (result.size() - 1);
        return result;
    }

    // GetProcAddress returns a generic function pointer; the entry point's real type is known.
    template <typename Function>
    Function entryPoint (HMODULE module, const char* name)
    {
        return reinterpret_cast<Function> (reinterpret_cast<void (*)()> (GetProcAddress (module, name)));
    }

    std::string bundleFileName (const std::string& bundlePath)
    {
        auto path = bundlePath;
        while (! path.empty() && (path.back() == '\\' || path.back() == '/'))
            path.pop_back();
        return path.substr (path.find_last_of ("\\/") + 1);
    }
} // namespace

std::string PluginModule::modulePathIn (const std::string& bundlePath)
{
    return bundlePath + "\\Contents\\x86_64-win\\" + bundleFileName (bundlePath);
}

PluginModule::PluginModule (const std::string& bundlePath)
{
    const auto modulePath = modulePathIn (bundlePath);
    library = LoadLibraryW (widened (modulePath).c_str());
    if (library == nullptr)
        throw std::runtime_error ("LoadLibrary failed for " + modulePath + " (error " + std::to_string (GetLastError()) + ")");

    auto* module = static_cast<HMODULE> (library);
    auto getPluginFactory = entryPoint<Steinberg::IPluginFactory* (PLUGIN_API*) ()> (module, "GetPluginFactory");
    auto initDll = entryPoint<bool (*)()> (module, "InitDll");
    exitDll = entryPoint<bool (*)()> (module, "ExitDll");
    hasGetPluginFactory = getPluginFactory != nullptr;
    hasInitDll = initDll != nullptr;
    hasExitDll = exitDll != nullptr;

    if (getPluginFactory == nullptr)
        throw std::runtime_error (modulePath + " does not export GetPluginFactory");

    // As hosts do: InitDll before anything else, when the module has it.
    initDllResult = initDll != nullptr && initDll();

    pluginFactory = getPluginFactory();
    if (pluginFactory == nullptr)
        throw std::runtime_error ("GetPluginFactory returned no factory");
}

bool PluginModule::exit()
{
    if (exited)
        return false;
    exited = true;
    if (pluginFactory != nullptr)
        pluginFactory->release();
    pluginFactory = nullptr;
    return exitDll != nullptr && exitDll();
}

PluginModule::~PluginModule()
{
    exit();
    if (library != nullptr)
        FreeLibrary (static_cast<HMODULE> (library));
}

bool findClass (Steinberg::IPluginFactory& factory, const char* category, Steinberg::PClassInfo& info)
{
    for (Steinberg::int32 i = 0; i < factory.countClasses(); ++i)
        if (factory.getClassInfo (i, &info) == Steinberg::kResultOk && std::strcmp (info.category, category) == 0)
            return true;
    return false;
}

} // namespace vell::host
