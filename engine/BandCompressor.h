#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>

namespace kestrelwave
{
// The band compressor: juce::dsp::Compressor's law (a peak ballistics follower per channel and
// the gain (env / threshold)^(1/ratio - 1) above the threshold), computed with the same operations
// in the same order, so its output matches JUCE's bit for bit. Unlike JUCE's, its envelopes can
// be inspected and cleared one channel at a time, and it never allocates.
class BandCompressor
{
public:
    static constexpr int maxChannels = 2;

    BandCompressor() noexcept { update(); }

    void setThreshold (float newThresholdDb) noexcept { thresholdDb = newThresholdDb; update(); }
    void setRatio (float newRatio) noexcept { ratio = newRatio; update(); }
    void setAttack (float newAttackMs) noexcept { attackMs = newAttackMs; update(); }
    void setRelease (float newReleaseMs) noexcept { releaseMs = newReleaseMs; update(); }

    void prepare (const juce::dsp::ProcessSpec& spec) noexcept;

    // Clears the envelope of every channel.
    void reset() noexcept { envelopes = {}; }

    // Compresses the first min(2, channels) channels of the block in place.
    void process (const juce::dsp::AudioBlock<float>& block) noexcept;

    // Clears the envelope of each channel whose envelope is NaN or infinite; true when one was.
    bool clearNonFiniteEnvelopes() noexcept;

    float getEnvelope (int channel) const noexcept { return envelopes[static_cast<size_t> (channel)]; }

private:
    void update() noexcept;
    float limitedCoefficient (float timeMs) const noexcept;

    // JUCE's defaults before preparation.
    double expFactor = -0.142;
    float thresholdDb = 0.0f, ratio = 1.0f, attackMs = 1.0f, releaseMs = 100.0f;
    float threshold = 1.0f, thresholdInverse = 1.0f, ratioInverse = 1.0f;
    float attackCoefficient = 0.0f, releaseCoefficient = 0.0f;
    std::array<float, maxChannels> envelopes {};
};
} // namespace kestrelwave
