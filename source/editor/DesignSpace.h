#pragma once

#include "WindowDesign.h"

#include <juce_graphics/juce_graphics.h>

namespace vell
{

// Every position in the window is given in a fixed design space, which is also the window's
// initial size in pixels; layout and painting scale it to the actual size.
inline constexpr int designWidth = (int) design::width;
inline constexpr int designHeight = (int) design::height;

struct DesignScale
{
    float x = 1.0f;
    float y = 1.0f;

    static DesignScale forSize (int width, int height) noexcept
    {
        return { (float) width / (float) designWidth, (float) height / (float) designHeight };
    }
};

// The smallest pixel rectangle that holds the scaled design rectangle, so a control never ends up
// a pixel short of the area drawn for it.
inline juce::Rectangle<float> toRectangle (design::Box box) noexcept
{
    return { box.x, box.y, box.width, box.height };
}

inline juce::Rectangle<int> toComponentBounds (juce::Rectangle<float> designArea, DesignScale scale) noexcept
{
    const juce::Rectangle<float> scaled { designArea.getX() * scale.x, designArea.getY() * scale.y,
                                          designArea.getWidth() * scale.x, designArea.getHeight() * scale.y };
    return scaled.getSmallestIntegerContainer();
}

inline juce::Rectangle<int> toComponentBounds (design::Box designArea, DesignScale scale) noexcept
{
    return toComponentBounds (toRectangle (designArea), scale);
}

} // namespace vell
