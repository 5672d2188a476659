#pragma once

#include "Vst3.h"

#include <string>

namespace vell::host
{

// A VST3 bundle loaded the way a host on this platform loads it. Windows: the DLL inside
// <bundle>/Contents/x86_64-win/ with LoadLibrary, its entry points InitDll and ExitDll. Linux:
// the shared object inside <bundle>/Contents/x86_64-linux/ with dlopen, its entry points
// ModuleEntry (given the library's handle) and ModuleExit. The entry call comes first, then
// the class factory; unloading calls the exit function and frees the library. Throws
// std::runtime_error when the module cannot be loaded at all.
class PluginModule
{
public:
    explicit PluginModule (const std::string& bundlePath);
    ~PluginModule();

    PluginModule (const PluginModule&) = delete;
    PluginModule& operator= (const PluginModule&) = delete;

    static std::string modulePathIn (const std::string& bundlePath);

    Steinberg::IPluginFactory& factory() const noexcept { return *pluginFactory; }

    // The platform's names for the module's three entry points, for messages.
    static const char* entryPointNames();

    bool exportsAll() const noexcept { return hasGetPluginFactory && hasEntry && hasExit; }
    bool entrySucceeded() const noexcept { return entryResult; }

    // Releases the factory and calls the exit function; returns what it returned. The library
    // stays mapped until destruction.
    bool exit();

private:
    void* library = nullptr;
    bool hasGetPluginFactory = false, hasEntry = false, hasExit = false;
    bool entryResult = false;
    bool exited = false;
    Steinberg::IPluginFactory* pluginFactory = nullptr;
    bool (*exitFunction)() = nullptr;
};

// The factory's first class with the given category ("Audio Module Class", ...).
bool findClass (Steinberg::IPluginFactory& factory, const char* category, Steinberg::PClassInfo& info);

} // namespace vell::host
