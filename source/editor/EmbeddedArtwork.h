#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vell
{

// The header's two pictures, decoded once when a window opens. Data that cannot be decoded gives
// a null drawable or an invalid image; the header then draws its text title or nothing.
std::unique_ptr<juce::Drawable> makeIdentityDrawable (const void* svgData, size_t numBytes);
juce::Image makeBrandImage (const void* pngData, size_t numBytes);

// The same from the artwork compiled into the module.
std::unique_ptr<juce::Drawable> makeIdentityDrawable();
juce::Image makeBrandImage();

} // namespace vell
