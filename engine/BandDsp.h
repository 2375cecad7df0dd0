#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cstdint>

namespace kestrelwave
{
using StereoIirFilter = juce::dsp::ProcessorDuplicator<juce::dsp::IIR::Filter<float>, juce::dsp::IIR::Coefficients<float>>;

inline constexpr int maxEqStages = 11;

// Everything the audio thread keeps for one band: filters, dynamics objects, gains and running values.
struct BandDspState
{
    std::array<StereoIirFilter, maxEqStages> eqStages;
    std::int32_t activeStageCount = 1;
    juce::dsp::Compressor<float> compressor;
    juce::dsp::Gain<float> levelGain;
    juce::dsp::Gain<float> compMakeupGain;
    StereoIirFilter soloHighPass;
    StereoIirFilter soloLowPass;
    bool soloFiltersReady = false;
    bool prepared = false;
    StereoIirFilter keyHighPass;
    StereoIirFilter keyLowPass;
    bool keyFiltersReady = false;
    float keyEnvelope = 0.0f;
    float pumpPhase = 0.0f;
    float pumpEnvelope = 0.0f;
    float limiterEnvelope = 0.0f;
    float limiterReductionDb = 0.0f;
    float dynEqEnvelope = 0.0f;
    float dynEqReductionDb = 0.0f;

    BandDspState();
};

// The filter and compressor inputs last applied to a band. The not-applied marker holds values no
// parameter can take, so the next update recomputes everything.
struct BandDspCache
{
    static constexpr float notApplied = 1.0e9f;

    std::int32_t mode = -1;
    float gainDb = notApplied;
    float q = notApplied;
    float freqHz = notApplied;
    float compThresholdDb = notApplied;
    float compRatio = notApplied;
    float compAttackMs = notApplied;
    float compReleaseMs = notApplied;
    float compMakeupDb = notApplied;
    std::int32_t slopeIndex = -1;

    void markNotApplied() noexcept { *this = BandDspCache {}; }
};

// Band preparation and release, the per-band steps of the processor's prepareToPlay and
// releaseResources (the processor then brings the band up to date with its parameters).
void prepareBandDsp (BandDspState& state, const juce::dsp::ProcessSpec& spec);
void releaseBandDsp (BandDspState& state);
} // namespace kestrelwave
