#pragma once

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
// The placement runs under the processor's state lock. A change of one of the three parameters
// inside the product's own undo steps (the editor's switches, Init, the note buttons) is carried
// out there and then, as part of the step; undo, redo and preset loads bring their own band
// frequencies, so there the manager only follows what they restored. A host's own change (its
// automation, its controls, on whatever thread) is only noted (an atomic flag): the placement is
// part of the work that follows the host's change, which the processor runs once the host is
// done (KestrelwaveAudioProcessor::performHostFollowUps), so that it reaches the host as the
// host's doing and not as the user's edit.
class AntiKeyManager final : public juce::AudioProcessorValueTreeState::Listener,
                             public juce::AsyncUpdater
{
public:
    explicit AntiKeyManager (KestrelwaveAudioProcessor& processorToUse);
    ~AntiKeyManager() override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    // The placement as an undo step of its own (or, after a load on the message thread, taking up
    // the loaded switches); message thread only.
    void handleAsyncUpdate() override;

    void setEnabled (bool shouldBeEnabled);
    void setMinorMode (bool shouldBeMinor);

    bool isEnabled() const;
    bool isMinorMode() const;
    int getRootNote() const;

    bool isActive() const noexcept { return active.load(); }

private:
    // Part of the work that follows a host's change, under the state lock.
    void followHostChange();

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
    std::atomic<bool> active { false };
    std::atomic<int> savedRoot { -1 };
    std::array<float, 5> savedFrequencies {}; // normalised 0..1, as the parameters hold them; under the state lock
    std::atomic<bool> changePending { false };
    std::atomic<bool> loadPending { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AntiKeyManager)
};
} // namespace kestrelwave
