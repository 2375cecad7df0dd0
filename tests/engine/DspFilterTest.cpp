// Band filters: the IIR stages, the coefficient sets per mode and slope, and the band-pass edges.
#include "AudioTestSupport.h"

#include "engine/BandDsp.h"

#include <gtest/gtest.h>

#include <bit>
#include <optional>

using namespace kestrelwave;
using namespace kestrelwave::testing;
using Makers = juce::dsp::IIR::ArrayCoefficients<float>;

namespace
{
// Wraps a second-order set in a fresh stage, giving the expected values that installed stages are
// compared with.
IirStage stageWith (const std::array<float, 6>& raw)
{
    IirStage stage;
    stage.setCoefficients (raw);
    return stage;
}

// ASSERT inside a void helper returns from the helper only. An order mismatch therefore skips the
// coefficient checks while the calling test goes on. The five normalised coefficients are compared
// within EXPECT_FLOAT_EQ's four-ULP tolerance, not bit for bit.
void expectSameCoefficients (const IirStage& actual, const IirStage& expected)
{
    ASSERT_EQ (actual.getOrder(), expected.getOrder());
    for (size_t i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ (actual.getNormalisedCoefficients()[i], expected.getNormalisedCoefficients()[i]) << "coefficient " << i;
}
} // namespace

// The stages must filter exactly as JUCE's IIR filter does with the same coefficient set,
// including the memory kept across a retune and cleared by an order change.
TEST (DspFilter, StageMatchesJuceFilterBitForBit)
{
    constexpr double fs = 48000.0;
    juce::Random random (7);
    juce::AudioBuffer<float> noise (1, 4096);
    fillNoise (noise, random, 0.8f);

    // JUCE's makers return four values for first-order sets and six for second-order ones. Each
    // case carries both arrays and a flag choosing which one to install.
    struct Case { const char* name; std::array<float, 4> firstOrder; std::array<float, 6> secondOrder; bool useFirstOrder; };
    const Case cases[] {
        { "first-order high-pass", Makers::makeFirstOrderHighPass (fs, 300.0f), {}, true },
        { "first-order low-pass", Makers::makeFirstOrderLowPass (fs, 3000.0f), {}, true },
        { "high-pass", {}, Makers::makeHighPass (fs, 120.0f, 0.707f), false },
        { "low shelf", {}, Makers::makeLowShelf (fs, 200.0f, 0.9f, 2.5f), false },
        { "high shelf", {}, Makers::makeHighShelf (fs, 5000.0f, 0.5f, 0.3f), false },
        { "peak", {}, Makers::makePeakFilter (fs, 1000.0f, 3.0f, 3.981f), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        IirStage stage;
        juce::dsp::IIR::Filter<float> reference;

        if (c.useFirstOrder)
        {
            stage.setCoefficients (c.firstOrder);
            reference.coefficients = new juce::dsp::IIR::Coefficients<float> (c.firstOrder);
        }
        else
        {
            stage.setCoefficients (c.secondOrder);
            reference.coefficients = new juce::dsp::IIR::Coefficients<float> (c.secondOrder);
        }
        // Clears the JUCE filter's state, so both filters start from silent memories.
        reference.reset();

        juce::AudioBuffer<float> ours (noise), theirs (noise);
        juce::dsp::AudioBlock<float> theirBlock (theirs);

        // Two halves, with a retune of the same order in between: memory carries over.
        stage.processChannel (ours.getWritePointer (0), 0, 2048);
        auto firstHalf = theirBlock.getSubBlock (0, 2048);
        reference.process (juce::dsp::ProcessContextReplacing<float> (firstHalf));

        // The retune is second order, so only second-order cases get it, and first-order cases
        // simply continue across the split. Assigning through *reference.coefficients changes the
        // shared object in place, so the JUCE filter keeps its state, as the stage must.
        const auto retune = Makers::makeHighPass (fs, 80.0f, 1.2f);
        if (! c.useFirstOrder)
        {
            stage.setCoefficients (retune);
            *reference.coefficients = retune;
        }

        // Points at the second half of the same channel. The 0 selects the stage's memory slot for
        // channel 0.
        stage.processChannel (ours.getWritePointer (0, 2048), 0, 2048);
        auto secondHalf = theirBlock.getSubBlock (2048, 2048);
        reference.process (juce::dsp::ProcessContextReplacing<float> (secondHalf));

        // ASSERT_EQ on floats demands identical values, not closeness.
        for (int i = 0; i < 4096; ++i)
            ASSERT_EQ (ours.getSample (0, i), theirs.getSample (0, i)) << "sample " << i;
    }
}

// Running stages as a pipeline (stages and channels side by side in vectors, several passes
// for long cascades, filling and draining at the block's edges) must not change a single bit
// of the output or of the memories, whatever the cascade's length and the block's.
TEST (DspFilter, SeriesMatchesStageByStage)
{
    constexpr double fs = 44100.0;
    juce::Random random (17);
    struct Case { int count; int firstOrderAt; };
    // Each case gives a cascade length and the index of one first-order stage (-1: none). Crossed
    // with two channel counts and four block sizes, that makes 112 runs.
    const Case cases[] { { 1, -1 }, { 2, -1 }, { 3, -1 }, { 4, -1 }, { 5, -1 }, { 7, -1 }, { 9, -1 }, { 11, -1 },
                         { 12, -1 }, { 13, -1 }, { 25, -1 }, { 55, -1 }, { 6, 2 }, { 3, 0 } };

    for (const auto channels : { 1, 2 })
    {
        for (const auto& c : cases)
        {
            for (const auto blockSize : { 1, 2, 5, 777 })
            {
                SCOPED_TRACE (std::to_string (channels) + " channels, " + std::to_string (c.count) + " stages, blocks of "
                              + std::to_string (blockSize));
                // Both vectors are sized once and never grow, so the pointers taken into series
                // stay valid.
                std::vector<IirStage> series ((size_t) c.count), single ((size_t) c.count);
                std::vector<IirStage*> pointers;

                for (int k = 0; k < c.count; ++k)
                {
                    for (auto* stage : { &series[(size_t) k], &single[(size_t) k] })
                    {
                        // Twin stages get identical coefficients: a 5 kHz first-order low-pass at
                        // firstOrderAt, otherwise bells at 60·(k+1) Hz with Q 0.6 + 0.1·(k mod 7)
                        // and gain 1.5. For example, k = 8 gives 540 Hz with Q 0.7.
                        if (k == c.firstOrderAt)
                            stage->setCoefficients (Makers::makeFirstOrderLowPass (fs, 5000.0f));
                        else
                            stage->setCoefficients (Makers::makePeakFilter (fs, 60.0f * (float) (k + 1), 0.6f + 0.1f * (float) (k % 7), 1.5f));
                    }
                    pointers.push_back (&series[(size_t) k]);
                }

                juce::AudioBuffer<float> a (channels, blockSize);
                juce::AudioBuffer<float> b (channels, blockSize);

                // Each of the three passes uses fresh noise, so memories left by one call must
                // carry into the next in both paths. The reference path runs every stage over the
                // whole block, one channel at a time, before moving to the next stage.
                for (int pass = 0; pass < 3; ++pass)
                {
                    fillNoise (a, random, 0.7f);
                    b.makeCopyOf (a);
                    IirStage::processSeries (pointers.data(), c.count, juce::dsp::AudioBlock<float> (a));
                    for (int k = 0; k < c.count; ++k)
                        for (int ch = 0; ch < channels; ++ch)
                            single[(size_t) k].processChannel (b.getWritePointer (ch), ch, blockSize);

                    for (int ch = 0; ch < channels; ++ch)
                        for (int i = 0; i < blockSize; ++i)
                            ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << "pass " << pass << " channel " << ch << " sample " << i;
                }

                // Every stage's per-channel memory must match too, not only the output.
                for (int ch = 0; ch < channels; ++ch)
                    for (int k = 0; k < c.count; ++k)
                        ASSERT_EQ (series[(size_t) k].getMemory (ch), single[(size_t) k].getMemory (ch)) << "stage " << k;
            }
        }
    }
}

// A 0 dB bell or shelf whose normalised coefficients come out as b0 = 1, b1 = a1 and b2 = a2 is an
// exact identity in the transposed direct form II: with a silent memory, y = x * 1 + 0 and both
// memories become x * b - x * a (+ 0) = 0, so the memory stays silent and the output is x + 0,
// which is what the engine computes instead of running the stage. Most 0 dB settings are such
// identities; the rest (b0 a rounding step from 1) are not and must keep running.
TEST (DspFilter, IdentityStageKeepsASilentMemory)
{
    // The stage and addIdentityPass run under the same denormal setting for this scope.
    juce::ScopedNoDenormals noDenormals;
    juce::Random random (23);
    auto identities = 0, others = 0;
    std::optional<std::array<float, 6>> firstIdentity;

    juce::AudioBuffer<float> input (2, 300);
    fillNoise (input, random, 0.9f);
    // Edge inputs placed among the noise: -0.0, which x·1 + 0 turns into +0.0; the smallest
    // denormal; a negative denormal; and a large value. The bit-level comparison below catches any
    // difference in how the two paths handle them.
    input.setSample (0, 3, -0.0f);
    input.setSample (1, 4, std::numeric_limits<float>::denorm_min());
    input.setSample (0, 5, -1.0e-40f);
    input.setSample (1, 6, 3.0e4f);

    for (const auto fs : { 44100.0, 48000.0, 96000.0 })
    {
        // A geometric sweep from 20 Hz in 1.19× steps to just below 20 kHz, crossed with four Qs,
        // three filter kinds and three sample rates, all at a linear gain of 1.
        for (float frequency = 20.0f; frequency < 20000.0f; frequency *= 1.19f)
        {
            for (const auto q : { 0.1f, 0.707f, 1.41f, 10.0f })
            {
                const std::array<float, 6> sets[] { Makers::makePeakFilter (fs, frequency, q, 1.0f),
                                                     Makers::makeLowShelf (fs, frequency, q, 1.0f),
                                                     Makers::makeHighShelf (fs, frequency, q, 1.0f) };

                for (const auto& raw : sets)
                {
                    auto stage = stageWith (raw);

                    // isIdentity takes a channel count and checks the coefficients plus that many
                    // channels' memories. Sets that fail are only counted.
                    if (! stage.isIdentity (2))
                    {
                        ++others;
                        continue;
                    }

                    ++identities;
                    // The first identity set found is kept for the ringing check at the end.
                    if (! firstIdentity.has_value())
                        firstIdentity = raw;

                    auto filtered = input;
                    auto passed = input;
                    stage.process (juce::dsp::AudioBlock<float> (filtered));
                    IirStage::addIdentityPass (passed.getArrayOfWritePointers(), 2, 300);

                    // After 300 samples, including the edge inputs, the stage's memories must
                    // still be exactly zero.
                    ASSERT_EQ (stage.getMemory (0), (std::array<float, 2> {})) << frequency << " Hz at " << fs;
                    ASSERT_EQ (stage.getMemory (1), (std::array<float, 2> {}));
                    ASSERT_TRUE (stage.isIdentity (2));

                    for (int ch = 0; ch < 2; ++ch)
                        for (int i = 0; i < 300; ++i)
                            ASSERT_EQ (std::bit_cast<std::uint32_t> (filtered.getSample (ch, i)), std::bit_cast<std::uint32_t> (passed.getSample (ch, i)))
                                << frequency << " Hz at " << fs << ", channel " << ch << " sample " << i;
                }
            }
        }
    }

    // Identities must outnumber the other sets more than twice over. At least one non-identity set
    // must turn up, so that branch is exercised.
    EXPECT_GT (identities, 2 * others);
    EXPECT_GT (others, 0);

    // A lone -0.0 must come out as +0.0, just as the stage's x·1 + 0 would give.
    float zero[] { -0.0f };
    float* zeroChannel[] { zero };
    IirStage::addIdentityPass (zeroChannel, 1, 1);
    EXPECT_FALSE (std::signbit (zero[0]));

    // A boost is no identity, nor are identity coefficients over a memory that still rings.
    EXPECT_FALSE (stageWith (Makers::makePeakFilter (48000.0, 1000.0f, 1.0f, 1.01f)).isIdentity (2));
    ASSERT_TRUE (firstIdentity.has_value());
    // A gain-2 bell fed an impulse on channel 1 leaves that channel's memory ringing. Same-order
    // identity coefficients keep that memory, so the two-channel check fails while the
    // channel-0-only check passes.
    auto ringing = stageWith (Makers::makePeakFilter (48000.0, 1000.0f, 1.0f, 2.0f));
    float impulse[] { 1.0f, 0.0f };
    ringing.processChannel (impulse, 1, 2);
    ringing.setCoefficients (*firstIdentity);
    EXPECT_FALSE (ringing.isIdentity (2));
    EXPECT_TRUE (ringing.isIdentity (1)); // channel 0 is silent
}

TEST (DspFilter, OrderChangeClearsMemorySameOrderKeepsIt)
{
    IirStage stage;
    stage.setCoefficients (Makers::makeHighPass (48000.0, 100.0f, 0.707f));
    float samples[64];
    std::fill (std::begin (samples), std::end (samples), 0.5f);
    // A constant 0.5 through a high-pass leaves channel 1's memory non-zero.
    stage.processChannel (samples, 1, 64);
    ASSERT_NE (stage.getMemory (1)[0], 0.0f);

    stage.setCoefficients (Makers::makeHighPass (48000.0, 200.0f, 0.707f));
    EXPECT_NE (stage.getMemory (1)[0], 0.0f);

    stage.setCoefficients (Makers::makeFirstOrderHighPass (48000.0, 200.0f));
    EXPECT_EQ (stage.getMemory (1)[0], 0.0f);
    EXPECT_EQ (stage.getOrder(), 1);
}

// HPF at its own cutoff: every Butterworth-like stage (Q 0.707, or first order) loses 3.01 dB.
TEST (DspFilter, HighPassLosesThreeDecibelsPerStageAtItsCutoff)
{
    constexpr double fs = 48000.0;
    // Stage counts for slope indices 0 to 6. Index 0 is one first-order stage; the rest are
    // second-order.
    const int expectedStages[] { 1, 1, 2, 4, 8, 10, 11 };

    for (int slope = 0; slope <= 6; ++slope)
    {
        SCOPED_TRACE ("slope index " + std::to_string (slope));
        KestrelwaveAudioProcessor p;
        keepOnlyBand (p, 1);
        setBandParameter (p, 1, "Mode", 0.0f);
        setBandParameter (p, 1, "FilterSlope", static_cast<float> (slope));
        setBandParameter (p, 1, "FreqHz", 1000.0f);
        p.prepareToPlay (fs, 480);

        EXPECT_EQ (p.bandStates[1].activeStageCount, expectedStages[slope]);
        EXPECT_EQ (p.bandStates[1].eqStages[0].getOrder(), slope == 0 ? 1 : 2);

        // A second-order stage at its cutoff passes |H| = Q; the parameter's 0.01 grid stores the
        // default Q 0.707 as 0.71 (-2.975 dB), a first-order stage passes 1/sqrt(2) (-3.0103 dB).
        const auto q = static_cast<double> (p.apvts.getRawParameterValue ("band1Q")->load());
        // The expected total is the per-stage loss times the stage count. For slope 3: 20·log10
        // (0.71) ≈ -2.975 dB × 4 = -11.90 dB, within 0.02 dB.
        const auto perStageDb = slope == 0 ? -3.0103 : 20.0 * std::log10 (q);
        EXPECT_NEAR (perStageDb, -3.01, 0.04);

        // 1.5 s in 480-sample blocks: 150 blocks, the last 100 measured.
        const auto gainDb = measureSineGainDb (p, 1000.0, fs, 480, 1.5);
        EXPECT_NEAR (gainDb, perStageDb * expectedStages[slope], 0.005 * expectedStages[slope]);
    }
}

TEST (DspFilter, CoefficientSetPerModeAndBand)
{
    constexpr double fs = 48000.0;
    struct Case { int band; int mode; int slope; float gainDb; IirStage expected; float levelGain; int stages; };
    IirStage firstOrderLowPass;
    firstOrderLowPass.setCoefficients (Makers::makeFirstOrderLowPass (fs, 500.0f));

    // Modes 0 (high-pass) and 1 (low-pass) put Gain into levelGain (-6 dB → 0.501187, +3 dB →
    // 1.412538) and repeat the stage per slope (slope 3 → 4, slope 5 → 10). Slope 0 gives one
    // first-order stage. Mode 2 is a low shelf on band 2 and a high shelf on band 3, and mode 3 is
    // a bell. These carry the gain in the filter (+6 dB → 1.995262, -12 dB → 0.251189) and leave
    // levelGain at 1.
    const Case cases[] {
        { 0, 0, 3, -6.0f, stageWith (Makers::makeHighPass (fs, 500.0f, 0.9f)), 0.501187f, 4 },
        { 1, 1, 5, 3.0f, stageWith (Makers::makeLowPass (fs, 500.0f, 0.9f)), 1.412538f, 10 },
        { 1, 1, 0, 0.0f, firstOrderLowPass, 1.0f, 1 },
        { 2, 2, 6, 6.0f, stageWith (Makers::makeLowShelf (fs, 500.0f, 0.9f, 1.995262f)), 1.0f, 1 },
        { 3, 2, 6, 6.0f, stageWith (Makers::makeHighShelf (fs, 500.0f, 0.9f, 1.995262f)), 1.0f, 1 },
        { 4, 3, 4, -12.0f, stageWith (Makers::makePeakFilter (fs, 500.0f, 0.9f, 0.251189f)), 1.0f, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("band " + std::to_string (c.band) + " mode " + std::to_string (c.mode));
        BandDspState state;
        prepareBandDsp (state, { fs, 512, 2 });
        BandFilterSettings settings;
        settings.mode = c.mode;
        settings.slopeIndex = c.slope;
        settings.gainDb = c.gainDb;
        settings.q = 0.9f;
        settings.freqHz = 500.0f;
        installBandFilter (state, c.band, settings, fs);

        EXPECT_EQ (state.activeStageCount, c.stages);
        // Every active stage of a cascade has the same coefficients.
        for (int stage = 0; stage < c.stages; ++stage)
            expectSameCoefficients (state.eqStages[static_cast<size_t> (stage)], c.expected);
        EXPECT_NEAR (state.levelGain.getGainLinear(), c.levelGain, 1.0e-5f);
    }
}

TEST (DspFilter, CutoffClampAndMinimumQ)
{
    BandFilterSettings settings;
    settings.mode = 1;
    settings.freqHz = 20000.0f;
    settings.q = 0.001f;

    BandDspState at44;
    installBandFilter (at44, 0, settings, 44100.0);
    // At 44.1 kHz the 20 kHz cutoff is clamped to 19845 Hz (0.45 × 44100), and Q 0.001 is raised
    // to 0.01.
    expectSameCoefficients (at44.eqStages[0], stageWith (Makers::makeLowPass (44100.0, 19845.0f, 0.01f)));

    BandDspState at96;
    installBandFilter (at96, 0, settings, 96000.0);
    // At 96 kHz, 0.45 × fs is 43200 Hz, so 20 kHz stays, while the Q floor still applies.
    expectSameCoefficients (at96.eqStages[0], stageWith (Makers::makeLowPass (96000.0, 20000.0f, 0.01f)));
}

// Low shelf for bands 0..2, high shelf for 3 and 4: a +12 dB shelf at 1 kHz lifts 60 Hz only on
// the low side and 12 kHz only on the high side.
TEST (DspFilter, ShelfSideDependsOnTheBand)
{
    constexpr double fs = 48000.0;

    for (int band = 0; band < numBands; ++band)
    {
        SCOPED_TRACE ("band " + std::to_string (band));
        KestrelwaveAudioProcessor p;
        keepOnlyBand (p, band);
        setBandParameter (p, band, "Mode", 2.0f);
        setBandParameter (p, band, "FreqHz", 1000.0f);
        setBandParameter (p, band, "Gain", 12.0f);
        p.prepareToPlay (fs, 512);

        // Each measurement lasts 1 s in 512-sample blocks: 93 blocks, all measured, with no
        // settling time left out. The second measurement continues from the filter state the first
        // one left.
        const auto lowGain = measureSineGainDb (p, 60.0, fs, 512, 1.0);
        const auto highGain = measureSineGainDb (p, 12000.0, fs, 512, 1.0);
        const auto lowShelf = band < 3;
        EXPECT_NEAR (lowGain, lowShelf ? 12.0 : 0.0, 0.3);
        EXPECT_NEAR (highGain, lowShelf ? 0.0 : 12.0, 0.3);
    }
}

TEST (DspFilter, BellBoostAtItsCentreAndLevelGainOnlyInPassModes)
{
    constexpr double fs = 48000.0;
    KestrelwaveAudioProcessor p;
    keepOnlyBand (p, 2);
    setBandParameter (p, 2, "FreqHz", 1000.0f);
    setBandParameter (p, 2, "Gain", 12.0f);
    setBandParameter (p, 2, "Q", 2.0f);
    p.prepareToPlay (fs, 512);

    // +12 dB is a linear factor of about 3.981 at the centre, while levelGain stays exactly 1 in
    // bell mode.
    EXPECT_NEAR (std::pow (10.0, measureSineGainDb (p, 1000.0, fs, 512, 1.0) / 20.0), 3.981, 0.01);
    EXPECT_EQ (p.bandStates[2].levelGain.getGainLinear(), 1.0f);

    // As a high-pass far below the signal, the Gain control is the band's output level (the
    // first stage keeps the bell's memory, so the switch rings for a while first).
    setBandParameter (p, 2, "Mode", 0.0f);
    setBandParameter (p, 2, "FreqHz", 40.0f);
    setBandParameter (p, 2, "Gain", -6.0f);
    // 3 s in 512-sample blocks is 281 blocks, of which the last 93 are measured, leaving about 2 s
    // for the ringing to die away. At 5 kHz the 40 Hz high-pass passes almost everything, so the
    // result is the -6 dB level.
    EXPECT_NEAR (measureSineGainDb (p, 5000.0, fs, 512, 3.0), -6.0, 0.05);

}

TEST (DspFilter, GainChangeInPassModeReinstallsTheCascade)
{
    KestrelwaveAudioProcessor p;
    keepOnlyBand (p, 0);
    setBandParameter (p, 0, "Mode", 0.0f);
    setBandParameter (p, 0, "FilterSlope", 2.0f);
    setBandParameter (p, 0, "FreqHz", 200.0f);
    p.prepareToPlay (48000.0, 256);

    juce::AudioBuffer<float> buffer (2, 256);
    juce::Random random (3);
    fillNoise (buffer, random, 0.5f);
    process (p, buffer);

    auto& state = p.bandStates[0];
    // Both stages must hold memory before the change, so a cleared memory afterwards shows that a
    // reinstall happened.
    ASSERT_NE (state.eqStages[0].getMemory (0)[0], 0.0f);
    ASSERT_NE (state.eqStages[1].getMemory (0)[0], 0.0f);
    const auto firstMemory = state.eqStages[0].getMemory (0);

    setBandParameter (p, 0, "Gain", -3.0f);
    // Called directly, outside processBlock, so the reinstall can be observed on its own.
    updateBandDsp (state, p.bandCaches[0], p.bandParams[0], 0, 48000.0);

    // The first stage keeps its memory while the second is cleared. The cache holds -3 dB, and
    // levelGain is 10^(-3/20) ≈ 0.70795.
    EXPECT_EQ (state.eqStages[0].getMemory (0), firstMemory);
    EXPECT_EQ (state.eqStages[1].getMemory (0)[0], 0.0f);
    EXPECT_EQ (state.eqStages[1].getMemory (0)[1], 0.0f);
    EXPECT_EQ (p.bandCaches[0].gainDb, -3.0f);
    EXPECT_NEAR (state.levelGain.getGainLinear(), 0.70795f, 1.0e-4f);
}

TEST (DspFilter, UpdateWithoutPreparationOnlyFillsTheCache)
{
    KestrelwaveAudioProcessor p;
    BandDspState state;
    BandDspCache cache;
    // Band 3's defaults reach the cache (mode 3, 261.63 Hz, slope 1, ratio 4) even though the
    // state was never prepared.
    updateBandDsp (state, cache, p.bandParams[3], 3, 48000.0);

    EXPECT_EQ (cache.mode, 3);
    EXPECT_NEAR (cache.freqHz, 261.63f, 0.01f);
    EXPECT_EQ (cache.slopeIndex, 1);
    EXPECT_EQ (cache.compRatio, 4.0f);
    // No coefficients were installed: the first stage still passes its input through.
    EXPECT_EQ (state.eqStages[0].getNormalisedCoefficients()[0], 1.0f);
    EXPECT_EQ (state.eqStages[0].getOrder(), 1);

    // Missing filter parameters leave everything alone.
    BandParameterPointers missing;
    // A default cache has mode -1, and an empty BandParameterPointers gives updateBandDsp nothing
    // to read, so the cache keeps that value.
    BandDspCache untouched;
    updateBandDsp (state, untouched, missing, 0, 48000.0);
    EXPECT_EQ (untouched.mode, -1);
}

TEST (DspFilter, BandPassEdges)
{
    struct Case { double fs, centre, width, low, high; };
    // The cases fit edges of centre · 2^(∓width/2), with width in octaves, bounded by 20 Hz and
    // 0.45·fs. 1000 Hz over one octave gives 707.107 and 1414.214. 25 Hz over four octaves gives
    // 6.25, raised to 20, and 100. 15000 Hz over two octaves at 44.1 kHz gives 7500 and 30000,
    // lowered to 19845.
    const Case cases[] {
        { 48000.0, 1000.0, 1.0, 707.107, 1414.214 },
        { 48000.0, 25.0, 4.0, 20.0, 100.0 },
        { 44100.0, 15000.0, 2.0, 7500.0, 19845.0 },
    };

    for (const auto& c : cases)
    {
        const auto edges = bandPassEdges (c.fs, c.centre, c.width);
        EXPECT_NEAR (edges.lowHz, c.low, 0.001);
        EXPECT_NEAR (edges.highHz, c.high, 0.001);
    }

    BandDspState state;
    updateSoloFilters (state, 48000.0, 1000.0, 1.0);
    EXPECT_EQ (state.soloHighPass.getOrder(), 1); // not ready yet: untouched

    // Once prepared, the solo filters become Q 0.707 high- and low-passes at the low and high
    // edges.
    prepareBandDsp (state, { 48000.0, 512, 2 });
    updateSoloFilters (state, 48000.0, 1000.0, 1.0);
    expectSameCoefficients (state.soloHighPass, stageWith (Makers::makeHighPass (48000.0, 707.10678f, 0.707f)));
    expectSameCoefficients (state.soloLowPass, stageWith (Makers::makeLowPass (48000.0, 1414.2136f, 0.707f)));
}
