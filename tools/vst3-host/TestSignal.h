#pragma once

#include "WavFile.h"

namespace vell::host
{

// Stereo material that exercises both stages: hits with decaying low tones for the compressor,
// noise bursts for the ambience, a slow sweep across the spectrum for the filters, different
// on the two sides. Deterministic: the same samples on every platform, since it is written to a
// file that both builds then read.
Audio makeTestSignal (double sampleRate, double seconds);

} // namespace vell::host
