#pragma once

#include "editor/ExternalLinks.h"

#include <juce_graphics/juce_graphics.h>

namespace kestrelwave::overlaystyle
{
// The help overlays paint in these colours whatever the skin; only their text buttons follow the
// skin, through the look-and-feel.
inline const juce::Colour dim { 0xCC000000 };
inline const juce::Colour cardFace { 0xFF0C1024 };
inline const juce::Colour cardRim { 0xFF1E2850 };
inline const juce::Colour accent { 0xFF00E5CC };
inline const juce::Colour bodyText { 0xFFCDD6E8 };

// The settings panel's and the quick guide's card: the dimmed editor behind it, a drop shadow, the
// face and its rim.
inline void paintDimmedCard (juce::Graphics& g, juce::Rectangle<float> card)
{
    g.fillAll (dim);
    g.setColour (juce::Colour (0x8C000000));
    g.fillRoundedRectangle (card.translated (2.0f, 4.0f), 12.0f);
    g.setColour (cardFace);
    g.fillRoundedRectangle (card, 12.0f);
    g.setColour (cardRim);
    g.drawRoundedRectangle (card.getX() + 0.5f, card.getY() + 0.5f, card.getWidth() - 1, card.getHeight() - 1, 12.0f, 1.2f);
}

// The maker's web domain without the scheme, as the overlays show it.
inline juce::String makerWebDomain()
{
    return juce::URL (makerWebSite).getDomain();
}
} // namespace kestrelwave::overlaystyle
