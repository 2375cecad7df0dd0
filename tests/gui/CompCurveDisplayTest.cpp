#include "components/CompCurveDisplay.h"
#include "tests/gui/StripTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kestrelwave;
using namespace kestrelwave::testing;

namespace
{
const juce::Colour compColour (0xFF4ECDC4);

// 200 x 44: the plot is 198 x 42, inset by a pixel. Threshold -20 dB sits at (133, 15).
struct CompCurve : public ::testing::Test
{
    KestrelwaveAudioProcessor processor;
    CompCurveDisplay curve { processor.apvts, 2, compColour };
    ParameterRecorder threshold { bandParameter (processor, 2, "CompThreshold") };

    void SetUp() override
    {
        curve.stopTimer();
        curve.setSize (200, 44);
    }

    float thresholdDb() { return rawBandValue (processor, 2, "CompThreshold"); }

    void press (float x, float y) { curve.mouseDown (mouseEventAt (curve, { x, y })); }
    void drag (float x, float y) { curve.mouseDrag (mouseEventAt (curve, { x, y })); }
    void release() { curve.mouseUp (mouseEventAt (curve, { 0.0f, 0.0f })); }
};
} // namespace

TEST_F (CompCurve, ThresholdPointLiesOnTheDiagonal)
{
    EXPECT_FLOAT_EQ (curve.getThresholdDb(), -20.0f);
    EXPECT_FLOAT_EQ (curve.getRatio(), 4.0f);
    EXPECT_EQ (curve.getThresholdPoint(), juce::Point<float> (133.0f, 15.0f));
    EXPECT_FLOAT_EQ (curve.levelToX (-60.0f), 1.0f);
    EXPECT_FLOAT_EQ (curve.levelToY (-60.0f), 43.0f);
    EXPECT_FLOAT_EQ (curve.levelToY (0.0f), 1.0f);
}

TEST_F (CompCurve, PressGrabsThePointWithinThirteenPixelsNotFourteen)
{
    const struct
    {
        float x, y;
        bool grabs;
    } cases[] = { { 146.0f, 15.0f, true }, { 147.0f, 15.0f, false }, { 133.0f, 28.0f, true }, { 133.0f, 29.0f, false },
                  { 120.0f, 15.0f, true }, { 119.0f, 15.0f, false }, { 142.0f, 24.0f, true } /* 12.7 px */, { 143.0f, 25.0f, false } };

    for (const auto& c : cases)
    {
        press (c.x, c.y);
        EXPECT_EQ (curve.isDraggingThreshold(), c.grabs) << c.x << "," << c.y;
        release();
    }

    // A press that missed: the drag after it changes nothing.
    press (147.0f, 15.0f);
    drag (20.0f, 15.0f);
    release();
    EXPECT_EQ (thresholdDb(), -20.0f);
    EXPECT_EQ (threshold.valueChanges, 0);
    EXPECT_EQ (threshold.gestures, "BEBEBEBE"); // one gesture per grab, none for the misses
}

TEST_F (CompCurve, DragSetsTheThresholdFromTheHorizontalPositionInHalfDecibelSteps)
{
    const struct
    {
        float x, y, thresholdDb;
    } steps[] = {
        { 100.0f, 15.0f, -30.0f },   // 99 / 198 * 60 - 60
        { 101.0f, 15.0f, -29.5f },   // -29.70 snaps to -29.5
        { 101.0f, 43.0f, -29.5f },   // vertical movement alone changes nothing
        { -40.0f, 0.0f, -60.0f },    // left of the plot
        { 500.0f, 15.0f, 0.0f },     // right of it
        { 67.0f, -100.0f, -40.0f },
    };

    press (133.0f, 15.0f);
    EXPECT_EQ (threshold.gestures, "B");

    for (const auto& step : steps)
    {
        drag (step.x, step.y);
        EXPECT_FLOAT_EQ (thresholdDb(), step.thresholdDb) << step.x;
    }

    release();
    EXPECT_EQ (threshold.gestures, "BE");
    EXPECT_FALSE (curve.isDraggingThreshold());
}

TEST_F (CompCurve, LabelFlipsLeftNearTheRightEdge)
{
    // Right of the point while W + 1 > x + 42, that is left of x 157 (about -12.7 dB).
    const struct
    {
        float thresholdDb;
        int left;
    } cases[] = { { -20.0f, 138 }, { -60.0f, 6 }, { -18.0f, 144 }, { -13.0f, 161 }, { -12.5f, 114 }, { 0.0f, 156 } };

    for (const auto& c : cases)
    {
        setBandValue (processor, 2, "CompThreshold", c.thresholdDb);
        const auto point = curve.getThresholdPoint();
        const auto label = curve.getThresholdLabelBounds();
        EXPECT_EQ (label.getX(), c.left) << c.thresholdDb;
        EXPECT_EQ (label.getY(), static_cast<int> (point.y - 6.0f));
        EXPECT_EQ (label.getWidth(), 40);
        EXPECT_EQ (label.getHeight(), 12);
    }
}

TEST_F (CompCurve, ZeroSizedPlotNeverWritesNaN)
{
    for (const auto size : { juce::Point { 2, 44 }, juce::Point { 0, 0 }, juce::Point { 1, 1 } })
    {
        curve.setSize (size.x, size.y);
        const auto point = curve.getThresholdPoint();
        press (point.x, point.y);
        EXPECT_TRUE (curve.isDraggingThreshold());
        drag (50.0f, 10.0f);
        release();

        EXPECT_TRUE (std::isfinite (thresholdDb()));
        EXPECT_EQ (thresholdDb(), -20.0f) << size.toString();

        // Painting a plot without area draws nothing wrong and does not fail.
        const auto image = paintToImage (4, 4, 1.0f, juce::Colours::black, [&] (juce::Graphics& g) { curve.paint (g); });
        EXPECT_EQ (image.getWidth(), 4);
    }

    EXPECT_EQ (threshold.valueChanges, 0);
}

TEST (CompCurveMissingParameters, FallsBackAndIgnoresDrags)
{
    KestrelwaveAudioProcessor processor;
    const auto before = allParameterValues (processor);
    CompCurveDisplay curve (processor.apvts, 7, compColour); // no band 7
    curve.stopTimer();
    curve.setSize (200, 44);

    EXPECT_FLOAT_EQ (curve.getThresholdDb(), -20.0f);
    EXPECT_FLOAT_EQ (curve.getRatio(), 4.0f);

    curve.mouseDown (mouseEventAt (curve, { 133.0f, 15.0f }));
    curve.mouseDrag (mouseEventAt (curve, { 20.0f, 15.0f }));
    curve.mouseUp (mouseEventAt (curve, { 20.0f, 15.0f }));
    EXPECT_EQ (allParameterValues (processor), before);
}

TEST_F (CompCurve, PaintsTheKneeThePointAndTheGrid)
{
    setBandValue (processor, 2, "CompRatio", 1.0f);
    const float scale = 4.0f;
    auto image = paintToImage (200, 44, scale, juce::Colours::magenta, [&] (juce::Graphics& g) { curve.paint (g); });
    const juce::Colour plot (0xFF06080F);

    // The point's inner disc, brightened, over its halo.
    EXPECT_TRUE (coloursMatch (pixelAt (image, scale, 133.0f, 15.0f), compColour.brighter (0.4f)));

    // Ratio 1: the curve is the whole diagonal, so the top-left half of the plot is unfilled.
    EXPECT_TRUE (coloursMatch (pixelAt (image, scale, 30.0f, 8.0f), plot));
    EXPECT_FALSE (coloursMatch (pixelAt (image, scale, 180.0f, 38.0f), plot));

    // Ratio 4: above the threshold the curve bends down to -15 dB at the right edge (y 11.5).
    setBandValue (processor, 2, "CompRatio", 4.0f);
    image = paintToImage (200, 44, scale, juce::Colours::magenta, [&] (juce::Graphics& g) { curve.paint (g); });
    EXPECT_TRUE (coloursMatch (pixelAt (image, scale, 150.0f, 5.0f), plot));
    EXPECT_FALSE (coloursMatch (pixelAt (image, scale, 190.0f, 18.0f), plot));

    // A faint grid line at -48 dB (x 40).
    const auto gridAtMinus48 = pixelAt (image, scale, 40.2f, 6.0f);
    EXPECT_TRUE (coloursMatch (gridAtMinus48, plot.overlaidWith (compColour.withAlpha (static_cast<juce::uint8> (20)))));
}
