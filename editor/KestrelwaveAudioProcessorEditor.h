#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace kestrelwave
{
class KestrelwaveAudioProcessor;

// The plug-in window.
class KestrelwaveAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    static constexpr int baseWidth = 1200;
    static constexpr int baseHeight = 820;

    explicit KestrelwaveAudioProcessorEditor (KestrelwaveAudioProcessor& processorToEdit);
    ~KestrelwaveAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;

private:
    KestrelwaveAudioProcessor& kestrelwaveProcessor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KestrelwaveAudioProcessorEditor)
};
} // namespace kestrelwave
