#include "engine/IirStage.h"

#include <cmath>
#include <complex>

namespace kestrelwave
{
void IirStage::setOrder (int newOrder) noexcept
{
    if (newOrder != order)
    {
        order = newOrder;
        reset();
    }
}

void IirStage::setCoefficients (const std::array<float, 4>& firstOrder) noexcept
{
    const auto a0 = firstOrder[2];
    const auto a0Inverse = a0 != 0.0f ? 1.0f / a0 : 0.0f;

    setOrder (1);
    coefficients = { firstOrder[0] * a0Inverse, firstOrder[1] * a0Inverse, firstOrder[3] * a0Inverse, 0.0f, 0.0f };
}

void IirStage::setCoefficients (const std::array<float, 6>& secondOrder) noexcept
{
    const auto a0 = secondOrder[3];
    const auto a0Inverse = a0 != 0.0f ? 1.0f / a0 : 0.0f;

    setOrder (2);
    coefficients = { secondOrder[0] * a0Inverse, secondOrder[1] * a0Inverse, secondOrder[2] * a0Inverse,
                     secondOrder[4] * a0Inverse, secondOrder[5] * a0Inverse };
}

void IirStage::copyCoefficientsFrom (const IirStage& other) noexcept
{
    setOrder (other.order);
    coefficients = other.coefficients;
}

double IirStage::getMagnitudeForFrequency (double frequencyHz, double sampleRate) const noexcept
{
    if (sampleRate <= 0.0)
        return 1.0;

    const std::complex<double> j (0.0, 1.0);
    const auto jw = std::exp (-juce::MathConstants<double>::twoPi * frequencyHz * j / sampleRate);
    const auto b0 = static_cast<double> (coefficients[0]);
    const auto b1 = static_cast<double> (coefficients[1]);

    if (order == 1)
    {
        const auto a1 = static_cast<double> (coefficients[2]);
        return std::abs ((b0 + b1 * jw) / (1.0 + a1 * jw));
    }

    const auto b2 = static_cast<double> (coefficients[2]);
    const auto a1 = static_cast<double> (coefficients[3]);
    const auto a2 = static_cast<double> (coefficients[4]);
    const auto jw2 = jw * jw;
    return std::abs ((b0 + b1 * jw + b2 * jw2) / (1.0 + a1 * jw + a2 * jw2));
}

void IirStage::reset() noexcept
{
    for (auto& channel : memory)
        channel = {};
}

void IirStage::process (const juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto channels = juce::jmin (static_cast<int> (block.getNumChannels()), maxChannels);
    const auto numSamples = static_cast<int> (block.getNumSamples());

    for (int channel = 0; channel < channels; ++channel)
        processChannel (block.getChannelPointer (static_cast<size_t> (channel)), channel, numSamples);
}

void IirStage::processChannel (float* samples, int channel, int numSamples) noexcept
{
    const auto& state = memory[static_cast<size_t> (channel)];
    auto lv1 = state[0];
    auto lv2 = state[1];

    // The same operations in the same order as juce::dsp::IIR::Filter, so results match bit for bit.
    if (order == 1)
    {
        const auto b0 = coefficients[0], b1 = coefficients[1], a1 = coefficients[2];

        for (int i = 0; i < numSamples; ++i)
        {
            const auto input = samples[i];
            const auto output = input * b0 + lv1;
            samples[i] = output;
            lv1 = (input * b1) - (output * a1);
        }
    }
    else
    {
        const auto b0 = coefficients[0], b1 = coefficients[1], b2 = coefficients[2];
        const auto a1 = coefficients[3], a2 = coefficients[4];

        for (int i = 0; i < numSamples; ++i)
        {
            const auto input = samples[i];
            const auto output = (input * b0) + lv1;
            samples[i] = output;
            lv1 = (input * b1) - (output * a1) + lv2;
            lv2 = (input * b2) - (output * a2);
        }
    }

    storeMemory (channel, lv1, lv2);
}

void IirStage::storeMemory (int channel, float v1, float v2) noexcept
{
    juce::dsp::util::snapToZero (v1);
    juce::dsp::util::snapToZero (v2);

    if (! (std::isfinite (v1) && std::isfinite (v2)))
        v1 = v2 = 0.0f;

    memory[static_cast<size_t> (channel)] = { v1, v2 };
}

template <int numStages, int numChannels>
void IirStage::processInterleaved (IirStage* const* stages, float* const* channels, int numSamples) noexcept
{
    std::array<std::array<float, 5>, numStages> c;
    std::array<std::array<float, numChannels>, numStages> lv1, lv2;

    for (int k = 0; k < numStages; ++k)
    {
        c[(size_t) k] = stages[k]->coefficients;

        for (int ch = 0; ch < numChannels; ++ch)
        {
            lv1[(size_t) k][(size_t) ch] = stages[k]->memory[(size_t) ch][0];
            lv2[(size_t) k][(size_t) ch] = stages[k]->memory[(size_t) ch][1];
        }
    }

    for (int i = 0; i < numSamples; ++i)
    {
        std::array<float, numChannels> value;

        for (int ch = 0; ch < numChannels; ++ch)
            value[(size_t) ch] = channels[ch][i];

        for (int k = 0; k < numStages; ++k)
        {
            const auto& kc = c[(size_t) k];

            for (int ch = 0; ch < numChannels; ++ch)
            {
                auto& s1 = lv1[(size_t) k][(size_t) ch];
                auto& s2 = lv2[(size_t) k][(size_t) ch];
                const auto input = value[(size_t) ch];
                const auto output = (input * kc[0]) + s1;
                s1 = (input * kc[1]) - (output * kc[3]) + s2;
                s2 = (input * kc[2]) - (output * kc[4]);
                value[(size_t) ch] = output;
            }
        }

        for (int ch = 0; ch < numChannels; ++ch)
            channels[ch][i] = value[(size_t) ch];
    }

    for (int k = 0; k < numStages; ++k)
    {
        for (int ch = 0; ch < numChannels; ++ch)
            stages[k]->storeMemory (ch, lv1[(size_t) k][(size_t) ch], lv2[(size_t) k][(size_t) ch]);
    }
}

void IirStage::processSeries (IirStage* const* stages, int count, const juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto numChannels = juce::jmin (static_cast<int> (block.getNumChannels()), maxChannels);
    const auto numSamples = static_cast<int> (block.getNumSamples());

    if (numChannels <= 0 || numSamples <= 0 || count <= 0)
        return;

    std::array<float*, maxChannels> channels {};
    for (int ch = 0; ch < numChannels; ++ch)
        channels[(size_t) ch] = block.getChannelPointer ((size_t) ch);

    // Groups small enough for their memories to stay in registers: up to 4 stages of one
    // channel, or 2 stages of two channels. A first-order stage runs on its own.
    const auto maxGroup = numChannels == 2 ? 2 : 4;
    auto first = 0;

    while (first < count)
    {
        if (stages[first]->order != 2)
        {
            stages[first]->process (block);
            ++first;
            continue;
        }

        auto groupSize = 1;
        while (groupSize < maxGroup && first + groupSize < count && stages[first + groupSize]->order == 2)
            ++groupSize;

        if (groupSize == 3)
            groupSize = 2;

        auto* const* group = stages + first;

        if (numChannels == 2)
        {
            if (groupSize == 2) processInterleaved<2, 2> (group, channels.data(), numSamples);
            else                processInterleaved<1, 2> (group, channels.data(), numSamples);
        }
        else
        {
            if (groupSize == 4)      processInterleaved<4, 1> (group, channels.data(), numSamples);
            else if (groupSize == 2) processInterleaved<2, 1> (group, channels.data(), numSamples);
            else                     processInterleaved<1, 1> (group, channels.data(), numSamples);
        }

        first += groupSize;
    }
}
} // namespace kestrelwave
