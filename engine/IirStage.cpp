#include "engine/IirStage.h"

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
    auto& state = memory[static_cast<size_t> (channel)];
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

    juce::dsp::util::snapToZero (lv1);
    juce::dsp::util::snapToZero (lv2);
    state = { lv1, lv2 };
}
} // namespace kestrelwave
