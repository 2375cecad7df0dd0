// One NaN or infinity in the input must not break an instance for good: the block that holds it
// may come out non-finite, every later block is finite and normal again, and the read-outs the
// editor sees are never NaN or infinite.
#include "AudioReferencePatches.h"

#include "engine/BandModules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kestrelwave;
using namespace kestrelwave::testing;

namespace
{
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

constexpr int blockSize = 512;
constexpr int cleanBlocksBefore = 47;  // about half a second at 48 kHz
constexpr int cleanBlocksAfter = 141;  // about one and a half seconds
constexpr int comparedBlocks = 47;     // the last half second is compared with a clean run

enum class BadInput { none, main, sidechain };

bool allFinite (const juce::AudioBuffer<float>& buffer, int channels)
{
    for (int channel = 0; channel < channels; ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (channel, i)))
                return false;

    return true;
}

// Every value the editor reads from the engine.
::testing::AssertionResult readOutsAreFinite (const KestrelwaveAudioProcessor& p)
{
    for (size_t side = 0; side < 2; ++side)
        if (! std::isfinite (p.outputPeak[side].load()) || ! std::isfinite (p.outputRmsDb[side].load()))
            return ::testing::AssertionFailure() << "meter of side " << side;

    for (size_t band = 0; band < numBands; ++band)
        if (! std::isfinite (p.limiterGainReductionDb[band].load()) || ! std::isfinite (p.dynEqGainReductionDb[band].load()))
            return ::testing::AssertionFailure() << "gain reduction of band " << band;

    for (auto magnitude : p.analyserMagnitudes)
        if (! std::isfinite (magnitude))
            return ::testing::AssertionFailure() << "analyser";

    return ::testing::AssertionSuccess();
}

// Puts a NaN into the first channel and an infinity into the second (both into the only
// channel of a mono input) of the given channel range.
void spoil (juce::AudioBuffer<float>& buffer, int firstChannel, int channels)
{
    buffer.setSample (firstChannel, 100, notANumber);
    buffer.setSample (firstChannel + (channels > 1 ? 1 : 0), 300, infinity);
}

struct Run
{
    std::array<double, 2> sumOfSquares {}; // over the compared blocks, per main channel
    bool finiteAfterTheBadBlock = true;
    bool readOutsFinite = true;
    std::string firstReadOutFailure;
};

Run runWithBadInput (const ReferencePatch& patch, BadInput bad)
{
    KestrelwaveAudioProcessor p;
    FakePlayHead playHead (patch.tempo);
    preparePatch (p, patch, playHead);

    const auto mainChannels = patch.main.size();
    const auto sidechainChannels = patch.sidechain.size();
    juce::AudioBuffer<float> buffer (mainChannels + sidechainChannels, blockSize);
    juce::Random random (77);
    Run run;
    const auto totalBlocks = cleanBlocksBefore + 1 + cleanBlocksAfter;

    for (int block = 0; block < totalBlocks; ++block)
    {
        fillReferenceInput (buffer, random, static_cast<long long> (block) * blockSize);

        if (block == cleanBlocksBefore && bad == BadInput::main)
            spoil (buffer, 0, mainChannels);
        if (block == cleanBlocksBefore && bad == BadInput::sidechain)
            spoil (buffer, mainChannels, sidechainChannels);

        process (p, buffer);

        if (block > cleanBlocksBefore && ! allFinite (buffer, mainChannels))
            run.finiteAfterTheBadBlock = false;

        if (const auto finite = readOutsAreFinite (p); ! finite && run.readOutsFinite)
        {
            run.readOutsFinite = false;
            run.firstReadOutFailure = std::string (finite.message()) + " after block " + std::to_string (block);
        }

        if (block >= totalBlocks - comparedBlocks)
            for (int channel = 0; channel < mainChannels; ++channel)
                for (int i = 0; i < blockSize; ++i)
                    run.sumOfSquares[static_cast<size_t> (channel)] += std::pow (static_cast<double> (buffer.getSample (channel, i)), 2.0);
    }

    p.setPlayHead (nullptr);
    return run;
}
} // namespace

// Every patch of the equivalence table, the bad samples on the main input and, where the patch
// has a sidechain bus, on the sidechain alone.
TEST (AudioNonFinite, EveryPatchRecoversFromTheNextBlock)
{
    for (const auto& patch : makeReferencePatches())
    {
        std::vector<BadInput> cases { BadInput::main };
        if (patch.sidechain.size() > 0)
            cases.push_back (BadInput::sidechain);

        const auto clean = runWithBadInput (patch, BadInput::none);

        for (const auto bad : cases)
        {
            SCOPED_TRACE (patch.name + (bad == BadInput::main ? ", bad main input" : ", bad sidechain input"));
            const auto spoilt = runWithBadInput (patch, bad);

            EXPECT_TRUE (spoilt.finiteAfterTheBadBlock);
            EXPECT_TRUE (spoilt.readOutsFinite) << spoilt.firstReadOutFailure;

            // Normal output: a second after the bad block the level is that of a clean run.
            for (int channel = 0; channel < patch.main.size(); ++channel)
            {
                const auto index = static_cast<size_t> (channel);
                const auto differenceDb = 10.0 * std::log10 (spoilt.sumOfSquares[index] / clean.sumOfSquares[index]);
                EXPECT_NEAR (differenceDb, 0.0, 0.05) << "channel " << channel;
            }
        }
    }
}

// Modules that work on each channel alone reset only the channel that went bad: with a NaN and an
// infinity on the left, the right channel comes out bit for bit as in a clean run, in every block.
TEST (AudioNonFinite, PerChannelStateResetsOnlyTheSpoiltChannel)
{
    struct Case { const char* name; std::function<void (KestrelwaveAudioProcessor&)> setUp; };
    const Case cases[] {
        { "five bells", fiveBells },
        { "\"128\" high-passes", [] (auto& p) { setEveryBand (p, "Mode", 0.0f); setEveryBand (p, "FilterSlope", 6.0f); } },
        { "compressor", [] (auto& p) { fiveBells (p); setEveryBand (p, "CompEnabled", 1.0f); setEveryBand (p, "CompThreshold", -30.0f); } },
        { "saturation", [] (auto& p) { setEveryBand (p, "Saturation", 0.7f); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        KestrelwaveAudioProcessor spoilt, clean;
        for (auto* p : { &spoilt, &clean })
        {
            c.setUp (*p);
            p->prepareToPlay (48000.0, blockSize);
        }

        juce::Random random (5);
        juce::AudioBuffer<float> input (2, blockSize);

        for (int block = 0; block < 20; ++block)
        {
            fillReferenceInput (input, random, static_cast<long long> (block) * blockSize);
            auto spoiltBuffer = input;
            auto cleanBuffer = input;

            if (block == 5)
            {
                spoiltBuffer.setSample (0, 10, notANumber);
                spoiltBuffer.setSample (0, 400, infinity);
            }

            process (spoilt, spoiltBuffer);
            process (clean, cleanBuffer);

            for (int i = 0; i < blockSize; ++i)
                ASSERT_EQ (spoiltBuffer.getSample (1, i), cleanBuffer.getSample (1, i)) << "block " << block << " sample " << i;

            if (block > 5)
            {
                ASSERT_TRUE (allFinite (spoiltBuffer, 2)) << "block " << block;
            }
        }

        EXPECT_EQ (spoilt.outputPeak[1].load(), clean.outputPeak[1].load());
    }
}

// How each module's running state comes back: a follower or a filter memory that a bad value
// reached starts again from zero; a finite state is kept as it is.
TEST (AudioNonFinite, ModuleStateStartsAgainFromZero)
{
    // A first-order low-pass carries an infinity on as an infinity, which snapping tiny values to
    // zero would not catch.
    IirStage stage;
    stage.setCoefficients (juce::dsp::IIR::ArrayCoefficients<float>::makeFirstOrderLowPass (48000.0, 1000.0f));
    float left[] { 0.5f, 0.25f, infinity };
    float right[] { 0.5f, 0.1f, 0.25f };
    float* channels[] { left, right };
    stage.process (juce::dsp::AudioBlock<float> (channels, 2, 3));
    EXPECT_EQ (stage.getMemory (0), (std::array<float, 2> {}));
    EXPECT_NE (stage.getMemory (1), (std::array<float, 2> {}));

    BandCompressor compressor;
    compressor.prepare ({ 48000.0, 16, 2 });
    compressor.setThreshold (-20.0f);
    compressor.setRatio (4.0f);
    compressor.setAttack (0.0f);
    float loud[] { 0.5f, infinity };
    float quiet[] { 0.5f, 0.5f };
    float* compressed[] { loud, quiet };
    compressor.process (juce::dsp::AudioBlock<float> (compressed, 2, 2));
    EXPECT_FALSE (std::isfinite (compressor.getEnvelope (0)));
    EXPECT_TRUE (compressor.clearNonFiniteEnvelopes());
    EXPECT_EQ (compressor.getEnvelope (0), 0.0f);
    EXPECT_EQ (compressor.getEnvelope (1), 0.5f);
    EXPECT_FALSE (compressor.clearNonFiniteEnvelopes());
}

// A host that sends a parameter NaN (JUCE's VST3 wrapper passes a NaN it is given on to the
// parameter) must not make the output or the read-outs non-finite: every parameter in turn, with
// every module of the band switched on.
TEST (AudioNonFinite, AParameterHoldingNaNKeepsTheOutputFinite)
{
    std::vector<juce::String> ids;
    {
        KestrelwaveAudioProcessor p;
        for (auto* parameter : p.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                ids.push_back (ranged->paramID);
    }

    for (const auto& id : ids)
    {
        SCOPED_TRACE (id.toStdString());
        KestrelwaveAudioProcessor p;

        for (const auto* module : { "CompEnabled", "DynEQEnabled", "LimEnabled", "Saturation" })
            for (int band = 0; band < numBands; ++band)
                if (auto* parameter = p.apvts.getParameter (bandParameterId (band, module)))
                    parameter->setValueNotifyingHost (parameter->convertTo0to1 (module == juce::String ("Saturation") ? 0.5f : 1.0f));

        p.prepareToPlay (48000.0, blockSize);
        p.apvts.getParameter (id)->setValueNotifyingHost (notANumber);

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        bool finite = true;

        for (int block = 0; block < 8 && finite; ++block)
        {
            for (int i = 0; i < blockSize; ++i)
                for (int channel = 0; channel < 2; ++channel)
                    buffer.setSample (channel, i, 0.25f * std::sin (0.06f * static_cast<float> (block * blockSize + i)));

            p.processBlock (buffer, midi);
            finite = allFinite (buffer, 2);
        }

        EXPECT_TRUE (finite);
        EXPECT_TRUE (readOutsAreFinite (p));
    }
}
