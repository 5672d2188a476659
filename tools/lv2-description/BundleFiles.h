#pragma once

#include <string>

namespace vell::lv2
{

// The names of the two modules in the bundle, as the build gives them.
struct BundleBinaries
{
    std::string plugin;
    std::string ui;
};

// The bundle's Turtle files, each as its whole text.
std::string manifestDescription (const BundleBinaries& binaries);
std::string pluginDescription();
std::string presetsDescription();
std::string uiDescription();

} // namespace vell::lv2
