#pragma once
// 32-bit float WAV files through libsndfile: the renderer's input and output.

#include "Lv2Plugin.h"

#include <filesystem>

namespace lv2host
{
void writeFloatWav (const std::filesystem::path& file, const StereoAudio& audio, int sampleRate);
StereoAudio readStereo (const std::filesystem::path& file, int& sampleRate);
} // namespace lv2host
