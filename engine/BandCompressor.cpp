/*
 * Implements the band compressor's per-sample loop and the cached values it reads. Each setter and
 * prepare call update. It turns the dB threshold, ratio and times into a linear threshold, its
 * inverse, the gain exponent and one-pole coefficients, so process needs only arithmetic and one
 * pow per sample above the threshold.
 */
#include "engine/BandCompressor.h"

#include <cmath>

namespace kestrelwave
{
void BandCompressor::prepare (const juce::dsp::ProcessSpec& spec) noexcept
{
    // expFactor / timeMs equals -2 pi / (time in seconds * sampleRate). At 48 kHz and 10 ms this
    // gives exp(-2 pi / 480), about 0.987.
    expFactor = -2.0 * juce::MathConstants<double>::pi * 1000.0 / spec.sampleRate;
    update();
    reset();
}

float BandCompressor::limitedCoefficient (float timeMs) const noexcept
{
    // Times under a microsecond give coefficient 0, so the envelope jumps straight to the level
    // and no division by a near-zero time happens.
    return timeMs < 1.0e-3f ? 0.0f : static_cast<float> (std::exp (expFactor / timeMs));
}

void BandCompressor::update() noexcept
{
    threshold = juce::Decibels::decibelsToGain (thresholdDb, -200.0f);
    thresholdInverse = 1.0f / threshold;
    ratioInverse = 1.0f / ratio;
    attackCoefficient = limitedCoefficient (attackMs);
    releaseCoefficient = limitedCoefficient (releaseMs);
}

void BandCompressor::process (const juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto channels = juce::jmin (static_cast<int> (block.getNumChannels()), maxChannels);
    const auto numSamples = block.getNumSamples();
    const auto exponent = ratioInverse - 1.0f;

    for (int channel = 0; channel < channels; ++channel)
    {
        auto* samples = block.getChannelPointer (static_cast<size_t> (channel));
        auto envelope = envelopes[static_cast<size_t> (channel)];

        for (size_t i = 0; i < numSamples; ++i)
        {
            const auto input = samples[i];
            const auto level = std::abs (input);
            const auto coefficient = level > envelope ? attackCoefficient : releaseCoefficient;
            // One-pole step toward the level: the attack coefficient applies while the level is
            // above the envelope, the release coefficient otherwise.
            envelope = level + coefficient * (envelope - level);

            // The exponent 1/ratio - 1 is zero or negative for ratio 1 or more. An envelope twice
            // the threshold at ratio 4 gives 2^-0.75, about 0.59.
            const auto gain = envelope < threshold ? 1.0f : std::pow (envelope * thresholdInverse, exponent);
            samples[i] = gain * input;
        }

        envelopes[static_cast<size_t> (channel)] = envelope;
    }
}

bool BandCompressor::clearNonFiniteEnvelopes() noexcept
{
    auto cleared = false;

    for (auto& envelope : envelopes)
    {
        if (! std::isfinite (envelope))
        {
            envelope = 0.0f;
            cleared = true;
        }
    }

    return cleared;
}
} // namespace kestrelwave
