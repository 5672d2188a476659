#pragma once

#include "Vst3.h"

#include <string>

namespace vell::host
{

// A VST3 bundle loaded the way a Windows host loads it: the DLL inside
// <bundle>/Contents/x86_64-win/, its three entry points, InitDll, then the class factory.
// Unloading calls ExitDll and frees the library. Throws std::runtime_error when the module
// cannot be loaded at all.
class PluginModule
{
public:
    explicit PluginModule (const std::string& bundlePath);
    ~PluginModule();

    PluginModule (const PluginModule&) = delete;
    PluginModule& operator= (const PluginModule&) = delete;

    static std::string modulePathIn (const std::string& bundlePath);

    Steinberg::IPluginFactory& factory() const noexcept { return *pluginFactory; }

    bool exportsAll() const noexcept { return hasGetPluginFactory && hasInitDll && hasExitDll; }
    bool initDllSucceeded() const noexcept { return initDllResult; }

    // Releases the factory and calls ExitDll; returns what ExitDll returned. The library stays
    // mapped until destruction.
    bool exit();

private:
    void* library = nullptr;
    bool hasGetPluginFactory = false, hasInitDll = false, hasExitDll = false;
    bool initDllResult = false;
    bool exited = false;
    Steinberg::IPluginFactory* pluginFactory = nullptr;
    bool (*exitDll)() = nullptr;
};

// The factory's first class with the given category ("Audio Module Class", ...).
bool findClass (Steinberg::IPluginFactory& factory, const char* category, Steinberg::PClassInfo& info);

} // namespace vell::host
