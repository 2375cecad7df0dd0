#pragma once

namespace kestrelwave
{
// Equal-tempered frequency (A4 = 440 Hz) of a pitch class (0 = C .. 11 = B, clamped) in an
// octave (clamped to 0..9), in Hz.
double noteToFrequency (int pitchClass, int octave) noexcept;
} // namespace kestrelwave
