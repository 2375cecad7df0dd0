#include "engine/RootNote.h"

#include <algorithm>
#include <cmath>

namespace kestrelwave
{
double noteToFrequency (int pitchClass, int octave) noexcept
{
    const int clampedPitch = std::clamp (pitchClass, 0, 11);
    const int clampedOctave = std::clamp (octave, 0, 9);
    const int midiNote = (clampedOctave + 1) * 12 + clampedPitch;
    return 440.0 * std::pow (2.0, (midiNote - 69) / 12.0);
}
} // namespace kestrelwave
