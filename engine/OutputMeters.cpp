#include "engine/KestrelwaveAudioProcessor.h"

#include <cmath>

namespace kestrelwave
{
namespace
{
constexpr float peakDecayPerBlock = 0.992f;

float channelPeak (const juce::AudioBuffer<float>& buffer, int channel) noexcept
{
    return buffer.getMagnitude (channel, 0, buffer.getNumSamples());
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

    outputPeak[0].store (juce::jmax (outputPeak[0].load() * peakDecayPerBlock, leftPeak));
    outputPeak[1].store (juce::jmax (outputPeak[1].load() * peakDecayPerBlock, rightPeak));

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

    // The window closes at the first block end at or after its length.
    if (rmsSampleCount > 0 && rmsSampleCount >= rmsWindowSamples)
    {
        outputRmsDb[0].store (meanSquareToDecibels (rmsSumLeft, rmsSampleCount));
        outputRmsDb[1].store (meanSquareToDecibels (rmsSumRight, rmsSampleCount));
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

    for (int i = 0; i < numSamples; ++i)
    {
        auto mono = 0.0f;

        if (channels > 0)
        {
            for (int channel = 0; channel < channels; ++channel)
                mono += data[channel][i];

            mono /= static_cast<float> (channels);
        }

        analyserFifo[static_cast<size_t> (analyserFifoIndex++)] = mono;

        if (analyserFifoIndex < analyserFftSize)
            continue;

        analyserFifoIndex = 0;

        for (size_t j = 0; j < analyserFftSize; ++j)
            fftData[j] = analyserFifo[j] * analyserWindow[j];

        std::fill (fftData.begin() + analyserFftSize, fftData.end(), 0.0f);
        analyserFft.performFrequencyOnlyForwardTransform (fftData.data(), false);

        // The view may hold the magnitudes right now; then this frame is dropped rather than waited for.
        auto expected = 0;

        if (analyserLock.compare_exchange_strong (expected, 1))
        {
            std::copy (fftData.begin(), fftData.begin() + analyserBinCount, analyserMagnitudes.begin());
            analyserLock.store (0);
        }
    }
}
} // namespace kestrelwave
