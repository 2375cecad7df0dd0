/*
 * Draws with KestrelwaveLookAndFeel into images through paintToImage and samples single pixels to
 * check shapes and colours. The expected colours come from skinTable[0] through slot, so they hold
 * only while lf draws with that skin. Each test that attaches lf to a widget detaches it again
 * before it ends. Scales of 4 or 8 make thin strokes such as the 0.8 px button rim cover whole
 * image pixels, so a sample at y 0.5 lands inside them.
 */
#include "components/look/KestrelwaveLookAndFeel.h"
#include "tests/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

using namespace kestrelwave;
using namespace kestrelwave::testing;

namespace
{
const juce::Colour backdrop (0xFF102030);

struct LookAndFeelDrawing : public ::testing::Test
{
    KestrelwaveLookAndFeel lf;
    // Refers into the skin table rather than copying it.
    const SkinDefinition& skin = skinTable[0];

    // Shorthand for a colour from the first skin, used to build every expected colour.
    juce::Colour slot (SkinColour c) const { return skin.colour (c); }
};
} // namespace

TEST_F (LookAndFeelDrawing, RotaryTooSmallDrawsNothing)
{
    juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    slider.setLookAndFeel (&lf);

    // If either side is under 12 px, nothing is drawn. The 12 x 12 call below does draw, which
    // puts the threshold at exactly 12.
    for (const auto size : { juce::Point { 11, 40 }, juce::Point { 40, 11 }, juce::Point { 11, 11 } })
    {
        const auto image = paintToImage (40, 40, 1.0f, backdrop, [&] (juce::Graphics& g) {
            lf.drawRotarySlider (g, 0, 0, size.x, size.y, 0.5f, 0.0f, 3.0f, slider);
        });
        EXPECT_TRUE (regionIsBlank (image, 1.0f, { 0, 0, 40, 40 }, backdrop)) << size.toString();
    }

    const auto drawn = paintToImage (40, 40, 1.0f, backdrop, [&] (juce::Graphics& g) {
        lf.drawRotarySlider (g, 0, 0, 12, 12, 0.5f, 0.0f, 3.0f, slider);
    });
    EXPECT_FALSE (regionIsBlank (drawn, 1.0f, { 0, 0, 12, 12 }, backdrop));

    // Detaches lf so the slider no longer refers to it.
    slider.setLookAndFeel (nullptr);
}

TEST_F (LookAndFeelDrawing, RotaryPointerFollowsPositionInTheSlidersThumbColour)
{
    juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    slider.setLookAndFeel (&lf);
    const juce::Colour ownThumb (0xFF12AB34);
    // The pointer must take the slider's own thumbColourId, not a skin slot.
    slider.setColour (juce::Slider::thumbColourId, ownThumb);

    // A 100 px knob: r = 48, the pointer runs from 14.4 to 41.3 px from the centre (50, 50).
    const float scale = 4.0f;
    const auto paintAt = [&] (float position) {
        return paintToImage (100, 100, scale, backdrop, [&] (juce::Graphics& g) {
            lf.drawRotarySlider (g, 0, 0, 100, 100, position, 0.0f, juce::MathConstants<float>::pi, slider);
        });
    };

    const auto atStart = paintAt (0.0f); // start angle 0: pointing up
    // (50, 22) is 28 px above the centre, within the 14.4 to 41.3 px reach of an upward pointer.
    // (50, 78) is the same distance below, where only a downward pointer reaches.
    EXPECT_TRUE (coloursMatch (pixelAt (atStart, scale, 50.0f, 22.0f), ownThumb));
    EXPECT_FALSE (coloursMatch (pixelAt (atStart, scale, 50.0f, 78.0f), ownThumb));

    const auto atEnd = paintAt (1.0f); // end angle pi: pointing down
    EXPECT_TRUE (coloursMatch (pixelAt (atEnd, scale, 50.0f, 78.0f), ownThumb));
    EXPECT_FALSE (coloursMatch (pixelAt (atEnd, scale, 50.0f, 22.0f), ownThumb));

    // The rim is the skin's outline colour (1.4 px stroke around r = 48).
    EXPECT_TRUE (coloursMatch (pixelAt (atStart, scale, 50.0f, 2.0f), slot (SkinColour::outline)));

    slider.setLookAndFeel (nullptr);
}

TEST_F (LookAndFeelDrawing, ButtonFaceFollowsToggleHoverAndPress)
{
    juce::TextButton button ("x");
    button.setLookAndFeel (&lf);
    button.setSize (60, 24);
    // Both this colour and the red passed to drawButtonBackground must have no effect on the face.
    button.setColour (juce::TextButton::buttonColourId, juce::Colours::red); // ignored by design

    const auto off = slot (SkinColour::controlBackground);
    // Alpha 38 of 255, about 15 % accent, over the backdrop.
    const auto onFace = backdrop.overlaidWith (slot (SkinColour::accent).withAlpha (static_cast<juce::uint8> (38)));

    struct Case
    {
        bool toggled, highlighted, down;
        juce::Colour face;
    };

    // Each row gives toggle, hover and press flags and the face colour expected at the button's
    // centre.
    const Case cases[] = {
        { false, false, false, off },
        { false, true, false, off.brighter (0.1f) },
        { false, false, true, off.darker (0.2f) },
        { false, true, true, off.darker (0.2f) }, // pressed wins over hovered
        { true, false, false, onFace },
        { true, true, true, backdrop.overlaidWith (slot (SkinColour::accent).withAlpha (static_cast<juce::uint8> (38)).darker (0.2f)) },
    };

    const float scale = 8.0f;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.toggled << c.highlighted << c.down);
        button.setToggleState (c.toggled, juce::dontSendNotification);
        const auto image = paintToImage (60, 24, scale, backdrop, [&] (juce::Graphics& g) {
            lf.drawButtonBackground (g, button, juce::Colours::red, c.highlighted, c.down);
        });
        EXPECT_TRUE (coloursMatch (pixelAt (image, scale, 30.0f, 12.0f), c.face));

        // The 0.8 px rim along the top edge, centred on y = 0.5.
        const auto rim = c.toggled ? c.face.overlaidWith (slot (SkinColour::accent).withAlpha (static_cast<juce::uint8> (178)))
                                   : slot (SkinColour::outline);
        EXPECT_TRUE (coloursMatch (pixelAt (image, scale, 30.0f, 0.5f), rim));
    }

    button.setLookAndFeel (nullptr);
}

// A button that cannot be used is drawn at half strength: face, rim and text.
TEST_F (LookAndFeelDrawing, DisabledTextButtonIsDrawnAtHalfStrength)
{
    juce::TextButton button ("M");
    button.setLookAndFeel (&lf);
    button.setSize (60, 24);
    const float scale = 8.0f;

    for (const bool toggled : { false, true })
    {
        SCOPED_TRACE (toggled ? "on" : "off");
        button.setToggleState (toggled, juce::dontSendNotification);
        // The colours at full strength; the disabled pass expects each of them with its alpha
        // halved.
        const auto face = toggled ? slot (SkinColour::accent).withAlpha (static_cast<juce::uint8> (38)) : slot (SkinColour::controlBackground);
        const auto rim = toggled ? slot (SkinColour::accent).withAlpha (static_cast<juce::uint8> (178)) : slot (SkinColour::outline);
        const auto text = toggled ? slot (SkinColour::accent) : slot (SkinColour::text).withAlpha (static_cast<juce::uint8> (178));

        for (const bool enabled : { true, false })
        {
            SCOPED_TRACE (enabled ? "enabled" : "disabled");
            button.setEnabled (enabled);
            const float strength = enabled ? 1.0f : 0.5f;

            const auto background = paintToImage (60, 24, scale, backdrop, [&] (juce::Graphics& g) {
                lf.drawButtonBackground (g, button, juce::Colours::red, false, false);
            });
            // Halving the face's alpha lets the backdrop show through, even for the opaque control
            // background.
            EXPECT_TRUE (coloursMatch (pixelAt (background, scale, 30.0f, 12.0f), backdrop.overlaidWith (face.withMultipliedAlpha (strength))));
            EXPECT_TRUE (coloursMatch (pixelAt (background, scale, 30.0f, 0.5f),
                                       backdrop.overlaidWith (face.withMultipliedAlpha (strength)).overlaidWith (rim.withMultipliedAlpha (strength))));

            // The strongest text pixel on a clear image carries the text colour's alpha.
            const auto caption = paintToImage (60, 24, scale, juce::Colours::transparentBlack, [&] (juce::Graphics& g) {
                lf.drawButtonText (g, button, false, false);
            });
            int strongest = 0;

            for (int y = 0; y < caption.getHeight(); ++y)
                for (int x = 0; x < caption.getWidth(); ++x)
                    strongest = juce::jmax (strongest, static_cast<int> (caption.getPixelAt (x, y).getAlpha()));

            // The strongest text pixel must be within 2 of the expected alpha: 178 for untoggled
            // enabled text, about 89 when disabled.
            EXPECT_NEAR (strongest, text.withMultipliedAlpha (strength).getAlpha(), 2);
        }
    }

    button.setLookAndFeel (nullptr);
}

TEST_F (LookAndFeelDrawing, ToggleButtonUsesItsTickColourWhenOn)
{
    juce::ToggleButton toggle;
    toggle.setLookAndFeel (&lf);
    toggle.setSize (40, 20);
    // A distinct tick colour, so that when the toggle is on it can only come from tickColourId.
    const juce::Colour tick (0xFF00FF80);
    toggle.setColour (juce::ToggleButton::tickColourId, tick);

    const float scale = 4.0f;
    const auto paint = [&] {
        return paintToImage (40, 20, scale, backdrop, [&] (juce::Graphics& g) { lf.drawToggleButton (g, toggle, false, false); });
    };

    toggle.setToggleState (true, juce::dontSendNotification);
    const auto on = paint();
    // Knob (diameter 16) at the right end, pill tinted with the tick colour on the left.
    EXPECT_TRUE (coloursMatch (pixelAt (on, scale, 30.0f, 10.0f), tick));
    // When on, the pill's left half is the tick colour at alpha 76, about 30 %, over the backdrop.
    EXPECT_TRUE (coloursMatch (pixelAt (on, scale, 10.0f, 10.0f), backdrop.overlaidWith (tick.withAlpha (static_cast<juce::uint8> (76)))));

    toggle.setToggleState (false, juce::dontSendNotification);
    const auto off = paint();
    // When off, the pill is the control background brightened by 0.12, and it shows at the right
    // end.
    const auto pill = slot (SkinColour::controlBackground).brighter (0.12f);
    EXPECT_TRUE (coloursMatch (pixelAt (off, scale, 30.0f, 10.0f), pill));
    // When off, the knob sits at the left: a black shade and then a text-coloured tint, both at
    // alpha 76, laid over the pill.
    const auto knob = pill.overlaidWith (juce::Colours::black.withAlpha (static_cast<juce::uint8> (76)))
                          .overlaidWith (slot (SkinColour::text).withAlpha (static_cast<juce::uint8> (76)));
    EXPECT_TRUE (coloursMatch (pixelAt (off, scale, 10.0f, 10.0f), knob));

    toggle.setLookAndFeel (nullptr);
}

TEST_F (LookAndFeelDrawing, ComboChevronRunsThroughItsArrowBox)
{
    juce::ComboBox combo;
    const float scale = 8.0f;
    const auto image = paintToImage (100, 24, scale, backdrop, [&] (juce::Graphics& g) {
        // The arrow box is the right-hand 24 x 24 area, starting at x 76.
        lf.drawComboBox (g, 100, 24, false, 76, 0, 24, 24, combo);
    });

    const auto chevron = slot (SkinColour::textDim);
    const auto face = slot (SkinColour::controlBackground);

    // (83, 10.5) -> (88, 17) -> (93, 10.5) for a 100 x 24 box.
    for (const auto& p : { juce::Point { 88.0f, 17.0f }, juce::Point { 85.5f, 13.75f }, juce::Point { 90.5f, 13.75f },
                           juce::Point { 83.3f, 10.9f } })
        EXPECT_TRUE (coloursMatch (pixelAt (image, scale, p.x, p.y), chevron)) << p.toString();

    // A point inside the V, one below its vertex and one in the main area must all show the plain
    // face.
    for (const auto& p : { juce::Point { 88.0f, 12.0f }, juce::Point { 88.0f, 19.5f }, juce::Point { 40.0f, 12.0f } })
        EXPECT_TRUE (coloursMatch (pixelAt (image, scale, p.x, p.y), face)) << p.toString();

    // The top rim is the outline colour.
    EXPECT_TRUE (coloursMatch (pixelAt (image, scale, 50.0f, 0.5f), slot (SkinColour::outline)));
}

TEST_F (LookAndFeelDrawing, HorizontalThumbStaysInside)
{
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    slider.setLookAndFeel (&lf);
    const juce::Colour thumb (0xFFFF00AA);
    slider.setColour (juce::Slider::thumbColourId, thumb);

    const float scale = 4.0f;
    // The empty track is the control background brightened by 0.15; the filled part adds
    // trackColourId from lf on top.
    const auto track = slot (SkinColour::controlBackground).brighter (0.15f);
    const auto trackFill = track.overlaidWith (lf.findColour (juce::Slider::trackColourId));

    struct Case
    {
        float position, expectedCentre;
    };

    // The range is 0 to 200 across 200 px, and the thumb centre stays 6.5 px from each end. So
    // -30, 0 and 3 all give 6.5, 200 and 250 give 193.5, and 100 maps straight to x 100.
    for (const auto& c : { Case { 0.0f, 6.5f }, Case { -30.0f, 6.5f }, Case { 3.0f, 6.5f }, Case { 100.0f, 100.0f },
                           Case { 200.0f, 193.5f }, Case { 250.0f, 193.5f } })
    {
        SCOPED_TRACE (c.position);
        const auto image = paintToImage (200, 20, scale, backdrop, [&] (juce::Graphics& g) {
            lf.drawLinearSlider (g, 0, 0, 200, 20, c.position, 0.0f, 200.0f, juce::Slider::LinearHorizontal, slider);
        });

        EXPECT_TRUE (coloursMatch (pixelAt (image, scale, c.expectedCentre, 10.0f), thumb));
        // The thumb reaches at least 4 px to each side of its centre.
        EXPECT_TRUE (coloursMatch (pixelAt (image, scale, c.expectedCentre - 4.0f, 10.0f), thumb));
        EXPECT_TRUE (coloursMatch (pixelAt (image, scale, c.expectedCentre + 4.0f, 10.0f), thumb));

        // Checks 20 px to each side only when that point lies between x 2 and 198: filled track to
        // the left of the thumb, bare track to the right.
        if (c.expectedCentre - 20.0f > 2.0f)
        {
            EXPECT_TRUE (coloursMatch (pixelAt (image, scale, c.expectedCentre - 20.0f, 10.0f), trackFill));
        }

        if (c.expectedCentre + 20.0f < 198.0f)
        {
            EXPECT_TRUE (coloursMatch (pixelAt (image, scale, c.expectedCentre + 20.0f, 10.0f), track));
        }
    }

    slider.setLookAndFeel (nullptr);
}

TEST_F (LookAndFeelDrawing, WithoutASkinTheSixDrawOperationsDrawNothing)
{
    // Clearing the skin must turn all six skinned draw calls below into no-ops.
    lf.currentSkin = nullptr;

    juce::TextButton button ("Text");
    button.setSize (60, 24);
    juce::ToggleButton toggle ("On");
    toggle.setSize (60, 24);
    juce::ComboBox combo;
    juce::Slider slider;

    const auto image = paintToImage (200, 200, 1.0f, backdrop, [&] (juce::Graphics& g) {
        lf.drawButtonBackground (g, button, juce::Colours::red, true, true);
        lf.drawButtonText (g, button, false, false);
        lf.drawToggleButton (g, toggle, false, false);
        lf.drawComboBox (g, 100, 24, false, 76, 0, 24, 24, combo);
        lf.drawLinearSlider (g, 0, 0, 200, 20, 50.0f, 0.0f, 200.0f, juce::Slider::LinearHorizontal, slider);
        lf.drawRotarySlider (g, 0, 0, 100, 100, 0.5f, 0.0f, 3.0f, slider);
    });
    EXPECT_TRUE (regionIsBlank (image, 1.0f, { 0, 0, 200, 200 }, backdrop));

    // Vertical sliders are the framework's own drawing, skin or not.
    const auto vertical = paintToImage (40, 200, 1.0f, backdrop, [&] (juce::Graphics& g) {
        // The vertical style must draw even with no skin set.
        lf.drawLinearSlider (g, 0, 0, 40, 200, 100.0f, 200.0f, 0.0f, juce::Slider::LinearVertical, slider);
    });
    EXPECT_FALSE (regionIsBlank (vertical, 1.0f, { 0, 0, 40, 200 }, backdrop));
}
