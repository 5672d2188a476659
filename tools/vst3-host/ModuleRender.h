#pragma once

#include "PluginInstance.h"
#include "RenderSettings.h"
#include "WavFile.h"

namespace vell::host
{

// The parameter changes a host sends with the first block so that the settings hold from the
// first sample on: the same parameters, with the same values, as the project's renderer sets
// before it prepares the processor. Throws std::runtime_error for an unknown style or a
// parameter the instance does not publish.
ParameterChanges settingsAsParameterChanges (PluginInstance& instance, const RenderSettings& settings);

// Runs the input through a started instance block by block, as a host plays a file, followed
// by the tail the plug-in reports, with silence in. The first block carries `firstBlockChanges`.
Audio renderThrough (PluginInstance& instance, const Audio& input, int blockSize,
                     ParameterChanges* firstBlockChanges);

// A new instance, started for the input's rate and channel count offline, rendering the input
// with the settings. Throws std::runtime_error when the instance refuses to start.
Audio renderWithSettings (Steinberg::IPluginFactory& factory, HostApplication& host, const Audio& input,
                          const RenderSettings& settings);

// The speaker arrangement for one or two channels.
Steinberg::Vst::SpeakerArrangement arrangementFor (int numChannels);

} // namespace vell::host
