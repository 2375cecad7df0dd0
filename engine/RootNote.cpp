/*
 * Turns pitch classes into equal-tempered frequencies, reads the root parameter's raw value as a
 * pitch class, and moves band frequencies from one root to another. The processor's listener hands
 * root and Anti-Key switch changes to the root follower, and both band setters take the state lock
 * before passing frequencies to it.
 */
#include "engine/RootNote.h"

#include "engine/KestrelwaveAudioProcessor.h"

#include <algorithm>
#include <cmath>

namespace kestrelwave
{
namespace
{
constexpr double minimumBandHz = 20.0;
constexpr double maximumBandHz = 20000.0;
} // namespace

double noteToFrequency (int pitchClass, int octave) noexcept
{
    const int clampedPitch = std::clamp (pitchClass, 0, 11);
    const int clampedOctave = std::clamp (octave, 0, 9);
    // MIDI numbering: C (0) in octave 4 gives (4 + 1) * 12 = 60, and A4 is 69, which gives 440 Hz.
    const int midiNote = (clampedOctave + 1) * 12 + clampedPitch;
    return 440.0 * std::pow (2.0, (midiNote - 69) / 12.0);
}

int rootNoteFromValue (float rawValue) noexcept
{
    // The negated test also sends NaN, which fails every comparison, to 0 along with negative
    // values.
    if (! (rawValue >= 0.0f))
        return 0;

    return rawValue >= 11.0f ? 11 : static_cast<int> (rawValue);
}

double transposeBandFrequency (double hz, int oldRoot, int newRoot, int octave) noexcept
{
    // The offset from the old root's note, in octaves: 523.25 Hz over C4 (261.63 Hz) is 1, so
    // moving to D gives 2 * 293.66 = 587.33 Hz.
    const double offsetOctaves = std::log2 (hz / noteToFrequency (oldRoot, octave));
    const double moved = noteToFrequency (newRoot, octave) * std::pow (2.0, offsetOctaves);
    return std::clamp (moved, minimumBandHz, maximumBandHz);
}

//==============================================================================
// Called on whichever thread changed "rootNote" or an Anti-Key switch, possibly the audio thread.
void KestrelwaveAudioProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID == ids::rootNote)
        rootFollower->triggerChanged (RootFollower::Trigger::rootNote, newValue);
    else if (parameterID == ids::antiKeyEnabled)
        rootFollower->triggerChanged (RootFollower::Trigger::antiKeyEnabled, newValue);
    else if (parameterID == ids::antiKeyMinorMode)
        rootFollower->triggerChanged (RootFollower::Trigger::antiKeyMinorMode, newValue);
}

void KestrelwaveAudioProcessor::snapBandsToRoot()
{
    const ScopedStateLock lock (*this);
    const int root = rootNoteParam != nullptr ? rootNoteFromValue (rootNoteParam->load()) : 0;

    // Band n goes to the root's note in octave n + 1, so bands 0..4 land in octaves 1..5.
    for (int band = 0; band < numBands; ++band)
        rootFollower->setBand (band, noteToFrequency (root, band + 1));
}

void KestrelwaveAudioProcessor::setBandFrequency (int band, double hz)
{
    const ScopedStateLock lock (*this);
    rootFollower->setBand (band, hz);
}
} // namespace kestrelwave
