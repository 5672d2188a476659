#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vell::dsprender
{

// 64-bit FNV-1a over bytes. It only has to notice that a render changed, by as little as one
// bit, not to withstand someone forging a collision, and the render harness builds for every
// platform (ARM, Windows, WebAssembly) with no library beyond the DSP's own.
std::uint64_t fnv1a64 (std::string_view bytes) noexcept;

// The digest of a render: FNV-1a of its samples as the harness stores them (little-endian
// 32-bit floats), as 16 lower-case hexadecimal digits.
std::string renderDigest (const std::vector<float>& samples);

// The digest table, one line per scenario, "NAME DIGEST"; lines starting with '#' are notes.
std::string digestTableLine (const std::string& scenarioName, const std::vector<float>& samples);

// The (name, digest) pairs of a table in its order; throws std::runtime_error naming the first
// line that is neither a note nor "NAME DIGEST".
std::vector<std::pair<std::string, std::string>> parseDigestTable (const std::string& text);

} // namespace vell::dsprender
