#include "EmbeddedArtwork.h"

#include <BinaryData.h>

namespace vell
{

std::unique_ptr<juce::Drawable> makeIdentityDrawable (const void* svgData, size_t numBytes)
{
    if (svgData == nullptr || numBytes == 0)
        return nullptr;

    return juce::Drawable::createFromImageData (svgData, numBytes);
}

juce::Image makeBrandImage (const void* pngData, size_t numBytes)
{
    if (pngData == nullptr || numBytes == 0)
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
