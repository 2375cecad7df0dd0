#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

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
// While it lives, the processor's root follower places the bands whenever the root or a switch
// changes, from whatever thread and at once (so the audio follows a host's automation from the
// block that carries it); the manager attaches that placement and gives the editor its switches,
// each an undo step of the product's own.
class AntiKeyManager final
{
public:
    explicit AntiKeyManager (KestrelwaveAudioProcessor& processorToUse);
    ~AntiKeyManager();

    // The placement for the switches as they are now (the first one saves the bands as they are),
    // as an undo step; message thread only.
    void handleAsyncUpdate();

    void setEnabled (bool shouldBeEnabled);
    void setMinorMode (bool shouldBeMinor);

    bool isEnabled() const;
    bool isMinorMode() const;
    int getRootNote() const;

    bool isActive() const noexcept;

private:
    void setSwitch (const char* parameterID, bool on);
    float readRaw (const char* parameterID, float fallback) const;

    KestrelwaveAudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AntiKeyManager)
};
} // namespace kestrelwave
