#include "editor/KestrelwaveAudioProcessorEditor.h"

#include "engine/KestrelwaveAudioProcessor.h"

namespace kestrelwave
{
KestrelwaveAudioProcessorEditor::KestrelwaveAudioProcessorEditor (KestrelwaveAudioProcessor& processorToEdit)
    : juce::AudioProcessorEditor (processorToEdit),
      kestrelwaveProcessor (processorToEdit)
{
    setSize (baseWidth, baseHeight);
}

KestrelwaveAudioProcessorEditor::~KestrelwaveAudioProcessorEditor() = default;

void KestrelwaveAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff0c1024));
    g.setColour (juce::Colour (0xffcdd6e8));
    g.setFont (juce::Font (28.0f, juce::Font::bold));
    g.drawText (kestrelwaveProcessor.getName(), getLocalBounds(), juce::Justification::centred);
}
} // namespace kestrelwave
