#include "ClapPlayHead.h"

#include <cmath>

namespace kestrelwave::clapbridge
{
void ClapPlayHead::beginBlock (const clapabi::EventTransport* transport, double sampleRate) noexcept
{
    rate = sampleRate;
    sliceStart = 0;
    transportStart = 0;
    hasTransport = transport != nullptr;

    if (hasTransport)
        current = *transport;
}

void ClapPlayHead::setTransport (const clapabi::EventTransport& transport, uint32_t atSample) noexcept
{
    current = transport;
    hasTransport = true;
    transportStart = atSample;
}

juce::Optional<juce::AudioPlayHead::PositionInfo> ClapPlayHead::getPosition() const
{
    if (! hasTransport)
        return {};

    const auto flags = current.flags;
    const bool playing = (flags & clapabi::transportIsPlaying) != 0;
    const double secondsIntoBlock = playing && rate > 0.0 && sliceStart > transportStart
                                        ? static_cast<double> (sliceStart - transportStart) / rate
                                        : 0.0;
    const auto beats = [] (clapabi::BeatTime t) { return static_cast<double> (t) / static_cast<double> (clapabi::beatTimeFactor); };
    const auto seconds = [] (clapabi::SecTime t) { return static_cast<double> (t) / static_cast<double> (clapabi::secTimeFactor); };

    PositionInfo info;
    info.setIsPlaying (playing);
    info.setIsRecording ((flags & clapabi::transportIsRecording) != 0);
    info.setIsLooping ((flags & clapabi::transportIsLoopActive) != 0);

    if ((flags & clapabi::transportHasTempo) != 0)
        info.setBpm (current.tempo);

    if ((flags & clapabi::transportHasTimeSignature) != 0 && current.timeSignatureDenominator > 0)
        info.setTimeSignature (TimeSignature { current.timeSignatureNumerator, current.timeSignatureDenominator });

    if ((flags & clapabi::transportHasBeatsTimeline) != 0)
    {
        const double bpm = (flags & clapabi::transportHasTempo) != 0 ? current.tempo : 0.0;
        info.setPpqPosition (beats (current.songPosBeats) + secondsIntoBlock * bpm / 60.0);
        info.setPpqPositionOfLastBarStart (beats (current.barStart));
        info.setBarCount (current.barNumber);

        if ((flags & clapabi::transportIsLoopActive) != 0)
            info.setLoopPoints (LoopPoints { beats (current.loopStartBeats), beats (current.loopEndBeats) });
    }

    if ((flags & clapabi::transportHasSecondsTimeline) != 0)
    {
        const double position = seconds (current.songPosSeconds) + secondsIntoBlock;
        info.setTimeInSeconds (position);

        if (rate > 0.0)
            info.setTimeInSamples (static_cast<int64_t> (std::llround (position * rate)));
    }

    return info;
}
} // namespace kestrelwave::clapbridge
