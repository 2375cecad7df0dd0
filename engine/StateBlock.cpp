#include "engine/KestrelwaveAudioProcessor.h"

namespace kestrelwave
{
void KestrelwaveAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto copy = apvts.copyState();
    copy.setProperty ("pluginVersion", "6.0.8.1", nullptr);
    copy.setProperty ("stateVersion", 4, nullptr);

    if (auto xml = copy.createXml())
        copyXmlToBinary (*xml, destData);
}

void KestrelwaveAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto xml = getXmlFromBinary (data, sizeInBytes);

    if (xml == nullptr || ! xml->hasTagName (stateType))
        return;

    isLoadingState.store (true);
    apvts.replaceState (juce::ValueTree::fromXml (*xml));
    isLoadingState.store (false);

    if (rootNoteParam != nullptr)
        lastRootNote.store (juce::jlimit (0, 11, static_cast<int> (rootNoteParam->load())));
}

void KestrelwaveAudioProcessor::parameterChanged (const juce::String&, float)
{
}
} // namespace kestrelwave
