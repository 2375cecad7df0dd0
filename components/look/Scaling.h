#pragma once

#include <juce_core/juce_core.h>

namespace kestrelwave
{
// An editor size at the interface scale: the product in single precision, rounded to the nearest
// integer with halves going to the even neighbour (juce::roundToInt does exactly that for a
// float; std::round would send halves away from zero). Scale each term of a sum on its own.
inline int scaled (float size, float scale) noexcept
{
    return juce::roundToInt (size * scale);
}

inline int scaled (int size, float scale) noexcept
{
    return scaled (static_cast<float> (size), scale);
}
} // namespace kestrelwave
