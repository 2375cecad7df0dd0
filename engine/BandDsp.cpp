/*
 * Turns each band's parameters into IirStage coefficients, compressor settings and gains, and runs
 * the gathered EQ stages. updateBandDsp reads the parameters and compares them with the
 * BandDspCache. Only on a change does it call installBandFilter, which builds one design with
 * designBandFilter and copies it into the active stages; bandFilterMagnitude evaluates that same
 * design for drawing. Nothing is installed until prepareBandDsp has set state.prepared.
 * BandEqCascade collects stage and gain steps with addBand, and run processes them, grouping
 * consecutive stages into one processSeries call.
 */
#include "engine/BandDsp.h"

#include "engine/RootNote.h"

#include <cmath>

namespace kestrelwave
{
namespace
{
using Makers = juce::dsp::IIR::ArrayCoefficients<float>;

// Indexed by the FilterSlope choice: entry 0 is one first-order stage, and entries 1..6 count
// second-order stages, so index 3 runs 4 biquads in series.
constexpr std::array<int, 7> stagesPerSlope { 1, 1, 2, 4, 8, 10, 11 };

// Bands 0..2 shelve the lows, bands 3 and 4 the highs.
constexpr int firstHighShelfBand = 3;

constexpr float bandPassQ = 0.707f;

void clearRunningValues (BandDspState& state) noexcept
{
    state.keyEnvelope = state.pumpPhase = state.pumpEnvelope = 0.0f;
    state.limiterEnvelope = state.limiterReductionDb = 0.0f;
    state.dynEqEnvelope = state.dynEqReductionDb = 0.0f;
    // One stage is what a band runs before any installBandFilter.
    state.activeStageCount = 1;
}
} // namespace

BandDspState::BandDspState()
{
    // A zero ramp makes gain changes take effect at once instead of gliding.
    levelGain.setRampDurationSeconds (0.0);
    compMakeupGain.setRampDurationSeconds (0.0);
}

void prepareBandDsp (BandDspState& state, const juce::dsp::ProcessSpec& spec)
{
    for (auto& stage : state.eqStages)
        stage.reset();

    state.compressor.prepare (spec);
    state.compressor.reset();

    state.levelGain.prepare (spec);
    state.levelGain.setGainLinear (1.0f);
    state.compMakeupGain.prepare (spec);
    state.compMakeupGain.setGainLinear (1.0f);

    state.soloHighPass.reset();
    state.soloLowPass.reset();
    state.soloFiltersReady = true;

    state.keyHighPass.reset();
    state.keyLowPass.reset();
    state.keyFiltersReady = true;

    clearRunningValues (state);
    // updateBandDsp installs filters only while this flag is set; releaseBandDsp clears it.
    state.prepared = true;
}

void releaseBandDsp (BandDspState& state)
{
    for (auto& stage : state.eqStages)
        stage.reset();

    state.compressor.reset();
    state.levelGain.reset();
    state.compMakeupGain.reset();

    state.soloHighPass.reset();
    state.soloLowPass.reset();
    state.soloFiltersReady = false;

    state.keyHighPass.reset();
    state.keyLowPass.reset();
    state.keyFiltersReady = false;

    clearRunningValues (state);
    state.prepared = false;
}

int stageCountForSlope (int slopeIndex) noexcept
{
    // Out-of-range indices are clamped: -1 reads as index 0 (one stage), and 9 as index 6 (11
    // stages).
    return stagesPerSlope[static_cast<size_t> (juce::jlimit (0, 6, slopeIndex))];
}

float decibelsToGain (float decibels) noexcept
{
    // Any level at or below -100 dB gives gain 0, and gain 0 maps back to -100 dB.
    return juce::Decibels::decibelsToGain (decibels, -100.0f);
}

float gainToDecibels (float gain) noexcept
{
    return juce::Decibels::gainToDecibels (gain, -100.0f);
}

BandFilterDesign designBandFilter (int band, const BandFilterSettings& settings, double sampleRate) noexcept
{
    // The cutoff is capped at 0.45 * sampleRate: 20 kHz at 44.1 kHz becomes 19845 Hz.
    const auto cutoff = static_cast<float> (juce::jmin (static_cast<double> (settings.freqHz), 0.45 * sampleRate));
    // Q is floored at 0.01, so the makers never receive a zero or negative Q.
    const auto q = juce::jmax (settings.q, 0.01f);
    const auto gainLinear = decibelsToGain (settings.gainDb);
    BandFilterDesign design;

    const auto useSecondOrder = [&design] (const std::array<float, 6>& raw)
    {
        design.rawCoefficients = raw;
        design.order = 2;
    };

    switch (static_cast<BandFilterMode> (settings.mode))
    {
        case BandFilterMode::highPass:
        case BandFilterMode::lowPass:
        {
            const auto highPass = settings.mode == static_cast<int> (BandFilterMode::highPass);

            // Slope index 0 or below uses a first-order filter. Its four coefficients are padded
            // with two zeros, and order 1 records that only four are used.
            if (settings.slopeIndex <= 0)
            {
                const auto raw = highPass ? Makers::makeFirstOrderHighPass (sampleRate, cutoff)
                                          : Makers::makeFirstOrderLowPass (sampleRate, cutoff);
                design.rawCoefficients = { raw[0], raw[1], raw[2], raw[3], 0.0f, 0.0f };
                design.order = 1;
            }
            else
            {
                useSecondOrder (highPass ? Makers::makeHighPass (sampleRate, cutoff, q)
                                         : Makers::makeLowPass (sampleRate, cutoff, q));
            }

            design.stageCount = stageCountForSlope (settings.slopeIndex);
            // In the pass modes the band's Gain is its output level.
            design.levelGain = gainLinear;
            break;
        }

        case BandFilterMode::shelf:
            // The shelf type follows the band's position, not a parameter. The gain is built into
            // the shelf, so levelGain stays 1.
            useSecondOrder (band < firstHighShelfBand ? Makers::makeLowShelf (sampleRate, cutoff, q, gainLinear)
                                                      : Makers::makeHighShelf (sampleRate, cutoff, q, gainLinear));
            break;

        case BandFilterMode::bell:
        // Any unknown mode value falls back to a bell.
        default:
            useSecondOrder (Makers::makePeakFilter (sampleRate, cutoff, q, gainLinear));
            break;
    }

    return design;
}

namespace
{
void installDesign (IirStage& stage, const BandFilterDesign& design) noexcept
{
    const auto& raw = design.rawCoefficients;

    // A first-order design passes the four-entry array, so the stage takes its first-order form.
    if (design.order == 1)
        stage.setCoefficients (std::array<float, 4> { raw[0], raw[1], raw[2], raw[3] });
    else
        stage.setCoefficients (raw);
}
} // namespace

double bandFilterMagnitude (const BandFilterDesign& design, double frequencyHz, double sampleRate) noexcept
{
    // A temporary stage normalises the coefficients exactly as the audio path does before the
    // magnitude is read.
    IirStage stage;
    installDesign (stage, design);
    // Identical stages in series multiply their magnitudes: 0.5 per stage with stageCount 4 and
    // levelGain 2 gives 0.5^4 * 2 = 0.125.
    return std::pow (stage.getMagnitudeForFrequency (frequencyHz, sampleRate), design.stageCount) * design.levelGain;
}

void installBandFilter (BandDspState& state, int band, const BandFilterSettings& settings, double sampleRate) noexcept
{
    const auto design = designBandFilter (band, settings, sampleRate);
    auto& first = state.eqStages[0];
    installDesign (first, design);
    state.levelGain.setGainLinear (design.levelGain);
    state.activeStageCount = design.stageCount;

    // Later stages start from silence so that a cascade that grows does not ring with stale memory.
    for (int stage = 1; stage < design.stageCount; ++stage)
    {
        auto& next = state.eqStages[static_cast<size_t> (stage)];
        next.reset();
        next.copyCoefficientsFrom (first);
    }
}

void updateBandDsp (BandDspState& state, BandDspCache& cache, const BandParameterPointers& params, int band, double sampleRate) noexcept
{
    // Without a FreqHz pointer nothing is updated. The fallback frequency is the band's default
    // note, noteToFrequency(0, band + 1).
    if (params.freqHz != nullptr)
        updateBandDsp (state, cache, params, band, sampleRate, readRaw (params.freqHz, static_cast<float> (noteToFrequency (0, band + 1))));
}

void updateBandDsp (BandDspState& state, BandDspCache& cache, const BandParameterPointers& params, int band, double sampleRate, float frequencyHz) noexcept
{
    if (params.mode == nullptr || params.gain == nullptr || params.q == nullptr || params.freqHz == nullptr)
        return;

    // A host may hand a parameter NaN (JUCE's VST3 wrapper passes one on): it reads as the
    // parameter's default, so no coefficient is made from it.
    BandFilterSettings filter;
    filter.mode = readChoice (params.mode, 3, 3);
    filter.gainDb = readRaw (params.gain, 0.0f);
    filter.q = readRaw (params.q, 0.707f);
    // A finite frequency is clamped to 20..20000 Hz (25000 becomes 20000). A non-finite one takes
    // the band's default note.
    filter.freqHz = std::isfinite (frequencyHz) ? juce::jlimit (20.0f, 20000.0f, frequencyHz) : static_cast<float> (noteToFrequency (0, band + 1));
    state.frequencyHz = filter.freqHz;
    filter.slopeIndex = readChoice (params.filterSlope, 1, 6);

    const auto threshold = readRaw (params.compThreshold, -20.0f);
    const auto ratio = readRaw (params.compRatio, 4.0f);
    const auto attack = readRaw (params.compAttack, 10.0f);
    const auto release = readRaw (params.compRelease, 100.0f);
    const auto makeup = readRaw (params.compMakeup, 0.0f);

    // The comparison is exact, so any change redesigns the filter. The notApplied marker forces
    // the first call through.
    if (filter.mode != cache.mode || filter.gainDb != cache.gainDb || filter.q != cache.q
        || filter.freqHz != cache.freqHz || filter.slopeIndex != cache.slopeIndex)
    {
        // The cache records the settings even when nothing is installed here. A band updated
        // before preparation therefore needs markNotApplied before its filter is installed.
        if (sampleRate > 0.0 && state.prepared)
            installBandFilter (state, band, filter, sampleRate);

        cache.mode = filter.mode;
        cache.gainDb = filter.gainDb;
        cache.q = filter.q;
        cache.freqHz = filter.freqHz;
        cache.slopeIndex = filter.slopeIndex;
    }

    if (threshold != cache.compThresholdDb || ratio != cache.compRatio || attack != cache.compAttackMs
        || release != cache.compReleaseMs || makeup != cache.compMakeupDb)
    {
        state.compressor.setThreshold (threshold);
        state.compressor.setRatio (ratio);
        state.compressor.setAttack (attack);
        state.compressor.setRelease (release);
        // Makeup goes through decibelsToGain, so -100 dB or lower makes the makeup gain 0.
        state.compMakeupGain.setGainLinear (decibelsToGain (makeup));

        cache.compThresholdDb = threshold;
        cache.compRatio = ratio;
        cache.compAttackMs = attack;
        cache.compReleaseMs = release;
        cache.compMakeupDb = makeup;
    }
}

void BandEqCascade::addBand (BandDspState& state, bool passMode, int numChannels) noexcept
{
    // Non-pass modes run only the first stage. Pass modes clamp the active count to
    // 1..maxEqStages.
    const auto stageCount = passMode ? juce::jlimit (1, maxEqStages, static_cast<int> (state.activeStageCount)) : 1;

    for (int index = 0; index < stageCount; ++index)
    {
        auto& stage = state.eqStages[static_cast<size_t> (index)];

        // An identity stage is recorded only through the flag, so run can add the single +0 pass
        // when nothing else was gathered.
        if (stage.isIdentity (numChannels))
            skippedIdentity = true;
        else
            steps[static_cast<size_t> (count++)] = { &stage, 1.0f };
    }

    // Multiplying a stage's output by 1 changes nothing (no denormal comes out of a stage while
    // denormals are flushed), so only a real level is applied.
    if (passMode)
        if (const auto gain = state.levelGain.getGainLinear(); gain != 1.0f)
            steps[static_cast<size_t> (count++)] = { nullptr, gain };
}

void BandEqCascade::run (float* const* channels, int numChannels, int numSamples) noexcept
{
    // The +0 pass runs only when every gathered stage was an identity stage and no step was kept.
    if (count == 0 && skippedIdentity)
        IirStage::addIdentityPass (channels, numChannels, numSamples);

    std::array<IirStage*, std::tuple_size_v<decltype (steps)>> stages {};

    for (int first = 0; first < count;)
    {
        // A gain step splits the series: the stages before and after it go to separate
        // processSeries calls.
        if (const auto& step = steps[static_cast<size_t> (first)]; step.stage == nullptr)
        {
            for (int ch = 0; ch < numChannels; ++ch)
                juce::FloatVectorOperations::multiply (channels[ch], step.gain, numSamples);

            ++first;
            continue;
        }

        auto stageCount = 0;
        // Collects the longest run of consecutive stage steps starting at first.
        while (first + stageCount < count && steps[static_cast<size_t> (first + stageCount)].stage != nullptr)
        {
            stages[static_cast<size_t> (stageCount)] = steps[static_cast<size_t> (first + stageCount)].stage;
            ++stageCount;
        }

        IirStage::processSeries (stages.data(), stageCount, channels, numChannels, numSamples);
        first += stageCount;
    }

    // Clearing the steps makes each run process only what addBand gathered since the previous run.
    count = 0;
    skippedIdentity = false;
}

BandPassEdges bandPassEdges (double sampleRate, double centreHz, double widthOctaves) noexcept
{
    // Half the width goes on each side: 2 octaves around 1000 Hz gives ratio 2, so the edges are
    // 500 and 2000 Hz.
    const auto ratio = std::pow (2.0, widthOctaves / 2.0);
    const auto limit = [sampleRate] (double edge) { return edge < 20.0 ? 20.0 : juce::jmin (edge, 0.45 * sampleRate); };
    return { limit (centreHz / ratio), limit (centreHz * ratio) };
}

void updateSoloFilters (BandDspState& state, double sampleRate, double centreHz, double widthOctaves) noexcept
{
    if (! state.soloFiltersReady || sampleRate <= 0.0)
        return;

    const auto edges = bandPassEdges (sampleRate, centreHz, widthOctaves);
    // The high-pass sets the lower edge and the low-pass the upper one.
    state.soloHighPass.setCoefficients (Makers::makeHighPass (sampleRate, static_cast<float> (edges.lowHz), bandPassQ));
    state.soloLowPass.setCoefficients (Makers::makeLowPass (sampleRate, static_cast<float> (edges.highHz), bandPassQ));
}
} // namespace kestrelwave
