#pragma once

#include "ByteSource.h"
#include "PcmLayout.h"

namespace vell::render
{

// Reads an AIFF or AIFF-C header from just after "FORM <size> AIFF/AIFC" up to the first byte
// of its sound data: chunks before `SSND` are walked in order (pad bytes included) and skipped
// unless it is `COMM`; the SSND offset is passed over. `compressed`: the form was AIFC, whose
// COMM names the encoding (uncompressed, `sowt` little-endian, or 32-bit float).
HeaderReading readAiffHeader (ByteSource& source, bool compressed);

} // namespace vell::render
