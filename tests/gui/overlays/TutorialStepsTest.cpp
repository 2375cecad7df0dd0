/*
 * Checks that buildTutorialSteps turns a snapshot of the editor's layout into thirteen titled
 * steps, each aimed at a rectangle in editor coordinates, and that unionOfTargets joins two
 * rectangles while dropping empty ones. A FakeEditorLayout at scale 1.0 supplies the snapshot `t`.
 * Each test copies `t` and blanks fields to see how a step's target falls back. Band 0's controls
 * are placed relative to the first band strip, so their expected rectangles are shifted by
 * bandStrip0Origin.
 */
#include "editor/overlays/TutorialSteps.h"
#include "tests/gui/overlays/FakeEditorLayout.h"

#include <gtest/gtest.h>

using namespace kestrelwave;
using namespace kestrelwave::testing;

// A rectangle with zero width or height adds nothing to the union. For example, {0,0,0,10} with
// {20,5,10,10} yields only the second rectangle. Two non-empty rectangles yield their bounding
// box: x 0..30 and y 0..15 give {0,0,30,15}. Two empty rectangles yield an empty one.
TEST (TutorialSteps, UnionLeavesEmptyRectanglesOut)
{
    using R = juce::Rectangle<int>;

    struct Case
    {
        R a, b, expected;
    };

    for (const auto& c : { Case { { 0, 0, 10, 10 }, { 20, 5, 10, 10 }, { 0, 0, 30, 15 } },
                           Case { { 0, 0, 0, 10 }, { 20, 5, 10, 10 }, { 20, 5, 10, 10 } },  // zero width
                           Case { { 20, 5, 10, 10 }, { 90, 90, 10, 0 }, { 20, 5, 10, 10 } }, // zero height
                           Case { {}, {}, {} } })
        EXPECT_EQ (unionOfTargets (c.a, c.b), c.expected) << c.a.toString() << " + " << c.b.toString();
}

TEST (TutorialSteps, ThirteenStepsAimedAtTheEditorsChildren)
{
    const FakeEditorLayout layout (1.0f);
    auto t = layout.t;
    const auto origin = t.bandStrip0Origin;
    const auto steps = buildTutorialSteps (t);
    ASSERT_EQ (steps.size(), 13u);

    // The entries are in step order, so expected[i] is compared with steps[i].
    const std::pair<const char*, juce::Rectangle<int>> expected[] = {
        { "Root Note Selector", layout.noteButtons.front().getUnion (layout.noteButtons.back()) },
        { "Anti-Key Mode", t.antiKeyToggleArea },
        { "Anti-Key Bands", t.bandStrips[0].getUnion (t.bandStrips[4]) },
        { "EQ Analyzer", t.eqCurve },
        { "Band Gain, Q and Saturation", (t.band0GainKnob.getUnion (t.band0SatKnob).getUnion (t.band0GainCaption)) + origin },
        { "Filter Mode", t.band0FirstModeButton.getUnion (t.band0LastModeButton) + origin },
        { "Band Solo Width", t.band0WidthCaption.getUnion (t.band0SoloRangeSlider) + origin },
        { "Signal Chain", t.band0ChainViewport + origin },
        { "Master Dry/Wet and Makeup", t.dryWetKnob.getUnion (t.makeupKnob) },
        { "Stereo Level Meter", t.levelMeter },
        { "Preset System", t.prevPresetButton.getUnion (t.initPresetButton) },
        { "Settings", t.settingsButton },
        { "Fenwarp Audio", t.logoArea },
    };

    for (size_t i = 0; i < steps.size(); ++i)
    {
        EXPECT_EQ (steps[i].title, juce::String (expected[i].first)) << i;
        EXPECT_EQ (steps[i].target, expected[i].second) << i;
        EXPECT_TRUE (steps[i].body.isNotEmpty()) << i;
    }

    // The band strip's children really were moved into editor coordinates.
    EXPECT_GT (origin.getY(), 0);
    // The chain viewport step should sit at strip 0's top plus the viewport's own y. This only
    // holds if the band children were offset by the strip's position.
    EXPECT_EQ (steps[7].target.getY(), t.bandStrips[0].getY() + t.band0ChainViewport.getY());

    EXPECT_EQ (steps[0].body, "Click any of the 12 note buttons to set the root note of your track. Kestrelwave locks each "
                              "band's center frequency to a harmonically correct interval relative to this key.");
    EXPECT_EQ (steps[11].body, "Open the Settings panel to change the screen resolution, switch skins, view system info, and "
                               "open the support log folder.");
    EXPECT_EQ (steps[12].body, "Click the logo to visit fenwarp-audio.example. Find more plugins, tutorials, preset packs, and "
                               "support resources from Fenwarp Audio LLC.");

    // Without a separate toggle area the toggle itself is the target.
    t.antiKeyToggleArea = {};
    EXPECT_EQ (buildTutorialSteps (t)[1].target, t.antiKeyToggle);
}

// Blanking one end of a pair leaves the other end alone as the target. Here, step 0 becomes the
// last root note button, the band step stops at strip 3, and step 4 keeps only the gain knob,
// still shifted by the strip origin.
TEST (TutorialSteps, MissingChildrenLeaveOnlyWhatExists)
{
    const FakeEditorLayout layout (1.0f);
    auto t = layout.t;
    t.band0SatKnob = {};
    t.band0GainCaption = {};
    t.bandStrips[4] = {};
    t.firstRootNoteButton = {};

    const auto steps = buildTutorialSteps (t);
    EXPECT_EQ (steps[0].target, t.lastRootNoteButton);
    EXPECT_EQ (steps[2].target, t.bandStrips[0].getUnion (t.bandStrips[3]));
    EXPECT_EQ (steps[4].target, t.band0GainKnob + t.bandStrip0Origin);
}
