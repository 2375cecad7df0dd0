#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>

namespace kestrelwave
{
// Colour slots of a skin row. The five skin band colours (slots 8..12) are stored, but bands
// are painted in the fixed bandColours table; only the second of them is read (Solo buttons).
enum class SkinColour : int
{
    background = 0,
    panelBackground = 1,
    controlBackground = 2,
    divider = 3,
    outline = 4,
    text = 5,
    textDim = 6,
    spare7 = 7,
    skinBandColours = 8,
    accent = 13,
    headerGradientStart = 14,
    headerGradientEnd = 15,
    spare16 = 16,
    spare17 = 17,
    knobGradientInner = 18,
    knobGradientOuter = 19
};

inline constexpr int numSkinColours = 20;
inline constexpr int numSkins = 6;

// One colour scheme of the interface. The table below is constant and shared by every editor.
struct SkinDefinition
{
    const char* id;
    const char* displayName;
    std::array<std::uint32_t, numSkinColours> colours;
    std::uint8_t bandHeaderGlow;

    juce::Colour colour (SkinColour slot) const noexcept { return colourAt (static_cast<int> (slot)); }

    // One of the five skin band colours, index clamped to 0..4.
    juce::Colour skinBandColour (int band) const noexcept
    {
        return colourAt (static_cast<int> (SkinColour::skinBandColours) + juce::jlimit (0, 4, band));
    }

    juce::Colour colourAt (int slot) const noexcept
    {
        return juce::Colour (colours[static_cast<size_t> (juce::jlimit (0, numSkinColours - 1, slot))]);
    }
};

// Row 0 is the default skin; every editor starts with it.
inline constexpr std::array<SkinDefinition, numSkins> skinTable { {
    { "deepspace", "Deep Space",
      { 0xFF070B18, 0xFF080C1C, 0xFF0D1228, 0xFF1A2040, 0xFF1E2850, 0xFFC0C8E8, 0xFF2A3060, 0xFF1A2040,
        0xFFFF3B30, 0xFFFF6B00, 0xFFFF9500, 0xFFFFD60A, 0xFF00E5CC,
        0xFF00E5CC, 0xFF00E5CC, 0xFF4CC9F0, 0xFF141E38, 0xFF0E1628, 0xFF1A2248, 0xFF060A18 },
      1 },
    { "ember", "Ember",
      { 0xFF0C0804, 0xFF0E0A04, 0xFF180F04, 0xFF2A1E0E, 0xFF302010, 0xFFD0C0A0, 0xFF3A2810, 0xFF2A1808,
        0xFF00C9B8, 0xFFFFB347, 0xFFFF5252, 0xFF69D2E7, 0xFFB388FF,
        0xFFFFB347, 0xFFFFB347, 0xFFFF8C42, 0xFF201608, 0xFF180E04, 0xFF28180A, 0xFF080402 },
      1 },
    { "slate", "Slate Chrome",
      { 0xFF0D0F13, 0xFF0F1117, 0xFF161820, 0xFF22252E, 0xFF2E313C, 0xFFC8CCD8, 0xFF353840, 0xFF22252E,
        0xFF2DE2E6, 0xFFFCE700, 0xFFFF3864, 0xFF0AEFFF, 0xFFE040FB,
        0xFF2DE2E6, 0xFFE4E8F8, 0xFF2DE2E6, 0xFF1C1F28, 0xFF161820, 0xFF3A3E4C, 0xFF161820 },
      0 },
    { "forest", "Forest Root",
      { 0xFF060C06, 0xFF08100A, 0xFF0E1A10, 0xFF1A2E1C, 0xFF224024, 0xFFB0C8A8, 0xFF3A5A3C, 0xFF1A2E1C,
        0xFF00E676, 0xFFFFEE58, 0xFFFF7043, 0xFF40C4FF, 0xFFCE93D8,
        0xFF00E676, 0xFF00E676, 0xFF69F0AE, 0xFF122014, 0xFF0C180E, 0xFF183020, 0xFF060C06 },
      1 },
    { "void", "Void",
      { 0xFF050506, 0xFF080809, 0xFF0E0E10, 0xFF181818, 0xFF222224, 0xFF888898, 0xFF303038, 0xFF181820,
        0xFFE8E8FF, 0xFFFFDDAA, 0xFFFFAAAA, 0xFFAADDFF, 0xFFDDAAFF,
        0xFFE8E8FF, 0xFFE8E8FF, 0xFFAADDFF, 0xFF141414, 0xFF0F0F10, 0xFF202028, 0xFF050506 },
      0 },
    { "solar", "Solar",
      { 0xFFF8F6F0, 0xFFF0EDE4, 0xFFE8E4D8, 0xFFD0C8B8, 0xFFC4BAA8, 0xFF28241C, 0xFF807060, 0xFFB8A888,
        0xFF00897B, 0xFFF57F17, 0xFFC62828, 0xFF1565C0, 0xFF6A1B9A,
        0xFF00897B, 0xFF28241C, 0xFF00897B, 0xFFD8D0C0, 0xFFE0D8C8, 0xFFDDD8CC, 0xFFC8C0B0 },
      0 },
} };

// Bands are painted in these colours whatever the skin.
inline constexpr std::array<std::uint32_t, 5> bandColours { 0xFFFF3B30, 0xFFFF6B00, 0xFFFF9500, 0xFFFFD60A, 0xFF00E5CC };

// The colour of a band; an index outside 0..4 is clamped.
inline juce::Colour bandColour (int band) noexcept
{
    return juce::Colour (bandColours[static_cast<size_t> (juce::jlimit (0, static_cast<int> (bandColours.size()) - 1, band))]);
}

// The Anti-Key accents: the header's toggle and mode, the curve and the band strips' captions.
inline constexpr std::uint32_t antiKeyPurple = 0xFF7B1FA2;
inline constexpr std::uint32_t antiKeyLilac = 0xFFCE93D8;

// A colour with its alpha given as a byte, 0..255.
inline juce::Colour withAlphaByte (juce::Colour colour, int alpha)
{
    return colour.withAlpha (static_cast<juce::uint8> (alpha));
}

// The skin row of an index, clamped to the table.
inline const SkinDefinition& skinAt (int index) noexcept
{
    return skinTable[static_cast<size_t> (juce::jlimit (0, numSkins - 1, index))];
}
} // namespace kestrelwave
