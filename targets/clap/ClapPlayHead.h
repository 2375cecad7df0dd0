#pragma once

#include "ClapAbi.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace kestrelwave::clapbridge
{
// The host's transport, as the processor reads it through juce::AudioPlayHead. Updated on the
// audio thread at the start of each block and by in-block transport events; the position
// reported for a slice of the block is moved on by the slice's offset while playing.
class ClapPlayHead : public juce::AudioPlayHead
{
public:
    void beginBlock (const clap_event_transport_t* transport, double sampleRate) noexcept;
    void setTransport (const clap_event_transport_t& transport, uint32_t atSample) noexcept;
    void setSliceStart (uint32_t sampleInBlock) noexcept { sliceStart = sampleInBlock; }

    juce::Optional<PositionInfo> getPosition() const override;

private:
    clap_event_transport_t current {};
    bool hasTransport = false;
    double rate = 0.0;
    uint32_t transportStart = 0; // sample of the block the transport describes
    uint32_t sliceStart = 0;
};
} // namespace kestrelwave::clapbridge
