/*
 * Measures colours by relative luminance and contrast ratio, and picks text colours that reach a
 * minimum contrast on a face. skinTextColour calls isLightSkin and, only for a light skin,
 * readableOn. readableOn measures the text as it shows over the opaque face with contrastBetween,
 * which is built on luminanceOf and linearChannel. When that falls short, it binary-searches how
 * far movedToward must pull every channel toward black or white.
 */
#include "components/look/TextContrast.h"

#include <cmath>

namespace kestrelwave
{
namespace
{
double linearChannel (juce::uint8 value) noexcept
{
    // Turns an sRGB byte into linear light, from 0 for 0 up to 1 for 255. At 255, s is 1 and
    // (1.055 / 1.055)^2.4 gives exactly 1.
    const double s = value / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow ((s + 0.055) / 1.055, 2.4);
}

juce::uint8 channelToward (juce::uint8 from, int to, double amount) noexcept
{
    // Linear step from `from` toward `to`. For example, 200 toward 0 by 0.5 gives 200 - 200 * 0.5
    // = 100. Amounts stay within 0..1, so the result fits a byte.
    return static_cast<juce::uint8> (juce::roundToInt (from + (to - from) * amount));
}

juce::Colour movedToward (juce::Colour colour, int target, double amount) noexcept
{
    // Alpha is dropped, so the colour built here is opaque.
    return juce::Colour (channelToward (colour.getRed(), target, amount), channelToward (colour.getGreen(), target, amount),
                         channelToward (colour.getBlue(), target, amount));
}
} // namespace

double luminanceOf (juce::Colour colour) noexcept
{
    return 0.2126 * linearChannel (colour.getRed()) + 0.7152 * linearChannel (colour.getGreen())
           + 0.0722 * linearChannel (colour.getBlue());
}

double contrastBetween (juce::Colour a, juce::Colour b) noexcept
{
    const double la = luminanceOf (a), lb = luminanceOf (b);
    // Brighter over darker, each offset by 0.05, so the ratio is at least 1 whatever the argument
    // order.
    return (std::max (la, lb) + 0.05) / (std::min (la, lb) + 0.05);
}

bool isLightSkin (const SkinDefinition& skin) noexcept
{
    return luminanceOf (skin.colour (SkinColour::background)) > 0.5;
}

juce::Colour readableOn (juce::Colour text, juce::Colour face, double minimum) noexcept
{
    // The face is made opaque and the text laid over it, so a translucent text is judged by the
    // colour it actually shows.
    const auto opaqueFace = face.withAlpha (static_cast<juce::uint8> (255));
    const auto shown = opaqueFace.overlaidWith (text);

    if (contrastBetween (shown, opaqueFace) >= minimum)
        return text;

    // Black and white stand out equally from a face of luminance 0.179; above it, go darker.
    const int target = luminanceOf (opaqueFace) > 0.179 ? 0 : 255;
    // After the loop, `high` is the smallest tested amount that met `minimum`. If none did, it
    // stays 1, which is pure black or white.
    double low = 0.0, high = 1.0;

    // 24 halvings narrow the amount to about 6e-8, far finer than one step of a byte channel.
    for (int step = 0; step < 24; ++step)
    {
        const double middle = 0.5 * (low + high);
        (contrastBetween (movedToward (shown, target, middle), opaqueFace) >= minimum ? high : low) = middle;
    }

    return movedToward (shown, target, high);
}

juce::Colour skinTextColour (const SkinDefinition* skin, juce::Colour text, juce::Colour face) noexcept
{
    // A null skin or a dark skin returns `text` untouched.
    return skin != nullptr && isLightSkin (*skin) ? readableOn (text, face) : text;
}

juce::Colour skinTextColour (const SkinDefinition* skin, juce::Colour text) noexcept
{
    return skin != nullptr ? skinTextColour (skin, text, skin->colour (SkinColour::controlBackground)) : text;
}
} // namespace kestrelwave
