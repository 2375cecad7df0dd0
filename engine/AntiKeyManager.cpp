/*
 * Works out each Anti-Key band's clash frequency and gives the editor its Anti-Key switches. Each
 * switch change runs inside processor.performUndoStep: it sets the parameter with host
 * notification, then asks the root follower to place the bands. The constructor attaches that
 * follower's placement and the destructor detaches it, so the placement lasts exactly as long as
 * the manager. Reads go straight to the raw parameter atoms, with a fallback when an ID is
 * unknown.
 */
#include "engine/AntiKeyManager.h"

#include "engine/KestrelwaveAudioProcessor.h"
#include "engine/RootNote.h"

namespace kestrelwave
{
namespace
{
int clashPitchClass (int interval, int root) noexcept
{
    // Adding 12 before the last modulo keeps the result in 0..11 for a negative root. For example,
    // interval 6 and root -1 give (6 + -1 + 12) % 12 = 5.
    return (interval % 12 + root % 12 + 12) % 12;
}
} // namespace

double antiKeyBandFrequency (int band, int root, bool minor) noexcept
{
    if (band < 0 || band >= numBands)
        return 1000.0;

    const auto index = static_cast<size_t> (band);
    const int interval = minor ? antiKeyMinorIntervals[index] : antiKeyMajorIntervals[index];
    // Example: band 0 in major with root 0 takes interval 6 and octave 2, so noteToFrequency gets
    // pitch class 6 in octave 2.
    return noteToFrequency (clashPitchClass (interval, root), antiKeyOctaves[index]);
}

AntiKeyManager::AntiKeyManager (KestrelwaveAudioProcessor& processorToUse)
    : processor (processorToUse)
{
    processor.getRootFollower().attachAntiKeyPlacement();
}

AntiKeyManager::~AntiKeyManager()
{
    processor.getRootFollower().detachAntiKeyPlacement();
}

void AntiKeyManager::handleAsyncUpdate()
{
    processor.performUndoStep ({}, [this] { processor.getRootFollower().placeAsTheSwitchesSay(); });
}

void AntiKeyManager::setEnabled (bool shouldBeEnabled)
{
    // The switch's change places the bands; a switch that stays as it is (a new manager's first
    // call) still applies the placement.
    processor.performUndoStep ({}, [this, shouldBeEnabled]
    {
        setSwitch (ids::antiKeyEnabled, shouldBeEnabled);
        processor.getRootFollower().placeAsTheSwitchesSay();
    });
}

void AntiKeyManager::setMinorMode (bool shouldBeMinor)
{
    processor.performUndoStep ({}, [this, shouldBeMinor]
    {
        setSwitch (ids::antiKeyMinorMode, shouldBeMinor);
        processor.getRootFollower().placeAsTheSwitchesSay();
    });
}

bool AntiKeyManager::isEnabled() const { return readRaw (ids::antiKeyEnabled, 0.0f) > 0.5f; }
bool AntiKeyManager::isMinorMode() const { return readRaw (ids::antiKeyMinorMode, 0.0f) > 0.5f; }

int AntiKeyManager::getRootNote() const
{
    return rootNoteFromValue (readRaw (ids::rootNote, 0.0f));
}

bool AntiKeyManager::isActive() const noexcept
{
    return processor.getRootFollower().isAntiKeyActive();
}

void AntiKeyManager::setSwitch (const char* parameterID, bool on)
{
    // An unknown ID leaves everything unchanged. The bool passes through convertTo0to1 because
    // setValueNotifyingHost takes a normalised value.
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
