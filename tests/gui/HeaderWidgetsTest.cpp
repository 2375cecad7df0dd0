/*
 * Checks the header widgets by painting each into an image over a fixed backdrop with snapshot and
 * reading pixels at logical points, and by calling mouseUp directly with events built by
 * mouseEventAt. Each test builds its own widgets, so no state is shared between tests. The toggle
 * tests cover the anti-key toggle and the major/minor chip through their shared HeaderToggle base:
 * when they flip, that setState stays silent, and that a callback may delete its own toggle. The
 * info bar and gear tests check text, mouse interception, fills and colours taken from the
 * look-and-feel.
 */
#include "editor/HeaderWidgets.h"
#include "components/look/KestrelwaveLookAndFeel.h"
#include "tests/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

using namespace kestrelwave;
using namespace kestrelwave::testing;

namespace
{
// The backdrop differs from every colour the widgets paint, so regionIsBlank can tell untouched
// pixels from painted ones.
const juce::Colour backdrop (0xFF203040);

// Every test here keeps the default scale of 1, so the points given to pixelAt and regionIsBlank
// are the component's own coordinates.
juce::Image snapshot (juce::Component& c, float scale = 1.0f)
{
    return paintToImage (c.getWidth(), c.getHeight(), scale, backdrop,
                         [&c] (juce::Graphics& g) { c.paintEntireComponent (g, false); });
}
} // namespace

TEST (AntiKeyToggle, PillAndKnobColoursOnAndOff)
{
    AntiKeyToggleButton toggle;
    toggle.setSize (118, 40); // the pill stops growing at 22 px: it spans y 9..31 here

    const auto off = snapshot (toggle);
    // At x 30 the off state shows the pill's track, and at x 12 it shows the knob.
    EXPECT_TRUE (coloursMatch (pixelAt (off, 1, 30, 20), juce::Colour (0xFF1A2040)));
    EXPECT_TRUE (coloursMatch (pixelAt (off, 1, 12, 20), juce::Colour (0xFF8A9AB8))); // knob on the left
    // The blank bands stop at y 8 and start at y 33, leaving rows 8 and 32, which border the
    // pill's edges, unchecked.
    EXPECT_TRUE (regionIsBlank (off, 1, { 0, 0, 40, 8 }, backdrop));
    EXPECT_TRUE (regionIsBlank (off, 1, { 0, 33, 40, 7 }, backdrop));

    toggle.setState (true);
    const auto on = snapshot (toggle);
    // Once on, the track colour shows at x 8 and the knob has moved to x 30.
    EXPECT_TRUE (coloursMatch (pixelAt (on, 1, 8, 20), juce::Colour (0xFF7B1FA2)));
    EXPECT_TRUE (coloursMatch (pixelAt (on, 1, 30, 20), juce::Colours::white)); // knob on the right
    EXPECT_TRUE (regionIsBlank (on, 1, { 0, 0, 40, 8 }, backdrop));
}

TEST (AntiKeyToggle, CaptionOnlyWhenThereIsRoom)
{
    AntiKeyToggleButton toggle;

    // h = 22: pill height 18, caption from x = 40; it needs more than 16 px.
    toggle.setSize (56, 22);
    // Only x 36 to 55 is checked, which covers the whole would-be caption area from x 40.
    EXPECT_TRUE (regionIsBlank (snapshot (toggle), 1, { 36, 0, 20, 22 }, backdrop));

    // At width 118 the caption has 78 px from x 40, which is enough room, so some of that area is
    // painted.
    toggle.setSize (118, 22);
    EXPECT_FALSE (regionIsBlank (snapshot (toggle), 1, { 40, 0, 78, 22 }, backdrop));
}

TEST (MajMinChip, ColoursForMajorAndMinor)
{
    MajMinToggleButton chip;
    chip.setSize (60, 20);

    const auto major = snapshot (chip);
    EXPECT_TRUE (coloursMatch (pixelAt (major, 1, 4, 10), juce::Colour (0xFF3D1060)));
    EXPECT_TRUE (coloursMatch (pixelAt (major, 1, 55, 10), juce::Colour (0xFF3D1060)));
    // Rows 0 and 19 are the chip's top and bottom edges, where the rim colour shows over the fill.
    EXPECT_TRUE (coloursMatch (pixelAt (major, 1, 30, 0), juce::Colour (0xFF954BB4))); // rim

    chip.setState (true);
    const auto minor = snapshot (chip);
    EXPECT_TRUE (coloursMatch (pixelAt (minor, 1, 4, 10), juce::Colour (0xFF7B1FA2)));
    EXPECT_TRUE (coloursMatch (pixelAt (minor, 1, 30, 19), juce::Colour (0xFF954BB4)));
}

TEST (HeaderToggles, FlipOnlyWhenReleasedInside)
{
    AntiKeyToggleButton antiKey;
    MajMinToggleButton majMin;

    // The same checks run on both toggle types through the base class.
    for (HeaderToggle* toggle : { static_cast<HeaderToggle*> (&antiKey), static_cast<HeaderToggle*> (&majMin) })
    {
        toggle->setSize (50, 20);
        std::vector<bool> calls;
        toggle->onToggle = [&calls] (bool state) { calls.push_back (state); };

        // Each point lies one pixel past an edge of the 50 x 20 area, or far outside it. The press
        // position (5, 5) is inside, so only the release position can decide.
        for (const auto& outside : { juce::Point { -1.0f, 5.0f }, juce::Point { 50.0f, 5.0f }, juce::Point { 5.0f, -1.0f },
                                     juce::Point { 5.0f, 20.0f }, juce::Point { 200.0f, 200.0f } })
            toggle->mouseUp (mouseEventAt (*toggle, outside, 1, juce::Point { 5.0f, 5.0f }));

        EXPECT_TRUE (calls.empty());
        EXPECT_FALSE (toggle->getState());

        // Both corners count as inside, so the toggle flips on and then off again, and the
        // callback receives each new state.
        toggle->mouseUp (mouseEventAt (*toggle, { 0.0f, 0.0f }));
        toggle->mouseUp (mouseEventAt (*toggle, { 49.0f, 19.0f }));
        EXPECT_EQ (calls, (std::vector<bool> { true, false }));
        EXPECT_FALSE (toggle->getState());
    }
}

TEST (HeaderToggles, SetStateNeverCallsBack)
{
    AntiKeyToggleButton toggle;
    int calls = 0;
    toggle.onToggle = [&calls] (bool) { ++calls; };

    // setState changes the state without calling onToggle, even when it sets the same value twice.
    toggle.setState (true);
    EXPECT_TRUE (toggle.getState());
    toggle.setState (true);
    toggle.setState (false);
    EXPECT_FALSE (toggle.getState());
    EXPECT_EQ (calls, 0);
}

TEST (HeaderToggles, CallbackMayDeleteTheToggle)
{
    auto toggle = std::make_unique<MajMinToggleButton>();
    toggle->setSize (50, 20);
    // The callback destroys the toggle while mouseUp is still running, so mouseUp must not use the
    // toggle after calling onToggle.
    toggle->onToggle = [&toggle] (bool) { toggle.reset(); };
    toggle->mouseUp (mouseEventAt (*toggle, { 5.0f, 5.0f }));
    EXPECT_EQ (toggle, nullptr);
}

TEST (AntiKeyInfoBar, TextNamesTheClampedRootNote)
{
    const juce::String start ("Anti-Key Mode - targeting frequencies that clash against ");
    const juce::String end (" to help it stand out.");

    // Notes below 0 clamp to C and notes above 11 clamp to B, for example -40 gives C and 1000
    // gives B.
    const std::pair<int, const char*> cases[] = { { 0, "C" },  { 1, "C#" },  { 9, "A" },  { 11, "B" },
                                                  { -1, "C" }, { -40, "C" }, { 12, "B" }, { 1000, "B" } };

    for (const auto& [note, name] : cases)
        EXPECT_EQ (AntiKeyInfoBar::textFor (note), start + name + end) << note;
}

TEST (AntiKeyInfoBar, FillAndBottomLine)
{
    AntiKeyInfoBar bar;
    bool clicks = true, childClicks = true;
    // The bar takes no clicks, neither for itself nor for its children.
    bar.getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks);
    EXPECT_FALSE (childClicks);
    bar.setSize (300, 24);
    bar.rootNote = 14;
    bar.uiScale = 1.5f;

    const auto image = snapshot (bar);
    const juce::Colour fill (0xFF3D1060);
    EXPECT_TRUE (coloursMatch (pixelAt (image, 1, 3, 3), fill));
    // The bottom row at y 23 shows a translucent line composited over the fill.
    EXPECT_TRUE (coloursMatch (pixelAt (image, 1, 150, 23), fill.overlaidWith (juce::Colour (0x737B1FA2))));

}

TEST (HeaderWidgets, TinySizesPaintWithoutTrouble)
{
    KestrelwaveLookAndFeel lf;
    GearIconButton gear;
    gear.setLookAndFeel (&lf);
    AntiKeyToggleButton antiKey;
    MajMinToggleButton majMin;
    AntiKeyInfoBar bar;

    // Each widget is painted at 0 x 0, 1 x 1, 3 x 3 and 40 x 2, and passes if painting finishes.
    for (juce::Component* widget : std::initializer_list<juce::Component*> { &gear, &antiKey, &majMin, &bar })
        for (const auto size : { juce::Point { 0, 0 }, juce::Point { 1, 1 }, juce::Point { 3, 3 }, juce::Point { 40, 2 } })
        {
            widget->setSize (size.x, size.y);
            paintToImage (40, 40, 1.0f, backdrop, [widget] (juce::Graphics& g) { widget->paintEntireComponent (g, false); });
        }

    gear.setLookAndFeel (nullptr);
}

TEST (GearIconButton, FaceAndGearFromTheButtonColours)
{
    KestrelwaveLookAndFeel lf;
    GearIconButton gear;
    gear.setLookAndFeel (&lf);
    gear.setSize (100, 80); // outer radius 24.8, root 13.64, hole 6.944 around (50, 40)

    const auto& skin = skinTable[0];
    const auto face = skin.colour (SkinColour::controlBackground);
    const auto gearOff = skin.colour (SkinColour::textDim);

    const auto off = snapshot (gear);
    EXPECT_TRUE (coloursMatch (pixelAt (off, 1, 50, 40), face));    // the hole
    EXPECT_TRUE (coloursMatch (pixelAt (off, 1, 60, 40), gearOff)); // between hole and root
    EXPECT_TRUE (coloursMatch (pixelAt (off, 1, 64, 54), gearOff)); // a tooth at 45 degrees
    EXPECT_TRUE (coloursMatch (pixelAt (off, 1, 68, 47), face));    // gap between teeth
    EXPECT_TRUE (coloursMatch (pixelAt (off, 1, 50, 70), face));    // outside the gear

    gear.setToggleState (true, juce::dontSendNotification);
    const auto on = snapshot (gear);
    // The toggled-on face is the accent at alpha 38 over the backdrop, so the backdrop shows
    // through it.
    const auto onFace = backdrop.overlaidWith (skin.colour (SkinColour::accent).withAlpha (static_cast<juce::uint8> (38)));
    EXPECT_TRUE (coloursMatch (pixelAt (on, 1, 50, 40), onFace));
    EXPECT_TRUE (coloursMatch (pixelAt (on, 1, 60, 40), skin.colour (SkinColour::accent)));

    // The gear's fill follows the button's own text colour ids.
    gear.setColour (juce::TextButton::textColourOnId, juce::Colour (0xFFABCDEF));
    // Setting textColourOnId on the button itself changes the gear's fill while it is toggled on.
    EXPECT_TRUE (coloursMatch (pixelAt (snapshot (gear), 1, 60, 40), juce::Colour (0xFFABCDEF)));

    gear.setLookAndFeel (nullptr);
}
