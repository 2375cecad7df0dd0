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

// The maker's web domain without the scheme, as the overlays show it.
inline juce::String makerWebDomain()
{
    return juce::URL (makerWebSite).getDomain();
}
} // namespace kestrelwave::overlaystyle
