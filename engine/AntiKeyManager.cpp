#include "engine/AntiKeyManager.h"

#include "engine/KestrelwaveAudioProcessor.h"
#include "engine/RootNote.h"

namespace kestrelwave
{
namespace
{
constexpr std::array<const char*, 3> watchedParameters { ids::antiKeyEnabled, ids::rootNote, ids::antiKeyMinorMode };

int clashPitchClass (int interval, int root) noexcept
{
    return (interval % 12 + root % 12 + 12) % 12;
}
} // namespace

double antiKeyBandFrequency (int band, int root, bool minor) noexcept
{
    if (band < 0 || band >= numBands)
        return 1000.0;

    const auto index = static_cast<size_t> (band);
    const int interval = minor ? antiKeyMinorIntervals[index] : antiKeyMajorIntervals[index];
    return noteToFrequency (clashPitchClass (interval, root), antiKeyOctaves[index]);
}

AntiKeyManager::AntiKeyManager (KestrelwaveAudioProcessor& processorToUse)
    : processor (processorToUse)
{
    for (const auto* id : watchedParameters)
        processor.apvts.addParameterListener (id, this);
}

AntiKeyManager::~AntiKeyManager()
{
    for (const auto* id : watchedParameters)
        processor.apvts.removeParameterListener (id, this);

    cancelPendingUpdate();
}

// Runs on whichever thread changed the parameter: nothing here locks, allocates or posts unless
// that is the message thread.
void AntiKeyManager::parameterChanged (const juce::String&, float)
{
    const bool onMessageThread = juce::MessageManager::existsAndIsCurrentThread();

    // The manager's own writes, which run on the message thread, trigger nothing.
    if (onMessageThread && busy.load())
        return;

    changePending.store (true);

    if (onMessageThread)
        triggerAsyncUpdate();
}

void AntiKeyManager::PendingChangePoller::timerCallback()
{
    if (owner.changePending.load())
        owner.handleAsyncUpdate();
}

void AntiKeyManager::handleAsyncUpdate()
{
    const KestrelwaveAudioProcessor::ScopedStateLock lock (processor);
    changePending.store (false);

    // A root change that is still waiting moves the bands first; the placement below then
    // overwrites them for the new root.
    processor.applyPendingRootMove();

    const bool enabled = isEnabled();
    const int root = getRootNote();

    if (enabled)
    {
        if (! active)
        {
            for (int band = 0; band < numBands; ++band)
                if (auto* parameter = processor.apvts.getParameter (bandParameterId (band, "FreqHz")))
                    savedFrequencies[static_cast<size_t> (band)] = parameter->getValue();

            savedRoot = root;
            active = true;
        }

        const bool minor = isMinorMode();

        processor.undoManager.beginNewTransaction ("Anti-Key: apply intervals");
        busy = true;

        for (int band = 0; band < numBands; ++band)
            processor.setBandFrequency (band, antiKeyBandFrequency (band, root, minor));

        processor.commitParameterChanges();
        busy = false;
        processor.undoManager.beginNewTransaction();
    }
    else if (active)
    {
        processor.undoManager.beginNewTransaction ("Anti-Key: restore");
        busy = true;

        if (root == savedRoot)
        {
            for (int band = 0; band < numBands; ++band)
                if (auto* parameter = processor.apvts.getParameter (bandParameterId (band, "FreqHz")))
                    parameter->setValueNotifyingHost (savedFrequencies[static_cast<size_t> (band)]);
        }
        else
        {
            processor.snapBandsToRoot();
        }

        processor.commitParameterChanges();
        busy = false;
        processor.undoManager.beginNewTransaction();
        active = false;
    }
}

void AntiKeyManager::setEnabled (bool shouldBeEnabled)
{
    setSwitch (ids::antiKeyEnabled, shouldBeEnabled);
    handleAsyncUpdate();
}

void AntiKeyManager::setMinorMode (bool shouldBeMinor)
{
    setSwitch (ids::antiKeyMinorMode, shouldBeMinor);
    handleAsyncUpdate();
}

bool AntiKeyManager::isEnabled() const { return readRaw (ids::antiKeyEnabled, 0.0f) > 0.5f; }
bool AntiKeyManager::isMinorMode() const { return readRaw (ids::antiKeyMinorMode, 0.0f) > 0.5f; }

int AntiKeyManager::getRootNote() const
{
    return rootNoteFromValue (readRaw (ids::rootNote, 0.0f));
}

void AntiKeyManager::setSwitch (const char* parameterID, bool on)
{
    if (auto* parameter = processor.apvts.getParameter (parameterID))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (on ? 1.0f : 0.0f));
}

float AntiKeyManager::readRaw (const char* parameterID, float fallback) const
{
    if (const auto* raw = processor.apvts.getRawParameterValue (parameterID))
        return raw->load();

    return fallback;
}
} // namespace kestrelwave
