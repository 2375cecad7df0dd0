/*
 * Converts between the slider's 0..1 handle positions and octaves of reach, at eight octaves per
 * unit of position measured from the centre. Each side's reach is clamped to 0.25..4 octaves, and
 * edgesFor turns the two reaches into Hz around a band frequency.
 */
#include "components/SoloRange.h"

#include "components/TwoHandleSlider.h"

#include <cmath>

namespace kestrelwave::solorange
{
namespace
{
constexpr float octavesPerPosition = 8.0f;
constexpr float minimumReach = 0.25f, maximumReach = 4.0f;
constexpr float minimumSoloWidth = 0.5f, maximumSoloWidth = 4.0f;
} // namespace

float octavesBelow (float lowPosition) noexcept
{
    // Position 0.25 gives (0.5 - 0.25) * 8 = 2 octaves; any position above 0.46875 would give less
    // than 0.25 and is clamped up.
    return juce::jlimit (minimumReach, maximumReach, (0.5f - lowPosition) * octavesPerPosition);
}

float octavesAbove (float highPosition) noexcept
{
    return juce::jlimit (minimumReach, maximumReach, (highPosition - 0.5f) * octavesPerPosition);
}

float lowPositionFor (double octavesBelow) noexcept
{
    const auto position = 0.5f - static_cast<float> (octavesBelow) / octavesPerPosition;
    // A quarter octave would give 0.46875 and is clamped to lowLimit, 0.44; five octaves would
    // give -0.125 and are clamped to 0.
    return juce::jlimit (0.0f, TwoHandleSlider::lowLimit, position);
}

float highPositionFor (double octavesAbove) noexcept
{
    const auto position = 0.5f + static_cast<float> (octavesAbove) / octavesPerPosition;
    return juce::jlimit (TwoHandleSlider::highLimit, 1.0f, position);
}

float lowPositionForWidth (float soloWidth) noexcept
{
    // Not clamped: a width of 4 gives 0 and a width of 0.5 gives 0.4375.
    return 0.5f - soloWidth / octavesPerPosition;
}

float highPositionForWidth (float soloWidth) noexcept
{
    return 0.5f + soloWidth / octavesPerPosition;
}

float soloWidthFor (float lowPosition, float highPosition) noexcept
{
    return juce::jlimit (minimumSoloWidth, maximumSoloWidth, (octavesBelow (lowPosition) + octavesAbove (highPosition)) / 2.0f);
}

Edges edgesFor (double bandHz, float lowPosition, float highPosition) noexcept
{
    // In double precision: these edges tune the audio band-pass.
    const auto reach = [] (double octaves) { return juce::jlimit (double { minimumReach }, double { maximumReach }, octaves); };
    const auto below = reach ((0.5 - static_cast<double> (lowPosition)) * octavesPerPosition);
    const auto above = reach ((static_cast<double> (highPosition) - 0.5) * octavesPerPosition);
    // For 1000 Hz with handles at 0.25 and 0.75, both reaches are 2 octaves and the edges come out
    // at 250 Hz and 4000 Hz.
    return { bandHz / std::pow (2.0, below), bandHz * std::pow (2.0, above) };
}
} // namespace kestrelwave::solorange
