#pragma once

namespace kestrelwave
{
// Equal-tempered frequency (A4 = 440 Hz) of a pitch class (0 = C .. 11 = B, clamped) in an
// octave (clamped to 0..9), in Hz.
double noteToFrequency (int pitchClass, int octave) noexcept;

// A root-note raw value as a pitch class: truncated toward zero and clamped to 0..11 (0 for NaN).
int rootNoteFromValue (float rawValue) noexcept;

// Moves a frequency from one root to another in the given octave, keeping its offset from the
// root, and clamps the result to the band frequency range (20..20000 Hz).
double transposeBandFrequency (double hz, int oldRoot, int newRoot, int octave) noexcept;
} // namespace kestrelwave
