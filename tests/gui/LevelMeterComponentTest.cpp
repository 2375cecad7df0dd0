/*
 * Checks how the level meter maps decibels to bar positions, lays out its columns, holds and lets
 * fall its peaks, smooths its levels, formats and colours its read-outs, and paints. The Meter
 * fixture stops the component's timer, so each test drives every refresh itself. feed writes both
 * channels' peaks into the processor's outputPeak atomics and then calls timerCallback once per
 * tick. The static helpers are tested directly, and the per-channel state through the meter's
 * getters.
 */
#include "components/LevelMeterComponent.h"
#include "engine/KestrelwaveAudioProcessor.h"
#include "tests/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kestrelwave;
using namespace kestrelwave::testing;

namespace
{
struct Meter : public ::testing::Test
{
    KestrelwaveAudioProcessor processor;
    LevelMeterComponent meter { processor };

    void SetUp() override
    {
        // With the timer stopped, no refresh can slip in between a feed and the check after it, so
        // tick counts such as the 60-tick hold match the calls exactly.
        meter.stopTimer();
        // The paint test relies on this 560 x 40 size: it lays out columns with columnsFor (560,
        // 1.0), puts the left track near y 3 and the right one 20 px lower.
        meter.setSize (560, 40);
    }

    // Every tick rereads the same stored peaks, so feed (x, y, n) gives the meter a steady input
    // for n refreshes.
    void feed (float leftPeak, float rightPeak, int ticks = 1)
    {
        processor.outputPeak[0].store (leftPeak);
        processor.outputPeak[1].store (rightPeak);

        for (int i = 0; i < ticks; ++i)
            meter.timerCallback();
    }

    // Converts the held linear gain to dB; for example 0.5 gives about -6.02 dB and 0 gives the
    // -70 dB floor.
    float holdDb (int channel) const { return LevelMeterComponent::meterDb (meter.getPeakHold (channel)); }
};

// The colours peakColour must return: red for a clipped hold, orange from -3 dB upwards, white
// below that.
const juce::Colour clipRed (0xFFFF5252);
const juce::Colour nearFullOrange (0xFFFFAA44);
const juce::Colour plainWhite (0xFFE5E5E8);
} // namespace

TEST (MeterScale, DbToMeterPositionTable)
{
    // The scale is piecewise linear. Anything at or below -60 dB maps to 0. From -60 to -12 dB it
    // spans 0 to 0.15, so -36 dB maps to 0.075. From -12 to 0 dB it spans 0.15 to 0.95, 0.8/12 per
    // dB, so -6 dB maps to 0.55. From 0 to +6 dB it spans 0.95 to 1, and it stays at 1 above that.
    const std::pair<float, float> cases[] = {
        { -100.0f, 0.0f }, { -60.01f, 0.0f }, { -60.0f, 0.0f }, { -36.0f, 0.075f }, { -12.0f, 0.15f },
        { -11.0f, 0.15f + 0.8f / 12.0f }, { -6.0f, 0.55f }, { 0.0f, 0.95f }, { 3.0f, 0.975f }, { 6.0f, 1.0f }, { 20.0f, 1.0f },
    };

    for (const auto& [db, position] : cases)
        EXPECT_NEAR (dbToMeterPosition (db), position, 1.0e-6f) << db;
}

TEST (MeterColumns, ScaledColumnsRoundHalvesToEven)
{
    // At 0.75: 4 -> 3, 14 -> 10 (10.5), 74 -> 56 (55.5), 8 -> 6, 90 -> 68 (67.5), 2 -> 2 (1.5).
    auto c = LevelMeterComponent::columnsFor (560, 0.75f);
    EXPECT_EQ (c.labelX, 2);
    EXPECT_EQ (c.labelWidth, 10);
    EXPECT_EQ (c.trackX, 13);
    // The track gets the 414 px that the scaled label, read-out columns and gaps leave over.
    EXPECT_EQ (c.trackWidth, 560 - 6 - 10 - 56 - 6 - 68);
    // The peak column starts 4 px past the track's end. This 4 stays unscaled: it is 4 at 1.25 as
    // well.
    EXPECT_EQ (c.peakX, 13 + 414 + 4);
    EXPECT_EQ (c.peakWidth, 56);
    EXPECT_EQ (c.loudnessX, 13 + 414 + 56 + 6 + 4);
    EXPECT_EQ (c.loudnessWidth, 68);

    // At 1.25: 4 -> 5, 14 -> 18 (17.5), 74 -> 92 (92.5), 8 -> 10, 90 -> 112 (112.5), 2 -> 2 (2.5).
    c = LevelMeterComponent::columnsFor (700, 1.25f);
    EXPECT_EQ (c.labelX, 2);
    EXPECT_EQ (c.labelWidth, 18);
    EXPECT_EQ (c.trackX, 23);
    EXPECT_EQ (c.trackWidth, 700 - 10 - 18 - 92 - 10 - 112);
    EXPECT_EQ (c.peakX, 23 + 458 + 4);
    EXPECT_EQ (c.peakWidth, 92);
    EXPECT_EQ (c.loudnessX, 23 + 458 + 92 + 10 + 4);
    EXPECT_EQ (c.loudnessWidth, 112);

    // Too narrow: the track keeps 40 px and the read-outs move right; at scale 2 the columns double.
    c = LevelMeterComponent::columnsFor (100, 1.0f);
    // At width 100 the leftover space would be negative, so the track is held at 40 px and the
    // read-outs lie beyond the right edge.
    EXPECT_EQ (c.trackWidth, 40);
    EXPECT_EQ (c.peakX, 18 + 40 + 4);
    c = LevelMeterComponent::columnsFor (100, 2.0f);
    EXPECT_EQ (c.trackX, 36);
    EXPECT_EQ (c.trackWidth, 40);
    EXPECT_EQ (c.peakWidth, 148);
}

TEST_F (Meter, PeakIsHeldForSixtyTicksAndFirstFallsOnTickSixtyTwo)
{
    feed (1.0f, 0.5f); // tick 1: new maxima
    EXPECT_EQ (meter.getPeakHold (0), 1.0f);
    // The 60-tick hold count starts on the same tick that records the new maximum.
    EXPECT_EQ (meter.getHoldTicks (0), 60);
    EXPECT_EQ (LevelMeterComponent::peakText (holdDb (0)), "+0.0 dB");
    // The clip flag passed in is hold >= 1.0, and a gain of 1.0 is exactly 0 dB, so the result is
    // red.
    EXPECT_EQ (LevelMeterComponent::peakColour (holdDb (0), meter.getPeakHold (0) >= 1.0f), clipRed);

    feed (0.0f, 0.0f, 60); // ticks 2..61 count the hold down
    EXPECT_EQ (meter.getHoldTicks (0), 0);
    EXPECT_EQ (meter.getPeakHold (0), 1.0f);

    // The count reached 0 on tick 61, and the first 0.2 dB fall comes one tick later, not on the
    // same tick.
    feed (0.0f, 0.0f); // tick 62: the first fall, 0.2 dB
    EXPECT_NEAR (holdDb (0), -0.2f, 1.0e-4f);
    // The right channel's hold of 0.5 falls on the same schedule, to about -6.02 - 0.2 dB.
    EXPECT_NEAR (holdDb (1), 20.0f * std::log10 (0.5f) - 0.2f, 1.0e-4f);
    EXPECT_EQ (LevelMeterComponent::peakText (holdDb (0)), "-0.2 dB");
    EXPECT_EQ (LevelMeterComponent::peakColour (holdDb (0), false), nearFullOrange);

    // 0.2 dB per tick: orange down to -3 dB, white below.
    feed (0.0f, 0.0f, 13);
    // 13 more falls from -0.2 dB: -0.2 - 13 x 0.2 = -2.8, still at or above -3, so orange.
    EXPECT_NEAR (holdDb (0), -2.8f, 1.0e-3f);
    EXPECT_EQ (LevelMeterComponent::peakColour (holdDb (0), false), nearFullOrange);
    feed (0.0f, 0.0f, 2);
    // Two more falls reach -3.2, past the -3 dB boundary, so white.
    EXPECT_NEAR (holdDb (0), -3.2f, 1.0e-3f);
    EXPECT_EQ (LevelMeterComponent::peakColour (holdDb (0), false), plainWhite);

    // A higher peak restarts the hold; a lower one does not.
    feed (0.9f, 0.0f);
    EXPECT_EQ (meter.getHoldTicks (0), 60);
    feed (0.8f, 0.0f);
    // 0.8 is below the held 0.9, so the hold value stays and the count simply goes from 60 to 59.
    EXPECT_EQ (meter.getHoldTicks (0), 59);
    EXPECT_EQ (meter.getPeakHold (0), 0.9f);

    // In silence the hold falls to nothing and reads "-inf dB".
    feed (0.0f, 0.0f, 600);
    EXPECT_EQ (meter.getPeakHold (0), 0.0f);
    EXPECT_EQ (meter.getPeakHold (1), 0.0f);
    EXPECT_EQ (LevelMeterComponent::peakText (holdDb (0)), "-inf dB");
}

TEST_F (Meter, LevelsAreSmoothedTowardsTheReadOuts)
{
    processor.outputRmsDb[0].store (-10.0f);
    processor.outputRmsDb[1].store (-100.0f);
    feed (1.0f, 0.0f);

    // The smoothed level starts at the -70 dB floor and moves 0.1054 of the remaining distance per
    // tick towards 0 dB, the level of a 1.0 peak.
    EXPECT_NEAR (meter.getSmoothedDb (0), -70.0f + 70.0f * 0.1054f, 1.0e-4f);
    // A zero peak already sits at the -70 floor, so it does not move.
    EXPECT_EQ (meter.getSmoothedDb (1), -70.0f);
    EXPECT_NEAR (meter.getLoudnessDb (0), -70.0f + 60.0f * 0.055f, 1.0e-4f);
    // Loudness also starts at -70 and moves 0.055 of the distance per tick. The right channel's
    // target, -100, lies below that start, so its value falls below -70.
    EXPECT_NEAR (meter.getLoudnessDb (1), -70.0f - 30.0f * 0.055f, 1.0e-4f);

    feed (1.0f, 0.0f, 400);
    EXPECT_NEAR (meter.getSmoothedDb (0), 0.0f, 1.0e-3f);
    EXPECT_NEAR (meter.getLoudnessDb (0), -10.0f, 1.0e-3f);
    EXPECT_EQ (LevelMeterComponent::loudnessText (meter.getLoudnessDb (0)), "-10.0 LUFS");
    // After 400 ticks the right channel is near -100, and anything at or below -69 reads as -inf.
    EXPECT_EQ (LevelMeterComponent::loudnessText (meter.getLoudnessDb (1)), "-inf LUFS");
}

TEST (MeterTexts, ReadOutTextsAndColours)
{
    // -69.0 is the cut-off: it and anything lower read -inf, while -68.9 still prints.
    EXPECT_EQ (LevelMeterComponent::peakText (-69.0f), "-inf dB");
    EXPECT_EQ (LevelMeterComponent::peakText (-68.9f), "-68.9 dB");
    EXPECT_EQ (LevelMeterComponent::peakText (-12.34f), "-12.3 dB");
    // The peak text puts a plus sign on 0 and above, but the loudness text does not (1.0 LUFS).
    EXPECT_EQ (LevelMeterComponent::peakText (0.0f), "+0.0 dB");
    EXPECT_EQ (LevelMeterComponent::peakText (0.4f), "+0.4 dB");
    EXPECT_EQ (LevelMeterComponent::loudnessText (-69.0f), "-inf LUFS");
    EXPECT_EQ (LevelMeterComponent::loudnessText (-14.26f), "-14.3 LUFS");
    EXPECT_EQ (LevelMeterComponent::loudnessText (1.0f), "1.0 LUFS");
    EXPECT_EQ (LevelMeterComponent::peakColour (-20.0f, true), clipRed);
    EXPECT_EQ (LevelMeterComponent::peakColour (-3.0f, false), nearFullOrange);
    EXPECT_EQ (LevelMeterComponent::peakColour (-3.01f, false), plainWhite);
    EXPECT_EQ (LevelMeterComponent::meterDb (0.0f), -70.0f);
    EXPECT_NEAR (LevelMeterComponent::meterDb (0.5f), -6.0206f, 1.0e-3f);
}

TEST_F (Meter, PaintsTheBarToItsScalePositionAndTheClippedHoldMarkInRed)
{
    const float scale = 4.0f;
    const auto columns = LevelMeterComponent::columnsFor (560, 1.0f);
    const auto trackX = static_cast<float> (columns.trackX);
    const auto tw = static_cast<float> (columns.trackWidth);
    const juce::Colour track (0xFF050810);
    const auto paintMeter = [&] {
        return paintToImage (560, 40, scale, juce::Colours::magenta, [&] (juce::Graphics& g) { meter.paint (g); });
    };

    // A steady -12 dB peak on the left settles at 0.15 of the track; the right channel is silent.
    feed (juce::Decibels::decibelsToGain (-12.0f), 0.0f, 300);
    auto image = paintMeter();
    const float leftRow = 3.0f + 0.75f * 14.0f; // lower part of the left track, under the sheen
    EXPECT_FALSE (coloursMatch (pixelAt (image, scale, trackX + 0.05f * tw, leftRow), track));
    // 10 px past the end of the bar, the empty track colour must still show.
    EXPECT_TRUE (coloursMatch (pixelAt (image, scale, trackX + 0.15f * tw + 10.0f, leftRow), track));
    EXPECT_TRUE (coloursMatch (pixelAt (image, scale, trackX + 0.05f * tw, 20.0f + leftRow), track));

    // The held peak at 0 dB, clipped: a red mark at 0.95 of the track once the bar has fallen away.
    feed (1.0f, 0.0f);
    // 60 silent ticks use up the hold without any fall, while the bar drops below -60 dB and
    // clears the space in front of the mark.
    feed (0.0f, 0.0f, 60);
    ASSERT_EQ (meter.getPeakHold (0), 1.0f);
    ASSERT_LE (meter.getSmoothedDb (0), -60.0f);
    image = paintMeter();
    // The mark sits at 0.95, the position of 0 dB.
    EXPECT_TRUE (coloursMatch (pixelAt (image, scale, trackX + 0.95f * tw, leftRow),
                               track.overlaidWith (juce::Colour (0xFFFF3333).withAlpha (0.95f)), 3));

    // Without a skin nothing is painted.
    meter.skin = nullptr;
    image = paintMeter();
    EXPECT_TRUE (regionIsBlank (image, scale, { 0, 0, 560, 40 }, juce::Colours::magenta));
}
