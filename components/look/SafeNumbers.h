#pragma once

#include "engine/ParameterLayout.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <type_traits>

// The views draw numbers that come from parameters and from the engine's read-outs, and those can
// be anything a float holds: NaN, an infinity or an enormous value from a crafted state or a
// careless host. Turning such a float into an int is undefined behaviour, and a loop, a rectangle
// or an index worked out from it may not end or may land anywhere. The views turn them into ints
// and positions through these helpers, which give the same answer as the plain conversion for every
// ordinary value.
namespace kestrelwave
{
class KestrelwaveAudioProcessor;

// `value` when it is a finite number, `fallback` otherwise.
template <typename Float>
Float finiteOr (Float value, Float fallback) noexcept
{
    static_assert (std::is_floating_point_v<Float>);
    return std::isfinite (value) ? value : fallback;
}

// juce::jlimit, except that NaN (which jlimit lets through) gives `whenNaN`.
template <typename Float>
Float limitOr (Float minimum, Float maximum, Float value, Float whenNaN) noexcept
{
    static_assert (std::is_floating_point_v<Float>);
    return std::isnan (value) ? whenNaN : juce::jlimit (minimum, maximum, value);
}

// A float truncated toward zero, as static_cast<int> truncates, but defined for every input: the
// value is first held to minimum..maximum, and NaN gives `whenNaN`.
template <typename Float>
int truncateToInt (Float value, int minimum, int maximum, int whenNaN) noexcept
{
    static_assert (std::is_floating_point_v<Float>);
    const auto v = static_cast<double> (value); // holds every int exactly

    if (std::isnan (v))
        return whenNaN;

    if (v <= minimum)
        return minimum;

    return v >= maximum ? maximum : static_cast<int> (v);
}

// Likewise rounded down, as std::floor rounds.
template <typename Float>
int floorToIntWithin (Float value, int minimum, int maximum, int whenNaN) noexcept
{
    const auto truncated = truncateToInt (value, minimum, maximum, whenNaN);
    return truncated > minimum && static_cast<double> (value) < static_cast<double> (truncated) ? truncated - 1 : truncated;
}

// Likewise rounded up, as std::ceil rounds.
template <typename Float>
int ceilToIntWithin (Float value, int minimum, int maximum, int whenNaN) noexcept
{
    const auto truncated = truncateToInt (value, minimum, maximum, whenNaN);
    return truncated < maximum && static_cast<double> (value) > static_cast<double> (truncated) ? truncated + 1 : truncated;
}

// Likewise rounded as juce::roundToInt rounds (halves to the even neighbour).
template <typename Float>
int roundToIntWithin (Float value, int minimum, int maximum, int whenNaN) noexcept
{
    static_assert (std::is_floating_point_v<Float>);
    const auto v = static_cast<double> (value);

    if (std::isnan (v))
        return whenNaN;

    return juce::roundToInt (juce::jlimit (static_cast<double> (minimum), static_cast<double> (maximum), v));
}

// ==, except that two NaNs count as the same number: a value read twice from a parameter holding
// NaN has not changed.
template <typename Float>
bool sameNumber (Float a, Float b) noexcept
{
    static_assert (std::is_floating_point_v<Float>);
    return a == b || (std::isnan (a) && std::isnan (b));
}

// A pixel position worked out from such a number stays this close to the origin: far beyond any
// screen, and far enough inside the int range that adding a width to it cannot overflow.
inline constexpr int maxPixelReach = 1 << 20;

// A position in pixels truncated as static_cast<int> truncates, within maxPixelReach (0 for NaN).
template <typename Float>
int truncateToPixel (Float position) noexcept
{
    return truncateToInt (position, -maxPixelReach, maxPixelReach, 0);
}

// Likewise the whole pixel at or below, and at or above, a position.
template <typename Float>
int floorToPixel (Float position) noexcept
{
    return floorToIntWithin (position, -maxPixelReach, maxPixelReach, 0);
}

template <typename Float>
int ceilToPixel (Float position) noexcept
{
    return ceilToIntWithin (position, -maxPixelReach, maxPixelReach, 0);
}

// A parameter's raw value as a view draws it: within the parameter's own range; `fallback` when
// the value is missing or not a finite number (readRaw). Without the parameter, just readRaw.
float readWithinRange (const std::atomic<float>* value, const juce::RangedAudioParameter* parameter, float fallback) noexcept;

// A band's frequency as the views draw and show it: the processor's (20..20000 Hz), or the C of
// the band's octave, as for a missing parameter, when the parameter holds no number.
double shownBandFrequency (const KestrelwaveAudioProcessor& processor, int band) noexcept;
} // namespace kestrelwave
