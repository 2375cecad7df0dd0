/*
 * Lets the audio-path tests drive the processor without a host. Parameters are set by id in their
 * own units through the host-notifying path. The fillers write sines, noise or constants into
 * buffers, and process runs one block in place with empty MIDI. measureSineGainDb runs seconds of
 * sine through the processor and returns channel 0's power ratio in dB. FakePlayHead and
 * makeLayout supply the tempo and the main-plus-sidechain layout that processors are set up with
 * before preparation.
 */
#pragma once

// Small helpers for the audio-path tests: a processor with parameter setters, signal makers and
// level measurement.
#include "engine/KestrelwaveAudioProcessor.h"

#include <cmath>
#include <optional>

namespace kestrelwave::testing
{
inline void setParameter (KestrelwaveAudioProcessor& processor, const juce::String& id, float rawValue)
{
    auto* parameter = processor.apvts.getParameter (id);
    jassert (parameter != nullptr);
    // convertTo0to1 maps the value through the parameter's own range, so callers pass Hz, dB or
    // mode indices. id must name an existing parameter.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (rawValue));
}

inline void setBandParameter (KestrelwaveAudioProcessor& processor, int band, const char* suffix, float rawValue)
{
    setParameter (processor, bandParameterId (band, suffix), rawValue);
}

// Switches every band off except the given one (-1: all off).
inline void keepOnlyBand (KestrelwaveAudioProcessor& processor, int band)
{
    // -1 matches no band, so every band's Enabled is set to 0.
    for (int b = 0; b < numBands; ++b)
        setBandParameter (processor, b, "Enabled", b == band ? 1.0f : 0.0f);
}

inline void fillSine (juce::AudioBuffer<float>& buffer, double frequency, double sampleRate, float amplitude, long long firstSample = 0, int channels = -1)
{
    const auto count = channels < 0 ? buffer.getNumChannels() : channels;

    // The phase follows the absolute index firstSample + i, so consecutive blocks join without a
    // jump. Channels beyond count keep their contents.
    for (int channel = 0; channel < count; ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (channel, i, amplitude * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * frequency * static_cast<double> (firstSample + i) / sampleRate)));
}

inline void fillNoise (juce::AudioBuffer<float>& buffer, juce::Random& random, float amplitude)
{
    // Uniform noise in [-amplitude, amplitude), drawn channel by channel.
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (channel, i, amplitude * (random.nextFloat() * 2.0f - 1.0f));
}

inline void fillConstant (juce::AudioBuffer<float>& buffer, float value)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), value, buffer.getNumSamples());
}

inline void process (KestrelwaveAudioProcessor& processor, juce::AudioBuffer<float>& buffer)
{
    // A fresh, empty MIDI buffer for each call.
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
}

// Gain in dB that the processor applies to a sine on channel 0, measured over the last second
// of `seconds` of signal (the rest lets filters settle). All main channels carry the sine.
inline double measureSineGainDb (KestrelwaveAudioProcessor& processor, double frequency, double sampleRate,
                                 int blockSize, double seconds = 2.0, float amplitude = 0.25f)
{
    const auto channels = processor.getTotalNumOutputChannels();
    // Both counts truncate. At 48 kHz with 480-sample blocks and 1.5 s this gives 150 blocks, the
    // last 100 measured after 50 blocks of settling. With 1.0 s and 512-sample blocks both counts
    // are 93, so every block is measured.
    const auto totalBlocks = static_cast<int> (seconds * sampleRate / blockSize);
    const auto measuredBlocks = static_cast<int> (sampleRate / blockSize);
    juce::AudioBuffer<float> buffer (channels, blockSize);
    double inputSum = 0.0, outputSum = 0.0;

    for (int block = 0; block < totalBlocks; ++block)
    {
        fillSine (buffer, frequency, sampleRate, amplitude, static_cast<long long> (block) * blockSize);
        // Keeps the input, since processing overwrites the buffer.
        juce::AudioBuffer<float> input (buffer);
        process (processor, buffer);

        if (block >= totalBlocks - measuredBlocks)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                inputSum += std::pow (static_cast<double> (input.getSample (0, i)), 2.0);
                outputSum += std::pow (static_cast<double> (buffer.getSample (0, i)), 2.0);
            }
        }
    }

    // Sums of squares over the measured blocks, compared as a power ratio in dB.
    return 10.0 * std::log10 (outputSum / inputSum);
}

// A play head that reports a tempo, or none.
class FakePlayHead : public juce::AudioPlayHead
{
public:
    // Any double, 0 included, is reported as a tempo. Only an empty optional reports none.
    explicit FakePlayHead (std::optional<double> tempo) : bpm (tempo) {}

    juce::Optional<PositionInfo> getPosition() const override
    {
        // A position is always returned, with only the tempo filled in.
        PositionInfo info;

        if (bpm.has_value())
            info.setBpm (*bpm);

        return info;
    }

private:
    std::optional<double> bpm;
};

inline juce::AudioProcessor::BusesLayout makeLayout (const juce::AudioChannelSet& main, const juce::AudioChannelSet& sidechain)
{
    // Input bus 0 is main and bus 1 the sidechain, even when the sidechain is disabled. The single
    // output bus matches main.
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (main);
    layout.inputBuses.add (sidechain);
    layout.outputBuses.add (main);
    return layout;
}
} // namespace kestrelwave::testing
