#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vell::render
{

// The kinds of file the renderer writes, chosen by OUT's extension.
enum class Container
{
    wav,
    aiff,
    flac
};

enum class SampleFormat
{
    float32,
    pcm24,
    pcm16
};

// ".wav", ".aif"/".aiff", ".flac", in any case, and WAV for a name without an extension
// (/dev/null); nothing for any other extension.
std::optional<Container> containerForPath (std::string_view path);

// The extensions containerForPath knows, for a message: ".wav, .aif, .aiff or .flac".
std::string knownExtensionsText();

// The framework writes AIFF and FLAC with integer samples only.
bool containerHolds (Container container, SampleFormat format) noexcept;
SampleFormat defaultFormatFor (Container container) noexcept;
const char* containerName (Container container) noexcept; // "WAV", "AIFF", "FLAC"
const char* extensionOf (Container container) noexcept;   // ".wav", ".aiff", ".flac"

int bitsPerSample (SampleFormat format) noexcept;

} // namespace vell::render
