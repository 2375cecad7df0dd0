// The band modules on their own: each works on a prepared band state with parameter values the
// test owns, so every figure can be checked without the rest of the chain.
#include "AudioTestSupport.h"

#include "engine/BandModules.h"

#include <gtest/gtest.h>

#include <map>

using namespace kestrelwave;
using namespace kestrelwave::testing;

namespace
{
// Sample rate for every prepared state in this file and for the rates the tests derive, such as
// the 24000-sample pump period and the decay step in PumpWrapsOncePerPeriod.
constexpr double fs = 48000.0;

// Raw parameter values for one band, reachable through BandParameterPointers like the real ones.
class AudioModule : public ::testing::Test
{
protected:
    // The order matters: the pointers are wired into the map first, then the defaults are stored,
    // and only then is the state prepared. Every module call in a test therefore reads the values
    // the test controls through params.
    AudioModule()
    {
        // Each slot pairs a member pointer of BandParameterPointers with a suffix. operator[]
        // builds the atomic in place, and std::map nodes never move, so the stored address stays
        // valid while later entries are added.
        for (const auto& slot : bandPointerSlots)
            params.*(slot.member) = &values[slot.suffix];

        // values[] creates any id not yet in the map. A test then overrides only the values it
        // needs and leaves every other default in place.
        for (const auto& definition : bandParameterDefinitions())
            values[definition.id].store (definition.defaultValue);

        // Prepares for up to 4096 samples on 2 channels. The largest buffer passed to a module
        // here is 4000 samples.
        prepareBandDsp (state, { fs, 4096, 2 });
    }

    // Writes the atomic that the module reads through params. A misspelt suffix quietly creates a
    // new entry instead of failing.
    void set (const char* suffix, float value) { values[suffix].store (value); }

    // Pushes the current values into the band state before a module runs. FreqHz is forced to 1000
    // Hz first, which overrides any value a test set for it.
    void applySettings()
    {
        BandDspCache cache;
        values["FreqHz"].store (1000.0f);
        updateBandDsp (state, cache, params, 2, fs);
    }

    // The atomics are held in a node-based map because std::atomic can be neither copied nor
    // moved. This keeps each value at a fixed address for the pointers in params.
    std::map<std::string, std::atomic<float>> values;
    BandParameterPointers params;
    BandDspState state;
};

// The block refers to the buffer's channels without copying, so the modules write their results
// straight back into the buffer.
juce::dsp::AudioBlock<float> blockOf (juce::AudioBuffer<float>& buffer)
{
    return juce::dsp::AudioBlock<float> (buffer);
}
} // namespace

// Checks saturateSample against closed forms for types 0 to 4. The float results are compared with
// double expectations at 2e-6.
TEST (AudioModules, SaturationCurves)
{
    // A tanh curve normalised so that x = 1 always maps to 1 for any positive drive. For example,
    // curve(3, 0.5) = tanh(1.5) / tanh(3) ≈ 0.9097.
    const auto curve = [] (double drive, double x) { return std::tanh (drive * x) / std::tanh (drive); };
    struct Case { int type; float amount; float x; double expected; };
    // The drives implied by these figures: Tube at amount 0.5 uses drive 3 plus 0.03 × amount ×
    // curve². Tape at amount 1 uses drive 5. Overdrive at amount 0.25 is 1.2 × curve(3.2), limited
    // to ±1. Soft Clip at amount 0.5 is d·x / (1 + |d·x|) with d = 3, so x = 1 gives 0.75 and x =
    // −2 gives −6/7.
    const Case cases[] {
        { 0, 0.5f, 1.0f, 1.0 + 0.03 * 0.5 },                                  // Tube: the even term on top of 1
        { 0, 0.5f, -0.3f, curve (3.0, -0.3) + 0.015 * std::pow (curve (3.0, -0.3), 2.0) },
        { 1, 0.2f, 1.0f, 1.0 },                                               // Tape maps 1 to 1 at any amount
        { 1, 1.0f, 1.0f, 1.0 },
        { 1, 1.0f, 0.1f, curve (5.0, 0.1) },
        { 2, 1.0f, 1.0f, 1.0 },                                               // Overdrive: 1.2 limited to 1
        { 2, 1.0f, -0.9f, -1.0 },
        { 2, 0.25f, 0.1f, 1.2 * curve (3.2, 0.1) },
        { 3, 0.5f, 1.0f, 0.75 },                                              // Soft Clip, drive 3
        { 3, 0.5f, -2.0f, -6.0 / 7.0 },
        { 4, 0.5f, 0.5f, curve (3.0, 0.5) },                                  // Transistor: full drive above 0
        { 4, 0.5f, -0.5f, curve (1.8, -0.5) },                                // 0.6 x drive at and below 0
        { 4, 0.5f, 0.0f, 0.0 },
    };

    for (const auto& c : cases)
    {
        // The trace names the failing row, because all cases share one assertion.
        SCOPED_TRACE ("type " + std::to_string (c.type) + " amount " + std::to_string (c.amount) + " x " + std::to_string (c.x));
        EXPECT_NEAR (saturateSample (c.type, c.amount, c.x), c.expected, 2.0e-6);
    }
}

TEST_F (AudioModule, SaturationThresholdAndDrive)
{
    juce::AudioBuffer<float> buffer (2, 64);
    fillConstant (buffer, 0.5f);
    set ("SatType", 3.0f);

    set ("Saturation", 0.0009f);
    processSaturation (state, params, blockOf (buffer));
    // Bit-exact equality shows that an amount below the threshold leaves the samples untouched.
    EXPECT_EQ (buffer.getSample (1, 10), 0.5f);

    set ("Saturation", 0.001f);
    // The buffer still holds 0.5 here, because the call above changed nothing.
    processSaturation (state, params, blockOf (buffer));
    EXPECT_NEAR (buffer.getSample (1, 10), 1.004 * 0.5 / (1.0 + 1.004 * 0.5), 1.0e-6);
}

// Expected reduction = threshold + overshoot / ratio − level. For −10 dB at ratio 2 that is −20 +
// 10/2 + 10 = −5 dB. Ratio 1 and levels below the threshold give 0. The −19.99 dB case gives
// −0.005 dB, which is reported but not applied to the audio.
TEST_F (AudioModule, DynamicEqCutsBySteadyLevel)
{
    set ("DynEQEnabled", 1.0f);
    set ("DynEQThreshold", -20.0f);
    // 480 samples is 10 ms at fs.
    juce::AudioBuffer<float> buffer (2, 480);

    struct Case { float ratio; float levelDb; float expectedDb; bool applied; };
    const Case cases[] {
        { 2.0f, -10.0f, -5.0f, true },
        { 1.0f, -10.0f, 0.0f, false },
        { 4.0f, -30.0f, 0.0f, false },
        { 2.0f, -19.99f, -0.005f, false }, // published, but too small to touch the audio
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("ratio " + std::to_string (c.ratio) + " level " + std::to_string (c.levelDb));
        set ("DynEQRatio", c.ratio);
        const auto amplitude = juce::Decibels::decibelsToGain (c.levelDb);

        // 200 blocks of 480 samples is 2 s of steady level, long enough for the follower to settle
        // before the check.
        for (int block = 0; block < 200; ++block)
        {
            fillConstant (buffer, amplitude);
            processDynamicEq (state, params, blockOf (buffer), fs);
        }

        // The published reduction is checked in every case, including the ones that are not
        // applied.
        EXPECT_NEAR (state.dynEqReductionDb, c.expectedDb, 1.0e-3f);
        const auto expectedGain = c.applied ? juce::Decibels::decibelsToGain (c.expectedDb) : 1.0f;
        // The last sample is divided by the input level to get the applied gain. For the −5 dB
        // case that is about 0.5623.
        EXPECT_NEAR (buffer.getSample (0, 479) / amplitude, expectedGain, 1.0e-4f);
        if (! c.applied)
        {
            // For an unapplied reduction, even the first sample of the block comes through
            // bit-exact.
            EXPECT_EQ (buffer.getSample (1, 0), amplitude);
        }
    }

    set ("DynEQEnabled", 0.0f);
    processDynamicEq (state, params, blockOf (buffer), fs);
    // Switching the module off resets the published reduction to 0, even though the last case left
    // −0.005 dB.
    EXPECT_EQ (state.dynEqReductionDb, 0.0f);
}

// The band compressor's output must equal JUCE's compressor with the same settings, scaled by the
// makeup of 6 dB (about 1.9953). ASSERT_FLOAT_EQ allows a few ULPs of difference.
TEST_F (AudioModule, CompressorFollowsJuceCompressorThenMakeup)
{
    set ("CompEnabled", 1.0f);
    set ("CompThreshold", -24.0f);
    set ("CompRatio", 6.0f);
    set ("CompAttack", 2.0f);
    set ("CompRelease", 80.0f);
    set ("CompMakeup", 6.0f);
    // Copies the compressor settings into the band state. Without this call, processCompressor
    // would run on the prepared defaults.
    applySettings();

    juce::dsp::Compressor<float> reference;
    reference.prepare ({ fs, 4096, 2 });
    reference.setThreshold (-24.0f);
    reference.setRatio (6.0f);
    reference.setAttack (2.0f);
    reference.setRelease (80.0f);

    juce::Random random (11);
    juce::AudioBuffer<float> ours (2, 1024);
    fillNoise (ours, random, 0.9f);
    // The reference processes a copy of the same noise, so any difference comes from the
    // processing alone.
    juce::AudioBuffer<float> theirs (ours);

    processCompressor (state, params, blockOf (ours));
    auto theirBlock = blockOf (theirs);
    reference.process (juce::dsp::ProcessContextReplacing<float> (theirBlock));

    const auto makeup = juce::Decibels::decibelsToGain (6.0f);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 1024; ++i)
            ASSERT_FLOAT_EQ (ours.getSample (channel, i), theirs.getSample (channel, i) * makeup);
}

// The band compressor computes JUCE's law with the same operations: equal bit for bit, whether
// the settings come before or after preparation and across blocks.
TEST (AudioModules, BandCompressorMatchesJuceCompressorBitForBit)
{
    struct Case { double sampleRate; float thresholdDb; float ratio; float attackMs; float releaseMs; bool setBeforePrepare; };
    // The cases cover three sample rates and both setter orders. They also include extreme times
    // and a ratio of 1 at 0 dB, which gives no compression.
    const Case cases[] {
        { 48000.0, -20.0f, 4.0f, 10.0f, 100.0f, false },
        { 44100.0, -35.5f, 20.0f, 0.1f, 1000.0f, true },
        { 96000.0, 0.0f, 1.0f, 0.0f, 0.0f, false },      // no compression; times below 1 us are instant
        { 48000.0, -60.0f, 2.5f, 250.0f, 5.0f, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.thresholdDb) + " dB, ratio " + std::to_string (c.ratio));
        juce::dsp::Compressor<float> theirs;
        BandCompressor ours;
        // A generic lambda, so both compressor types receive the same four setter calls.
        const auto configure = [&c] (auto& compressor)
        {
            compressor.setThreshold (c.thresholdDb);
            compressor.setRatio (c.ratio);
            compressor.setAttack (c.attackMs);
            compressor.setRelease (c.releaseMs);
        };

        if (c.setBeforePrepare)
        {
            configure (theirs);
            configure (ours);
        }

        theirs.prepare ({ c.sampleRate, 512, 2 });
        ours.prepare ({ c.sampleRate, 512, 2 });

        if (! c.setBeforePrepare)
        {
            configure (theirs);
            configure (ours);
        }

        // A single seed shared across the eight blocks. Loud blocks at 0.9 alternate with quiet
        // ones at 0.05, so both attack and release paths are compared.
        juce::Random random (3);
        for (int block = 0; block < 8; ++block)
        {
            juce::AudioBuffer<float> input (2, 512);
            fillNoise (input, random, block % 2 == 0 ? 0.9f : 0.05f);
            auto expected = input;
            auto expectedBlock = blockOf (expected);
            theirs.process (juce::dsp::ProcessContextReplacing<float> (expectedBlock));
            ours.process (blockOf (input));

            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < 512; ++i)
                    ASSERT_EQ (input.getSample (channel, i), expected.getSample (channel, i)) << "block " << block << " sample " << i;
        }
    }
}

// With the defaults a constant 2.0 comes out at exactly 1.0, which is a 0 dB ceiling. The reported
// reduction is 20·log10(1/2) ≈ −6.0206 dB.
TEST_F (AudioModule, LimiterHoldsTheCeiling)
{
    set ("LimEnabled", 1.0f);
    juce::AudioBuffer<float> buffer (2, 256);

    fillConstant (buffer, 2.0f);
    processLimiter (state, params, blockOf (buffer), fs);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ (buffer.getSample (0, i), 1.0f);
    EXPECT_NEAR (state.limiterReductionDb, -6.0206f, 1.0e-3f);

    // Noise with overs, short release, with and without the midpoint test.
    set ("LimCeiling", -6.0f);
    set ("LimRelease", 1.0f);
    // −6 dB is a gain of about 0.501. Noise at amplitude 4 overshoots it on most samples.
    const auto ceiling = juce::Decibels::decibelsToGain (-6.0f);
    juce::Random random (5);

    // The same 50-block run is done without and then with the midpoint detection.
    for (const auto truePeak : { 0.0f, 1.0f })
    {
        set ("LimTruePeak", truePeak);
        for (int block = 0; block < 50; ++block)
        {
            fillNoise (buffer, random, 4.0f);
            processLimiter (state, params, blockOf (buffer), fs);
            // getMagnitude(0, 256) covers both channels. The relative margin of 1e-6 allows float
            // rounding at the ceiling.
            EXPECT_LE (buffer.getMagnitude (0, 256), ceiling * 1.000001f);
            EXPECT_LT (state.limiterReductionDb, 0.0f);
        }
    }

    set ("LimEnabled", 0.0f);
    processLimiter (state, params, blockOf (buffer), fs);
    // Switching the limiter off reports no reduction.
    EXPECT_EQ (state.limiterReductionDb, 0.0f);
}

// With an instant release (1 ms at 1 Hz) the envelope is the detected peak of the last sample.
TEST_F (AudioModule, LimiterTruePeakMidpoint)
{
    set ("LimEnabled", 1.0f);
    set ("LimRelease", 1.0f);
    set ("LimCeiling", 0.0f);
    // At 1 Hz a 1 ms release is far shorter than one sample, so the envelope equals the detected
    // level of the last sample.
    constexpr double slowRate = 1.0;
    juce::AudioBuffer<float> pair (1, 2);
    pair.setSample (0, 0, 0.9f);
    pair.setSample (0, 1, 0.1f);

    processLimiter (state, params, blockOf (pair), slowRate);
    // Without midpoint detection only the sample itself counts, so the last value, 0.1, becomes
    // the envelope.
    EXPECT_FLOAT_EQ (state.limiterEnvelope, 0.1f);

    set ("LimTruePeak", 1.0f);
    pair.setSample (0, 0, 0.9f);
    pair.setSample (0, 1, 0.1f);
    processLimiter (state, params, blockOf (pair), slowRate);
    // With midpoint detection the pair 0.9, 0.1 adds the midpoint (0.9 + 0.1) / 2 = 0.5, which
    // exceeds 0.1.
    EXPECT_FLOAT_EQ (state.limiterEnvelope, 0.5f);

    // The first sample of a block is judged on its own value.
    juce::AudioBuffer<float> single (1, 1);
    single.setSample (0, 0, 0.1f);
    processLimiter (state, params, blockOf (single), slowRate);
    // A one-sample block has no earlier sample within the block, so the 0.1 from the previous
    // block's end plays no part.
    EXPECT_FLOAT_EQ (state.limiterEnvelope, 0.1f);

    // The midpoint is taken from the limited previous sample: 1.8 becomes 0.9 at a ceiling of 0.9.
    set ("LimCeiling", juce::Decibels::gainToDecibels (0.9f));
    pair.setSample (0, 0, 1.8f);
    pair.setSample (0, 1, 0.1f);
    processLimiter (state, params, blockOf (pair), slowRate);
    EXPECT_NEAR (pair.getSample (0, 0), 0.9f, 1.0e-3f);
    // If the unlimited 1.8 were used, the midpoint would be 0.95. The test expects (0.9 + 0.1) / 2
    // = 0.5.
    EXPECT_NEAR (state.limiterEnvelope, 0.5f, 1.0e-3f);
}

// Drives sidechain type 1 from an explicit key buffer, with the compressor's threshold and ratio
// set for the law.
TEST_F (AudioModule, ExternalKeyDucking)
{
    set ("ScEnabled", 1.0f);
    set ("ScType", 1.0f);
    set ("ScMix", 1.0f);
    set ("CompThreshold", -20.0f);
    set ("CompRatio", 4.0f);

    // Unfiltered key: the follower sees the key's own level.
    state.keyFiltersReady = false;
    juce::AudioBuffer<float> key (2, 480), keyScratch (2, 480), main (2, 480);
    // −10 dB is a gain of about 0.3162 on both key channels.
    fillConstant (key, juce::Decibels::decibelsToGain (-10.0f));

    BandBlockContext context;
    context.sampleRate = fs;
    context.keySource = &key;
    context.keySourceChannels = 2;
    context.keyBuffer = &keyScratch;
    context.keyChannels = 2;

    // 100 blocks of 480 samples is one second of key at a steady level. The trace gives −7.5 dB, a
    // gain of about 0.4217 on the main signal.
    for (int block = 0; block < 100; ++block)
    {
        fillConstant (main, 0.5f);
        processSidechain (state, params, blockOf (main), context);
    }

    // -20 + (-10 + 20) / 4 - (-10) = -7.5 dB
    EXPECT_NEAR (main.getSample (1, 479) / 0.5f, 0.4217f, 1.0e-3f);

    // Half the mix: half the way to the ducked gain.
    set ("ScMix", 0.5f);
    fillConstant (main, 0.5f);
    processSidechain (state, params, blockOf (main), context);
    // After a single block at the new mix the gain is already halfway: 1 + 0.5 × (0.4217 − 1) ≈
    // 0.7109.
    EXPECT_NEAR (main.getSample (0, 479) / 0.5f, 1.0f + 0.5f * (0.4217f - 1.0f), 1.0e-3f);

    // No key source: nothing happens.
    context.keySourceChannels = 0;
    fillConstant (main, 0.5f);
    processSidechain (state, params, blockOf (main), context);
    // With no key channels the block passes through bit-exact.
    EXPECT_EQ (main.getSample (0, 100), 0.5f);
}

// With FreqHz 2000 and SoloWidth 2, the key is band-limited from 2000 / 2 = 1000 Hz to 2000 × 2 =
// 4000 Hz. This is an even split in octaves around the band frequency.
TEST_F (AudioModule, ExternalKeyFilterFollowsTheBand)
{
    set ("ScEnabled", 1.0f);
    set ("ScType", 1.0f);
    set ("FreqHz", 2000.0f);
    set ("SoloWidth", 2.0f);
    BandDspCache cache;
    // The key filter coefficients come from this update. Running processSidechain first would
    // leave them unset.
    updateBandDsp (state, cache, params, 2, fs); // as each block does, before the modules run
    juce::AudioBuffer<float> key (1, 256), keyScratch (2, 256), main (1, 256);
    // Silent buffers, because only the coefficients are compared and not the audio.
    key.clear();
    main.clear();

    BandBlockContext context;
    context.sampleRate = fs;
    context.keySource = &key;
    context.keySourceChannels = 1;
    context.keyBuffer = &keyScratch;
    context.keyChannels = 1;
    processSidechain (state, params, blockOf (main), context);

    IirStage highPass, lowPass;
    highPass.setCoefficients (juce::dsp::IIR::ArrayCoefficients<float>::makeHighPass (fs, 1000.0f, 0.707f));
    lowPass.setCoefficients (juce::dsp::IIR::ArrayCoefficients<float>::makeLowPass (fs, 4000.0f, 0.707f));
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_FLOAT_EQ (state.keyHighPass.getNormalisedCoefficients()[i], highPass.getNormalisedCoefficients()[i]);
        EXPECT_FLOAT_EQ (state.keyLowPass.getNormalisedCoefficients()[i], lowPass.getNormalisedCoefficients()[i]);
    }
}

TEST_F (AudioModule, PumpWrapsOncePerPeriod)
{
    set ("ScEnabled", 1.0f);
    set ("ScMix", 0.5f);
    set ("ScPunch", 0.5f);
    set ("ScRate", 2.0f);
    // One step of an exponential decay with a 265 ms time constant at fs, that is, over 12720
    // samples.
    const auto k = static_cast<float> (std::exp (-1.0 / (265.0 * 0.001 * fs)));

    BandBlockContext context;
    context.sampleRate = fs;
    context.tempo = 120.0;

    // ScRate 2 at 120 bpm gives a 24000-sample period. 13 blocks of 4000 samples reach both wraps,
    // at samples 23999 and 47999.
    juce::AudioBuffer<float> buffer (1, 4000);
    std::vector<float> gains;
    for (int block = 0; block < 13; ++block)
    {
        fillConstant (buffer, 1.0f);
        processSidechain (state, params, blockOf (buffer), context);
        gains.insert (gains.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 4000);
    }

    EXPECT_EQ (gains[23998], 1.0f);
    EXPECT_NEAR (gains[23999], 1.0f - 0.5f * k, 1.0e-6f); // not 1 - m: the decay applies at once
    // The margin checks that the decay really starts in the wrap sample: 0.5 × (1 − k) ≈ 3.9e-5,
    // which is above 3e-5.
    EXPECT_GT (gains[23999] - 0.5f, 3.0e-5f);
    // The first period has recovered by its last sample, so the gain just before the second wrap
    // is above the ducked value.
    EXPECT_GT (gains[47998], gains[23999]);
    EXPECT_NEAR (gains[47999], 1.0f - 0.5f * k, 1.0e-6f);
}
