// Output peaks, the 400 ms mean-square window and the analyser hand-over.
#include "AudioTestSupport.h"

#include <gtest/gtest.h>

using namespace kestrelwave;
using namespace kestrelwave::testing;

namespace
{
// Plain constants make the block and window counts below exact.
constexpr double fs = 48000.0;
// Magnitudes are never negative, so a bin that no longer holds -1 shows that a frame was written.
constexpr float sentinel = -1.0f;
} // namespace

TEST (AudioMeters, PeakDecaysPerBlock)
{
    KestrelwaveAudioProcessor p;
    // With bypass on the output equals the input, so the peaks are the input's largest absolute
    // values: -0.8 reads as 0.8.
    setParameter (p, "globalBypass", 1.0f);
    p.prepareToPlay (fs, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    buffer.setSample (0, 7, -0.8f);
    buffer.setSample (1, 300, 0.4f);
    process (p, buffer);
    EXPECT_EQ (p.outputPeak[0].load(), 0.8f);
    EXPECT_EQ (p.outputPeak[1].load(), 0.4f);

    // Silence: 0.992 per block, whatever the block length.
    juce::AudioBuffer<float> shortBlock (2, 16);
    for (int block = 0; block < 10; ++block)
    {
        shortBlock.clear();
        process (p, shortBlock);
    }
    // Ten silent blocks of 16 samples give 0.8 * 0.992^10, about 0.738, and 0.4 * 0.992^10, about
    // 0.369. The decay counts blocks, not samples.
    EXPECT_NEAR (p.outputPeak[0].load(), 0.8f * std::pow (0.992f, 10.0f), 1.0e-6f);
    EXPECT_NEAR (p.outputPeak[1].load(), 0.4f * std::pow (0.992f, 10.0f), 1.0e-6f);
}

TEST (AudioMeters, MeanSquareWindowClosesAtWholeBlocks)
{
    KestrelwaveAudioProcessor p;
    keepOnlyBand (p, -1);
    p.prepareToPlay (fs, 512);
    juce::AudioBuffer<float> buffer (2, 512);

    // 19200 samples at 48 kHz: the window closes after 38 blocks of 512 (19456 samples).
    for (int block = 0; block < 37; ++block)
    {
        juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 0.5f, 512);
        juce::FloatVectorOperations::fill (buffer.getWritePointer (1), 0.25f, 512);
        process (p, buffer);
    }
    EXPECT_EQ (p.outputRmsDb[0].load(), -70.0f);

    juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 0.5f, 512);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (1), 0.25f, 512);
    process (p, buffer);
    // A constant 0.5 has a mean square of 0.25, and 10 * log10(0.25) is -6.0206 dB. A constant
    // 0.25 gives -12.0412 dB.
    EXPECT_NEAR (p.outputRmsDb[0].load(), -6.0206f, 1.0e-3f);
    EXPECT_NEAR (p.outputRmsDb[1].load(), -12.0412f, 1.0e-3f);
    // The sample count returns to 0 when the window closes, so nothing carries over from the 256
    // samples past 19200.
    EXPECT_EQ (p.rmsSampleCount, 0);

    // A whole window of digital silence.
    for (int block = 0; block < 38; ++block)
    {
        buffer.clear();
        process (p, buffer);
    }
    // Digital silence reads as a floor of -300 dB, not minus infinity.
    EXPECT_NEAR (p.outputRmsDb[0].load(), -300.0f, 0.01f);
    EXPECT_NEAR (p.outputRmsDb[1].load(), -300.0f, 0.01f);
}

// With mono main channels both sides show channel 0, also when a sidechain bus shares the block.
TEST (AudioMeters, MonoShowsChannelZeroOnBothSides)
{
    using Set = juce::AudioChannelSet;

    for (const auto& sidechain : { Set::disabled(), Set::mono() })
    {
        SCOPED_TRACE (sidechain.getDescription().toStdString());
        KestrelwaveAudioProcessor p;
        ASSERT_TRUE (p.setBusesLayout (makeLayout (Set::mono(), sidechain)));
        setParameter (p, "globalBypass", 1.0f);
        // 441-sample blocks at 44.1 kHz make 40 blocks exactly 17640 samples, or 400 ms, so the
        // window closes on the last block. The sidechain's 0.9 must not appear on either side.
        p.prepareToPlay (44100.0, 441);

        juce::AudioBuffer<float> buffer (1 + sidechain.size(), 441);
        juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 0.25f, 441);
        if (sidechain.size() > 0)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (1), 0.9f, 441);

        for (int block = 0; block < 40; ++block)
            process (p, buffer);

        EXPECT_EQ (p.outputPeak[0].load(), 0.25f);
        EXPECT_EQ (p.outputPeak[1].load(), 0.25f);
        EXPECT_NEAR (p.outputRmsDb[0].load(), -12.0412f, 1.0e-3f);
        EXPECT_NEAR (p.outputRmsDb[1].load(), -12.0412f, 1.0e-3f);
    }
}

TEST (AudioMeters, AnalyserFramesCompleteEvery2048Samples)
{
    KestrelwaveAudioProcessor p;
    p.prepareToPlay (fs, 4096);

    // A 4096-sample block completes two frames; blocks of 100 complete frames inside blocks
    // 21, 41, 62 (1-based).
    juce::AudioBuffer<float> big (2, 4096);
    big.clear();
    process (p, big);
    // 4096 samples complete exactly two 2048-sample frames, so the fill index ends back at 0.
    EXPECT_EQ (p.analyserFifoIndex, 0);

    p.prepareToPlay (fs, 100);
    std::vector<int> completions;
    juce::AudioBuffer<float> buffer (2, 100);

    for (int block = 1; block <= 62; ++block)
    {
        p.analyserMagnitudes[0] = sentinel;
        buffer.clear();
        process (p, buffer);
        if (p.analyserMagnitudes[0] != sentinel)
            completions.push_back (block);
    }

    // With blocks of 100 samples, frames complete when the total passes 2048, 4096 and 6144: at
    // 2100 in block 21, at 4100 in block 41 and at 6200 in block 62. Block 61 ends at 6100.
    EXPECT_EQ (completions, (std::vector<int> { 21, 41, 62 }));
}

TEST (AudioMeters, AnalyserMagnitudeOfAFullScaleSine)
{
    KestrelwaveAudioProcessor p;
    setParameter (p, "globalBypass", 1.0f);
    p.prepareToPlay (fs, 2048);

    // Bin 64 exactly; both channels carry the sine, so the mono mix is the sine itself.
    const auto frequency = 64.0 * fs / 2048.0;
    juce::AudioBuffer<float> buffer (2, 2048);
    fillSine (buffer, frequency, fs, 1.0f);
    process (p, buffer);

    // An unwindowed sine of amplitude 1 over 2048 samples peaks at 1024, and a Hann window's mean
    // of 0.5 halves that to 512. Bin 200 is far from 64 and stays near zero.
    EXPECT_NEAR (p.analyserMagnitudes[64], 512.0f, 512.0f * 0.01f);
    EXPECT_LT (p.analyserMagnitudes[200], 1.0f);
}

TEST (AudioMeters, FrameIsDroppedWhileTheViewHoldsTheLock)
{
    KestrelwaveAudioProcessor p;
    p.prepareToPlay (fs, 2048);
    juce::AudioBuffer<float> buffer (2, 2048);
    buffer.clear();

    p.analyserMagnitudes[0] = sentinel;
    // Setting the lock to 1 stands for the view reading the magnitudes. The finished frame is
    // dropped, and the lock is left as it was.
    p.analyserLock.store (1);
    process (p, buffer);
    EXPECT_EQ (p.analyserMagnitudes[0], sentinel);
    EXPECT_EQ (p.analyserLock.load(), 1);

    p.analyserLock.store (0);
    process (p, buffer);
    // Once the lock is free, the silent frame is written and every bin, including bin 0, reads 0.
    EXPECT_EQ (p.analyserMagnitudes[0], 0.0f);
    EXPECT_EQ (p.analyserLock.load(), 0);
}
