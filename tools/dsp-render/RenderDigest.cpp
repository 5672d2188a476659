/*
 * Turns samples into a short text fingerprint and reads tables of such fingerprints back. Samples
 * are hashed through their little-endian bytes, not their memory, so the digest is the same on
 * machines of either byte order.
 */
#include "RenderDigest.h"

#include "RenderSet.h"

#include <cstdio>
#include <sstream>
#include <stdexcept>

namespace vell::dsprender
{

std::uint64_t fnv1a64 (std::string_view bytes) noexcept
{
    constexpr std::uint64_t offsetBasis = 0xcbf29ce484222325ull;
    constexpr std::uint64_t prime = 0x100000001b3ull;
    std::uint64_t hash = offsetBasis;
    for (const char byte : bytes)
    {
        // Where char is signed, a byte such as 0x80 would otherwise widen to 0xffffffffffffff80
        // and disturb the upper bits of the hash.
        hash ^= (unsigned char) byte;
        hash *= prime;
    }
    return hash;
}

std::string renderDigest (const std::vector<float>& samples)
{
    // Sixteen digits and the terminator; zero padding keeps small hashes at the length
    // parseDigestTable insists on.
    char text[17];
    std::snprintf (text, sizeof text, "%016llx", (unsigned long long) fnv1a64 (littleEndianBytes (samples)));
    return text;
}

std::string digestTableLine (const std::string& scenarioName, const std::vector<float>& samples)
{
    return scenarioName + ' ' + renderDigest (samples) + '\n';
}

std::vector<std::pair<std::string, std::string>> parseDigestTable (const std::string& text)
{
    std::vector<std::pair<std::string, std::string>> table;
    std::istringstream lines (text);
    std::string line;
    for (int number = 1; std::getline (lines, line); ++number)
    {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields (line);
        std::string name, digest, extra;
        // Fields split at white space, so a scenario name containing a space is rejected as a
        // third field.
        if (! (fields >> name >> digest) || (fields >> extra) || digest.size() != 16
            || digest.find_first_not_of ("0123456789abcdef") != std::string::npos)
            throw std::runtime_error ("digest table line " + std::to_string (number) + " is not \"NAME DIGEST\": " + line);
        table.emplace_back (name, digest);
    }
    return table;
}

} // namespace vell::dsprender
