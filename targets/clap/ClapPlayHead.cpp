/*
 * Presents the host's CLAP transport to JUCE as an AudioPlayHead. beginBlock stores the block's
 * transport and sample rate and resets both offsets, and setTransport replaces the transport with
 * one that takes effect at a given sample. getPosition converts the stored fixed-point beat and
 * second times into PositionInfo; while playing, it advances them by the time from transportStart
 * to sliceStart.
 */
#include "ClapPlayHead.h"

#include <cmath>

namespace kestrelwave::clapbridge
{
void ClapPlayHead::beginBlock (const clap_event_transport_t* transport, double sampleRate) noexcept
{
    rate = sampleRate;
    sliceStart = 0;
    transportStart = 0;
    // Without a transport, getPosition reports nothing.
    hasTransport = transport != nullptr;

    if (hasTransport)
        current = *transport;
}

void ClapPlayHead::setTransport (const clap_event_transport_t& transport, uint32_t atSample) noexcept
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
    // At 48000 Hz, with the transport at sample 0 and sliceStart at 480, this gives 0.01 s; at 120
    // bpm the ppq position moves on by 0.02 beats.
    const double secondsIntoBlock = playing && rate > 0.0 && sliceStart > transportStart
                                        ? static_cast<double> (sliceStart - transportStart) / rate
                                        : 0.0;
    const auto beats = [] (clap_beattime t) { return static_cast<double> (t) / static_cast<double> (clapabi::beatTimeFactor); };
    const auto seconds = [] (clap_sectime t) { return static_cast<double> (t) / static_cast<double> (clapabi::secTimeFactor); };

    PositionInfo info;
    info.setIsPlaying (playing);
    info.setIsRecording ((flags & clapabi::transportIsRecording) != 0);
    info.setIsLooping ((flags & clapabi::transportIsLoopActive) != 0);

    if ((flags & clapabi::transportHasTempo) != 0)
        info.setBpm (current.tempo);

    // A zero denominator is not passed on as a time signature.
    if ((flags & clapabi::transportHasTimeSignature) != 0 && current.tsig_denom > 0)
        info.setTimeSignature (TimeSignature { current.tsig_num, current.tsig_denom });

    if ((flags & clapabi::transportHasBeatsTimeline) != 0)
    {
        // Without a tempo the ppq position is not advanced into the block.
        const double bpm = (flags & clapabi::transportHasTempo) != 0 ? current.tempo : 0.0;
        info.setPpqPosition (beats (current.song_pos_beats) + secondsIntoBlock * bpm / 60.0);
        info.setPpqPositionOfLastBarStart (beats (current.bar_start));
        info.setBarCount (current.bar_number);

        if ((flags & clapabi::transportIsLoopActive) != 0)
            info.setLoopPoints (LoopPoints { beats (current.loop_start_beats), beats (current.loop_end_beats) });
    }

    if ((flags & clapabi::transportHasSecondsTimeline) != 0)
    {
        const double position = seconds (current.song_pos_seconds) + secondsIntoBlock;
        info.setTimeInSeconds (position);

        // Rounded to whole samples; 1.5 s at 44100 Hz gives 66150.
        if (rate > 0.0)
            info.setTimeInSamples (static_cast<int64_t> (std::llround (position * rate)));
    }

    return info;
}
} // namespace kestrelwave::clapbridge
