#include "engine/KestrelwaveAudioProcessor.h"

#include <cmath>

namespace kestrelwave
{
namespace
{
constexpr float peakDecayPerBlock = 0.992f;
static_assert (AnalyserTransform::size == KestrelwaveAudioProcessor::analyserFftSize);

float channelPeak (const juce::AudioBuffer<float>& buffer, int channel) noexcept
{
    return buffer.getMagnitude (channel, 0, buffer.getNumSamples());
}

// x - x is 0 for every finite x and NaN otherwise; the sum needs no branch per value.
bool allFinite (const float* values, int count) noexcept
{
    auto sum = 0.0f;

    for (int i = 0; i < count; ++i)
        sum += values[i] - values[i];

    return sum == 0.0f;
}

// A mean of finite but enormous samples can still overflow single precision; the level
// then keeps its last value.
void publishFinite (std::atomic<float>& readOut, float value) noexcept
{
    if (std::isfinite (value))
        readOut.store (value);
}

float meanSquareToDecibels (double sum, int count) noexcept
{
    const auto mean = static_cast<float> (sum / count);
    return 10.0f * std::log10 (mean + 1.0e-30f);
}
} // namespace

// Only the main output channels are metered: a sidechain bus that shares the block buffer is no
// part of the output.
void KestrelwaveAudioProcessor::updateOutputMeters (const juce::AudioBuffer<float>& buffer, int mainChannels) noexcept
{
    const auto channels = juce::jmin (mainChannels, buffer.getNumChannels());
    const auto numSamples = buffer.getNumSamples();

    auto leftPeak = 0.0f;
    auto rightPeak = 0.0f;

    if (channels >= 1 && ! buffer.hasBeenCleared())
    {
        leftPeak = channelPeak (buffer, 0);
        rightPeak = channels >= 2 ? channelPeak (buffer, 1) : leftPeak;
    }

    // A peak that a NaN or infinity reached restarts from 0: the editor never sees one.
    const auto nextPeak = [] (float previous, float blockPeak)
    {
        const auto peak = juce::jmax (previous * peakDecayPerBlock, blockPeak);
        return std::isfinite (peak) ? peak : 0.0f;
    };

    outputPeak[0].store (nextPeak (outputPeak[0].load(), leftPeak));
    outputPeak[1].store (nextPeak (outputPeak[1].load(), rightPeak));

    if (numSamples > 0 && channels >= 1)
    {
        const auto* left = buffer.getReadPointer (0);
        const auto* right = buffer.getReadPointer (channels >= 2 ? 1 : 0);

        for (int i = 0; i < numSamples; ++i)
        {
            rmsSumLeft += static_cast<double> (left[i]) * static_cast<double> (left[i]);
            rmsSumRight += static_cast<double> (right[i]) * static_cast<double> (right[i]);
        }
    }

    rmsSampleCount += numSamples;

    // A window that met a NaN or infinity is dropped and starts again.
    if (! (std::isfinite (rmsSumLeft) && std::isfinite (rmsSumRight)))
    {
        rmsSumLeft = rmsSumRight = 0.0;
        rmsSampleCount = 0;
    }

    // The window closes at the first block end at or after its length.
    if (rmsSampleCount > 0 && rmsSampleCount >= rmsWindowSamples)
    {
        publishFinite (outputRmsDb[0], meanSquareToDecibels (rmsSumLeft, rmsSampleCount));
        publishFinite (outputRmsDb[1], meanSquareToDecibels (rmsSumRight, rmsSampleCount));
        rmsSumLeft = rmsSumRight = 0.0;
        rmsSampleCount = 0;
    }
}

std::array<float, KestrelwaveAudioProcessor::analyserFftSize> KestrelwaveAudioProcessor::makeAnalyserWindow() noexcept
{
    // Hann window over 2047 intervals: the first and the last sample weigh 0.
    std::array<float, analyserFftSize> window {};

    for (size_t j = 0; j < analyserFftSize; ++j)
    {
        const auto phase = juce::MathConstants<float>::twoPi * static_cast<float> (j) / static_cast<float> (analyserFftSize - 1);
        window[j] = 0.5f * (1.0f - std::cos (phase));
    }

    return window;
}

void KestrelwaveAudioProcessor::pushAnalyserSamples (const juce::AudioBuffer<float>& buffer) noexcept
{
    // The mono mix takes every channel of the block, the sidechain bus's included.
    const auto channels = buffer.getNumChannels();
    const auto numSamples = buffer.getNumSamples();
    const auto* const* data = buffer.getArrayOfReadPointers();

    for (int start = 0; start < numSamples;)
    {
        // The samples up to the end of the block or of the frame, whichever comes first; the
        // sum runs channel by channel, sample by sample the same additions as a sum per sample.
        const auto count = juce::jmin (numSamples - start, analyserFftSize - analyserFifoIndex);
        auto* mono = analyserFifo.data() + analyserFifoIndex;
        std::fill (mono, mono + count, 0.0f);

        if (channels > 0)
        {
            for (int channel = 0; channel < channels; ++channel)
            {
                const auto* samples = data[channel] + start;

                for (int i = 0; i < count; ++i)
                    mono[i] += samples[i];
            }

            const auto divisor = static_cast<float> (channels);

            for (int i = 0; i < count; ++i)
                mono[i] /= divisor;
        }

        start += count;
        analyserFifoIndex += count;

        if (analyserFifoIndex < analyserFftSize)
            continue;

        analyserFifoIndex = 0;

        for (size_t j = 0; j < analyserFftSize; ++j)
            fftData[j] = analyserFifo[j] * analyserWindow[j];

        // Bins 0..1023 of the frame's spectrum, the ones handed on.
        analyserFft.computeMagnitudes (fftData.data(), fftData.data());

        // A frame that holds a NaN or infinity is dropped, and so is one while the view holds the
        // magnitudes: the audio thread never waits.
        auto expected = 0;

        if (allFinite (fftData.data(), analyserBinCount) && analyserLock.compare_exchange_strong (expected, 1))
        {
            std::copy (fftData.begin(), fftData.begin() + analyserBinCount, analyserMagnitudes.begin());
            analyserLock.store (0);
        }
    }
}
} // namespace kestrelwave
