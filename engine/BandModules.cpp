/*
 * Runs a band's modules in place on its audio block: a level-dependent cut, a saturation curve, a
 * compressor stage, a peak limiter and a sidechain slot that either pumps to the tempo or ducks
 * under a filtered external key. The modules read their parameters once per block and return early
 * when switched off, when the band state is not prepared or when the block is empty. Followers,
 * phases and meter values live in BandDspState between blocks. processChainModule sends a chain
 * slot to one of four modules; processDynamicEq is called on its own.
 */
#include "engine/BandModules.h"

#include <cmath>

namespace kestrelwave
{
namespace
{
// Floor put under an envelope before it is converted to decibels, and the smallest envelope the
// limiter will divide by.
constexpr float minimumEnvelope = 1.0e-9f;
// Q of the key's high- and low-pass, close to 1/√2, the maximally flat (Butterworth) value.
constexpr float keyFilterQ = 0.707f;

// A follower that a NaN or infinity reached would stay there for good: it starts again from 0.
float finiteOrZero (float value) noexcept
{
    return std::isfinite (value) ? value : 0.0f;
}

// Largest absolute value over the first `channels` channels at one sample, so all channels share
// one detector; 0 when `channels` is 0.
float linkedPeak (const juce::dsp::AudioBlock<float>& block, size_t channels, size_t sample) noexcept
{
    auto peak = 0.0f;

    for (size_t channel = 0; channel < channels; ++channel)
        peak = juce::jmax (peak, std::abs (block.getChannelPointer (channel)[sample]));

    return peak;
}

// The blocks that the modules see hold one or two channels (the main channels, or the mid or
// side channel). `body` receives the count as a constant and the channel pointers, so that its
// loops over the channels of one sample unroll and per-sample values stay in registers.
template <typename Body>
void withChannels (const juce::dsp::AudioBlock<float>& block, Body&& body) noexcept
{
    const auto count = block.getNumChannels();
    jassert (count <= 2);
    std::array<float*, 2> channels {};

    for (size_t channel = 0; channel < juce::jmin<size_t> (count, 2); ++channel)
        channels[channel] = block.getChannelPointer (channel);

    // A block with no channels never calls body.
    if (count == 1)
        body (std::integral_constant<int, 1> {}, channels);
    else if (count >= 2)
        body (std::integral_constant<int, 2> {}, channels);
}

// Follows a level with separate attack and release coefficients.
float followEnvelope (float envelope, float peak, float attack, float release) noexcept
{
    // One-pole step toward the peak, where a coefficient near 1 moves slowly: envelope 0, peak 1,
    // attack 0.9 gives 1 + (0 - 1) * 0.9 = 0.1.
    return peak + (envelope - peak) * (peak > envelope ? attack : release);
}

// Scales one sample of every channel.
void applyGain (const juce::dsp::AudioBlock<float>& block, size_t sample, float gain) noexcept
{
    for (size_t channel = 0; channel < block.getNumChannels(); ++channel)
        block.getChannelPointer (channel)[sample] *= gain;
}

// One saturation character at one amount, with the curve's normalising constants worked out
// once per block rather than per sample.
class SaturationCurve
{
public:
    // Amount 0..1 maps drive to 1..5 and the even-order weight to 0..0.03; amount 0.5 gives drive
    // 3 and weight 0.015.
    SaturationCurve (int curveType, float amount) noexcept
        : type (static_cast<SaturationType> (curveType)),
          drive (1.0f + 4.0f * amount),
          evenAmount (0.03f * amount)
    {
        switch (type)
        {
            // Dividing by tanh of the same drive maps an input of 1 to exactly 1; overdrive then
            // scales by 1.2 and clips back to ±1.
            case SaturationType::overdrive:  driveScale = std::tanh (1.6f * drive); break;
            case SaturationType::transistor: driveScale = std::tanh (drive); softScale = std::tanh (0.6f * drive); break;
            // Soft clip needs no scale: driven / (1 + |driven|) stays below 1, so an input of 1 at
            // drive 5 gives 5/6.
            case SaturationType::softClip:   break;
            case SaturationType::tube:
            case SaturationType::tape:
            default:                         driveScale = std::tanh (drive); break;
        }
    }

    float operator() (float x) const noexcept
    {
        switch (type)
        {
            case SaturationType::tape:
                return std::tanh (drive * x) / driveScale;

            case SaturationType::overdrive:
                // The 1.2 boost pushes the top of the tanh curve past ±1, so loud inputs flatten
                // at the clamp.
                return juce::jlimit (-1.0f, 1.0f, 1.2f * (std::tanh (1.6f * drive * x) / driveScale));

            case SaturationType::softClip:
            {
                const auto driven = drive * x;
                return driven / (1.0f + std::abs (driven));
            }

            case SaturationType::transistor:
                // Negative half-waves are driven softer, which makes the curve asymmetric.
                return x > 0.0f ? std::tanh (drive * x) / driveScale
                                : std::tanh (0.6f * drive * x) / softScale;

            case SaturationType::tube:
            default:
            {
                // An input of 1 gives 1 plus a small even-order lift.
                const auto t = std::tanh (drive * x) / driveScale;
                // t squared is positive for either sign, so positive peaks grow, negative peaks
                // shrink and a small DC offset appears.
                return t + evenAmount * t * t;
            }
        }
    }

private:
    SaturationType type;
    float drive;
    float evenAmount;
    float driveScale = 1.0f;
    float softScale = 1.0f;
};
} // namespace

// At 10 ms and 48 kHz this is exp(-1/480) ≈ 0.9979; at 0 ms the 1e-12 keeps the division finite
// and the coefficient becomes 0, an instant follower.
float smoothingCoefficient (float timeMs, double sampleRate) noexcept
{
    return static_cast<float> (std::exp (-1.0 / (static_cast<double> (timeMs) * 0.001 * sampleRate + 1.0e-12)));
}

void processDynamicEq (BandDspState& state, const BandParameterPointers& params,
                       const juce::dsp::AudioBlock<float>& block, double sampleRate) noexcept
{
    const auto numSamples = block.getNumSamples();

    // The meter is reset but the stored envelope is kept, so the follower resumes where it
    // stopped.
    if (! readSwitch (params.dynEqEnabled) || ! state.prepared || numSamples == 0 || sampleRate <= 0.0)
    {
        state.dynEqReductionDb = 0.0f;
        return;
    }

    const auto threshold = readRaw (params.dynEqThreshold, -20.0f);
    const auto ratio = readRaw (params.dynEqRatio, 2.0f);
    const auto attack = smoothingCoefficient (readRaw (params.dynEqAttack, 10.0f), sampleRate);
    const auto release = smoothingCoefficient (readRaw (params.dynEqRelease, 50.0f), sampleRate);
    const auto channels = block.getNumChannels();

    auto envelope = state.dynEqEnvelope;

    // The follower runs through every sample, but only its final value sets one gain for the whole
    // block, so the cut changes in steps at block boundaries.
    for (size_t i = 0; i < numSamples; ++i)
        envelope = followEnvelope (envelope, linkedPeak (block, channels, i), attack, release);

    envelope = finiteOrZero (envelope);
    state.dynEqEnvelope = envelope;

    const auto level = gainToDecibels (juce::jmax (envelope, minimumEnvelope));
    auto reduction = 0.0f;

    // Threshold -20 dB, ratio 2, level -10 dB gives (1 - 0.5) * (-20 + 10) = -5 dB; a ratio below
    // 1 counts as 1, which gives no cut.
    if (level > threshold)
        reduction = (1.0f - 1.0f / juce::jmax (ratio, 1.0f)) * (threshold - level);

    state.dynEqReductionDb = reduction;

    // A cut this small is reported but not worth touching the audio for.
    if (reduction < -0.01f)
        block.multiplyBy (decibelsToGain (reduction));
}

float saturateSample (int type, float amount, float x) noexcept
{
    // Builds a curve for each call, so it suits single values; the type is clamped to 0..4 before
    // the enum cast.
    return SaturationCurve (juce::jlimit (0, 4, type), amount) (x);
}

void processSaturation (BandDspState& state, const BandParameterPointers& params,
                        const juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto amount = readRaw (params.saturation, 0.0f);
    const auto numSamples = block.getNumSamples();

    // Even at amount 0 the curve is tanh(x)/tanh(1), not a straight line, so this bypass is what
    // makes a small amount leave the audio untouched.
    if (amount < 0.001f || ! state.prepared || numSamples == 0)
        return;

    // The normalising tanh values are computed once here for the whole block.
    const SaturationCurve curve (readChoice (params.satType, 0, 4), amount);

    for (size_t channel = 0; channel < block.getNumChannels(); ++channel)
    {
        auto* samples = block.getChannelPointer (channel);

        for (size_t i = 0; i < numSamples; ++i)
            samples[i] = curve (samples[i]);
    }
}

void processCompressor (BandDspState& state, const BandParameterPointers& params,
                        const juce::dsp::AudioBlock<float>& block) noexcept
{
    if (! readSwitch (params.compEnabled) || ! state.prepared || block.getNumSamples() == 0)
        return;

    state.compressor.process (block);
    state.compressor.clearNonFiniteEnvelopes();

    // ProcessContextReplacing takes a non-const block, so a copy is made; an AudioBlock copy
    // points at the same samples.
    auto target = block;
    state.compMakeupGain.process (juce::dsp::ProcessContextReplacing<float> (target));
}

void processLimiter (BandDspState& state, const BandParameterPointers& params,
                     const juce::dsp::AudioBlock<float>& block, double sampleRate) noexcept
{
    const auto numSamples = block.getNumSamples();

    if (! readSwitch (params.limEnabled) || ! state.prepared || numSamples == 0 || sampleRate <= 0.0)
    {
        state.limiterReductionDb = 0.0f;
        return;
    }

    // A ceiling of 0 dB is a linear gain of 1.
    const auto ceiling = decibelsToGain (readRaw (params.limCeiling, 0.0f));
    const auto release = smoothingCoefficient (readRaw (params.limRelease, 50.0f), sampleRate);
    const auto truePeak = readSwitch (params.limTruePeak);

    auto envelope = state.limiterEnvelope;
    auto minimumGain = 1.0f;

    withChannels (block, [&] (auto channelCount, const auto& channels)
    {
        constexpr int count = decltype (channelCount)::value;
        std::array<float, count> previous {}; // the last sample after limiting, kept at hand

        for (size_t i = 0; i < numSamples; ++i)
        {
            std::array<float, count> x;
            auto peak = 0.0f;

            for (int channel = 0; channel < count; ++channel)
            {
                x[(size_t) channel] = channels[(size_t) channel][i];
                peak = juce::jmax (peak, std::abs (x[(size_t) channel]));
            }

            // The midpoint between the last limited sample and this one catches most
            // inter-sample overs; the first sample of a block has no predecessor here.
            if (truePeak && i >= 1)
                for (int channel = 0; channel < count; ++channel)
                    peak = juce::jmax (peak, std::abs (0.5f * (previous[(size_t) channel] + x[(size_t) channel])));

            // Attack is instant, so the envelope is never below this sample's peak (midpoint
            // included) and x * ceiling / envelope cannot exceed the ceiling.
            envelope = peak > envelope ? peak : peak + (envelope - peak) * release;

            auto gain = 1.0f;

            // Envelope 1.25 with ceiling 1 gives gain 0.8.
            if (envelope > ceiling && envelope > minimumEnvelope)
                gain = ceiling / envelope;

            // The block's smallest gain feeds the reduction meter.
            minimumGain = juce::jmin (minimumGain, gain);

            for (int channel = 0; channel < count; ++channel)
            {
                // The limited value is kept, so the next midpoint test measures the output, not
                // the input.
                previous[(size_t) channel] = x[(size_t) channel] * gain;
                channels[(size_t) channel][i] = previous[(size_t) channel];
            }
        }
    });

    state.limiterEnvelope = finiteOrZero (envelope);
    // The dB conversion is monotonic, so the smallest gain gives the largest reduction.
    state.limiterReductionDb = gainToDecibels (minimumGain);
}

void processPump (BandDspState& state, const BandParameterPointers& params,
                  const juce::dsp::AudioBlock<float>& block, double sampleRate, double tempo) noexcept
{
    const auto numSamples = block.getNumSamples();

    if (! state.prepared || numSamples == 0 || sampleRate <= 0.0 || tempo <= 0.0)
        return;

    const auto rate = readChoice (params.scRate, 2, 5);
    // Period in samples: the 1-beat entry at 120 BPM and 48 kHz gives 1 * 60 / 120 * 48000 =
    // 24000.
    const auto period = sidechainRateBeats[static_cast<size_t> (rate)] * 60.0f / static_cast<float> (tempo) * static_cast<float> (sampleRate);

    if (period < 1.0f)
        return;

    const auto mix = readRaw (params.scMix, 1.0f);
    const auto punch = juce::jlimit (0.0f, 1.0f, readRaw (params.scPunch, 0.5f));
    // The decay runs from 30 ms (punch 0) to 500 ms (punch 1).
    const auto decay = static_cast<float> (std::exp (-1.0 / ((punch * 470.0f + 30.0f) * 0.001 * sampleRate + 1.0e-12)));

    auto phase = state.pumpPhase;
    auto envelope = state.pumpEnvelope;

    for (size_t i = 0; i < numSamples; ++i)
    {
        phase += 1.0f;

        // Subtracting the period keeps the fractional remainder, so a period of 5512.5 samples (a
        // sixteenth at 120 BPM, 44.1 kHz) alternates 5512 and 5513 without drift.
        if (phase >= period)
        {
            phase -= period;
            envelope = 1.0f;
        }

        // The retrigger sample is already decayed once, so the deepest gain is 1 - mix * decay.
        envelope *= decay;
        applyGain (block, i, 1.0f - mix * envelope);
    }

    state.pumpPhase = finiteOrZero (phase);
    state.pumpEnvelope = finiteOrZero (envelope);
}

void processExternalKey (BandDspState& state, const BandParameterPointers& params,
                         const juce::dsp::AudioBlock<float>& block, const BandBlockContext& context) noexcept
{
    const auto numSamples = block.getNumSamples();
    const auto sampleRate = context.sampleRate;

    // Without a key source or a key buffer the block passes unchanged and the key envelope is left
    // as it was.
    if (context.keySource == nullptr || context.keySourceChannels <= 0 || context.keyBuffer == nullptr || context.keyChannels <= 0)
        return;

    // Copy the key: a mono source feeds every key channel.
    auto& keyBuffer = *context.keyBuffer;
    const auto keyChannels = juce::jmin (context.keyChannels, keyBuffer.getNumChannels(), 2);

    for (int channel = 0; channel < keyChannels; ++channel)
        keyBuffer.copyFrom (channel, 0, *context.keySource, juce::jmin (channel, context.keySourceChannels - 1), 0, static_cast<int> (numSamples));

    // A view of just the copied channels and samples of the key buffer.
    const auto key = juce::dsp::AudioBlock<float> (keyBuffer).getSubsetChannelBlock (0, static_cast<size_t> (keyChannels)).getSubBlock (0, numSamples);

    // The band-pass edges are recomputed every block from the band's frequency and solo width, so
    // the key filter follows those parameters.
    if (state.keyFiltersReady && sampleRate > 0.0)
    {
        const auto centre = static_cast<double> (state.frequencyHz);
        const auto width = static_cast<double> (readRaw (params.soloWidth, 2.0f));
        const auto edges = bandPassEdges (sampleRate, centre, width);

        using Makers = juce::dsp::IIR::ArrayCoefficients<float>;
        state.keyHighPass.setCoefficients (Makers::makeHighPass (sampleRate, static_cast<float> (edges.lowHz), keyFilterQ));
        state.keyLowPass.setCoefficients (Makers::makeLowPass (sampleRate, static_cast<float> (edges.highHz), keyFilterQ));
    }

    // The filters run in place on the key copy, leaving the source untouched.
    if (state.keyFiltersReady && numSamples > 0)
    {
        IirStage* const keyFilters[] { &state.keyHighPass, &state.keyLowPass };
        IirStage::processSeries (keyFilters, 2, key);
    }

    const auto mix = readRaw (params.scMix, 1.0f);

    // The key is copied and filtered before this test, so the filters' state keeps running while
    // ducking has no effect.
    if (! state.prepared || numSamples == 0 || mix < 0.001f || sampleRate <= 0.0)
        return;

    const auto threshold = readRaw (params.compThreshold, -20.0f);
    const auto ratio = juce::jmax (readRaw (params.compRatio, 4.0f), 1.0f);
    const auto attack = smoothingCoefficient (readRaw (params.compAttack, 10.0f), sampleRate);
    const auto release = smoothingCoefficient (readRaw (params.compRelease, 100.0f), sampleRate);

    auto envelope = state.keyEnvelope;

    for (size_t i = 0; i < numSamples; ++i)
    {
        envelope = followEnvelope (envelope, linkedPeak (key, key.getNumChannels(), i), attack, release);
        const auto level = gainToDecibels (juce::jmax (envelope, minimumEnvelope));
        // Threshold -20, ratio 4, level -8 gives -20 + 12 / 4 + 8 = -9 dB of cut.
        const auto reduction = level > threshold ? threshold + (level - threshold) / ratio - level : 0.0f;
        // Blends unity with the full cut: mix 0.5 and a gain of about 0.355 (-9 dB) give about
        // 0.677.
        applyGain (block, i, 1.0f + mix * (decibelsToGain (reduction) - 1.0f));
    }

    state.keyEnvelope = finiteOrZero (envelope);
}

void processSidechain (BandDspState& state, const BandParameterPointers& params,
                       const juce::dsp::AudioBlock<float>& block, const BandBlockContext& context) noexcept
{
    if (! readSwitch (params.scEnabled))
        return;

    // Only the internal pump value selects the pump; any other type ducks under the external key.
    if (static_cast<int> (readRaw (params.scType, 0.0f)) == static_cast<int> (SidechainType::internalPump))
        processPump (state, params, block, context.sampleRate, context.tempo);
    else
        processExternalKey (state, params, block, context);
}

void processChainModule (ChainModule module, BandDspState& state, const BandParameterPointers& params,
                         const juce::dsp::AudioBlock<float>& block, const BandBlockContext& context) noexcept
{
    // A module with no case here leaves the block unchanged.
    switch (module)
    {
        case ChainModule::saturation: processSaturation (state, params, block); break;
        case ChainModule::compressor: processCompressor (state, params, block); break;
        case ChainModule::limiter:    processLimiter (state, params, block, context.sampleRate); break;
        case ChainModule::sidechain:  processSidechain (state, params, block, context); break;
        default: break;
    }
}
} // namespace kestrelwave
