#pragma once

#include "engine/PendingFlagWatch.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

namespace kestrelwave
{
class KestrelwaveAudioProcessor;

// Clash intervals above the root (major and natural minor) and the fixed octave of each band.
inline constexpr std::array<int, 5> antiKeyMajorIntervals { 6, 1, 3, 8, 10 };
inline constexpr std::array<int, 5> antiKeyMinorIntervals { 6, 1, 4, 9, 11 };
inline constexpr std::array<int, 5> antiKeyOctaves { 2, 4, 6, 7, 8 };

// The clash frequency of a band for a root and scale; 1000 Hz for a band outside 0..4.
double antiKeyBandFrequency (int band, int root, bool minor) noexcept;

// Moves the bands onto the pitch classes that clash with the root's scale while "antiKeyEnabled"
// is on, and puts them back when it goes off. Owned by the editor: without an editor the Anti-Key
// switches move nothing.
//
// The placement runs on the message thread, under the processor's state lock. A change of one of
// the three parameters inside the product's own undo steps (the editor's switches, Init, the note
// buttons) is carried out there and then, as part of the step; undo, redo and preset loads bring
// their own band frequencies, so there the manager only follows what they restored. Another
// change on the message thread (a host's own parameter call) triggers the asynchronous update; one
// from any other thread, the host's audio thread included, is only noted (an atomic flag) that a
// PendingFlagWatch hands to the message thread, because posting a message would lock and allocate.
class AntiKeyManager final : public juce::AudioProcessorValueTreeState::Listener,
                             public juce::AsyncUpdater
{
public:
    explicit AntiKeyManager (KestrelwaveAudioProcessor& processorToUse);
    ~AntiKeyManager() override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    // The placement as an undo step of its own; message thread only.
    void handleAsyncUpdate() override;

    void setEnabled (bool shouldBeEnabled);
    void setMinorMode (bool shouldBeMinor);

    bool isEnabled() const;
    bool isMinorMode() const;
    int getRootNote() const;

    bool isActive() const noexcept { return active; }

private:
    // The placement itself, inside the step under way and under the state lock.
    void place();

    // After undo, redo or a load on the message thread, which brought the bands with the switches:
    // takes up the state they left without moving a band.
    void followRestoredState();
    void followLoadedState();

    void saveCurrentFrequencies (int root);
    void setSwitch (const char* parameterID, bool on);
    float readRaw (const char* parameterID, float fallback) const;

    KestrelwaveAudioProcessor& processor;
    bool active = false;
    juce::int32 savedRoot = -1;
    std::array<float, 5> savedFrequencies {}; // normalised 0..1, as the parameters hold them
    std::atomic<bool> busy { false };
    std::atomic<bool> changePending { false };
    bool loadPending = false; // message thread only

    // Hands changes noted off the message thread to it.
    PendingFlagWatch offThreadChanges { changePending, [this] { if (changePending.load()) handleAsyncUpdate(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AntiKeyManager)
};
} // namespace kestrelwave
