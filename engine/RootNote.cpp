#include "engine/RootNote.h"

#include "engine/KestrelwaveAudioProcessor.h"
#include "engine/StateBlockReader.h"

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
    const int midiNote = (clampedOctave + 1) * 12 + clampedPitch;
    return 440.0 * std::pow (2.0, (midiNote - 69) / 12.0);
}

int rootNoteFromValue (float rawValue) noexcept
{
    if (! (rawValue >= 0.0f))
        return 0;

    return rawValue >= 11.0f ? 11 : static_cast<int> (rawValue);
}

double transposeBandFrequency (double hz, int oldRoot, int newRoot, int octave) noexcept
{
    const double offsetOctaves = std::log2 (hz / noteToFrequency (oldRoot, octave));
    const double moved = noteToFrequency (newRoot, octave) * std::pow (2.0, offsetOctaves);
    return std::clamp (moved, minimumBandHz, maximumBandHz);
}

//==============================================================================
// Called on whichever thread changed "rootNote", possibly the audio thread. Inside one of the
// product's own steps on the message thread (note buttons, Init; the step holds the state lock)
// the bands move here and then, as part of that step. Any other change (a host's automation on
// its audio thread, or its own parameter call on the message thread, inside which a VST3
// wrapper would not pass the band moves on to the host) is handed to the message loop: nothing
// here then locks, allocates or touches the undo manager, and a save meanwhile stores the moved
// bands all the same.
void KestrelwaveAudioProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID != ids::rootNote)
        return;

    const int newRoot = rootNoteFromValue (newValue);
    const int oldRoot = lastRootNote.exchange (newRoot);

    if (isLoadingState.load() || newRoot == oldRoot)
        return;

    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        rootMovePending.store (true);
        rootMoveScheduler.postFromAnyThread();
        return;
    }

    if (undoManager.isPerformingUndoRedo())
    {
        // Undo and redo restore the band frequencies from the same history step; moving them
        // here as well would move them twice.
        bandsRoot.store (newRoot);
        return;
    }

    if (isInsideUndoStep())
    {
        moveBandsToCurrentRoot();
        return;
    }

    rootMovePending.store (true);
    rootMoveScheduler.postFromMessageThread();
}

void KestrelwaveAudioProcessor::applyPendingRootMove()
{
    if (! rootMovePending.load() || undoManager.isPerformingUndoRedo())
        return;

    // The root change itself is still waiting for the state tree: it joins the move's step.
    performUndoStep ({}, [this] { moveBandsToCurrentRoot(); }, false);
}

void KestrelwaveAudioProcessor::moveBandsToCurrentRoot()
{
    const ScopedStateLock lock (*this);

    // Cleared before the root is read: a change from the audio thread after the read sets it again.
    rootMovePending.store (false);

    const int newRoot = rootNoteParam != nullptr ? rootNoteFromValue (rootNoteParam->load()) : 0;
    const int oldRoot = bandsRoot.load();

    if (oldRoot == newRoot)
        return;

    nameUndoStep ("Root Note Change");

    for (int band = 0; band < numBands; ++band)
        if (const auto* freq = bandParams[static_cast<size_t> (band)].freqHz)
            setBandFrequency (band, transposeBandFrequency (freq->load(), oldRoot, newRoot, band + 1));

    bandsRoot.store (newRoot);
}

void KestrelwaveAudioProcessor::snapBandsToRoot()
{
    const ScopedStateLock lock (*this);

    // The snapped bands belong to the current root: a move still waiting would transpose them.
    rootMovePending.store (false);

    const int root = rootNoteParam != nullptr ? rootNoteFromValue (rootNoteParam->load()) : 0;

    for (int band = 0; band < numBands; ++band)
        setBandFrequency (band, noteToFrequency (root, band + 1));

    bandsRoot.store (root);
}

void KestrelwaveAudioProcessor::moveBandsOfCopyToItsRoot (juce::ValueTree& copy) const
{
    auto rootEntry = findParameterEntry (copy, ids::rootNote);

    if (! rootEntry.isValid())
        return;

    const int newRoot = rootNoteFromValue (static_cast<float> (rootEntry.getProperty ("value")));
    const int oldRoot = bandsRoot.load();

    if (oldRoot == newRoot)
        return;

    for (int band = 0; band < numBands; ++band)
    {
        const auto id = bandParameterId (band, "FreqHz");
        auto entry = findParameterEntry (copy, id);
        const auto* parameter = apvts.getParameter (id);

        if (! entry.isValid() || parameter == nullptr)
            continue;

        // The value the parameter takes when the move sets it, to the last bit.
        const auto moved = transposeBandFrequency (static_cast<float> (entry.getProperty ("value")), oldRoot, newRoot, band + 1);
        const auto& range = parameter->getNormalisableRange();
        const auto normalised = parameter->convertTo0to1 (range.snapToLegalValue (static_cast<float> (moved)));
        const auto stored = parameter->convertFrom0to1 (parameter->convertTo0to1 (parameter->convertFrom0to1 (normalised)));
        entry.setProperty ("value", stored, nullptr);
    }
}

void KestrelwaveAudioProcessor::setBandFrequency (int band, double hz)
{
    if (band < 0 || band >= numBands)
        return;

    if (auto* parameter = apvts.getParameter (bandParameterId (band, "FreqHz")))
    {
        const auto& range = parameter->getNormalisableRange();
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (range.snapToLegalValue (static_cast<float> (hz))));
    }
}
} // namespace kestrelwave
