#include "components/look/Fonts.h"
#include "tests/gui/overlays/FakeEditorLayout.h"
#include "tests/gui/overlays/OverlayTestHost.h"

#include <gtest/gtest.h>

using namespace kestrelwave;
using namespace kestrelwave::testing;

namespace
{
std::vector<TutorialStep> stepsAt (std::initializer_list<juce::Rectangle<int>> targets)
{
    std::vector<TutorialStep> steps;

    for (const auto& target : targets)
        steps.push_back ({ target, "Title " + juce::String (steps.size()), "Body text" });

    return steps;
}

std::vector<TutorialStep> thirteenSteps()
{
    std::vector<TutorialStep> steps;

    for (int i = 0; i < 13; ++i)
        steps.push_back ({ { 400 + 10 * i, 300, 200, 60 }, "Step", "Text" });

    return steps;
}

struct Recorder
{
    explicit Recorder (TutorialOverlay& overlay)
    {
        overlay.onStepChanged = [this] (int step) { changes.push_back (step); };
        overlay.onDismiss = [this] { ++dismissals; };
    }

    std::vector<int> changes;
    int dismissals = 0;
};

juce::KeyPress key (int code, juce::ModifierKeys mods = {})
{
    return juce::KeyPress (code, mods, 0);
}
} // namespace

TEST (TutorialOverlay, SetStepsClampsTheStartAndNeverReportsAChange)
{
    struct Case
    {
        int count;
        int start;
        int expected;
    };

    for (const auto& c : { Case { 13, 0, 0 }, Case { 13, 5, 5 }, Case { 13, 12, 12 }, Case { 13, 40, 12 },
                           Case { 13, -3, 0 }, Case { 1, 7, 0 }, Case { 0, 4, 0 }, Case { 0, -1, 0 } })
    {
        TutorialOverlay overlay;
        overlay.setSize (1200, 820);
        Recorder recorder (overlay);

        std::vector<TutorialStep> steps (static_cast<size_t> (c.count), TutorialStep { { 10, 10, 50, 50 }, "T", "B" });
        overlay.setSteps (steps, c.start);

        EXPECT_EQ (overlay.getCurrentStep(), c.expected) << c.count << " steps from " << c.start;
        EXPECT_TRUE (recorder.changes.empty());
        EXPECT_EQ (recorder.dismissals, 0);
    }
}

TEST (TutorialOverlay, StepsForwardAndBackReportingEachChange)
{
    TutorialOverlay overlay;
    overlay.setSize (1200, 820);
    Recorder recorder (overlay);
    overlay.setSteps (thirteenSteps(), 0);

    overlay.previousStep(); // nothing before the first step
    EXPECT_EQ (overlay.getCurrentStep(), 0);
    EXPECT_TRUE (recorder.changes.empty());

    for (int i = 0; i < 12; ++i)
        overlay.nextStep();

    overlay.previousStep();
    overlay.nextStep();
    EXPECT_EQ (overlay.getCurrentStep(), 12);
    EXPECT_EQ (recorder.changes, (std::vector<int> { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 11, 12 }));
    EXPECT_EQ (recorder.dismissals, 0);

    overlay.nextStep(); // "Done"
    EXPECT_EQ (recorder.dismissals, 1);
    EXPECT_EQ (overlay.getCurrentStep(), 12);
    EXPECT_EQ (recorder.changes.size(), 14u);
}

TEST (TutorialOverlay, KeysWithoutModifiersAreUsedAndModifiedOnesPassOn)
{
    struct Case
    {
        juce::KeyPress press;
        bool used;
        int stepAfter; // from step 5
        int dismissals;
    };

    const auto shift = juce::ModifierKeys::shiftModifier;
    const auto ctrl = juce::ModifierKeys::ctrlModifier;
    const auto alt = juce::ModifierKeys::altModifier;

    const Case cases[] = {
        { key (juce::KeyPress::escapeKey), true, 5, 1 },
        { key (juce::KeyPress::returnKey), true, 6, 0 },
        { key (juce::KeyPress::rightKey), true, 6, 0 },
        { key (juce::KeyPress::leftKey), true, 4, 0 },
        { key ('a'), true, 5, 0 },
        { key (juce::KeyPress::escapeKey, shift), false, 5, 0 },
        { key (juce::KeyPress::rightKey, ctrl), false, 5, 0 },
        { key (juce::KeyPress::leftKey, alt), false, 5, 0 },
        { key (juce::KeyPress::returnKey, shift), false, 5, 0 },
        { key ('z', ctrl), false, 5, 0 },
    };

    for (const auto& c : cases)
    {
        TutorialOverlay overlay;
        overlay.setSize (1200, 820);
        Recorder recorder (overlay);
        overlay.setSteps (thirteenSteps(), 5);

        EXPECT_EQ (overlay.keyPressed (c.press), c.used) << c.press.getTextDescription();
        EXPECT_EQ (overlay.getCurrentStep(), c.stepAfter) << c.press.getTextDescription();
        EXPECT_EQ (recorder.dismissals, c.dismissals) << c.press.getTextDescription();
    }

    // Return and cursor right on the last step end the tour.
    for (const int code : { static_cast<int> (juce::KeyPress::returnKey), static_cast<int> (juce::KeyPress::rightKey) })
    {
        TutorialOverlay overlay;
        overlay.setSize (1200, 820);
        Recorder recorder (overlay);
        overlay.setSteps (thirteenSteps(), 12);
        EXPECT_TRUE (overlay.keyPressed (key (code)));
        EXPECT_EQ (recorder.dismissals, 1);
    }
}

TEST (TutorialOverlay, MouseAreasAreHalfOpenAndTestedInOrder)
{
    TutorialOverlay overlay;
    overlay.setSize (1200, 820);
    overlay.setSteps (thirteenSteps(), 3);

    const auto bubble = overlay.getBubbleBounds();
    const auto close = overlay.getCloseBoxBounds();
    const auto prev = overlay.getPrevButtonBounds();
    const auto next = overlay.getNextButtonBounds();
    const auto target = overlay.getSteps()[3].target;

    // Scale 1.0: a 390 x 160 bubble 18 px below the target, centred on it.
    EXPECT_EQ (bubble, juce::Rectangle<int> (335, 378, 390, 160));
    EXPECT_EQ (close, juce::Rectangle<int> (bubble.getRight() - 28, bubble.getY() + 10, 18, 18));
    EXPECT_EQ (prev, juce::Rectangle<int> (bubble.getX() + 10, bubble.getBottom() - 32, 56, 22));
    EXPECT_EQ (next, juce::Rectangle<int> (bubble.getRight() - 66, bubble.getBottom() - 32, 56, 22));

    struct Case
    {
        juce::Point<int> where;
        int stepAfter;
        int dismissals;
    };

    const Case cases[] = {
        { close.getPosition(), 3, 1 },
        { close.getBottomRight() - juce::Point { 1, 1 }, 3, 1 },
        { close.getBottomRight(), 3, 0 },                 // just outside the box, still on the bubble
        { prev.getPosition(), 2, 0 },
        { { prev.getRight(), prev.getCentreY() }, 3, 0 }, // right edge is outside
        { { prev.getCentreX(), prev.getBottom() }, 3, 0 },
        { next.getCentre(), 4, 0 },
        { { next.getX() - 1, next.getCentreY() }, 3, 0 },
        { bubble.getCentre(), 3, 0 },
        { bubble.getPosition(), 3, 0 },
        { { bubble.getRight(), bubble.getCentreY() }, 3, 1 }, // bubble's right edge is outside it
        { { bubble.getX() - 1, bubble.getY() }, 3, 1 },
        { target.getCentre(), 3, 1 },                     // the highlighted target is outside the bubble
        { { 0, 0 }, 3, 1 },
    };

    for (const auto& c : cases)
    {
        overlay.setSteps (thirteenSteps(), 3);
        Recorder recorder (overlay);
        overlay.mouseDown (mouseEventAt (overlay, c.where.toFloat()));
        EXPECT_EQ (overlay.getCurrentStep(), c.stepAfter) << c.where.toString();
        EXPECT_EQ (recorder.dismissals, c.dismissals) << c.where.toString();
    }

    // Prev on the first step does nothing; Next on the last ends the tour.
    overlay.setSteps (thirteenSteps(), 0);
    Recorder first (overlay);
    overlay.mouseDown (mouseEventAt (overlay, overlay.getPrevButtonBounds().getCentre().toFloat()));
    EXPECT_EQ (overlay.getCurrentStep(), 0);
    EXPECT_TRUE (first.changes.empty());
    EXPECT_EQ (first.dismissals, 0);

    overlay.setSteps (thirteenSteps(), 12);
    Recorder last (overlay);
    overlay.mouseDown (mouseEventAt (overlay, overlay.getNextButtonBounds().getCentre().toFloat()));
    EXPECT_EQ (last.dismissals, 1);
    EXPECT_TRUE (last.changes.empty());

    // With no steps any click ends the tour, even one where the bubble would be.
    overlay.setSteps ({}, 0);
    Recorder empty (overlay);
    EXPECT_TRUE (overlay.getBubbleBounds().isEmpty());
    overlay.mouseDown (mouseEventAt (overlay, { 0.0f, 0.0f }));
    EXPECT_EQ (empty.dismissals, 1);
}

TEST (TutorialOverlay, BubblePlacement)
{
    const FakeEditorLayout layout (1.0f);
    const auto& t = layout.t;

    struct Case
    {
        const char* name;
        juce::Rectangle<int> target;
        juce::Rectangle<int> bubble;
    };

    const Case cases[] = {
        // Footer targets: no room below, so above with the pointer down.
        { "level meter", t.levelMeter, { 101, 596, 390, 160 } },
        { "preset bar", unionOfTargets (t.prevPresetButton, t.initPresetButton), {} },
        // Header targets: below with the pointer up.
        { "gear", t.settingsButton, { t.settingsButton.getCentreX() - 195, t.settingsButton.getBottom() + 18, 390, 160 } },
        { "logo", t.logoArea, { 1200 - 390 - 8, t.logoArea.getBottom() + 18, 390, 160 } }, // kept 8 px from the right
        { "near the left edge", { 0, 20, 30, 20 }, { 8, 58, 390, 160 } },
        // No room below or above: kept inside the overlay, overlapping the target.
        { "tall target", { 0, 100, 200, 640 }, { 8, 8, 390, 160 } },
    };

    for (const auto& c : cases)
    {
        TutorialOverlay overlay;
        overlay.setSize (1200, 820);
        overlay.setSteps (stepsAt ({ c.target }), 0);
        const auto bubble = overlay.getBubbleBounds();

        if (! c.bubble.isEmpty())
        {
            EXPECT_EQ (bubble, c.bubble) << c.name;
        }

        const bool footer = c.target.getY() > 700;
        const bool header = c.target.getBottom() < 64;

        if (footer)
        {
            EXPECT_LE (bubble.getBottom(), c.target.getY()) << c.name;
        }

        if (header)
        {
            EXPECT_GE (bubble.getY(), c.target.getBottom()) << c.name;
        }
    }

    // An overlay too small for the bubble, with the target outside it: placed all the same, past the margins.
    TutorialOverlay tiny;
    tiny.setSize (300, 100);
    tiny.setSteps (stepsAt ({ { 250, 200, 20, 20 } }), 0);
    EXPECT_EQ (tiny.getBubbleBounds(), juce::Rectangle<int> (-98, -68, 390, 160));
}

namespace
{
// Pixel checks run on a picture magnified twice, so that thin strokes have covered pixels.
constexpr float magnify = 2.0f;

juce::Colour at (const juce::Image& image, float x, float y)
{
    return pixelAt (image, magnify, x, y);
}
} // namespace

TEST (TutorialOverlay, PaintsDimCutOutRingBubbleAndPointers)
{
    const juce::Colour bubbleFace (0xFF0B0E1C);
    const juce::Colour accent (0xFF00E5CC);

    for (const float s : { 0.75f, 1.0f })
    {
        SCOPED_TRACE (s);
        const FakeEditorLayout layout (s);
        OverlayTestHost host (layout.width, layout.height);
        host.scale = s;
        host.blocks = layout.blocks();
        host.steps = buildTutorialSteps (layout.t);
        host.openTutorial (9); // the level meter, in the footer
        auto& overlay = *host.tutorial;

        const auto dimmed = over (juce::Colour (0xCC000000), host.backdrop);
        const auto target = overlay.getSteps()[9].target;
        const auto bubble = overlay.getBubbleBounds();
        const int k10 = scaled (10, s);
        ASSERT_EQ (bubble.getWidth(), scaled (390, s));
        ASSERT_EQ (bubble.getHeight(), scaled (160, s));
        EXPECT_EQ (bubble.getBottom() + scaled (18, s), target.getY());

        auto image = snapshotOf (host, magnify);
        EXPECT_TRUE (coloursMatch (at (image, 2.5f, 2.5f), dimmed));
        EXPECT_TRUE (coloursMatch (at (image, (float) layout.width - 3.0f, (float) layout.height / 2.0f), dimmed));
        EXPECT_TRUE (coloursMatch (at (image, (float) target.getCentreX(), (float) target.getCentreY()), juce::Colour (0xFF2A4060)));
        EXPECT_TRUE (coloursMatch (at (image, (float) target.getX() - 1.5f, (float) target.getCentreY()), host.backdrop)); // 4 px margin

        // The ring is centred on the highlight's edge, 4 px outside the target: dimmed outside, clear inside.
        const auto ring = juce::Colour (0xD900E5CC);
        const float ringX = (float) target.getX() - 4.0f;
        EXPECT_TRUE (coloursMatch (at (image, ringX - 0.3f * s, (float) target.getCentreY()), over (ring, dimmed)));
        EXPECT_TRUE (coloursMatch (at (image, ringX + 0.3f * s, (float) target.getCentreY()), over (ring, host.backdrop)));

        // Bubble face, left of the text column.
        EXPECT_TRUE (coloursMatch (at (image, (float) bubble.getX() + 5.0f * s, (float) bubble.getCentreY()), bubbleFace));

        // Pointer down from the bubble's bottom edge towards the meter.
        const float ax = (float) (target.getX() + target.getWidth() / 2);
        EXPECT_TRUE (coloursMatch (at (image, ax, (float) bubble.getBottom() + 4.0f * s), accent));

        // Prev is faded only on the first step.
        const auto prev = overlay.getPrevButtonBounds();
        const auto next = overlay.getNextButtonBounds();
        const auto close = overlay.getCloseBoxBounds();
        const float inset = 3.0f * s;
        EXPECT_TRUE (coloursMatch (at (image, prev.getX() + inset, prev.getCentreY()), juce::Colour (0xFF3A4460)));
        EXPECT_TRUE (coloursMatch (at (image, next.getX() + inset, next.getCentreY()), over (juce::Colour (0x2600E5CC), bubbleFace)));
        EXPECT_TRUE (coloursMatch (at (image, close.getX() + 2.5f * s, close.getCentreY()), over (juce::Colour (0xD93A4460), bubbleFace)));

        // Dots centred between the buttons on their vertical centre; the current one lit.
        const int d = scaled (6, s);
        const int gap = scaled (4, s);
        const int x0 = prev.getRight() + (next.getX() - prev.getRight() - 13 * d - 12 * gap) / 2;
        const int y = prev.getY() + scaled (22, s) / 2 - d / 2;
        EXPECT_EQ (d, s < 1.0f ? 4 : 6);
        EXPECT_EQ (k10, s < 1.0f ? 8 : 10);

        for (int i = 0; i < 13; ++i)
        {
            const float cx = (float) (x0 + i * (d + gap)) + (float) d / 2.0f;
            const float cy = (float) y + (float) d / 2.0f;
            EXPECT_TRUE (coloursMatch (at (image, cx, cy), i == 9 ? accent : juce::Colour (0xFF3A4460))) << "dot " << i;
        }

        // Between the dots the bubble face shows.
        EXPECT_TRUE (coloursMatch (at (image, (float) (x0 + d) + (float) gap / 2.0f, (float) y + (float) d / 2.0f), bubbleFace));

        // Step 0 fades Prev.
        overlay.setSteps (buildTutorialSteps (layout.t), 0);
        image = snapshotOf (host, magnify);
        const auto firstPrev = overlay.getPrevButtonBounds();
        EXPECT_TRUE (coloursMatch (at (image, firstPrev.getX() + inset, firstPrev.getCentreY()), over (juce::Colour (0x663A4460), bubbleFace)));

        // Header target (step 11, the gear): bubble below, pointer up.
        overlay.setSteps (buildTutorialSteps (layout.t), 11);
        image = snapshotOf (host, magnify);
        const auto gear = overlay.getSteps()[11].target;
        const auto gearBubble = overlay.getBubbleBounds();
        EXPECT_EQ (gearBubble.getY(), gear.getBottom() + scaled (18, s));
        EXPECT_TRUE (coloursMatch (at (image, (float) (gear.getX() + gear.getWidth() / 2), (float) gearBubble.getY() - 4.0f * s), accent));
    }
}

TEST (TutorialOverlay, SidePointerFacesTheTargetsCentre)
{
    const juce::Colour accent (0xFF00E5CC);

    struct Case
    {
        juce::Rectangle<int> target;
        float tipSideX; // a point just outside the bubble on the side the pointer should be
        float otherSideX;
    };

    // Bubble (8, 8, 390, 160) for the left target and (802, 8, 390, 160) for the right one; the
    // pointer's centre is limited to the bubble's lower end at y = 148.
    for (const auto& c : { Case { { 0, 100, 200, 640 }, 5.0f, 401.0f }, Case { { 1000, 100, 200, 640 }, 1195.0f, 799.0f } })
    {
        OverlayTestHost host (1200, 820);
        host.steps = stepsAt ({ c.target });
        host.openTutorial();
        const auto image = snapshotOf (host, magnify);
        const auto bubble = host.tutorial->getBubbleBounds();
        EXPECT_EQ (bubble.getY(), 8);
        EXPECT_TRUE (coloursMatch (at (image, c.tipSideX, 148.0f), accent)) << c.target.toString();
        EXPECT_FALSE (coloursMatch (at (image, c.otherSideX, 148.0f), accent)) << c.target.toString();
        // No connector: straight above and below the bubble nothing of the accent.
        EXPECT_FALSE (coloursMatch (at (image, (float) (bubble.getX() + bubble.getWidth() / 3), (float) bubble.getBottom() + 3.0f), accent, 60));
    }
}

TEST (TutorialOverlay, RelayoutKeepsTheStepAndFollowsTheTargets)
{
    const FakeEditorLayout small (0.75f);
    const FakeEditorLayout large (1.5f);

    OverlayTestHost host (large.width, large.height);
    host.scale = 1.5f;
    host.steps = buildTutorialSteps (large.t);
    host.openTutorial (7);
    host.events.clear();

    host.scale = 0.75f;
    host.steps = buildTutorialSteps (small.t);
    host.setSize (small.width, small.height); // the editor's layout pass

    ASSERT_NE (host.tutorial, nullptr);
    EXPECT_EQ (host.tutorial->getCurrentStep(), 7);
    EXPECT_EQ (host.tutorial->getSteps()[7].target, small.t.band0ChainViewport + small.t.bandStrip0Origin);
    EXPECT_EQ (host.tutorial->getBubbleBounds().getWidth(), 292); // round (292.5) = 292
    EXPECT_TRUE (host.events.empty());
}

// Real clicks and keys through the window: the overlay is destroyed inside its own handlers.
TEST (TutorialOverlay, RealInputMayDestroyTheOverlayFromItsHandlers)
{
    OverlayTestHost host (1200, 820);

    if (! host.putOnDesktop())
        GTEST_SKIP() << "no display";

    host.steps = thirteenSteps();

    // A click in the dimmed area.
    host.openTutorial();
    host.click ({ 5, 5 });
    EXPECT_EQ (host.tutorial, nullptr);

    // "X".
    host.openTutorial (4);
    host.click (host.tutorial->getCloseBoxBounds().getCentre());
    EXPECT_EQ (host.tutorial, nullptr);

    // The target itself.
    host.openTutorial (2);
    host.click (host.steps[2].target.getCentre());
    EXPECT_EQ (host.tutorial, nullptr);

    // "< Prev" on the first step does nothing; "Next >" steps; "Done" ends the tour.
    host.openTutorial();
    host.events.clear();
    host.click (host.tutorial->getPrevButtonBounds().getCentre());
    ASSERT_NE (host.tutorial, nullptr);
    EXPECT_EQ (host.tutorial->getCurrentStep(), 0);
    host.click (host.tutorial->getNextButtonBounds().getCentre());
    EXPECT_EQ (host.events, (std::vector<std::string> { "step 1" }));

    host.tutorial->setSteps (host.steps, 12);
    host.click (host.tutorial->getNextButtonBounds().getCentre());
    EXPECT_EQ (host.tutorial, nullptr);
    EXPECT_EQ (host.events.back(), "tutorial dismissed");

    // Keys reach the focused overlay; modified ones go on to the editor.
    host.openTutorial (3);
    pumpMessages();
    ASSERT_TRUE (host.tutorial->hasKeyboardFocus (false));
    host.keysReachingHost.clear();
    EXPECT_FALSE (host.pressKey (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_FALSE (host.pressKey (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_EQ (host.keysReachingHost.size(), 2u);
    ASSERT_NE (host.tutorial, nullptr);
    EXPECT_TRUE (host.pressKey (juce::KeyPress (juce::KeyPress::rightKey)));
    EXPECT_EQ (host.tutorial->getCurrentStep(), 4);
    EXPECT_TRUE (host.pressKey (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (host.tutorial, nullptr);
    EXPECT_EQ (host.keysReachingHost.size(), 2u);

    // With no steps, any click ends it.
    host.steps.clear();
    host.openTutorial();
    host.click ({ 600, 400 });
    EXPECT_EQ (host.tutorial, nullptr);

    host.removeFromDesktop();
}

// Each step's text, laid out as the bubble lays it out, stays inside the body area above the
// buttons at every interface scale.
TEST (TutorialOverlay, EveryStepsTextFitsItsBubble)
{
    const auto steps = buildTutorialSteps (FakeEditorLayout (1.0f).t);
    ASSERT_EQ (steps.size(), static_cast<size_t> (tutorialStepCount));

    for (const float s : { 0.75f, 1.0f, 1.25f, 1.5f })
    {
        for (const auto& step : steps)
        {
            juce::AttributedString body;
            body.append (step.body, makeFont (11.5f * s), juce::Colours::white);
            body.setJustification (juce::Justification::left);
            body.setWordWrap (juce::AttributedString::byWord);
            juce::TextLayout layout;
            layout.createLayout (body, static_cast<float> (scaled (390, s) - scaled (24, s)));
            EXPECT_LE (layout.getHeight(), static_cast<float> (scaled (160, s) - scaled (76, s))) << step.title << " at " << s;
        }
    }
}
