#include "engine/AntiKeyManager.h"

#include "engine/KestrelwaveAudioProcessor.h"
#include "engine/RootNote.h"

#include <utility>

namespace kestrelwave
{
namespace
{
constexpr std::array<const char*, 3> watchedParameters { ids::antiKeyEnabled, ids::rootNote, ids::antiKeyMinorMode };

// The manager whose band writes run on the calling thread, if any.
const AntiKeyManager*& placingOnThisThread() noexcept
{
    thread_local const AntiKeyManager* manager = nullptr;
    return manager;
}

struct ScopedPlacement
{
    explicit ScopedPlacement (const AntiKeyManager& manager) noexcept : previous (std::exchange (placingOnThisThread(), &manager)) {}
    ~ScopedPlacement() { placingOnThisThread() = previous; }

    const AntiKeyManager* const previous;
};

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
    processor.setHostFollowUpParticipant ([this] { followHostChange(); });

    for (const auto* id : watchedParameters)
        processor.apvts.addParameterListener (id, this);
}

AntiKeyManager::~AntiKeyManager()
{
    // Waits for work of the manager's that runs after a host's change.
    processor.setHostFollowUpParticipant (nullptr);

    for (const auto* id : watchedParameters)
        processor.apvts.removeParameterListener (id, this);

    cancelPendingUpdate();
}

// Runs on whichever thread changed the parameter: nothing here locks, allocates or posts unless
// that is the message thread.
void AntiKeyManager::parameterChanged (const juce::String&, float)
{
    if (! isMessageThread())
    {
        // A host's load on its own thread brings the bands; the manager takes up the switches.
        if (processor.isLoadingState.load())
            loadPending.store (true);
        else
            changePending.store (true);

        processor.scheduleHostFollowUp();
        return;
    }

    // The manager's own writes trigger nothing (those of this thread only: a host's switch while
    // the manager places bands on another thread is the host's).
    if (placingOnThisThread() == this)
        return;

    if (processor.undoManager.isPerformingUndoRedo())
    {
        followRestoredState();
        return;
    }

    // The rest of the state is still being loaded: the manager follows it once the load is over.
    if (processor.isLoadingState.load())
    {
        loadPending.store (true);
        triggerAsyncUpdate();
        return;
    }

    // Inside the product's own steps (which hold the state lock) the placement is part of the
    // step.
    if (processor.isInsideUndoStep())
    {
        place();
        return;
    }

    // A host's own parameter call on the message thread.
    changePending.store (true);
    processor.scheduleHostFollowUp();
}

void AntiKeyManager::handleAsyncUpdate()
{
    const bool onlyALoad = loadPending.exchange (false) && ! changePending.load();

    if (onlyALoad)
        processor.withStateLock ([this] { followLoadedState(); });
    else
        processor.performUndoStep ({}, [this] { place(); }, false); // a noted switch joins the step
}

void AntiKeyManager::followHostChange()
{
    if (changePending.load())
        place();
    else if (loadPending.exchange (false))
        followLoadedState();
}

void AntiKeyManager::place()
{
    const KestrelwaveAudioProcessor::ScopedStateLock lock (processor);
    changePending.store (false);
    loadPending.store (false);

    // A root change moves the bands first (and names the step "Root Note Change"); the placement
    // below then overwrites them for the new root.
    processor.moveBandsToCurrentRoot();

    const bool enabled = isEnabled();
    const int root = getRootNote();

    if (enabled)
    {
        if (! active)
        {
            saveCurrentFrequencies (root);
            active = true;
        }

        const bool minor = isMinorMode();

        processor.nameUndoStep ("Anti-Key: apply intervals");
        const ScopedPlacement placing (*this);

        for (int band = 0; band < numBands; ++band)
            processor.setBandFrequency (band, antiKeyBandFrequency (band, root, minor));
    }
    else if (active)
    {
        processor.nameUndoStep ("Anti-Key: restore");
        const ScopedPlacement placing (*this);

        if (root == savedRoot.load())
        {
            for (int band = 0; band < numBands; ++band)
                if (auto* parameter = processor.apvts.getParameter (bandParameterId (band, "FreqHz")))
                    parameter->setValueNotifyingHost (savedFrequencies[static_cast<size_t> (band)]);
        }
        else
        {
            processor.snapBandsToRoot();
        }

        active = false;
    }
}

void AntiKeyManager::followRestoredState()
{
    // What was saved when Anti-Key went on stays saved, so undoing a restore (or an Init) and
    // switching off again brings back the same frequencies.
    active = isEnabled() && savedRoot.load() >= 0;
}

void AntiKeyManager::followLoadedState()
{
    if (! isEnabled())
        active = false;
    else if (! active)
    {
        saveCurrentFrequencies (getRootNote());
        active = true;
    }
}

void AntiKeyManager::saveCurrentFrequencies (int root)
{
    for (int band = 0; band < numBands; ++band)
        if (auto* parameter = processor.apvts.getParameter (bandParameterId (band, "FreqHz")))
            savedFrequencies[static_cast<size_t> (band)] = parameter->getValue();

    savedRoot = root;
}

void AntiKeyManager::setEnabled (bool shouldBeEnabled)
{
    processor.performUndoStep ({}, [this, shouldBeEnabled]
    {
        setSwitch (ids::antiKeyEnabled, shouldBeEnabled);
        place();
    });
}

void AntiKeyManager::setMinorMode (bool shouldBeMinor)
{
    processor.performUndoStep ({}, [this, shouldBeMinor]
    {
        setSwitch (ids::antiKeyMinorMode, shouldBeMinor);
        place();
    });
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
