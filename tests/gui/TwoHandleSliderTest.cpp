/*
 * Drives a TwoHandleSlider through direct mouse calls on a 200 px wide instance and checks its
 * positions, drag modes, reports and painting, then checks that a BandDimOverlay only blocks
 * clicks and darkens while dimmed. The fixture records every onRangeChanged call in reports, so
 * tests can count reports per drag step. A press sets the drag mode from where it lands; following
 * drags move the positions, and the release ends the gesture. Tests that loop over cases call
 * setRange before each press, so a case does not start from the previous case's positions.
 */
#include "components/BandDimOverlay.h"
#include "components/TwoHandleSlider.h"
#include "tests/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

using namespace kestrelwave;
using namespace kestrelwave::testing;

namespace
{
struct RangeSlider : public ::testing::Test
{
    TwoHandleSlider slider;
    std::vector<std::pair<float, float>> reports;

    void SetUp() override
    {
        slider.setSize (200, 20);
        slider.onRangeChanged = [this] (float low, float high) { reports.emplace_back (low, high); };
    }

    // Writes the positions straight into the slider, as an owner does, bypassing onRangeChanged;
    // the repaint mirrors an owner's update.
    void setRange (float low, float high)
    {
        slider.lowPosition = low;
        slider.highPosition = high;
        slider.repaint();
    }

    // Kept so that drag and release events carry the same press position as the mouseDown that
    // opened the gesture.
    juce::Point<float> pressPoint;

    void press (float x, float y = 10.0f)
    {
        pressPoint = { x, y };
        slider.mouseDown (mouseEventAt (slider, pressPoint));
    }

    void drag (float x, float y = 10.0f) { slider.mouseDrag (mouseEventAt (slider, { x, y }, 1, pressPoint)); }
    void release (float x, float y = 10.0f) { slider.mouseUp (mouseEventAt (slider, { x, y }, 1, pressPoint)); }

    void expectRange (float low, float high)
    {
        EXPECT_NEAR (slider.lowPosition, low, 1.0e-5f);
        EXPECT_NEAR (slider.highPosition, high, 1.0e-5f);
    }
};
} // namespace

// Handle zones take precedence over the centre zone: at 0.4375..0.5625 the handles sit at 87.5 and
// 112.5, so x = 100 is 12.5 px from each, and low wins. At 101, high is 11.5 px away and low 13.5,
// so high wins.
TEST_F (RangeSlider, PressPicksTheGestureByZone)
{
    struct Case
    {
        float low, high, x;
        int mode;
    };

    // 200 px wide: handles at low * 200 and high * 200, centre at 100, zones 14 px.
    const Case cases[] = {
        { 0.25f, 0.75f, 50.0f, TwoHandleSlider::lowHandleDrag },
        { 0.25f, 0.75f, 36.0f, TwoHandleSlider::lowHandleDrag },  // edge of the zone
        { 0.25f, 0.75f, 35.0f, TwoHandleSlider::noDrag },
        { 0.25f, 0.75f, 164.0f, TwoHandleSlider::highHandleDrag },
        { 0.25f, 0.75f, 165.0f, TwoHandleSlider::noDrag },
        { 0.25f, 0.75f, 100.0f, TwoHandleSlider::widthDrag },
        { 0.25f, 0.75f, 86.0f, TwoHandleSlider::widthDrag },     // between the handles but near the centre
        { 0.25f, 0.75f, 85.0f, TwoHandleSlider::rangeMoveDrag },
        { 0.25f, 0.75f, 70.0f, TwoHandleSlider::rangeMoveDrag },
        { 0.4375f, 0.5625f, 100.0f, TwoHandleSlider::lowHandleDrag }, // tie between handles: low wins, centre loses
        { 0.4375f, 0.5625f, 101.0f, TwoHandleSlider::highHandleDrag },
        { 0.44f, 0.56f, 100.0f, TwoHandleSlider::lowHandleDrag },
        { 0.5f, 0.5f, 100.0f, TwoHandleSlider::lowHandleDrag },   // both handles on the press
        { 0.1f, 0.9f, 8.0f, TwoHandleSlider::lowHandleDrag },
        { 0.1f, 0.9f, -30.0f, TwoHandleSlider::noDrag },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.low << ".." << c.high << " at " << c.x);
        setRange (c.low, c.high);
        press (c.x);
        EXPECT_EQ (slider.getDragMode(), c.mode);
        release (c.x);
        EXPECT_EQ (slider.getDragMode(), TwoHandleSlider::noDrag);
    }

    EXPECT_TRUE (reports.empty()); // a press or a release alone never reports
}

TEST_F (RangeSlider, HandlesStopAtTheMiddleBand)
{
    press (50.0f);
    drag (120.0f);
    expectRange (0.44f, 0.75f);
    drag (-80.0f);
    expectRange (0.0f, 0.75f);
    drag (30.0f);
    expectRange (0.15f, 0.75f);
    release (30.0f);

    press (150.0f);
    drag (20.0f);
    expectRange (0.15f, 0.56f);
    drag (500.0f);
    expectRange (0.15f, 1.0f);
    release (500.0f);

    ASSERT_EQ (reports.size(), 5u);
    EXPECT_EQ (reports.front(), std::make_pair (0.44f, 0.75f));
    EXPECT_EQ (reports.back(), std::make_pair (0.15f, 1.0f));
}

// Only the vertical movement sets the width. From 0.25..0.75, each pixel moves both ends by 0.003:
// dy 10 gives 0.28..0.72, and dy -50 gives 0.1..0.9. The half-width stays between 0.06 and 0.44.
TEST_F (RangeSlider, WidthDragIsSymmetricAndReCentres)
{
    struct Case
    {
        float low, high, dy, expectedLow, expectedHigh;
    };

    const Case cases[] = {
        { 0.25f, 0.75f, -100.0f, 0.06f, 0.94f }, // up widens, limited
        { 0.25f, 0.75f, 100.0f, 0.44f, 0.56f },  // down narrows, limited
        { 0.25f, 0.75f, -50.0f, 0.1f, 0.9f },
        { 0.25f, 0.75f, 10.0f, 0.28f, 0.72f },
        { 0.1f, 0.7f, 0.0f, 0.2f, 0.8f }, // off-centre range re-centred at the first step
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.low << ".." << c.high << " dy " << c.dy);
        setRange (c.low, c.high);
        press (100.0f, 10.0f);
        ASSERT_EQ (slider.getDragMode(), TwoHandleSlider::widthDrag);
        drag (160.0f, 10.0f + c.dy); // the horizontal position plays no part
        expectRange (c.expectedLow, c.expectedHigh);
        release (160.0f);
    }
}

// Each pixel of movement shifts both ends by 1/200; from 70 to 80 is +0.05, giving 0.25..0.95.
TEST_F (RangeSlider, MoveKeepsTheWidthAndStopsAtTheEdges)
{
    // 0.2..0.9 spans 40..180 px; a press at 70 grabs the range (0.35).
    struct Case
    {
        float toX, expectedLow, expectedHigh;
    };

    const Case cases[] = {
        { 80.0f, 0.25f, 0.95f },
        { 60.0f, 0.15f, 0.85f },
        { 0.0f, 0.0f, 0.7f },   // past the left edge: low at 0, width kept
        { -300.0f, 0.0f, 0.7f },
        { 200.0f, 0.3f, 1.0f }, // past the right edge: high at 1, width kept
        { 900.0f, 0.3f, 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.toX);
        setRange (0.2f, 0.9f);
        press (70.0f);
        ASSERT_EQ (slider.getDragMode(), TwoHandleSlider::rangeMoveDrag);
        drag (c.toX);
        expectRange (c.expectedLow, c.expectedHigh);
        release (c.toX);
    }

    // A narrower range is cut by the limits that keep it over the middle band.
    setRange (0.25f, 0.75f);
    // A 70 px move left would give -0.1..0.4. Low stops at 0 and high stops at 0.56, so the width
    // shrinks from 0.5 to 0.56 - 0.
    press (70.0f);
    drag (0.0f);
    expectRange (0.0f, 0.56f);
}

// Two drag steps in one gesture give two reports, even though both land where the press was.
TEST_F (RangeSlider, EveryDragStepReportsOnlyDragStepsDo)
{
    press (50.0f);
    drag (50.0f);
    drag (50.0f); // unchanged positions are reported too
    release (50.0f);
    EXPECT_EQ (reports.size(), 2u);

    // Drags without a gesture, and positions the owner writes, never report.
    press (-50.0f);
    drag (20.0f);
    release (20.0f);
    drag (30.0f);
    setRange (0.3f, 0.6f);
    EXPECT_EQ (reports.size(), 2u);
    expectRange (0.3f, 0.6f);
}

// Even a range narrower than the drag limits (0.5..0.52) is stored as written.
TEST_F (RangeSlider, OwnerPositionsAreStoredUnchecked)
{
    setRange (0.5f, 0.52f);
    expectRange (0.5f, 0.52f);
    EXPECT_TRUE (reports.empty());
}

// With no width, pixel-to-position conversion has nothing to divide by. The positions must stay at
// the defaults 0.25..0.75 and stay finite, and painting into a 1 px image must still work.
TEST_F (RangeSlider, ZeroWidthNeverProducesInvalidPositions)
{
    slider.setSize (0, 20);
    press (0.0f);
    drag (10.0f);
    drag (-10.0f);
    release (0.0f);
    EXPECT_TRUE (std::isfinite (slider.lowPosition));
    EXPECT_TRUE (std::isfinite (slider.highPosition));
    expectRange (0.25f, 0.75f);
    EXPECT_TRUE (reports.empty());
    paintToImage (1, 20, 1.0f, juce::Colours::black, [this] (juce::Graphics& g) { slider.paint (g); });
}

TEST_F (RangeSlider, PaintsHandlesRangeAndMarker)
{
    const juce::Colour backdrop (0xFF102030);
    slider.handleColour = juce::Colour (0xFF3080F0);
    slider.trackColour = juce::Colour (0xFF202020);
    setRange (0.25f, 0.75f);

    const auto image = paintToImage (200, 20, 4.0f, backdrop, [this] (juce::Graphics& g) { slider.paint (g); });
    // The span between the handles is the track colour with the handle colour laid over it at
    // alpha 82.
    const auto range = slider.trackColour.overlaidWith (slider.handleColour.withAlpha (static_cast<juce::uint8> (82)));

    EXPECT_TRUE (coloursMatch (pixelAt (image, 4.0f, 50.0f, 10.0f), slider.handleColour));  // low handle
    EXPECT_TRUE (coloursMatch (pixelAt (image, 4.0f, 150.0f, 10.0f), slider.handleColour)); // high handle
    EXPECT_TRUE (coloursMatch (pixelAt (image, 4.0f, 75.0f, 10.0f), range));
    EXPECT_TRUE (coloursMatch (pixelAt (image, 4.0f, 20.0f, 10.0f), slider.trackColour));
    // The marker at the centre (100 px) is drawn in the handle colour brightened by 0.6.
    EXPECT_TRUE (coloursMatch (pixelAt (image, 4.0f, 100.0f, 10.0f), slider.handleColour.brighter (0.6f)));
    EXPECT_TRUE (coloursMatch (pixelAt (image, 4.0f, 75.0f, 3.0f), backdrop)); // no background of its own
}

// An undimmed overlay lets clicks reach whatever lies under it, the bare strip included. A dimmed
// overlay takes every click and paints black at alpha 0xB2 over the whole strip.
TEST (BandDimOverlay, DimmedOverlayTakesTheClicksAndDarkens)
{
    juce::Component strip;
    strip.setSize (200, 100);
    strip.setVisible (true);
    juce::TextButton control;
    control.setBounds (10, 10, 60, 30);
    BandDimOverlay overlay;
    overlay.setBounds (0, 0, 200, 100);
    strip.addAndMakeVisible (control);
    strip.addAndMakeVisible (overlay);

    EXPECT_EQ (strip.getComponentAt (20, 20), &control);
    EXPECT_EQ (strip.getComponentAt (150, 80), &strip);

    overlay.dimmed = true;
    EXPECT_EQ (strip.getComponentAt (20, 20), &overlay);
    EXPECT_EQ (strip.getComponentAt (150, 80), &overlay);

    const juce::Colour backdrop (0xFF80A0C0);
    const auto dimmedImage = paintToImage (200, 100, 1.0f, backdrop, [&] (juce::Graphics& g) { overlay.paintEntireComponent (g, false); });
    EXPECT_TRUE (coloursMatch (pixelAt (dimmedImage, 1.0f, 100.0f, 50.0f), backdrop.overlaidWith (juce::Colour (0xB2000000))));

    overlay.dimmed = false;
    EXPECT_EQ (strip.getComponentAt (20, 20), &control);
    const auto clearImage = paintToImage (200, 100, 1.0f, backdrop, [&] (juce::Graphics& g) { overlay.paintEntireComponent (g, false); });
    // Undimmed, the overlay paints nothing, so the backdrop shows through unchanged.
    EXPECT_TRUE (regionIsBlank (clearImage, 1.0f, { 0, 0, 200, 100 }, backdrop));
}
