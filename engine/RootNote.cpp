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

constexpr int packRootMove (int from, int to) noexcept { return from * 16 + to; }
constexpr int moveSource (int packed) noexcept { return packed / 16; }
constexpr int moveTarget (int packed) noexcept { return packed % 16; }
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
// Called on whichever thread changed "rootNote", possibly the audio thread: nothing here locks,
// allocates or touches the undo manager. The move itself runs on the message thread.
void KestrelwaveAudioProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID != ids::rootNote)
        return;

    const int newRoot = rootNoteFromValue (newValue);
    const int oldRoot = lastRootNote.exchange (newRoot);

    if (isLoadingState.load() || newRoot == oldRoot)
        return;

    if (juce::MessageManager::existsAndIsCurrentThread() && undoManager.isPerformingUndoRedo())
    {
        // Undo and redo restore the band frequencies from the same history step; moving them
        // here as well would move them twice.
        pendingRootMove.store (-1);
        return;
    }

    recordRootNoteChange (oldRoot, newRoot);

    if (juce::MessageManager::existsAndIsCurrentThread())
        rootMoveScheduler.postFromMessageThread();
}

// Folds a change into the move that is waiting, so that several quick changes make one move from
// the root the bands were last related to.
void KestrelwaveAudioProcessor::recordRootNoteChange (int oldRoot, int newRoot) noexcept
{
    int pending = pendingRootMove.load();

    for (;;)
    {
        const int from = pending < 0 ? oldRoot : moveSource (pending);

        if (pendingRootMove.compare_exchange_weak (pending, packRootMove (from, newRoot)))
            return;
    }
}

void KestrelwaveAudioProcessor::applyPendingRootMove()
{
    // Names transactions and writes parameters that the next save records: not while a host saves
    // or loads on its own thread.
    const ScopedStateLock lock (*this);

    if (undoManager.isPerformingUndoRedo())
        return;

    const int pending = pendingRootMove.exchange (-1);

    if (pending < 0)
        return;

    const int oldRoot = moveSource (pending);
    const int newRoot = moveTarget (pending);

    if (oldRoot == newRoot)
        return;

    undoManager.beginNewTransaction ("Root Note Change");

    for (int band = 0; band < numBands; ++band)
        if (const auto* freq = bandParams[static_cast<size_t> (band)].freqHz)
            setBandFrequency (band, transposeBandFrequency (freq->load(), oldRoot, newRoot, band + 1));

    commitParameterChanges();
    undoManager.beginNewTransaction();
}

void KestrelwaveAudioProcessor::snapBandsToRoot()
{
    const int root = rootNoteParam != nullptr ? rootNoteFromValue (rootNoteParam->load()) : 0;

    for (int band = 0; band < numBands; ++band)
        setBandFrequency (band, noteToFrequency (root, band + 1));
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
