#pragma once

#include "components/look/Skins.h"

namespace kestrelwave
{
// Relative luminance of a colour's red, green and blue as the WCAG defines it: 0 for black, 1 for white.
double luminanceOf (juce::Colour colour) noexcept;

// The WCAG contrast ratio of two opaque colours, 1 (alike) to 21 (black on white).
double contrastBetween (juce::Colour a, juce::Colour b) noexcept;

// A light skin has pale faces and dark text.
bool isLightSkin (const SkinDefinition& skin) noexcept;

// Many texts are drawn in colours chosen for the dark faces (white captions, yellow and amber
// module colours, the band colours); on a light skin's cream they would vanish. In a light skin
// every text stands out from its face by at least this ratio.
inline constexpr double lightSkinTextContrast = 5.0;

// A text colour that reads on a face: the colour itself when it already stands out by `minimum`;
// otherwise the colour as it shows on the face, moved toward black on a light face or toward white
// on a dark one, keeping its hue, just as far as needed.
juce::Colour readableOn (juce::Colour text, juce::Colour face, double minimum = lightSkinTextContrast) noexcept;

// The colour to draw a text in on a face of a skin: in a light skin, readable on that face; in a
// dark skin (or without a skin), exactly the colour given. The face defaults to the skin's
// controlBackground, the darkest face that texts sit on.
juce::Colour skinTextColour (const SkinDefinition* skin, juce::Colour text, juce::Colour face) noexcept;
juce::Colour skinTextColour (const SkinDefinition* skin, juce::Colour text) noexcept;
} // namespace kestrelwave
