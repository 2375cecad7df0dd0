#include "engine/KestrelwaveAudioProcessor.h"

namespace kestrelwave
{
void KestrelwaveAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    if (! prepared.load())
    {
        if (! buffer.hasBeenCleared())
            buffer.clear();
        return;
    }

    // Until the band chain is in, the main channels pass through unchanged.
}

void KestrelwaveAudioProcessor::updateBandDsp (int) noexcept
{
}
} // namespace kestrelwave
