/*
 * Chooses the container of an output file from its path and tells which sample formats that
 * container can hold and which it gets by default. The functions share no state: containerForPath
 * yields the enum value from which the others derive a name, an extension or a format.
 */
#include "OutputFormat.h"

#include <algorithm>
#include <cctype>

namespace vell::render
{

std::optional<Container> containerForPath (std::string_view path)
{
    const auto slash = path.rfind ('/');
    // Only the last path component is searched, so the dot in "v1.2/out" is not an extension.
    const auto name = slash == std::string_view::npos ? path : path.substr (slash + 1);
    const auto dot = name.rfind ('.');
    // A leading dot starts a hidden name, so ".flac" alone counts as no extension and gives WAV.
    if (dot == std::string_view::npos || dot == 0)
        return Container::wav; // "/dev/null", "-": nothing asks for anything else

    std::string extension (name.substr (dot + 1));
    std::transform (extension.begin(), extension.end(), extension.begin(),
                    [] (unsigned char c) { return (char) std::tolower (c); });

    if (extension == "wav") return Container::wav;
    if (extension == "aif" || extension == "aiff") return Container::aiff;
    if (extension == "flac") return Container::flac;
    // "out." ends here too: its extension is empty and matches nothing.
    return std::nullopt;
}

std::string knownExtensionsText()
{
    return ".wav, .aif, .aiff or .flac";
}

bool containerHolds (Container container, SampleFormat format) noexcept
{
    return container == Container::wav || format != SampleFormat::float32;
}

SampleFormat defaultFormatFor (Container container) noexcept
{
    return container == Container::wav ? SampleFormat::float32 : SampleFormat::pcm24;
}

const char* containerName (Container container) noexcept
{
    switch (container)
    {
        case Container::wav: return "WAV";
        case Container::aiff: return "AIFF";
        case Container::flac: return "FLAC";
    }
    return "";
}

const char* extensionOf (Container container) noexcept
{
    switch (container)
    {
        case Container::wav: return ".wav";
        case Container::aiff: return ".aiff";
        case Container::flac: return ".flac";
    }
    return "";
}

int bitsPerSample (SampleFormat format) noexcept
{
    switch (format)
    {
        case SampleFormat::float32: return 32;
        case SampleFormat::pcm24: return 24;
        case SampleFormat::pcm16: return 16;
    }
    return 32;
}

} // namespace vell::render
