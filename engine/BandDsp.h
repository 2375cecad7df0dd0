#pragma once

#include "engine/BandCompressor.h"
#include "engine/IirStage.h"
#include "engine/ParameterLayout.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cstdint>

namespace kestrelwave
{
inline constexpr int maxEqStages = 11;

// Everything the audio thread keeps for one band: filters, dynamics objects, gains and running
// values. The filters are IirStage sections, whose coefficients can be replaced on the audio
// thread without allocating; the compressor follows JUCE's law but keeps its envelopes in reach.
struct BandDspState
{
    std::array<IirStage, maxEqStages> eqStages;
    std::int32_t activeStageCount = 1;
    BandCompressor compressor;
    juce::dsp::Gain<float> levelGain;
    juce::dsp::Gain<float> compMakeupGain;
    IirStage soloHighPass;
    IirStage soloLowPass;
    bool soloFiltersReady = false;
    bool prepared = false;
    IirStage keyHighPass;
    IirStage keyLowPass;
    bool keyFiltersReady = false;
    float keyEnvelope = 0.0f;
    float pumpPhase = 0.0f;
    float pumpEnvelope = 0.0f;
    float limiterEnvelope = 0.0f;
    float limiterReductionDb = 0.0f;
    float dynEqEnvelope = 0.0f;
    float dynEqReductionDb = 0.0f;

    // The band's frequency as last applied (the external key's filter is centred on it).
    float frequencyHz = 1000.0f;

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

// What the modules of one band need from the block beyond the band's own signal.
struct BandBlockContext
{
    double sampleRate = 0.0;
    double tempo = 120.0; // beats per minute, for the pump

    // The external key's source: the host's sidechain copy or the unprocessed input copy,
    // with the number of its channels that hold this block (0 when there is none).
    const juce::AudioBuffer<float>* keySource = nullptr;
    int keySourceChannels = 0;

    // Where the band's key is filtered, and how many of its channels the key uses.
    juce::AudioBuffer<float>* keyBuffer = nullptr;
    int keyChannels = 0;
};

// EQ work gathered from consecutive bands and run as one cascade once something needs its
// output: a band whose dynamic EQ and chain slots leave the signal alone hands its signal
// straight to the next band's stages, so their recursions can overlap. Identity stages (a 0 dB
// bell or shelf with a silent memory) are left out; when nothing else runs, one pass adds +0
// as they would have. Fixed storage: no allocation.
class BandEqCascade
{
public:
    // Adds the stages that the band's mode runs (the first one, or in the pass modes all active
    // ones and then the band's output level) for the first `numChannels` channels.
    void addBand (BandDspState& state, bool passMode, int numChannels) noexcept;

    // Runs what was gathered over the channels in place, then starts again empty.
    void run (float* const* channels, int numChannels, int numSamples) noexcept;

private:
    struct Step
    {
        IirStage* stage; // null for a gain step
        float gain;
    };

    std::array<Step, numBands * (maxEqStages + 1)> steps {};
    int count = 0;
    bool skippedIdentity = false;
};

// Band preparation and release, the per-band steps of the processor's prepareToPlay and
// releaseResources (the processor then brings the band up to date with its parameters).
void prepareBandDsp (BandDspState& state, const juce::dsp::ProcessSpec& spec);
void releaseBandDsp (BandDspState& state);

// Second-order stages run for a FilterSlope index 1..6 (index 0 is one first-order stage).
int stageCountForSlope (int slopeIndex) noexcept;

// dB to linear gain with the product's -100 dB floor (0 at or below it), and back.
float decibelsToGain (float decibels) noexcept;
float gainToDecibels (float gain) noexcept;

// The filter inputs of one band.
struct BandFilterSettings
{
    int mode = static_cast<int> (BandFilterMode::bell);
    float gainDb = 0.0f;
    float q = 0.707f;
    float freqHz = 1000.0f;
    int slopeIndex = 1;

    bool operator== (const BandFilterSettings&) const = default;
};

// What a band's filter settings become: one raw coefficient set as JUCE's ArrayCoefficients
// makers return it (first order uses the first four entries), run `stageCount` times in series,
// then the linear `levelGain`. The audio path and the drawn response both start from this, so
// what is drawn is what is heard.
struct BandFilterDesign
{
    std::array<float, 6> rawCoefficients {};
    int order = 2;
    int stageCount = 1;
    float levelGain = 1.0f;
};

BandFilterDesign designBandFilter (int band, const BandFilterSettings& settings, double sampleRate) noexcept;

// The design's magnitude at one frequency: |H|^stageCount * levelGain, from the coefficients as
// the filter stages normalise them.
double bandFilterMagnitude (const BandFilterDesign& design, double frequencyHz, double sampleRate) noexcept;

// Computes the band's coefficient set, installs it in the leading stages (the first keeps its
// memory, the others are cleared) and sets activeStageCount and levelGain.
void installBandFilter (BandDspState& state, int band, const BandFilterSettings& settings, double sampleRate) noexcept;

// Brings a band's filter and compressor settings up to date with its parameters, at the given
// band frequency (the processor's comes from its root follower); a band whose inputs did not
// change since the last call costs the comparisons alone.
void updateBandDsp (BandDspState& state, BandDspCache& cache, const BandParameterPointers& params, int band, double sampleRate, float frequencyHz) noexcept;

// The same at the frequency its FreqHz parameter holds.
void updateBandDsp (BandDspState& state, BandDspCache& cache, const BandParameterPointers& params, int band, double sampleRate) noexcept;

// Edges of a band-pass around a centre: the whole width in octaves, half on each side; an edge
// below 20 Hz becomes 20 Hz, otherwise it is limited to 0.45 * sampleRate.
struct BandPassEdges
{
    double lowHz;
    double highHz;
};
BandPassEdges bandPassEdges (double sampleRate, double centreHz, double widthOctaves) noexcept;

// Tunes the solo band-pass of a band (second-order high-pass and low-pass, Q 0.707) without
// clearing its memory. Does nothing before the solo filters are prepared or without a sample rate.
void updateSoloFilters (BandDspState& state, double sampleRate, double centreHz, double widthOctaves) noexcept;
} // namespace kestrelwave
