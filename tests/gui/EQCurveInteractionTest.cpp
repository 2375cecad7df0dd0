/*
 * Tests the EQ curve view through the shared fixture: parameters are written first, `makeCurve`
 * then builds the view from them, and synthetic presses, drags, releases and wheel events are fed
 * straight into it. Each test reads the result back from band parameters, the processor's solo
 * edge values, the undo manager or the view's own getters. The view's timer is driven by calling
 * `timerCallback` by hand, so range animation and the hint countdown advance one tick per call. A
 * case that needs a different starting state calls `makeCurve` again, because the view reads its
 * first dB range when it is built.
 */
#include "tests/gui/EqCurveTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kestrelwave;
using namespace kestrelwave::testing;

namespace
{
using EqCurve = EqCurveFixture;

// Centre of the lock toggle's bounds (48, 18, 20, 20): 48 + 20 / 2 and 18 + 20 / 2.
const juce::Point<float> lockCentre { 58.0f, 28.0f };
// Centres are x + 22 / 2 and y + 18 / 2 of each button's bounds, e.g. 996 + 11 = 1007 and 194 + 9
// = 203.
const juce::Point<float> shiftDownCentre { 1007.0f, 203.0f }; // (996, 194, 22, 18)
const juce::Point<float> shiftUpCentre { 1033.0f, 203.0f };   // (1022, 194, 22, 18)

// Records change gestures on the parameters it is attached to.
struct GestureLog : public juce::AudioProcessorParameter::Listener
{
    // Parameter index and whether the gesture starts, in arrival order, so tests can compare whole
    // sequences including their ordering.
    std::vector<std::pair<int, bool>> events;

    // Value changes are ignored; only begin/end gesture notifications matter here.
    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int index, bool starting) override { events.emplace_back (index, starting); }
};
} // namespace

// 632.456 Hz is the geometric mean of 20 and 20000 (sqrt (20 * 20000)), so on the log axis it
// lands half-way across 1000 px. With the default 6 dB range a 200 px height spans -6..+6 dB, so
// +3 dB sits a quarter down at 50 and -40 dB is clamped to the bottom.
TEST_F (EqCurve, GeometryOfTheEditorSizedView)
{
    makeCurve();
    EXPECT_EQ (curve->getPlotBounds(), juce::Rectangle<float> (46.0f, 16.0f, 1000.0f, 200.0f));
    EXPECT_EQ (curve->getLockToggleBounds(), juce::Rectangle<int> (48, 18, 20, 20));
    EXPECT_EQ (curve->getShiftDownButtonBounds(), juce::Rectangle<int> (996, 194, 22, 18));
    EXPECT_EQ (curve->getShiftUpButtonBounds(), juce::Rectangle<int> (1022, 194, 22, 18));
    EXPECT_EQ (curve->getHintBannerBounds(), juce::Rectangle<int> (76, 16, 520, 36));

    EXPECT_NEAR (curve->frequencyToX (20.0f, 1000.0f), 0.0f, 1.0e-3f);
    EXPECT_NEAR (curve->frequencyToX (632.456f, 1000.0f), 500.0f, 1.0e-2f);
    EXPECT_NEAR (curve->frequencyToX (5.0f, 1000.0f), 0.0f, 1.0e-3f); // clamped into the view
    EXPECT_NEAR (curve->xToFrequency (500.0f, 1000.0f), 632.456f, 1.0e-2f);
    EXPECT_NEAR (curve->gainToY (3.0f, 200.0f), 50.0f, 1.0e-4f);
    EXPECT_NEAR (curve->gainToY (-40.0f, 200.0f), 200.0f, 1.0e-4f);
    EXPECT_NEAR (curve->magnitudeToY (0.0f, 200.0f), 200.0f, 1.0e-4f); // floored, then clamped to -R
    EXPECT_NEAR (curve->magnitudeToY (std::pow (10.0f, 3.0f / 20.0f), 200.0f), 50.0f, 1.0e-3f);
}

TEST_F (EqCurve, InitialDbRangeFollowsTheLargestEnabledGain)
{
    struct Case
    {
        float gain0, gain1;
        bool enable1;
        float range;
    };

    const Case cases[] = {
        { 0.0f, 0.0f, true, 6.0f },   { 6.0f, 0.0f, true, 6.0f },  { 6.1f, 0.0f, true, 12.0f },
        { -12.0f, 0.0f, true, 12.0f }, { 3.0f, -12.1f, true, 24.0f }, { 3.0f, -20.0f, false, 6.0f },
    };

    // A fresh view per case makes the starting range reflect only that case; displayed and target
    // ranges are equal at construction, so no animation is under way.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.gain0 << " " << c.gain1 << " " << c.enable1);
        setBand (0, 100.0f, c.gain0);
        setBand (1, 1000.0f, c.gain1);
        set (1, "Enabled", c.enable1 ? 1.0f : 0.0f);
        makeCurve();
        EXPECT_EQ (curve->getDisplayedDbRange(), c.range);
        EXPECT_EQ (curve->getTargetDbRange(), c.range);
    }
}

// The view starts locked: a press on a node grabs nothing and a drag moves nothing. Unlocking
// starts the hint at its full duration, and locking again clears it.
TEST_F (EqCurve, LockGatesNodeGrabsButNotItsOwnToggle)
{
    setBand (0, 1000.0f, 0.0f);
    makeCurve();
    const auto node = nodeAt (1000.0f, 0.0f);

    EXPECT_TRUE (curve->arePointsLocked());
    press (node);
    EXPECT_EQ (curve->getDraggedBand(), -1);
    drag (node + juce::Point<float> (100.0f, -50.0f));
    EXPECT_FLOAT_EQ (get (0, "FreqHz"), 1000.0f);
    release (node);

    press (lockCentre);
    EXPECT_FALSE (curve->arePointsLocked());
    EXPECT_EQ (curve->getHintTicks(), EQCurveComponent::hintDurationTicks);

    press (node);
    EXPECT_EQ (curve->getDraggedBand(), 0);
    release (node);
    EXPECT_EQ (curve->getDraggedBand(), -1);

    press (lockCentre);
    EXPECT_TRUE (curve->arePointsLocked());
    EXPECT_EQ (curve->getHintTicks(), 0);

    // A node lying under the toggle: the press only toggles.
    set (1, "Enabled", 1.0f);
    // x 12 inside the plot is 46 + 12 = 58, the toggle's centre x; with the 6 dB range, 5.3 dB
    // sits at 16 + 0.7 / 12 * 200 ≈ 27.7, close to y 28, as the assertion below checks.
    set (1, "FreqHz", curve->xToFrequency (12.0f, plotW));
    set (1, "Gain", 5.3f);
    ASSERT_LT (nodeAt (get (1, "FreqHz"), 5.3f).getDistanceFrom (lockCentre), 2.0f);
    press (lockCentre);
    EXPECT_FALSE (curve->arePointsLocked());
    EXPECT_EQ (curve->getDraggedBand(), -1);
}

// Frequency follows the pointer's absolute x, while gain follows the vertical movement since the
// press, scaled by the range in force at the press.
TEST_F (EqCurve, DraggingANodeMapsAbsoluteXAndRelativeY)
{
    setBand (1, 1000.0f, 0.0f);
    makeCurve();
    unlock();

    const auto start = nodeAt (1000.0f, 0.0f);
    press (start);
    ASSERT_EQ (curve->getDraggedBand(), 1);

    struct Case
    {
        float x, dy;
        float hz, gain;
    };

    // dy is relative to the press; the dB range at the press is 6, so a half plot height is 6 dB.
    const Case cases[] = {
        { plotX + 500.0f, -50.0f, 632.456f, 3.0f },
        { plotX + 500.0f, 0.0f, 632.456f, 0.0f },
        { plotX, 25.0f, 20.0f, -1.5f },
        { 0.0f, -200.0f, 20.0f, 12.0f },        // left of the plot: the view's minimum
        { 2000.0f, -400.0f, 20000.0f, 24.0f },  // beyond both limits
        { plotX + 1000.0f, 1000.0f, 20000.0f, -24.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.x << ", " << c.dy);
        drag ({ c.x, start.y + c.dy });
        EXPECT_NEAR (get (1, "FreqHz"), c.hz, c.hz * 1.0e-4f);
        EXPECT_NEAR (get (1, "Gain"), c.gain, 1.0e-4f);
    }

    // A range that opens during the drag does not change the drag's scale.
    setBand (3, 5000.0f, 13.0f);
    // Sixty ticks let the displayed range open fully to 24 dB for band 3's 13 dB.
    for (int tick = 0; tick < 60; ++tick)
        curve->timerCallback();
    ASSERT_EQ (curve->getDisplayedDbRange(), 24.0f);
    drag ({ plotX + 500.0f, start.y - 50.0f });
    EXPECT_NEAR (get (1, "Gain"), 3.0f, 1.0e-4f);
    release ({ plotX + 500.0f, start.y - 50.0f });

    // The next press starts from the new gain and the range now shown.
    const auto moved = nodeAt (get (1, "FreqHz"), 3.0f);
    // The new press takes the 24 dB range: 100 px is now 24 dB, so 50 px up adds 12 dB to the 3 dB
    // start, giving 15.
    press (moved);
    ASSERT_EQ (curve->getDraggedBand(), 1);
    drag (moved + juce::Point<float> (0.0f, -50.0f));
    EXPECT_NEAR (get (1, "Gain"), 15.0f, 1.0e-4f);
}

// Bands 2 and 3 share a position; the tie goes to band 2. Band 4, 100 Hz away, is still picked
// when pressed exactly. A press 17 px below a node grabs it, 19 px does not.
TEST_F (EqCurve, NodePicksTheNearestAndTiesKeepTheLowerBand)
{
    setBand (2, 1000.0f, 0.0f);
    setBand (3, 1000.0f, 0.0f);
    setBand (4, 1100.0f, 0.0f);
    setBand (0, 20000.0f, 0.0f);
    set (0, "Enabled", 0.0f); // off: never grabbed, even nearer
    makeCurve();
    unlock();

    press (nodeAt (1000.0f, 0.0f));
    EXPECT_EQ (curve->getDraggedBand(), 2);
    press (nodeAt (1100.0f, 0.0f));
    EXPECT_EQ (curve->getDraggedBand(), 4);
    press (nodeAt (1000.0f, 0.0f) + juce::Point<float> (0.0f, 17.0f));
    EXPECT_EQ (curve->getDraggedBand(), 2);
    press (nodeAt (1000.0f, 0.0f) + juce::Point<float> (0.0f, 19.0f));
    EXPECT_EQ (curve->getDraggedBand(), -1);
    press (nodeAt (20000.0f, 0.0f));
    EXPECT_EQ (curve->getDraggedBand(), -1);
}

// A node grab opens gestures on both its frequency and gain, and drags open no more. Release
// closes them in the same order. A solo edge grab opens one gesture on the band's SoloWidth.
TEST_F (EqCurve, DragsAreHostGesturesFromGrabToRelease)
{
    setBand (1, 1000.0f, 0.0f);
    set (2, "Solo", 1.0f);
    set (2, "FreqHz", 4000.0f);
    set (2, "SoloWidth", 1.0f);
    soloEdges (2, 2000.0f, 8000.0f); // as the band strip writes them: an octave on each side
    makeCurve();
    unlock();

    auto* freq = processor.apvts.getParameter ("band1FreqHz");
    auto* gain = processor.apvts.getParameter ("band1Gain");
    auto* width = processor.apvts.getParameter ("band2SoloWidth");
    GestureLog log;
    for (auto* p : { freq, gain, width })
        p->addListener (&log);

    const auto node = nodeAt (1000.0f, 0.0f);
    press (node);
    EXPECT_EQ (log.events.size(), 2u);
    drag (node + juce::Point<float> (30.0f, -20.0f));
    drag (node + juce::Point<float> (60.0f, -40.0f));
    EXPECT_EQ (log.events.size(), 2u);
    release (node);

    const std::vector<std::pair<int, bool>> nodeGesture { { freq->getParameterIndex(), true }, { gain->getParameterIndex(), true },
                                                          { freq->getParameterIndex(), false }, { gain->getParameterIndex(), false } };
    EXPECT_EQ (log.events, nodeGesture);
    log.events.clear();

    // The upper solo edge, drawn at 8000 Hz.
    const auto edge = juce::Point<float> (plotX + curve->frequencyToX (8000.0f, plotW), 100.0f);
    press (edge);
    ASSERT_EQ (curve->getSoloEdgeBand(), 2);
    drag (edge + juce::Point<float> (20.0f, 0.0f));
    release (edge);
    const std::vector<std::pair<int, bool>> edgeGesture { { width->getParameterIndex(), true }, { width->getParameterIndex(), false } };
    EXPECT_EQ (log.events, edgeGesture);
    log.events.clear();

    // A press that never got its release, then the view closing mid-drag: every gesture ends.
    press (nodeAt (get (1, "FreqHz"), get (1, "Gain")));
    ASSERT_EQ (curve->getDraggedBand(), 1);
    // A second press with no release in between lands on the upper edge at the frequency the
    // previous edge drag left in soloHighHz.
    press ({ plotX + curve->frequencyToX (processor.soloHighHz[2].load(), plotW), 100.0f });
    ASSERT_EQ (curve->getSoloEdgeBand(), 2);
    // Destroying the view mid-drag must close what is open: 6 events is two begins and two ends
    // for the node plus one begin and one end for the width, and the begin/end balance comes out
    // at zero.
    curve.reset();
    int open = 0;
    for (const auto& [index, starting] : log.events)
        open += starting ? 1 : -1;
    EXPECT_EQ (open, 0);
    EXPECT_EQ (log.events.size(), 6u);

    for (auto* p : { freq, gain, width })
        p->removeListener (&log);
}

// Each wheel step over a node scales Q by 1.41 up or back down, even while locked. Q is clamped to
// 0.1..10, so large deltas saturate. The reach is 19 px but not 21, and a plain wheel away from
// any node neither changes Q nor zooms.
TEST_F (EqCurve, WheelScalesQOverANodeAndNothingElsewhere)
{
    setBand (0, 1000.0f, 0.0f);
    set (0, "Q", 1.0f);
    makeCurve();
    const auto node = nodeAt (1000.0f, 0.0f);

    // Works while locked.
    wheel (node, 1.0f);
    EXPECT_NEAR (get (0, "Q"), 1.41f, 1.0e-4f);
    wheel (node + juce::Point<float> (0.0f, 19.0f), -1.0f);
    EXPECT_NEAR (get (0, "Q"), 1.0f, 1.0e-4f);
    wheel (node, 100.0f);
    EXPECT_FLOAT_EQ (get (0, "Q"), 10.0f);
    wheel (node, -100.0f);
    EXPECT_FLOAT_EQ (get (0, "Q"), 0.1f);

    wheel (node + juce::Point<float> (0.0f, 21.0f), 1.0f);
    EXPECT_FLOAT_EQ (get (0, "Q"), 0.1f);
    wheel ({ 300.0f, 100.0f }, 1.0f);
    EXPECT_EQ (curve->getViewMinHz(), 20.0f);
    EXPECT_EQ (curve->getViewMaxHz(), 20000.0f);
}

// Over modes 0 and 1, Ctrl+wheel moves FilterSlope by exactly one step in the wheel's direction
// whatever the delta's size, stays within 0..6, and does not zoom.
TEST_F (EqCurve, CtrlWheelStepsPassFilterSlopesAndSaturates)
{
    struct Case
    {
        int mode, slope;
        float delta;
        int expected;
    };

    const Case cases[] = {
        { 1, 6, 1.0f, 6 },  { 1, 5, 0.1f, 6 }, { 0, 0, -1.0f, 0 }, { 0, 1, -0.1f, 0 },
        { 0, 3, 0.0f, 2 },  // an exact zero steps down
        { 1, 2, 1.0f, 3 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << "mode " << c.mode << " slope " << c.slope << " delta " << c.delta);
        setBand (0, 1000.0f, 0.0f, c.mode);
        set (0, "FilterSlope", static_cast<float> (c.slope));
        makeCurve();
        wheel (nodeAt (1000.0f, 0.0f), c.delta, true);
        EXPECT_EQ (static_cast<int> (get (0, "FilterSlope")), c.expected);
        EXPECT_EQ (curve->getViewMinHz(), 20.0f); // no zoom over a pass filter
        EXPECT_EQ (curve->getViewMaxHz(), 20000.0f);
    }

    // Over a bell or a shelf the Ctrl+wheel zooms and leaves the slope alone.
    setBand (0, 1000.0f, 0.0f, 2);
    set (0, "FilterSlope", 3.0f);
    makeCurve();
    wheel (nodeAt (1000.0f, 0.0f), 1.0f, true);
    EXPECT_EQ (static_cast<int> (get (0, "FilterSlope")), 3);
    EXPECT_GT (curve->getViewMinHz(), 20.0f);
}

// Ctrl+wheel away from a node zooms around the pointer: 632.456 Hz stays at x 500. A double-click
// restores 20..20000 Hz.
TEST_F (EqCurve, ZoomKeepsItsLimitsAndAnchor)
{
    makeCurve();

    // The frequency under the pointer stays under it.
    wheel ({ plotX + 500.0f, 100.0f }, 1.0f, true);
    EXPECT_LT (curve->getViewMaxHz() - curve->getViewMinHz(), 19980.0f);
    EXPECT_NEAR (curve->xToFrequency (500.0f, plotW), 632.456f, 0.05f);
    curve->mouseDoubleClick (eqMouseEvent (*curve, { 300.0f, 100.0f }));
    EXPECT_EQ (curve->getViewMinHz(), 20.0f);
    EXPECT_EQ (curve->getViewMaxHz(), 20000.0f);

    // Zooming in at the left edge, the right edge and inside keeps the view within 20..20000 Hz
    // and never narrower than 100 Hz; 60 steps reach that floor. The same number of steps out
    // returns exactly to the full view.
    for (const auto x : { plotX, plotX + 1000.0f, plotX + 300.0f })
    {
        SCOPED_TRACE (x);

        for (int step = 0; step < 60; ++step)
        {
            wheel ({ x, 100.0f }, step % 7 == 0 ? 5.0f : 0.7f, true);
            EXPECT_GE (curve->getViewMinHz(), 20.0f);
            EXPECT_LE (curve->getViewMaxHz(), 20000.0f);
            EXPECT_GE (curve->getViewMaxHz() - curve->getViewMinHz(), 100.0f - 0.01f);
        }

        EXPECT_NEAR (curve->getViewMaxHz() - curve->getViewMinHz(), 100.0f, 0.01f);

        for (int step = 0; step < 60; ++step)
            wheel ({ x, 100.0f }, -0.7f, true);

        EXPECT_EQ (curve->getViewMinHz(), 20.0f);
        EXPECT_EQ (curve->getViewMaxHz(), 20000.0f);
    }
}

// Solo edges are tested ahead of nodes, so a press on band 0's node at the lower edge grabs the
// edge instead of the node.
TEST_F (EqCurve, SoloEdgesAreGrabbedWhereDrawnBeforeNodes)
{
    // Band 2 soloed around 1000 Hz with "SoloWidth" 2: the strip hands over edges two octaves
    // below and above, 250 and 4000 Hz, and that is the region drawn. Band 0's node sits right
    // on the lower edge.
    setBand (2, 1000.0f, 0.0f);
    set (2, "Solo", 1.0f);
    set (2, "SoloWidth", 2.0f);
    soloEdges (2, 250.0f, 4000.0f);
    setBand (0, 250.0f, 0.0f);
    makeCurve();
    unlock();

    const auto lowerX = plotX + curve->frequencyToX (250.0f, plotW);
    const auto upperX = plotX + curve->frequencyToX (4000.0f, plotW);

    press ({ lowerX, nodeAt (250.0f, 0.0f).y });
    EXPECT_EQ (curve->getSoloEdgeBand(), 2);
    EXPECT_FALSE (curve->isSoloEdgeUpper());
    EXPECT_EQ (curve->getDraggedBand(), -1);

    // The dragged edge follows the pointer within the reach the strip's slider allows (0.48 to 4
    // octaves); the other edge stays, and "SoloWidth" is the mean reach of the two.
    struct DragCase
    {
        float hz, lowHz, width;
    };

    // Reaches in octaves below/above 1000 Hz: dragging to 500 gives 1 and 2, mean 1.5. Dragging to
    // 62.5 gives 4 and 2, mean 3; 30 Hz stops at 4 octaves. Crossing the centre holds 0.48
    // octaves, and (0.48 + 2) / 2 = 1.24 shows as 1.2.
    for (const auto& c : { DragCase { 500.0f, 500.0f, 1.5f }, DragCase { 62.5f, 62.5f, 3.0f },
                           DragCase { 30.0f, 62.5f, 3.0f },                                  // beyond four octaves
                           DragCase { 2000.0f, 1000.0f / std::pow (2.0f, 0.48f), 1.2f } })   // across the centre
    {
        SCOPED_TRACE (c.hz);
        drag ({ plotX + curve->frequencyToX (c.hz, plotW), 150.0f });
        // Over 1000 px spanning three decades, one pixel is a factor of 10^(3/1000) ≈ 1.0069, so
        // half a pixel of rounding stays inside the 0.6 % tolerance.
        EXPECT_NEAR (processor.soloLowHz[2].load(), c.lowHz, 0.006f * c.lowHz); // events carry whole pixels
        EXPECT_NEAR (processor.soloHighHz[2].load(), 4000.0f, 0.01f);
        EXPECT_NEAR (get (2, "SoloWidth"), c.width, 1.0e-4f);
    }

    release ({ lowerX, 100.0f });
    // The drag moved the lower edge; writing the edges again gives the next part the same
    // 250..4000 Hz start.
    soloEdges (2, 250.0f, 4000.0f);

    // Any height grabs; 8 px is the reach (events carry whole pixels); a press half-way between
    // the band and an edge grabs nothing.
    press ({ upperX + 7.0f, 230.0f });
    EXPECT_EQ (curve->getSoloEdgeBand(), 2);
    EXPECT_TRUE (curve->isSoloEdgeUpper());
    drag ({ plotX + curve->frequencyToX (8000.0f, plotW), 10.0f });
    EXPECT_NEAR (processor.soloHighHz[2].load(), 8000.0f, 0.006f * 8000.0f);
    EXPECT_NEAR (processor.soloLowHz[2].load(), 250.0f, 1.0e-3f);
    EXPECT_NEAR (get (2, "SoloWidth"), 2.5f, 1.0e-4f);
    release ({ upperX, 100.0f });

    soloEdges (2, 250.0f, 4000.0f);
    // Misses: 9.5 px beyond the upper edge, then 2000 and 500 Hz, each between the band and one of
    // its edges on the log axis.
    for (const auto x : { upperX + 9.5f, plotX + curve->frequencyToX (2000.0f, plotW), plotX + curve->frequencyToX (500.0f, plotW) })
    {
        press ({ x, 100.0f });
        EXPECT_EQ (curve->getSoloEdgeBand(), -1) << x;
    }

    // Locked: edges still work, nodes do not. Not soloed, or soloed without edges (the strip has
    // not written them yet): no region is drawn and nothing is grabbed.
    press (lockCentre);
    press ({ lowerX, nodeAt (250.0f, 0.0f).y });
    EXPECT_EQ (curve->getSoloEdgeBand(), 2);
    soloEdges (2, 0.0f, 0.0f);
    press ({ lowerX, nodeAt (250.0f, 0.0f).y });
    EXPECT_EQ (curve->getSoloEdgeBand(), -1);
    soloEdges (2, 250.0f, 4000.0f);
    set (2, "Solo", 0.0f);
    press ({ lowerX, nodeAt (250.0f, 0.0f).y });
    EXPECT_EQ (curve->getSoloEdgeBand(), -1);
    EXPECT_EQ (curve->getDraggedBand(), -1);
}

// The upper edge at 64000 Hz is beyond the view, so it is drawn and grabbed on the plot's right
// border; a press 6 px inside still reaches it.
TEST_F (EqCurve, SoloEdgeOutsideTheViewIsGrabbedAtThePlotBorder)
{
    setBand (4, 16000.0f, 0.0f);
    set (4, "Solo", 1.0f);
    set (4, "SoloWidth", 2.0f);
    soloEdges (4, 4000.0f, 64000.0f); // the upper edge beyond the view, drawn on the border
    makeCurve();

    press ({ plotX + plotW - 6.0f, 60.0f });
    EXPECT_EQ (curve->getSoloEdgeBand(), 4);
    EXPECT_TRUE (curve->isSoloEdgeUpper());

    // The drag keeps a pixel inside the plot; that is less than the narrowest reach above the band.
    drag ({ 2000.0f, 60.0f });
    // 16000 * 2^0.48 ≈ 22315 Hz, above the view's maximum: the minimum reach wins over the
    // pointer's position.
    EXPECT_NEAR (processor.soloHighHz[4].load(), 16000.0f * std::pow (2.0f, 0.48f), 1.0f);
    EXPECT_NEAR (get (4, "SoloWidth"), 1.2f, 1.0e-4f); // (2 + 0.48) / 2, in steps of 0.1
}

namespace
{
// Expected band state: its frequency, whether it is enabled, and the remembered shift target (0
// when there is none).
struct BandState
{
    float hz;
    bool on;
    float target;
};

// Runs a sequence of Shift presses on the five bands and checks every band after each press.
void runShiftSequence (EqCurveFixture& f, const std::vector<BandState>& start, const std::vector<int>& directions,
                       const std::vector<std::vector<BandState>>& expected)
{
    // Only frequency and enabled state are set; other band parameters keep whatever the fixture
    // already holds.
    for (int band = 0; band < numBands; ++band)
    {
        f.set (band, "FreqHz", start[static_cast<size_t> (band)].hz);
        f.set (band, "Enabled", start[static_cast<size_t> (band)].on ? 1.0f : 0.0f);
    }

    f.makeCurve();

    for (size_t step = 0; step < directions.size(); ++step)
    {
        // The view is never unlocked here, so the shift buttons work while locked.
        f.press (directions[step] < 0 ? shiftDownCentre : shiftUpCentre);

        for (int band = 0; band < numBands; ++band)
        {
            SCOPED_TRACE (::testing::Message() << "step " << step << " band " << band);
            const auto& e = expected[step][static_cast<size_t> (band)];
            EXPECT_NEAR (f.get (band, "FreqHz"), e.hz, e.hz * 1.0e-4f);
            EXPECT_EQ (f.get (band, "Enabled") > 0.5f, e.on);
            EXPECT_NEAR (f.curve->getShiftTargetHz (band), e.target, e.target * 1.0e-5f);
        }
    }
}
} // namespace

// Band 0 at 16000 Hz goes up to 32000, beyond the top: it is parked at 20000, disabled, with 32000
// remembered. Further shifts change only the target until it comes back in range. Band 4 parks at
// 24000 and returns to 12000 enabled. Band 1 started off yet comes back enabled. At the last step
// band 2 drops below 20 Hz and parks with target 10.
TEST_F (EqCurve, ShiftBandsParksRemembersAccumulatesAndRestores)
{
    runShiftSequence (*this,
                      { { 16000, true, 0 }, { 16000, false, 0 }, { 20, true, 0 }, { 1000, true, 0 }, { 6000, true, 0 } },
                      { +1, +1, -1, -1, -1 },
                      {
                          { { 20000, false, 32000 }, { 20000, false, 32000 }, { 40, true, 0 }, { 2000, true, 0 }, { 12000, true, 0 } },
                          { { 20000, false, 64000 }, { 20000, false, 64000 }, { 80, true, 0 }, { 4000, true, 0 }, { 20000, false, 24000 } },
                          { { 20000, false, 32000 }, { 20000, false, 32000 }, { 40, true, 0 }, { 2000, true, 0 }, { 12000, true, 0 } },
                          { { 16000, true, 0 }, { 16000, true, 0 }, { 20, true, 0 }, { 1000, true, 0 }, { 6000, true, 0 } },
                          { { 8000, true, 0 }, { 8000, true, 0 }, { 20, false, 10 }, { 500, true, 0 }, { 3000, true, 0 } },
                      });
}

// At the low edge the target halves per shift (10, then 5) and doubles back one octave at a time.
// Band 3 starts off at 40 Hz: it lands on 20 Hz with no target, then parks, then returns enabled.
// Each return from a park enables the band.
TEST_F (EqCurve, ShiftBandsAtTheLowEdgeCountsBackOctaveByOctave)
{
    runShiftSequence (*this,
                      { { 20, true, 0 }, { 20, false, 0 }, { 100, true, 0 }, { 40, false, 0 }, { 20000, true, 0 } },
                      { -1, -1, +1, +1 },
                      {
                          { { 20, false, 10 }, { 20, false, 10 }, { 50, true, 0 }, { 20, false, 0 }, { 10000, true, 0 } },
                          { { 20, false, 5 }, { 20, false, 5 }, { 25, true, 0 }, { 20, false, 10 }, { 5000, true, 0 } },
                          { { 20, false, 10 }, { 20, false, 10 }, { 50, true, 0 }, { 20, true, 0 }, { 10000, true, 0 } },
                          { { 20, true, 0 }, { 20, true, 0 }, { 100, true, 0 }, { 40, true, 0 }, { 20000, true, 0 } },
                      });
}

// Each shift press is one undo step named by direction. Band 1 doubles to 600 and comes back to
// 300. Two undos return band 0 through its 20000 Hz park to 16000 Hz, enabled.
TEST_F (EqCurve, ShiftBandsIsOneNamedUndoStep)
{
    set (0, "FreqHz", 16000.0f);
    set (0, "Enabled", 1.0f);
    set (1, "FreqHz", 300.0f);
    makeCurve();
    processor.undoManager.clearUndoHistory();

    press (shiftUpCentre);
    EXPECT_EQ (processor.undoManager.getUndoDescription(), "Shift Bands Up");
    press (shiftDownCentre);
    EXPECT_EQ (processor.undoManager.getUndoDescription(), "Shift Bands Down");
    EXPECT_FLOAT_EQ (get (1, "FreqHz"), 300.0f);

    processor.undo();
    EXPECT_NEAR (get (0, "FreqHz"), 20000.0f, 0.5f);
    EXPECT_NEAR (get (1, "FreqHz"), 600.0f, 0.01f);
    processor.undo();
    EXPECT_NEAR (get (0, "FreqHz"), 16000.0f, 0.5f);
    EXPECT_TRUE (get (0, "Enabled") > 0.5f);
    EXPECT_NEAR (get (1, "FreqHz"), 300.0f, 0.01f);
}

// A parked band keeps its target only while its frequency was not changed by anything else.
// Rewriting 20000 or only switching it on keeps the target. A host move, a move away and back, a
// root change or a drag drops it, so the next shift down halves whatever frequency it now has.
TEST_F (EqCurve, ARememberedTargetIsDroppedOnceTheBandWasMovedElsewhere)
{
    struct Case
    {
        const char* what;
        std::function<void (EqCurveFixture&)> move;
        float hzAfterShiftDown;
        bool onAfterShiftDown;
    };

    const Case cases[] = {
        { "untouched", [] (EqCurveFixture&) {}, 16000.0f, true },
        { "same value sent again", [] (EqCurveFixture& f) { f.set (0, "FreqHz", 20000.0f); }, 16000.0f, true },
        { "switched on by the user", [] (EqCurveFixture& f) { f.set (0, "Enabled", 1.0f); }, 16000.0f, true },
        { "moved by the host", [] (EqCurveFixture& f) { f.set (0, "FreqHz", 5000.0f); }, 2500.0f, false },
        { "moved away and back", [] (EqCurveFixture& f) { f.set (0, "FreqHz", 9000.0f); f.set (0, "FreqHz", 20000.0f); }, 10000.0f, false },
        { "root note change", [] (EqCurveFixture& f) { f.setRootNote (0); }, 0.0f, false },
        { "dragged", [] (EqCurveFixture& f)
          {
              f.unlock();
              const auto node = f.nodeAt (20000.0f, 0.0f);
              f.set (0, "Enabled", 1.0f); // only enabled nodes can be grabbed
              f.press (node);
              f.drag ({ plotX + 500.0f, node.y });
              f.release ({ plotX + 500.0f, node.y });
          },
          316.228f, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // From F#, so that going to C moves a band parked at the top edge down.
        setRootNote (6);
        set (0, "FreqHz", 16000.0f);
        set (0, "Enabled", 1.0f);
        makeCurve();

        press (shiftUpCentre);
        ASSERT_NEAR (curve->getShiftTargetHz (0), 32000.0f, 0.1f);
        c.move (*this);
        const auto movedTo = get (0, "FreqHz");
        // A root-change case only means something if the band really left the top edge, so a move
        // that stayed near 20000 stops the case here.
        if (c.hzAfterShiftDown <= 0.0f)
        {
            ASSERT_LT (movedTo, 19000.0f);
        }
        const auto wasOn = get (0, "Enabled") > 0.5f;
        press (shiftDownCentre);

        // A root change moves the band somewhere of its own: the base is wherever that is.
        const auto expectedHz = c.hzAfterShiftDown > 0.0f ? c.hzAfterShiftDown : movedTo / 2.0f;
        EXPECT_NEAR (get (0, "FreqHz"), expectedHz, expectedHz * 1.0e-4f);
        // A shift down never switches a band off that was on before the press.
        EXPECT_EQ (get (0, "Enabled") > 0.5f, c.onAfterShiftDown || wasOn);
        EXPECT_EQ (curve->getShiftTargetHz (0), 0.0f);
    }
}

// Opening closes 15 % of the gap per tick: 6 + 18 * 0.15 = 8.7 after one tick. After 36 ticks the
// gap is 18 * 0.85^36 ≈ 0.052 and after 37 ≈ 0.044, below 0.05, so it snaps to 24. Closing moves 5
// % per tick: 24 - 0.9 = 23.1.
TEST_F (EqCurve, DbRangeOpensFastAndClosesSlowly)
{
    setBand (0, 1000.0f, 5.0f);
    makeCurve();
    ASSERT_EQ (curve->getDisplayedDbRange(), 6.0f);

    set (0, "Gain", 13.0f);
    curve->timerCallback();
    EXPECT_NEAR (curve->getDisplayedDbRange(), 6.0f + 18.0f * 0.15f, 1.0e-4f);

    for (int tick = 2; tick <= 36; ++tick)
        curve->timerCallback();

    EXPECT_LT (curve->getDisplayedDbRange(), 24.0f);
    EXPECT_GT (curve->getDisplayedDbRange(), 24.0f - 0.06f);
    curve->timerCallback(); // the 37th tick is within 0.05 dB and snaps
    EXPECT_EQ (curve->getDisplayedDbRange(), 24.0f);

    set (0, "Gain", 5.0f);
    curve->timerCallback();
    EXPECT_NEAR (curve->getDisplayedDbRange(), 24.0f - 18.0f * 0.05f, 1.0e-4f);
    EXPECT_EQ (curve->getTargetDbRange(), 6.0f);
}

// The hint started by unlocking lasts 150 ticks: 149 leave one, and extra ticks keep it at 0.
TEST_F (EqCurve, HintCountsDownWithTheTimer)
{
    makeCurve();
    unlock();

    for (int tick = 0; tick < 149; ++tick)
        curve->timerCallback();

    EXPECT_EQ (curve->getHintTicks(), 1);
    curve->timerCallback();
    curve->timerCallback();
    EXPECT_EQ (curve->getHintTicks(), 0);
}

// Sizes from empty up to a little larger leave the plot with little or no area; each press point
// is the node, the plot's nominal corner and the component's corner.
TEST_F (EqCurve, ATinyPlotNeverWritesNaNs)
{
    setBand (0, 1000.0f, 0.0f, 1);
    set (0, "Solo", 1.0f);

    for (const auto& size : { juce::Point<int> (0, 0), juce::Point<int> (50, 40), juce::Point<int> (57, 43), juce::Point<int> (58, 44) })
    {
        SCOPED_TRACE (size.toString());
        makeCurve (size.x, size.y);
        unlock();
        const auto plot = curve->getPlotBounds();
        const juce::Point<float> node { plot.getX() + curve->frequencyToX (1000.0f, plot.getWidth()),
                                        plot.getY() + curve->gainToY (0.0f, plot.getHeight()) };

        for (const auto& p : { node, juce::Point<float> (46.0f, 16.0f), juce::Point<float> (0.0f, 0.0f) })
        {
            press (p);
            // Drags go far outside in both directions and then back to the press point, before the
            // release and three wheel events at the same spot.
            for (const auto& to : { juce::Point<float> (-50.0f, -50.0f), juce::Point<float> (300.0f, 300.0f), p })
                drag (to);
            release (p);
            wheel (p, 1.0f);
            wheel (p, 1.0f, true);
            wheel (p, -1.0f, true);
        }

        for (const auto* suffix : { "FreqHz", "Gain", "Q", "SoloWidth", "FilterSlope" })
            EXPECT_TRUE (std::isfinite (get (0, suffix))) << suffix;

        EXPECT_TRUE (std::isfinite (curve->xToFrequency (0.0f, plot.getWidth())));
        EXPECT_GE (curve->getViewMinHz(), 20.0f);
        EXPECT_LE (curve->getViewMaxHz(), 20000.0f);
        // Taking a snapshot runs the view's paint at this size, so a painting failure would show
        // up here.
        const auto image = curve->createComponentSnapshot (curve->getLocalBounds(), false); // paints without failing
        EXPECT_EQ (image.getWidth(), size.x);
    }
}
