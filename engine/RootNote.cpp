#include "engine/RootNote.h"

#include "engine/KestrelwaveAudioProcessor.h"
#include "engine/StateBlockReader.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

namespace kestrelwave
{
namespace
{
constexpr double minimumBandHz = 20.0;
constexpr double maximumBandHz = 20000.0;

// Set while setBandFrequency writes: the product's own value, whoever asked for it.
bool& settingBandFrequency() noexcept
{
    thread_local bool flag = false;
    return flag;
}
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
// Called on whichever thread changed "rootNote" or a band's frequency, possibly the audio thread.
//
// Inside one of the product's own steps on the message thread (note buttons, Init; the step holds
// the state lock) a root change moves the bands there and then, as part of that step. Any other
// root change is a host's (its automation on its audio thread, its own controls or parameter list
// on another): the move is left to performHostFollowUps, which runs once everything the host sent
// with the change is in. Nothing here then locks, allocates or touches the undo manager, and a
// save meanwhile stores the moved bands all the same.
//
// Whatever sets a band's frequency otherwise (a host, a user's drag, undo and redo) ties it to the
// root of that moment, so a move leaves a band alone that a host set after its root change.
void KestrelwaveAudioProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID != ids::rootNote)
    {
        for (int band = 0; band < numBands; ++band)
        {
            if (parameterID != bandFrequencyIds[static_cast<size_t> (band)])
                continue;

            if (isLoadingState.load())
                return;

            // The root parameter's own value: other listeners of a root change (the Anti-Key
            // manager's) may set bands before this one has heard of it.
            const int root = rootNoteParam != nullptr ? rootNoteFromValue (rootNoteParam->load()) : 0;
            auto& bandRoot = bandRoots[static_cast<size_t> (band)];
            auto& lastTaken = lastTakenBandValue[static_cast<size_t> (band)];

            const bool productsOwnWrite = settingBandFrequency() || ScopedHostFollowUp::isActiveOnThisThread() || isInsideUndoStep()
                                       || (isMessageThread() && undoManager.isPerformingUndoRedo());

            if (productsOwnWrite)
            {
                noteProductsBandValue (band, newValue);
                lastTaken.store (newValue);
                bandRoot.store (root);
                return;
            }

            // A value of the product's own, handed back out of date: the band gets its last value
            // back once the host is done.
            if (newValue != lastTaken.load() && isRecentProductsBandValue (band, newValue))
            {
                bandValueHandedBack[static_cast<size_t> (band)].store (true);
                hostFollowUps.schedule();
                return;
            }

            lastTaken.store (newValue);
            bandRoot.store (root);
            hostFollowUps.hostChangedAgain();
            return;
        }

        return;
    }

    const int newRoot = rootNoteFromValue (newValue);
    const int oldRoot = lastRootNote.exchange (newRoot);

    if (isLoadingState.load() || newRoot == oldRoot)
        return;

    if (isMessageThread())
    {
        if (undoManager.isPerformingUndoRedo())
        {
            // Undo and redo restore the band frequencies from the same history step; moving them
            // here as well would move them twice.
            for (auto& root : bandRoots)
                root.store (newRoot);

            return;
        }

        if (isInsideUndoStep())
        {
            moveBandsToCurrentRoot();
            return;
        }
    }

    rootMovePending.store (true);
    hostFollowUps.schedule();
}

int KestrelwaveAudioProcessor::rootOfBand (int band) const noexcept
{
    return band >= 0 && band < numBands ? bandRoots[static_cast<size_t> (band)].load() : 0;
}

void KestrelwaveAudioProcessor::setHostFollowUpParticipant (std::function<void()> participant)
{
    const ScopedStateLock lock (*this);
    hostFollowUpParticipant = std::move (participant);
}

void KestrelwaveAudioProcessor::performHostFollowUps()
{
    const ScopedStateLock lock (*this);
    const ScopedHostFollowUp followUp;

    // A band that took one of the product's own values back, out of date, gets its last value again
    // (with the root it belongs to); a move below carries it on.
    for (int band = 0; band < numBands; ++band)
    {
        const auto index = static_cast<size_t> (band);

        if (bandValueHandedBack[index].exchange (false))
        {
            const auto root = bandRoots[index].load();
            setBandFrequency (band, lastTakenBandValue[index].load());
            bandRoots[index].store (root);
        }
    }

    if (rootMovePending.load())
        moveBandsToCurrentRoot();

    if (hostFollowUpParticipant != nullptr)
        hostFollowUpParticipant();

    if (hostFollowUpStepName.isNotEmpty())
        hostFollowUps.requestMessageThreadCall();
}

void KestrelwaveAudioProcessor::nameHostFollowUpStep()
{
    // The host's changes and what followed them, as one step of the name the work gave it.
    const ScopedStateLock lock (*this);
    const auto name = std::exchange (hostFollowUpStepName, {});

    if (name.isEmpty())
        return;

    // The tree state's own timer may have recorded them already, in a step left open and unnamed
    // (every step of ours ends closed): that step is this one.
    if (undoStepDepth == 0 && undoManager.getNumActionsInCurrentTransaction() > 0
        && undoManager.getCurrentTransactionName().isEmpty())
    {
        undoManager.setCurrentTransactionName (name);
        commitParameterChanges();
        undoManager.beginNewTransaction();
        return;
    }

    performUndoStep (name, [] {}, false);
}

void KestrelwaveAudioProcessor::moveBandsToCurrentRoot()
{
    const ScopedStateLock lock (*this);

    // Cleared before the root is read: a host's change after the read sets it again.
    rootMovePending.store (false);

    const int newRoot = rootNoteParam != nullptr ? rootNoteFromValue (rootNoteParam->load()) : 0;
    bool named = false;

    for (int band = 0; band < numBands; ++band)
    {
        auto& bandRoot = bandRoots[static_cast<size_t> (band)];
        const int oldRoot = bandRoot.load();
        const auto* freq = bandParams[static_cast<size_t> (band)].freqHz;

        if (oldRoot == newRoot || freq == nullptr)
            continue;

        if (! std::exchange (named, true))
            nameUndoStep ("Root Note Change");

        setBandFrequency (band, transposeBandFrequency (freq->load(), oldRoot, newRoot, band + 1));
        bandRoot.store (newRoot);
    }
}

void KestrelwaveAudioProcessor::snapBandsToRoot()
{
    const ScopedStateLock lock (*this);

    // The snapped bands belong to the current root: a move still waiting would transpose them.
    rootMovePending.store (false);

    const int root = rootNoteParam != nullptr ? rootNoteFromValue (rootNoteParam->load()) : 0;

    for (int band = 0; band < numBands; ++band)
    {
        setBandFrequency (band, noteToFrequency (root, band + 1));
        bandRoots[static_cast<size_t> (band)].store (root);
    }
}

void KestrelwaveAudioProcessor::moveBandsOfCopyToItsRoot (juce::ValueTree& copy) const
{
    auto rootEntry = findParameterEntry (copy, ids::rootNote);

    if (! rootEntry.isValid())
        return;

    const int newRoot = rootNoteFromValue (static_cast<float> (rootEntry.getProperty ("value")));

    for (int band = 0; band < numBands; ++band)
    {
        const int oldRoot = rootOfBand (band);
        const auto id = bandParameterId (band, "FreqHz");
        auto entry = findParameterEntry (copy, id);
        const auto* parameter = apvts.getParameter (id);

        if (! entry.isValid() || parameter == nullptr)
            continue;

        // A value of the product's own that the host handed back out of date is not the band's:
        // the band's last value is what it gets back.
        if (bandValueHandedBack[static_cast<size_t> (band)].load())
            entry.setProperty ("value", lastTakenBandValue[static_cast<size_t> (band)].load(), nullptr);

        if (oldRoot == newRoot)
            continue;

        // The value the parameter takes when the move sets it, to the last bit.
        const auto moved = transposeBandFrequency (static_cast<float> (entry.getProperty ("value")), oldRoot, newRoot, band + 1);
        const auto& range = parameter->getNormalisableRange();
        const auto normalised = parameter->convertTo0to1 (range.snapToLegalValue (static_cast<float> (moved)));
        const auto stored = parameter->convertFrom0to1 (parameter->convertTo0to1 (parameter->convertFrom0to1 (normalised)));
        entry.setProperty ("value", stored, nullptr);
    }
}

void KestrelwaveAudioProcessor::noteProductsBandValue (int band, float value) noexcept
{
    const auto index = static_cast<size_t> (band);
    const auto slot = nextRecentBandValue[index].load();
    recentBandValues[index][slot].store (std::bit_cast<std::uint32_t> (value));
    nextRecentBandValue[index].store ((slot + 1) % recentValuesPerBand);
}

bool KestrelwaveAudioProcessor::isRecentProductsBandValue (int band, float value) const noexcept
{
    const auto wanted = std::bit_cast<std::uint32_t> (value);

    for (const auto& entry : recentBandValues[static_cast<size_t> (band)])
        if (entry.load() == wanted)
            return true;

    return false;
}

void KestrelwaveAudioProcessor::takeCurrentBandValues() noexcept
{
    for (int band = 0; band < numBands; ++band)
        if (const auto* freq = bandParams[static_cast<size_t> (band)].freqHz)
            lastTakenBandValue[static_cast<size_t> (band)].store (freq->load());
}

void KestrelwaveAudioProcessor::setBandFrequency (int band, double hz)
{
    if (band < 0 || band >= numBands)
        return;

    if (auto* parameter = apvts.getParameter (bandParameterId (band, "FreqHz")))
    {
        const auto& range = parameter->getNormalisableRange();
        const auto previous = std::exchange (settingBandFrequency(), true);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (range.snapToLegalValue (static_cast<float> (hz))));
        settingBandFrequency() = previous;
    }
}
} // namespace kestrelwave
