/*
 * Opens a plug-in's shared library, checks that its first descriptor has the expected URI, and
 * runs instances of it. An instance keeps a reference to the descriptor inside the library, so the
 * module must outlive it.
 */
#include "Lv2Module.h"

#include <dlfcn.h>

#include <stdexcept>
#include <string>

namespace vell::lv2render
{

Lv2Module::Lv2Module (const std::filesystem::path& file, std::string_view expectedUri)
{
    // A relative name without a slash would send dlopen searching the library path instead.
    const auto path = std::filesystem::absolute (file);
    handle = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        throw std::runtime_error ("cannot open " + path.string() + ": " + dlerror());

    using Entry = const LV2_Descriptor* (*) (std::uint32_t);
    const auto entry = reinterpret_cast<Entry> (dlsym (handle, "lv2_descriptor"));
    plugin = entry != nullptr ? entry (0) : nullptr;
    if (plugin == nullptr || plugin->URI == nullptr || std::string_view (plugin->URI) != expectedUri)
    {
        // A constructor that throws gets no destructor call, so the library is closed here.
        dlclose (handle);
        throw std::runtime_error (path.string() + " does not describe " + std::string (expectedUri)
                                  + (entry == nullptr ? " (it exports no lv2_descriptor)" : ""));
    }
    bundle = path.parent_path().string() + "/";
}

Lv2Module::~Lv2Module()
{
    dlclose (handle);
}

Lv2Instance::Lv2Instance (const Lv2Module& module, double sampleRate) : plugin (module.descriptor())
{
    // LV2 ends the feature list with a null pointer, so this list is empty.
    const LV2_Feature* const noFeatures[] { nullptr };
    handle = plugin.instantiate (&plugin, sampleRate, module.bundlePath().c_str(), noFeatures);
    if (handle == nullptr)
        throw std::runtime_error ("the plug-in made no instance at " + std::to_string (sampleRate) + " Hz");
    // LV2 lets a plug-in leave activate and deactivate null.
    if (plugin.activate != nullptr)
        plugin.activate (handle);
}

Lv2Instance::~Lv2Instance()
{
    // Deactivation comes before cleanup, which frees the instance and makes the handle invalid.
    if (plugin.deactivate != nullptr)
        plugin.deactivate (handle);
    plugin.cleanup (handle);
}

} // namespace vell::lv2render
