// Writes the LV2 bundle's Turtle files into a folder:
//
//   make-lv2-description FOLDER PLUGIN_BINARY UI_BINARY
//
// Each file is written beside its final name and renamed over it once complete, so a build that
// stops half-way never leaves a host a truncated description.

#include "BundleFiles.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace
{
bool writeFile (const std::filesystem::path& path, const std::string& text)
{
    auto partial = path;
    partial += ".partial";
    {
        std::ofstream out (partial, std::ios::binary | std::ios::trunc);
        out << text;
        out.close();
        if (! out)
        {
            std::error_code ignored;
            std::filesystem::remove (partial, ignored);
            return false;
        }
    }
    std::error_code error;
    std::filesystem::rename (partial, path, error);
    return ! error;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 4)
    {
        std::cerr << "usage: make-lv2-description FOLDER PLUGIN_BINARY UI_BINARY\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    const vell::lv2::BundleBinaries binaries { argv[2], argv[3] };

    try
    {
        const std::pair<const char*, std::string> files[] {
            { "manifest.ttl", vell::lv2::manifestDescription (binaries) },
            { "dsp.ttl", vell::lv2::pluginDescription() },
            { "presets.ttl", vell::lv2::presetsDescription() },
            { "ui.ttl", vell::lv2::uiDescription() },
        };
        for (const auto& [name, text] : files)
            if (! writeFile (folder / name, text))
            {
                std::cerr << "make-lv2-description: cannot write " << (folder / name) << "\n";
                return 1;
            }
    }
    catch (const std::exception& error)
    {
        std::cerr << "make-lv2-description: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
