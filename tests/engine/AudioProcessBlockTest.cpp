// Whole blocks through the processor: bypass, master section, band order and chain slots, solo,
// mid/side, tempo, sidechain layouts and blocks longer than the prepared size.
#include "AudioTestSupport.h"

#include "engine/BandModules.h"

#include <gtest/gtest.h>

using namespace kestrelwave;
using namespace kestrelwave::testing;

namespace
{
// Sample rate used to prepare every processor in this file.
constexpr double fs = 48000.0;

// Each call seeds its own generator, so equal seeds always give equal buffers.
juce::AudioBuffer<float> noiseBlock (int channels, int samples, juce::int64 seed, float amplitude = 0.5f)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    juce::Random random (seed);
    fillNoise (buffer, random, amplitude);
    return buffer;
}

// Largest absolute sample difference over the first channels. The length is taken from a, so b
// must be at least as long.
float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channels)
{
    auto difference = 0.0f;
    for (int channel = 0; channel < channels; ++channel)
        for (int i = 0; i < a.getNumSamples(); ++i)
            difference = juce::jmax (difference, std::abs (a.getSample (channel, i) - b.getSample (channel, i)));
    return difference;
}
} // namespace

// Many settings are changed first, so a block that was not bypassed would differ from its input.
// The first loud block must push the limiter reading below −1 dB.
TEST (AudioProcessBlock, BypassIsBitExactAndFreezesReadOuts)
{
    KestrelwaveAudioProcessor p;
    setBandParameter (p, 0, "LimEnabled", 1.0f);
    setBandParameter (p, 0, "LimCeiling", -12.0f);
    setBandParameter (p, 1, "Gain", 9.0f);
    setBandParameter (p, 2, "Saturation", 0.8f);
    setParameter (p, "masterMakeup", 6.0f);
    setParameter (p, "masterDryWet", 0.3f);
    p.prepareToPlay (fs, 512);

    auto loud = noiseBlock (2, 512, 1, 0.9f);
    process (p, loud);
    const auto limiterReading = p.limiterGainReductionDb[0].load();
    ASSERT_LT (limiterReading, -1.0f);

    setParameter (p, "globalBypass", 1.0f);
    const auto input = noiseBlock (2, 512, 2, 0.1f);
    auto buffer = input;
    // The meter value from the last processed block, before bypass is engaged.
    const auto peakBefore = p.outputPeak[0].load();
    process (p, buffer);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (buffer.getSample (channel, i), input.getSample (channel, i));

    EXPECT_EQ (p.limiterGainReductionDb[0].load(), limiterReading);
    // The peak meter keeps running while bypassed. Its value is the larger of the old peak decayed
    // by 0.992 and the bypassed block's peak on channel 0.
    EXPECT_FLOAT_EQ (p.outputPeak[0].load(), juce::jmax (peakBefore * 0.992f, input.getMagnitude (0, 0, 512)));
    // 1024 equals the two 512-sample blocks processed so far, with the bypassed block included.
    EXPECT_EQ (p.analyserFifoIndex, 1024);
}

TEST (AudioProcessBlock, DefaultPatchIsIdentity)
{
    KestrelwaveAudioProcessor p;
    p.prepareToPlay (fs, 512);

    for (int block = 0; block < 4; ++block)
    {
        const auto input = noiseBlock (2, 512, 10 + block);
        auto buffer = input;
        process (p, buffer);
        // Four blocks with different seeds must each come out within 1e-6 of their input.
        EXPECT_LT (maxDifference (buffer, input, 2), 1.0e-6f);
    }
}

TEST (AudioProcessBlock, MakeupAndDryWet)
{
    struct Case { float makeupDb; float wet; float expectedGain; };
    const auto makeup = juce::Decibels::decibelsToGain (6.0f);
    // Half wet gives 0.5 × 1 + 0.5 × 1.9953 ≈ 1.4976, with the makeup applied only to the
    // processed half. Fully dry gives unity, whatever the makeup.
    const Case cases[] {
        { 6.0f, 1.0f, makeup },
        { 6.0f, 0.9995f, makeup },                    // at 0.999 and above: no dry share
        { 6.0f, 0.5f, 0.5f + 0.5f * makeup },         // the makeup is on the processed part only
        { -12.0f, 0.0f, 1.0f },
        { 0.0f, 0.25f, 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("makeup " + std::to_string (c.makeupDb) + " wet " + std::to_string (c.wet));
        KestrelwaveAudioProcessor p;
        keepOnlyBand (p, -1);
        setParameter (p, "masterMakeup", c.makeupDb);
        // Storing into the raw atomic keeps 0.9995 exact. Going through the parameter could move
        // it to its 0.01 steps.
        p.apvts.getRawParameterValue ("masterDryWet")->store (c.wet); // off the 0.01 grid on purpose
        p.prepareToPlay (fs, 256);

        const auto input = noiseBlock (2, 256, 3);
        auto buffer = input;
        process (p, buffer);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < 256; i += 17)
                EXPECT_NEAR (buffer.getSample (channel, i), c.expectedGain * input.getSample (channel, i), 1.0e-6f);
    }
}

// Limiter then Overdrive lets the saturation push the level back to full scale; Overdrive then
// limiter ends at the ceiling. The two other slots name the compressor, which is off.
TEST (AudioProcessBlock, ChainOrderMatters)
{
    // Slot values used here: 2 is the limiter, 0 is saturation and 1 is the compressor, which is
    // off. Only the order of the first two slots changes between runs.
    const auto run = [] (float firstSlot, float secondSlot)
    {
        KestrelwaveAudioProcessor p;
        keepOnlyBand (p, 0);
        setBandParameter (p, 0, "LimEnabled", 1.0f);
        setBandParameter (p, 0, "LimCeiling", -6.0f);
        setBandParameter (p, 0, "Saturation", 1.0f);
        setBandParameter (p, 0, "SatType", 2.0f);
        setBandParameter (p, 0, "Chain0", firstSlot);
        setBandParameter (p, 0, "Chain1", secondSlot);
        setBandParameter (p, 0, "Chain2", 1.0f);
        setBandParameter (p, 0, "Chain3", 1.0f);
        p.prepareToPlay (fs, 256);
        juce::AudioBuffer<float> buffer (2, 256);
        fillConstant (buffer, 1.0f);
        process (p, buffer);
        return buffer.getSample (0, 200);
    };

    const auto ceiling = juce::Decibels::decibelsToGain (-6.0f);
    // The limiter first brings 1.0 down to about 0.501. Overdrive at full amount then lifts it
    // back to the ±1 limit.
    EXPECT_NEAR (run (2.0f, 0.0f), 1.0f, 1.0e-4f);    // limiter, then saturation
    // Saturating first leaves the limiter last, so the output sits at the −6 dB ceiling, about
    // 0.501.
    EXPECT_NEAR (run (0.0f, 2.0f), ceiling, 1.0e-4f); // saturation, then limiter
}

// Every slot names saturation, so soft clip at drive 3 runs four times: 0.8 → 0.7059 → 0.6792 →
// 0.6708 → 0.6680. The limiter is enabled at −20 dB but is in no slot, so it never runs.
TEST (AudioProcessBlock, DuplicateSlotsRunTwiceAndUnnamedModulesNever)
{
    KestrelwaveAudioProcessor p;
    keepOnlyBand (p, 3);
    setBandParameter (p, 3, "Saturation", 0.5f);
    setBandParameter (p, 3, "SatType", 3.0f);
    setBandParameter (p, 3, "LimEnabled", 1.0f);
    setBandParameter (p, 3, "LimCeiling", -20.0f);
    for (const char* slot : { "Chain0", "Chain1", "Chain2", "Chain3" })
        setBandParameter (p, 3, slot, 0.0f);
    p.prepareToPlay (fs, 128);

    juce::AudioBuffer<float> buffer (2, 128);
    fillConstant (buffer, 0.8f);
    process (p, buffer);

    auto expected = 0.8f;
    for (int run = 0; run < 4; ++run)
        expected = saturateSample (3, 0.5f, expected);

    EXPECT_NEAR (buffer.getSample (1, 100), expected, 1.0e-4f);
    EXPECT_EQ (p.limiterGainReductionDb[3].load(), 0.0f);
}

TEST (AudioProcessBlock, ReadOutsFollowTheBands)
{
    KestrelwaveAudioProcessor p;
    keepOnlyBand (p, 1);
    setBandParameter (p, 1, "LimEnabled", 1.0f);
    setBandParameter (p, 1, "DynEQEnabled", 1.0f);
    // A constant 2.0 over 50 blocks of 512 samples gives both modules time to settle.
    setBandParameter (p, 1, "DynEQRatio", 1.1f); // a gentle cut leaves overs for the limiter
    p.prepareToPlay (fs, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    for (int block = 0; block < 50; ++block)
    {
        fillConstant (buffer, 2.0f);
        process (p, buffer);
    }

    EXPECT_LT (p.limiterGainReductionDb[1].load(), -1.0f);
    EXPECT_LT (p.dynEqGainReductionDb[1].load(), -1.0f);

    // A band switched off reports no reduction.
    setBandParameter (p, 1, "Enabled", 0.0f);
    fillConstant (buffer, 2.0f);
    process (p, buffer);
    EXPECT_EQ (p.limiterGainReductionDb[1].load(), 0.0f);
    EXPECT_EQ (p.dynEqGainReductionDb[1].load(), 0.0f);
    EXPECT_EQ (p.bandStates[1].limiterReductionDb, 0.0f);
}

TEST (AudioProcessBlock, PumpTempoFromThePlayHead)
{
    // The period is computed in single precision: 60 / 400 lands a hair above 0.15, so that
    // period wraps one sample later than a whole 7200.
    struct Case { std::optional<double> hostTempo; bool withPlayHead; int rate; int expectedWrap; };
    // The host tempo is bounded by the cases: 10 bpm is treated as 20 and 1000 bpm as 400. At 20
    // bpm one beat is 3 s, so 2 bars is 8 beats, 24 s, or 1152000 samples. The first duck
    // therefore falls on sample 1151999.
    const Case cases[] {
        { std::nullopt, false, 2, 23999 },   // no play head: 120 bpm, 1/4: 24000 samples
        { std::nullopt, true, 2, 23999 },    // play head without a tempo
        { 120.0, true, 2, 23999 },
        { 10.0, true, 0, 35999 },            // 20 bpm, 1/16: 0.75 s
        { 1000.0, true, 2, 7200 },           // 400 bpm, 1/4: 0.15 s
        { 10.0, true, 5, 1151999 },          // 20 bpm, 2 bars: 24 s
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("rate " + std::to_string (c.rate) + " wrap " + std::to_string (c.expectedWrap));
        KestrelwaveAudioProcessor p;
        keepOnlyBand (p, 4);
        setBandParameter (p, 4, "ScEnabled", 1.0f);
        setBandParameter (p, 4, "ScMix", 0.5f);
        setBandParameter (p, 4, "ScRate", static_cast<float> (c.rate));
        FakePlayHead playHead (c.hostTempo);
        if (c.withPlayHead)
            p.setPlayHead (&playHead);
        p.prepareToPlay (fs, 4800);

        juce::AudioBuffer<float> buffer (2, 4800);
        auto firstDuck = -1;
        // The loop stops at the first duck or one block past the expected wrap. For the 24 s case
        // that is 241 blocks of 4800 samples.
        for (int block = 0; firstDuck < 0 && block * 4800 < c.expectedWrap + 4800; ++block)
        {
            fillConstant (buffer, 1.0f);
            process (p, buffer);
            for (int i = 0; i < 4800 && firstDuck < 0; ++i)
                if (buffer.getSample (0, i) < 0.75f)
                    firstDuck = block * 4800 + i;
        }

        EXPECT_EQ (firstDuck, c.expectedWrap);
        // The play head is detached before it goes out of scope at the end of this iteration.
        p.setPlayHead (nullptr);
    }
}

TEST (AudioProcessBlock, SoloBandPassEdges)
{
    using Makers = juce::dsp::IIR::ArrayCoefficients<float>;
    struct Case { float low, high; double expectedLow, expectedHigh; };
    const auto bandFrequency = 130.8128;
    // 200 to 250 Hz is narrower than half an octave, so it is widened to a quarter octave on each
    // side of the geometric centre √(200 × 250) ≈ 223.607 Hz. Ranges without a usable lower edge
    // fall back to the band frequency, 130.8128 Hz, with a width of half an octave.
    const Case cases[] {
        { 200.0f, 800.0f, 200.0, 800.0 },
        { 200.0f, 250.0f, 223.607 / std::pow (2.0, 0.25), 223.607 * std::pow (2.0, 0.25) }, // at least half an octave
        { 0.0f, 0.0f, bandFrequency / std::pow (2.0, 0.25), bandFrequency * std::pow (2.0, 0.25) }, // band frequency, SoloWidth 0.5
        { 15.0f, 900.0f, 20.0, 900.0 },                              // a lower edge below 20 Hz: the high-pass at 20 Hz
        { 0.0f, 900.0f, bandFrequency / std::pow (2.0, 0.25), bandFrequency * std::pow (2.0, 0.25) }, // no lower edge: not a range
        { 5.0f, 15.0f, bandFrequency / std::pow (2.0, 0.25), bandFrequency * std::pow (2.0, 0.25) },  // all below 20 Hz: not a range
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.low) + " .. " + std::to_string (c.high));
        KestrelwaveAudioProcessor p;
        setBandParameter (p, 2, "Solo", 1.0f);
        // The solo range is written straight into the processor's atomics before prepareToPlay.
        p.soloLowHz[2].store (c.low);
        p.soloHighHz[2].store (c.high);
        p.prepareToPlay (fs, 256);
        juce::AudioBuffer<float> buffer (2, 256);
        buffer.clear();
        // The input is silent, and only the solo filter coefficients computed by this block are
        // compared.
        process (p, buffer);

        IirStage highPass, lowPass;
        highPass.setCoefficients (Makers::makeHighPass (fs, static_cast<float> (c.expectedLow), 0.707f));
        lowPass.setCoefficients (Makers::makeLowPass (fs, static_cast<float> (c.expectedHigh), 0.707f));
        for (size_t i = 0; i < 5; ++i)
        {
            EXPECT_NEAR (p.bandStates[2].soloHighPass.getNormalisedCoefficients()[i], highPass.getNormalisedCoefficients()[i], 2.0e-5f);
            EXPECT_NEAR (p.bandStates[2].soloLowPass.getNormalisedCoefficients()[i], lowPass.getNormalisedCoefficients()[i], 2.0e-5f);
        }
    }
}

TEST (AudioProcessBlock, SoloSkipsOtherBandsAndFiltersOnlyForOneSolo)
{
    const auto run = [] (bool soloBand1, bool soloBand3, bool band1Enabled)
    {
        KestrelwaveAudioProcessor p;
        // Every band boosts 5 kHz by 6 dB, so the bands that run can be counted.
        for (int band = 0; band < numBands; ++band)
        {
            setBandParameter (p, band, "FreqHz", 5000.0f);
            setBandParameter (p, band, "Gain", 6.0f);
        }
        setBandParameter (p, 1, "Solo", soloBand1 ? 1.0f : 0.0f);
        setBandParameter (p, 1, "Enabled", band1Enabled ? 1.0f : 0.0f);
        setBandParameter (p, 3, "Solo", soloBand3 ? 1.0f : 0.0f);
        p.soloLowHz[1].store (100.0f);
        p.soloHighHz[1].store (400.0f);
        p.prepareToPlay (fs, 512);
        // Each band adds 6 dB at 5 kHz, so the result counts the bands that ran. Five give 30 dB
        // and two give 12 dB.
        return measureSineGainDb (p, 5000.0, fs, 512, 1.0);
    };

    EXPECT_NEAR (run (false, false, true), 30.0, 0.3);  // all five bands
    EXPECT_NEAR (run (true, true, true), 12.0, 0.3);    // two soloed bands, no band-pass
    // With one solo, the 100 to 400 Hz band-pass cuts 5 kHz well below the 6 dB boost.
    EXPECT_LT (run (true, false, true), -20.0);         // one band, then the 100..400 Hz band-pass
    // The soloed band is switched off, so only the band-pass remains. The result is about 6 dB
    // lower than with the band on.
    EXPECT_LT (run (true, false, false), -26.0);        // soloed but off: only the band-pass
}

TEST (AudioProcessBlock, MidSide)
{
    // Stereo: a signal with equal channels has no side, so a side-only boost leaves it alone,
    // while a mid-only boost lifts it.
    for (const auto mode : { 1, 2 })
    {
        KestrelwaveAudioProcessor p;
        keepOnlyBand (p, 2);
        setBandParameter (p, 2, "MSMode", static_cast<float> (mode));
        setBandParameter (p, 2, "FreqHz", 1000.0f);
        setBandParameter (p, 2, "Gain", 12.0f);
        p.prepareToPlay (fs, 512);
        // Equal channels give side = 0. So mode 1, the mid, shows the full +12 dB, and mode 2, the
        // side, shows 0 dB.
        EXPECT_NEAR (measureSineGainDb (p, 1000.0, fs, 512, 1.0), mode == 1 ? 12.0 : 0.0, 0.05);
    }

    // Mono: mid = 1.4142 x and side = 0; decoding rebuilds x.
    struct Case { int mode; float saturation; };
    for (const auto c : { Case { 1, 0.0f }, Case { 2, 0.0f }, Case { 1, 0.5f }, Case { 2, 0.5f } })
    {
        SCOPED_TRACE ("mode " + std::to_string (c.mode) + " saturation " + std::to_string (c.saturation));
        KestrelwaveAudioProcessor p;
        ASSERT_TRUE (p.setBusesLayout (makeLayout (juce::AudioChannelSet::mono(), juce::AudioChannelSet::disabled())));
        keepOnlyBand (p, 0);
        setBandParameter (p, 0, "MSMode", static_cast<float> (c.mode));
        setBandParameter (p, 0, "Saturation", c.saturation);
        setBandParameter (p, 0, "SatType", 3.0f);
        p.prepareToPlay (fs, 256);

        const auto input = noiseBlock (1, 256, 4);
        auto buffer = input;
        process (p, buffer);

        for (int i = 0; i < 256; i += 13)
        {
            const auto x = input.getSample (0, i);
            // In mode 1 the mono sample is encoded to mid = 1.4142x, soft clipped at drive 3 and
            // scaled back by 0.7071. In mode 2 the side is zero and the input comes through
            // unchanged.
            const auto expected = c.mode == 1 ? saturateSample (3, c.saturation, 1.4142135f * x) * 0.70710677f
                                              : x;
            // With saturation at 0 both modes must give back x within 1e-5.
            EXPECT_NEAR (buffer.getSample (0, i), c.saturation > 0.0f ? expected : x, 1.0e-5f);
        }
    }
}

// Sidechain layouts: the key comes from the sidechain bus when there is one, else from the
// unprocessed input; mono main channels filter and follow one key channel.
TEST (AudioProcessBlock, ExternalKeyLayouts)
{
    using Set = juce::AudioChannelSet;
    struct Case { Set main; Set sidechain; bool loudKey; bool expectDucking; };
    // A stereo or mono main bus is tried with no sidechain, a mono sidechain or a stereo
    // sidechain. Without a sidechain bus the 0.5 sine on the main input is itself the key, so it
    // ducks. A silent sidechain key must leave the level unchanged.
    const Case cases[] {
        { Set::stereo(), Set::disabled(), false, true },  // keyed on the loud main input itself
        { Set::stereo(), Set::mono(), true, true },
        { Set::stereo(), Set::mono(), false, false },
        { Set::stereo(), Set::stereo(), true, true },
        { Set::mono(), Set::disabled(), false, true },
        { Set::mono(), Set::mono(), true, true },
        { Set::mono(), Set::stereo(), true, true },
        { Set::mono(), Set::stereo(), false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((c.main.getDescription() + " / " + c.sidechain.getDescription() + (c.loudKey ? " loud key" : " silent key")).toStdString());
        KestrelwaveAudioProcessor p;
        ASSERT_TRUE (p.setBusesLayout (makeLayout (c.main, c.sidechain)));
        keepOnlyBand (p, 3);
        setBandParameter (p, 3, "ScEnabled", 1.0f);
        setBandParameter (p, 3, "ScType", 1.0f);
        setBandParameter (p, 3, "FreqHz", 1000.0f);
        setBandParameter (p, 3, "SoloWidth", 2.0f);
        setBandParameter (p, 3, "CompThreshold", -30.0f);
        p.prepareToPlay (fs, 512);

        // Stale content in the second key channel must not count for a mono output.
        p.keyBuffer.applyGain (0.0f);
        // The key buffer is zeroed, then channel 1 is filled with 1.0 to stand for stale content.
        // A mono main bus must not be ducked by it.
        juce::FloatVectorOperations::fill (p.keyBuffer.getWritePointer (1), 1.0f, 512);

        const auto mainChannels = c.main.size();
        const auto sidechainChannels = c.sidechain.size();
        juce::AudioBuffer<float> buffer (juce::jmax (mainChannels + sidechainChannels, mainChannels), 512);
        double inputSum = 0.0, outputSum = 0.0;

        for (int block = 0; block < 40; ++block)
        {
            buffer.clear();
            juce::AudioBuffer<float> sine (1, 512);
            // A 1 kHz sine at 0.5, with the phase carried across blocks by the block × 512 offset.
            fillSine (sine, 1000.0, fs, 0.5f, block * 512);
            for (int channel = 0; channel < mainChannels; ++channel)
                buffer.copyFrom (channel, 0, sine, 0, 0, 512);
            for (int channel = 0; channel < sidechainChannels; ++channel)
                buffer.copyFromWithRamp (mainChannels + channel, 0, sine.getReadPointer (0), 512, c.loudKey ? 1.0f : 0.0f, c.loudKey ? 1.0f : 0.0f);

            // Energy is summed on channel 0 only, before and after processing.
            inputSum += std::pow (buffer.getRMSLevel (0, 0, 512), 2.0f);
            process (p, buffer);
            outputSum += std::pow (buffer.getRMSLevel (0, 0, 512), 2.0f);

            // The sidechain channels are left as they came.
            for (int channel = 0; channel < sidechainChannels; ++channel)
                ASSERT_NEAR (buffer.getSample (mainChannels + channel, 100), (c.loudKey ? 1.0f : 0.0f) * sine.getSample (0, 100), 1.0e-7f);
        }

        // Total energy ratio over 40 blocks. Ducking must lose more than 3 dB, and no ducking must
        // stay within 0.01 dB.
        const auto gainDb = 10.0 * std::log10 (outputSum / inputSum);
        if (c.expectDucking)
        {
            EXPECT_LT (gainDb, -3.0);
        }
        else
        {
            EXPECT_NEAR (gainDb, 0.0, 0.01);
        }
    }
}

// A block longer than the prepared size runs in pieces and gives what the same audio gives in
// prepared-size blocks.
TEST (AudioProcessBlock, LongBlocksRunInPieces)
{
    // Sets up a filter, saturation, compressor, limiter, pump, mid/side, dry/wet and makeup, then
    // prepares both processors for 64-sample blocks.
    const auto configure = [] (KestrelwaveAudioProcessor& p)
    {
        setBandParameter (p, 0, "Mode", 0.0f);
        setBandParameter (p, 0, "FilterSlope", 3.0f);
        setBandParameter (p, 1, "Saturation", 0.4f);
        setBandParameter (p, 2, "CompEnabled", 1.0f);
        setBandParameter (p, 3, "LimEnabled", 1.0f);
        setBandParameter (p, 3, "LimCeiling", -3.0f);
        setBandParameter (p, 4, "ScEnabled", 1.0f);
        setBandParameter (p, 4, "ScRate", 0.0f);
        setBandParameter (p, 2, "MSMode", 2.0f);
        setParameter (p, "masterDryWet", 0.7f);
        setParameter (p, "masterMakeup", 2.0f);
        p.prepareToPlay (fs, 64);
    };

    KestrelwaveAudioProcessor whole, pieces;
    configure (whole);
    configure (pieces);

    // 1000 samples is not a multiple of 64. The piecewise run uses 15 full pieces and a last piece
    // of 40.
    const auto input = noiseBlock (2, 1000, 9, 0.9f);
    auto longBlock = input;
    process (whole, longBlock);

    juce::AudioBuffer<float> assembled (2, 1000);
    for (int start = 0; start < 1000; start += 64)
    {
        const auto length = juce::jmin (64, 1000 - start);
        juce::AudioBuffer<float> piece (2, length);
        for (int channel = 0; channel < 2; ++channel)
            piece.copyFrom (channel, 0, input, channel, start, length);
        process (pieces, piece);
        for (int channel = 0; channel < 2; ++channel)
            assembled.copyFrom (channel, start, piece, channel, 0, length);
    }

    // Exact equality: the long block must give the same output as the 64-sample pieces.
    EXPECT_EQ (maxDifference (longBlock, assembled, 2), 0.0f);
    // The dry buffer keeps its prepared size of 64 samples instead of growing to hold 1000.
    EXPECT_EQ (whole.dryBuffer.getNumSamples(), 64);
}

TEST (AudioProcessBlock, ZeroLengthAndUnpreparedBlocks)
{
    KestrelwaveAudioProcessor p;
    p.prepareToPlay (fs, 256);
    juce::AudioBuffer<float> empty (2, 0);
    process (p, empty);
    // An empty block adds nothing to the analyser.
    EXPECT_EQ (p.analyserFifoIndex, 0);

    p.releaseResources();
    auto buffer = noiseBlock (2, 64, 12);
    process (p, buffer);
    // After releaseResources the block comes out silent rather than passing the noise through.
    EXPECT_EQ (buffer.getMagnitude (0, 64), 0.0f);
}
