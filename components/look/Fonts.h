#pragma once

#include <juce_graphics/juce_graphics.h>

namespace kestrelwave
{
// Every font of the interface is the default sans-serif typeface at a height in pixels. Kept in
// one place because JUCE 8 builds fonts from FontOptions instead.
inline juce::Font makeFont (float height, bool bold = false)
{
    return juce::Font (height, bold ? juce::Font::bold : juce::Font::plain);
}
} // namespace kestrelwave
