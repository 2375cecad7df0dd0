#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>

namespace kestrelwave
{
// One first- or second-order IIR section (transposed direct form II): one coefficient set shared
// by up to two channels, and a memory per channel. Per sample it does what
// juce::dsp::IIR::Filter does with the same coefficients, operation for operation, but retuning
// it (even between first and second order) never allocates, so the audio thread can give it new
// coefficients in any block.
//
// One difference on purpose: a change of order clears every channel's memory as soon as the new
// coefficients are installed, where JUCE's filter clears a channel only when it next processes
// with coefficients of another order. So a stage whose order changes and changes back before it
// processes again (a band switched off while its slope goes 6 -> 12 -> 6) restarts from silence
// here, where JUCE's filter would carry on from its stale memory.
class IirStage
{
public:
    static constexpr int maxChannels = 2;

    // Takes a raw set as JUCE's IIR::ArrayCoefficients makers return it ({b0, b1, a0, a1} or
    // {b0, b1, b2, a0, a1, a2}) and normalises it by a0 the way IIR::Coefficients does. The memory
    // is kept when the order stays the same and cleared when it changes.
    void setCoefficients (const std::array<float, 4>& firstOrder) noexcept;
    void setCoefficients (const std::array<float, 6>& secondOrder) noexcept;

    // Copies another stage's coefficients and order, with the same rule for the memory.
    void copyCoefficientsFrom (const IirStage& other) noexcept;

    // Clears the memory of every channel; the coefficients stay.
    void reset() noexcept;

    // Filters the first min(2, channels) channels of the block in place.
    void process (const juce::dsp::AudioBlock<float>& block) noexcept;
    void processChannel (float* samples, int channel, int numSamples) noexcept;

    // Runs `count` stages one after another over the block. The result is exactly that of
    // running each stage over the whole block in turn, bit for bit: every stage does the same
    // operations in the same order. Runs of second-order stages go through processCascade.
    static void processSeries (IirStage* const* stages, int count, const juce::dsp::AudioBlock<float>& block) noexcept;
    static void processSeries (IirStage* const* stages, int count, float* const* channels, int numChannels, int numSamples) noexcept;

    // Second-order stages only, up to two channels, in place. The recursion of one stage waits
    // for its previous output, so the stages run as a pipeline instead: while stage k works on
    // sample i, stage k + 1 works on sample i - 1, and with SSE2 four (stage, channel) lanes
    // share one vector. Each lane still computes exactly what its stage computes alone.
    static void processCascade (IirStage* const* stages, int count, float* const* channels, int numChannels, int numSamples) noexcept;

    // True when the stage passes its input through as it is: coefficients that make the output
    // equal the input (b0 = 1, b1 = a1, b2 = a2; a 0 dB bell or shelf) and a silent memory in
    // the first `numChannels` channels. Processing then leaves the memory at zero and only
    // turns an input of -0 (or a denormal, with denormals flushed) into +0, which is what
    // addIdentityPass does.
    bool isIdentity (int numChannels) const noexcept;
    static void addIdentityPass (float* const* channels, int numChannels, int numSamples) noexcept;

    // |H| of the normalised coefficients at one frequency, computed in double precision as
    // juce::dsp::IIR::Coefficients::getMagnitudeForFrequency does.
    double getMagnitudeForFrequency (double frequencyHz, double sampleRate) const noexcept;

    // 1 or 2.
    int getOrder() const noexcept { return order; }

    // The normalised coefficients in JUCE's raw layout: b0, b1, a1 (first order) or
    // b0, b1, b2, a1, a2 (second order); unused entries are 0.
    const std::array<float, 5>& getNormalisedCoefficients() const noexcept { return coefficients; }

    // The memory of one channel (two values; the second is unused in first order).
    const std::array<float, 2>& getMemory (int channel) const noexcept { return memory[static_cast<size_t> (channel)]; }

private:
    void setOrder (int newOrder) noexcept;

    // Stores one channel's memory at the end of a block: tiny values snap to zero as in JUCE's
    // filter, and a memory that a NaN or infinity reached starts again from silence, so one bad
    // sample cannot keep the filter's output non-finite for good.
    void storeMemory (int channel, float v1, float v2) noexcept;

    template <int numStages, int numChannels>
    static void processInterleaved (IirStage* const* stages, float* const* channels, int numSamples) noexcept;

    template <int numVectors, int numChannels>
    static void processPipeline (IirStage* const* stages, int count, float* const* channels, int numSamples) noexcept;

    // A fresh stage passes its input through unchanged.
    std::array<float, 5> coefficients { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f };
    int order = 1;
    std::array<std::array<float, 2>, maxChannels> memory {};
};
} // namespace kestrelwave
