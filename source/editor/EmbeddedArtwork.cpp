#include "EmbeddedArtwork.h"

#include <BinaryData.h>
#include <png.h>

#include <cstring>
#include <vector>

namespace vell
{
namespace
{

bool startsLikePng (const void* data, size_t numBytes)
{
    static constexpr unsigned char signature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    return numBytes >= sizeof (signature) && std::memcmp (data, signature, sizeof (signature)) == 0;
}

// The framework's PNG reader, built against the system's libpng, cannot recover from a corrupt
// file: libpng's error jump lands in a stack frame that has already returned. So a PNG is first
// decoded by libpng's own simplified reader, which reports failure instead of jumping.
bool decodesAsPng (const void* data, size_t numBytes)
{
    png_image image {};
    image.version = PNG_IMAGE_VERSION;

    if (png_image_begin_read_from_memory (&image, data, numBytes) == 0)
        return false;

    image.format = PNG_FORMAT_RGBA;
    std::vector<png_byte> pixels (PNG_IMAGE_SIZE (image));
    const auto finished = png_image_finish_read (&image, nullptr, pixels.data(), 0, nullptr) != 0;
    png_image_free (&image);
    return finished;
}

bool safeToDecode (const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes == 0)
        return false;

    return ! startsLikePng (data, numBytes) || decodesAsPng (data, numBytes);
}

} // namespace

std::unique_ptr<juce::Drawable> makeIdentityDrawable (const void* svgData, size_t numBytes)
{
    if (! safeToDecode (svgData, numBytes))
        return nullptr;

    return juce::Drawable::createFromImageData (svgData, numBytes);
}

juce::Image makeBrandImage (const void* pngData, size_t numBytes)
{
    if (! safeToDecode (pngData, numBytes))
        return {};

    return juce::ImageCache::getFromMemory (pngData, (int) numBytes);
}

std::unique_ptr<juce::Drawable> makeIdentityDrawable()
{
    return makeIdentityDrawable (BinaryData::TavornIdentity_svg, (size_t) BinaryData::TavornIdentity_svgSize);
}

juce::Image makeBrandImage()
{
    return makeBrandImage (BinaryData::VellurantOfficial_png, (size_t) BinaryData::VellurantOfficial_pngSize);
}

} // namespace vell
