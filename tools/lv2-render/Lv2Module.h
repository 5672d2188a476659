#pragma once

#include <lv2/core/lv2.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace vell::lv2render
{

// A plug-in module opened with dlopen and the first plug-in it describes, which must carry the
// URI it is expected to. Closes the module when destroyed; throws std::runtime_error with what
// went wrong when the module cannot be opened or describes something else.
class Lv2Module
{
public:
    Lv2Module (const std::filesystem::path& file, std::string_view expectedUri);
    ~Lv2Module();

    Lv2Module (const Lv2Module&) = delete;
    Lv2Module& operator= (const Lv2Module&) = delete;

    const LV2_Descriptor& descriptor() const noexcept { return *plugin; }
    const std::string& bundlePath() const noexcept { return bundle; }

private:
    void* handle = nullptr;
    const LV2_Descriptor* plugin = nullptr;
    std::string bundle; // the module's folder with a closing '/', as LV2 hands it over
};

// One running instance of a module's plug-in, made without any host feature and active from
// construction to destruction. Throws std::runtime_error when the plug-in refuses the rate.
class Lv2Instance
{
public:
    Lv2Instance (const Lv2Module& module, double sampleRate);
    ~Lv2Instance();

    Lv2Instance (const Lv2Instance&) = delete;
    Lv2Instance& operator= (const Lv2Instance&) = delete;

    void connect (std::uint32_t port, void* data) noexcept { plugin.connect_port (handle, port, data); }
    void run (std::uint32_t frames) noexcept { plugin.run (handle, frames); }

private:
    const LV2_Descriptor& plugin;
    LV2_Handle handle = nullptr;
};

} // namespace vell::lv2render
