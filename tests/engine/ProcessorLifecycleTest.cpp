/*
 * Checks the processor's fixed answers to the host, the buses it declares and the layouts it
 * accepts, and the values a fresh instance starts with. It also checks how prepareToPlay and
 * releaseResources size, zero and reset the scratch buffers and per-band state. A processor that
 * is not prepared, or that was given a zero sample rate or block size, outputs silence.
 */
#include "engine/KestrelwaveAudioProcessor.h"

#include <gtest/gtest.h>

using kestrelwave::KestrelwaveAudioProcessor;
using Set = juce::AudioChannelSet;

namespace
{
// Main input, then sidechain, then output: the order in which the processor declares its two input
// buses.
juce::AudioProcessor::BusesLayout makeLayout (Set input, Set sidechain, Set output)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (input);
    layout.inputBuses.add (sidechain);
    layout.outputBuses.add (output);
    return layout;
}

// Each scratch buffer must be stereo and exactly one block long.
void expectScratchSize (KestrelwaveAudioProcessor& p, int samples)
{
    for (auto* buffer : { &p.midSideBuffer, &p.inputCopyBuffer, &p.keyBuffer, &p.dryBuffer, &p.sidechainBuffer })
    {
        EXPECT_EQ (buffer->getNumChannels(), 2);
        EXPECT_EQ (buffer->getNumSamples(), samples);
    }
}
} // namespace

TEST (ProcessorFrame, FixedAnswers)
{
    KestrelwaveAudioProcessor p;
    EXPECT_EQ (p.getName(), "Kestrelwave");
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    // Only program 0 exists, so selecting another program is ignored.
    p.setCurrentProgram (3);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "Default");
    EXPECT_EQ (p.getProgramName (7), "Default");
    EXPECT_EQ (p.getBypassParameter(), nullptr);
    EXPECT_FALSE (p.supportsDoublePrecisionProcessing());
}

TEST (ProcessorFrame, BusesAsDeclared)
{
    KestrelwaveAudioProcessor p;
    ASSERT_EQ (p.getBusCount (true), 2);
    ASSERT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (true, 1)->getName(), "Sidechain");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_TRUE (p.getBus (true, 0)->isEnabled());
    EXPECT_FALSE (p.getBus (true, 1)->isEnabled());
    EXPECT_TRUE (p.getBus (false, 0)->isEnabled());
    EXPECT_EQ (p.getBus (true, 1)->getDefaultLayout(), Set::stereo());
    EXPECT_EQ (p.getTotalNumInputChannels(), 2);
    EXPECT_EQ (p.getTotalNumOutputChannels(), 2);
}

TEST (ProcessorFrame, BusLayoutRules)
{
    KestrelwaveAudioProcessor p;
    // Accepted layouts have main input and output of the same width, mono or stereo, with the
    // sidechain disabled, mono or stereo; a mismatched main pair, a surround bus or an
    // all-disabled layout is refused.
    struct Case { Set in, side, out; bool accepted; };
    const Case cases[] {
        { Set::stereo(), Set::disabled(), Set::stereo(), true },
        { Set::stereo(), Set::mono(), Set::stereo(), true },
        { Set::stereo(), Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::disabled(), Set::mono(), true },
        { Set::mono(), Set::stereo(), Set::mono(), true },
        { Set::mono(), Set::disabled(), Set::stereo(), false },
        { Set::stereo(), Set::disabled(), Set::mono(), false },
        { Set::create5point1(), Set::disabled(), Set::create5point1(), false },
        { Set::stereo(), Set::create5point1(), Set::stereo(), false },
        { Set::disabled(), Set::disabled(), Set::disabled(), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((c.in.getDescription() + " / " + c.side.getDescription() + " / " + c.out.getDescription()).toStdString());
        EXPECT_EQ (p.checkBusesLayoutSupported (makeLayout (c.in, c.side, c.out)), c.accepted);
    }

    // A layout that lists no sidechain bus at all is still accepted.
    juce::AudioProcessor::BusesLayout withoutSidechain;
    withoutSidechain.inputBuses.add (Set::stereo());
    withoutSidechain.outputBuses.add (Set::stereo());
    EXPECT_TRUE (p.isBusesLayoutSupported (withoutSidechain));
}

TEST (ProcessorFrame, FreshInstanceValues)
{
    KestrelwaveAudioProcessor p;
    EXPECT_EQ (p.sampleRate.load(), 0.0);
    EXPECT_FALSE (p.prepared.load());
    EXPECT_EQ (p.currentPresetIndex.load(), -1);
    EXPECT_EQ (p.lastRootNote.load(), 0);
    EXPECT_FALSE (p.isLoadingState.load());
    EXPECT_EQ (p.analyserLock.load(), 0);

    for (int channel = 0; channel < 2; ++channel)
    {
        // The meters start at -70 dB RMS and zero peak for both channels.
        EXPECT_EQ (p.outputRmsDb[static_cast<size_t> (channel)].load(), -70.0f);
        EXPECT_EQ (p.outputPeak[static_cast<size_t> (channel)].load(), 0.0f);
    }

    const float expectedLow[] { 56.37f, 479.77f, 1663.53f, 39.91f, 79.62f };
    const float expectedHigh[] { 417.86f, 1448.87f, 3810.92f, 276.08f, 3556.56f };

    for (size_t band = 0; band < 5; ++band)
    {
        EXPECT_EQ (p.limiterGainReductionDb[band].load(), 0.0f);
        EXPECT_EQ (p.dynEqGainReductionDb[band].load(), 0.0f);
        EXPECT_NEAR (p.soloLowHz[band].load(), expectedLow[band], 0.01f);
        EXPECT_NEAR (p.soloHighHz[band].load(), expectedHigh[band], 0.01f);
        EXPECT_FALSE (p.bandStates[band].prepared);
        EXPECT_EQ (p.bandCaches[band].mode, -1);
        EXPECT_EQ (p.bandCaches[band].slopeIndex, -1);
        EXPECT_EQ (p.bandCaches[band].freqHz, 1.0e9f);
    }

    for (auto* buffer : { &p.midSideBuffer, &p.inputCopyBuffer, &p.keyBuffer, &p.dryBuffer, &p.sidechainBuffer })
        EXPECT_EQ (buffer->getNumSamples(), 0);

    // Bands 0 and 3 default to 32.70 Hz and 261.63 Hz, the same C notes that the root-note tests
    // expect as the default band frequencies.
    EXPECT_NEAR (p.apvts.getRawParameterValue ("band0FreqHz")->load(), 32.70f, 0.005f);
    EXPECT_NEAR (p.apvts.getRawParameterValue ("band3FreqHz")->load(), 261.63f, 0.005f);
}

TEST (ProcessorFrame, ProcessBeforePrepareGivesSilence)
{
    KestrelwaveAudioProcessor p;
    // Every sample is 0.5, so a magnitude of zero afterwards means the whole block was cleared.
    juce::AudioBuffer<float> buffer (2, 64);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 64; ++i)
            buffer.setSample (ch, i, 0.5f);

    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    EXPECT_EQ (buffer.getMagnitude (0, 64), 0.0f);
}

TEST (ProcessorFrame, PrepareSizesScratchBuffersAndRelease)
{
    KestrelwaveAudioProcessor p;

    p.prepareToPlay (48000.0, 512);
    EXPECT_TRUE (p.prepared.load());
    EXPECT_EQ (p.sampleRate.load(), 48000.0);
    // The RMS window is 0.4 s: 48000 × 0.4 = 19200 samples, and at 44100 Hz it becomes 17640.
    EXPECT_EQ (p.rmsWindowSamples, 19200);
    expectScratchSize (p, 512);
    for (const auto& band : p.bandStates)
        EXPECT_TRUE (band.prepared);

    // A new block size resizes and zeroes; the same size again leaves the content alone.
    p.dryBuffer.setSample (0, 3, 0.25f);
    // Changing the block size reallocates and zeroes the buffers, so the 0.25 written before is
    // lost.
    p.prepareToPlay (48000.0, 256);
    expectScratchSize (p, 256);
    EXPECT_EQ (p.dryBuffer.getSample (0, 3), 0.0f);

    p.dryBuffer.setSample (1, 7, 0.75f);
    // The same rate and size again leave the buffers untouched, so the 0.75 survives.
    p.prepareToPlay (48000.0, 256);
    EXPECT_EQ (p.dryBuffer.getSample (1, 7), 0.75f);

    p.prepareToPlay (44100.0, 256);
    EXPECT_EQ (p.rmsWindowSamples, 17640);

    p.releaseResources();
    EXPECT_FALSE (p.prepared.load());
    for (const auto& band : p.bandStates)
    {
        EXPECT_FALSE (band.prepared);
        EXPECT_FALSE (band.soloFiltersReady);
        EXPECT_FALSE (band.keyFiltersReady);
    }
    // Releasing clears the prepared flags but keeps the last sample rate.
    EXPECT_EQ (p.sampleRate.load(), 44100.0);
}

TEST (ProcessorFrame, InvalidPrepareLeavesTheProcessorUnprepared)
{
    KestrelwaveAudioProcessor p;
    p.prepareToPlay (48000.0, 512);
    // A zero rate leaves the processor unprepared but keeps the earlier 48000; a zero block size
    // does the same.
    p.prepareToPlay (0.0, 512);
    EXPECT_FALSE (p.prepared.load());
    EXPECT_EQ (p.sampleRate.load(), 48000.0);

    p.prepareToPlay (48000.0, 0);
    EXPECT_FALSE (p.prepared.load());

    juce::AudioBuffer<float> buffer (2, 32);
    // The gain of zero clears the buffer, and the single 1.0 sample then shows whether processing
    // cleared it.
    buffer.applyGain (0.0f);
    buffer.setSample (0, 0, 1.0f);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    EXPECT_EQ (buffer.getSample (0, 0), 0.0f);
}

TEST (ProcessorFrame, WrapperTypeNames)
{
    // Indices 0 to 8 map in this order; any index outside that range, such as 9 or -1, gives an
    // empty string.
    const char* expected[] { "Undefined", "VST", "VST3", "AU", "AUv3", "AAX", "Standalone", "Unity", "LV2" };
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ (KestrelwaveAudioProcessor::wrapperTypeName (i), expected[i]);
    EXPECT_EQ (KestrelwaveAudioProcessor::wrapperTypeName (9), "");
    EXPECT_EQ (KestrelwaveAudioProcessor::wrapperTypeName (-1), "");
}

TEST (ProcessorFrame, CreatePluginFilterMakesAnInstance)
{
    // The JUCE plugin entry function returns a new instance that the caller owns.
    std::unique_ptr<juce::AudioProcessor> instance (createPluginFilter());
    ASSERT_NE (dynamic_cast<KestrelwaveAudioProcessor*> (instance.get()), nullptr);
}
