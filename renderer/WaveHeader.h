#pragma once

#include "ByteSource.h"
#include "PcmLayout.h"

namespace vell::render
{

// Reads a WAV or RF64 header from just after "RIFF/RF64 <size> WAVE" up to the first byte of
// its sample data: every chunk before `data` is walked in order (pad bytes included) and skipped
// unless it is `fmt ` or `ds64`; what follows the data is never looked at. `rf64`: the form was
// RF64 (or BW64), whose sizes of all ones are found in `ds64`.
HeaderReading readWaveHeader (ByteSource& source, bool rf64);

} // namespace vell::render
