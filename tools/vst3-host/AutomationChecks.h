#pragma once

#include "CheckLog.h"
#include "HostObjects.h"

namespace vell::host
{

// What a host's automation and bypass do to the sound: parameter changes delivered inside a
// block at a sample offset, and the bypass switch, each compared with renders whose blocks are
// split at the change.
void checkAutomation (CheckLog& log, Steinberg::IPluginFactory& factory, HostApplication& host);

} // namespace vell::host
