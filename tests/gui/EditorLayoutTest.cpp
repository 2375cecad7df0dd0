// Where the editor puts its children at each interface scale, and what it paints itself.
#include "tests/gui/EditorTestSupport.h"

#include "components/look/Scaling.h"

#include <gtest/gtest.h>

using namespace kestrelwave;
using namespace kestrelwave::testing;
using Access = EditorTestAccess;
using Rect = juce::Rectangle<int>;

namespace
{
// Worked out by hand from the base layout: every size scaled on its own, halves to even.
struct LayoutRow
{
    float scale;
    int width, height;
    Rect note0;
    // Only the last note's right edge is stored; the positions in between follow from note0 and
    // the fixed two-pixel gap checked below.
    int note11Right;
    Rect toggle, chip, help, gear, dryWetKnob, bypass, logo;
    // curveWithAntiKey is the curve's bounds once the info bar takes its top; strip0 is band 0's
    // strip, and the other strips are derived from it.
    Rect curve, curveWithAntiKey, strip0;
    Rect meter, undo, redo, prev, presetName, init;
};

// Each value is the scale-one value times the scale, rounded half to even. Example: the 30-wide
// help button gives 22.5 → 22 at 0.75 and 37.5 → 38 at 1.25. Rows go up in scale, because a
// skipped row ends the whole test.
const LayoutRow layoutTable[] {
    { 0.75f, 900, 615, { 339, 13, 21, 21 }, 613, { 168, 16, 88, 16 }, { 260, 16, 30, 16 }, { 651, 15, 22, 18 },
      { 676, 15, 22, 18 }, { 737, 10, 26, 26 }, { 801, 15, 45, 18 }, { 852, 4, 40, 40 },
      { 0, 48, 900, 135 }, { 0, 58, 900, 125 }, { 0, 183, 180, 381 },
      { 12, 581, 420, 30 }, { 804, 587, 42, 18 }, { 852, 587, 42, 18 }, { 441, 587, 22, 18 }, { 467, 587, 178, 18 }, { 766, 587, 30, 18 } },
    { 1.0f, 1200, 820, { 457, 18, 28, 28 }, 815, { 224, 21, 118, 22 }, { 348, 21, 40, 22 }, { 867, 20, 30, 24 },
      { 901, 20, 30, 24 }, { 984, 14, 34, 34 }, { 1068, 20, 60, 24 }, { 1136, 5, 54, 54 },
      { 0, 64, 1200, 180 }, { 0, 77, 1200, 167 }, { 0, 244, 240, 508 },
      { 16, 774, 560, 40 }, { 1072, 782, 56, 24 }, { 1136, 782, 56, 24 }, { 588, 782, 30, 24 }, { 622, 782, 242, 24 }, { 1020, 782, 40, 24 } },
    { 1.25f, 1500, 1025, { 574, 22, 35, 35 }, 1016, { 280, 26, 148, 28 }, { 436, 26, 50, 28 }, { 1083, 25, 38, 30 },
      { 1126, 25, 38, 30 }, { 1231, 18, 42, 42 }, { 1335, 25, 75, 30 }, { 1420, 6, 68, 68 },
      { 0, 80, 1500, 225 }, { 0, 96, 1500, 209 }, { 0, 305, 300, 635 },
      { 20, 967, 700, 50 }, { 1340, 977, 70, 30 }, { 1420, 977, 70, 30 }, { 735, 977, 38, 30 }, { 777, 977, 306, 30 }, { 1274, 977, 50, 30 } },
    { 1.5f, 1800, 1230, { 691, 27, 42, 42 }, 1217, { 336, 31, 177, 33 }, { 522, 31, 60, 33 }, { 1298, 30, 45, 36 },
      { 1349, 30, 45, 36 }, { 1476, 20, 51, 51 }, { 1602, 30, 90, 36 }, { 1704, 7, 81, 81 },
      { 0, 96, 1800, 270 }, { 0, 116, 1800, 250 }, { 0, 366, 360, 762 },
      { 24, 1161, 840, 60 }, { 1608, 1173, 84, 36 }, { 1704, 1173, 84, 36 }, { 882, 1173, 45, 36 }, { 931, 1173, 371, 36 }, { 1528, 1173, 60, 36 } },
};
} // namespace

TEST (EditorLayout, ChildrenSitWhereTheScaledLayoutPutsThem)
{
    OpenEditor open;
    auto& editor = open.editor();

    for (const auto& row : layoutTable)
    {
        SCOPED_TRACE ("scale " + std::to_string (row.scale));

        // GTEST_SKIP returns from the test, so the rows after this one are not checked either.
        if (row.scale > editor.getRecommendedGuiScale() + 0.001f)
            GTEST_SKIP() << "the display is too small for scale " << row.scale << " (run under a 2560x1600 screen)";

        // The previous row left Anti-Key on, so each row first turns it off and refreshes before
        // rescaling. The base bounds are therefore measured without the info bar.
        open.setRaw (ids::antiKeyEnabled, 0.0f);
        editor.refreshAntiKeyUi();
        editor.setGuiScale (row.scale, false);

        EXPECT_EQ (editor.getWidth(), row.width);
        EXPECT_EQ (editor.getHeight(), row.height);

        const auto& notes = Access::rootNoteButtons (editor);
        EXPECT_EQ (notes[0].getBounds(), row.note0);
        EXPECT_EQ (notes[11].getRight(), row.note11Right);

        // The gap stays two pixels at every scale. At 1.0: 457 + 12 × 28 + 11 × 2 = 815. At 0.75:
        // 339 + 12 × 21 + 22 = 613, matching note11Right.
        for (int i = 1; i < 12; ++i)
            EXPECT_EQ (notes[static_cast<size_t> (i)].getX() - notes[static_cast<size_t> (i - 1)].getRight(), 2) << "gap before note " << i;

        EXPECT_EQ (Access::antiKeyToggle (editor).getBounds(), row.toggle);
        // The toggle component's bounds and the area the editor reports for it must both match the
        // row.
        EXPECT_EQ (Access::antiKeyToggleArea (editor), row.toggle);
        EXPECT_EQ (Access::majMinChip (editor).getBounds(), row.chip);
        EXPECT_EQ (Access::helpButton (editor).getBounds(), row.help);
        EXPECT_EQ (Access::settingsButton (editor).getBounds(), row.gear);
        EXPECT_EQ (Access::dryWetKnob (editor).getBounds(), row.dryWetKnob);
        // The makeup knob sits a scaled 6 pixels right of Dry/Wet. At 1.0 that is 984 + 34 + 6 =
        // 1024.
        EXPECT_EQ (Access::makeupKnob (editor).getX(), row.dryWetKnob.getRight() + scaled (6, row.scale));
        EXPECT_EQ (Access::bypassButton (editor).getBounds(), row.bypass);
        EXPECT_EQ (Access::logoArea (editor), row.logo);

        EXPECT_EQ (Access::eqCurve (editor).getBounds(), row.curve);

        for (int band = 0; band < numBands; ++band)
        {
            auto* strip = Access::bandStrip (editor, band);
            ASSERT_NE (strip, nullptr);
            // Strip i starts at i times the strip width. At 1.0 strip 2 starts at x 480, the
            // column line the painting test probes.
            EXPECT_EQ (strip->getBounds(), row.strip0.withX (band * row.strip0.getWidth())) << "band " << band;
        }

        EXPECT_EQ (Access::levelMeter (editor).getBounds(), row.meter);
        EXPECT_EQ (Access::undoButton (editor).getBounds(), row.undo);
        EXPECT_EQ (Access::redoButton (editor).getBounds(), row.redo);
        EXPECT_EQ (Access::prevPresetButton (editor).getBounds(), row.prev);
        EXPECT_EQ (Access::presetNameLabel (editor).getBounds(), row.presetName);
        // The Anti-Key presets label sits directly above the preset name, with a scaled height of
        // 11. At 1.0 that gives y 771 and height 11.
        EXPECT_EQ (Access::antiKeyPresetsLabel (editor).getBounds(),
                   row.presetName.withY (row.presetName.getY() - scaled (11, row.scale)).withHeight (scaled (11, row.scale)));
        EXPECT_EQ (Access::initPresetButton (editor).getBounds(), row.init);

        // Anti-Key on: the info bar takes the top of the curve's area; nothing else moves.
        open.setRaw (ids::antiKeyEnabled, 1.0f);
        editor.refreshAntiKeyUi();
        EXPECT_EQ (Access::eqCurve (editor).getBounds(), row.curveWithAntiKey);
        // The bar spans the full width, from the curve's old top down to its new top. At 1.0 that
        // is y 64, height 13.
        EXPECT_EQ (Access::antiKeyInfoBar (editor).getBounds(),
                   Rect (0, row.curve.getY(), row.width, row.curveWithAntiKey.getY() - row.curve.getY()));
        EXPECT_FLOAT_EQ (Access::antiKeyInfoBar (editor).uiScale, row.scale);
        // Band 0's strip and the meter are rechecked to confirm the bar took space only from the
        // curve.
        EXPECT_EQ (Access::bandStrip (editor, 0)->getBounds(), row.strip0);
        EXPECT_EQ (Access::levelMeter (editor).getBounds(), row.meter);
    }
}

TEST (EditorLayout, OpenOverlaysFollowTheEditorsSizeAndScale)
{
    OpenEditor open;
    auto& editor = open.editor();
    // Both overlays are adopted before any rescale, so each scale change must resize them to the
    // editor's local bounds; the tutorial also takes the scale.
    auto& tutorial = Access::adoptTutorialOverlay (editor);
    auto& settings = Access::adoptSettingsPanel (editor);

    for (const float scale : { 0.75f, 1.0f })
    {
        editor.setGuiScale (scale, false);
        EXPECT_EQ (tutorial.getBounds(), editor.getLocalBounds());
        EXPECT_FLOAT_EQ (tutorial.scale, scale);
        EXPECT_EQ (settings.getBounds(), editor.getLocalBounds());
    }
}

TEST (EditorLayout, ScaleIsKeptBetweenTheSmallestAndTheRecommended)
{
    OpenEditor open;
    auto& editor = open.editor();

    // Scales below the smallest are clamped up to 0.75, which gives 1200 × 0.75 = 900 pixels of
    // width.
    editor.setGuiScale (0.5f, false);
    EXPECT_FLOAT_EQ (editor.getGuiScale(), 0.75f);
    EXPECT_EQ (editor.getBounds().getWidth(), 900);

    // Scales above the recommended one are clamped down to it, and the level meter is given the
    // clamped scale.
    editor.setGuiScale (3.0f, false);
    EXPECT_FLOAT_EQ (editor.getGuiScale(), editor.getRecommendedGuiScale());
    EXPECT_FLOAT_EQ (Access::levelMeter (editor).uiScale, editor.getGuiScale());
}

TEST (EditorPainting, HeaderFooterAndBandAreaInEverySkin)
{
    OpenEditor open;
    auto& editor = open.editor();
    editor.setGuiScale (1.0f, false);

    for (int skinIndex = 0; skinIndex < numSkins; ++skinIndex)
    {
        SCOPED_TRACE ("skin " + std::to_string (skinIndex));
        const auto& skin = skinTable[static_cast<size_t> (skinIndex)];
        Access::setSkin (editor, skinIndex);

        // The editor's own painting, without its children.
        const auto own = paintToImage (1200, 820, 1.0f, juce::Colours::magenta, [&editor] (juce::Graphics& g) { editor.paint (g); });
        const auto background = skin.colour (SkinColour::background);
        const auto divider = skin.colour (SkinColour::divider);

        EXPECT_TRUE (coloursMatch (own.getPixelAt (5, 40), background)) << "header";
        // At 1.0 the curve starts at y 64, so row 63 is the header's bottom line. The strips end
        // at 244 + 508 = 752, the footer's top line.
        EXPECT_TRUE (coloursMatch (own.getPixelAt (600, 63), divider)) << "header's bottom line";
        EXPECT_TRUE (coloursMatch (own.getPixelAt (600, 752), divider)) << "footer's top line";
        EXPECT_TRUE (coloursMatch (own.getPixelAt (1100, 765), background)) << "footer";
        // x 580 falls between the meter's right edge (16 + 560 = 576) and Prev at 588. x 1067
        // falls between Init's right edge (1060) and Undo at 1072.
        EXPECT_TRUE (coloursMatch (own.getPixelAt (580, 790), divider)) << "separator right of the meter";
        EXPECT_TRUE (coloursMatch (own.getPixelAt (1067, 790), divider)) << "separator left of Undo";
        EXPECT_TRUE (coloursMatch (own.getPixelAt (100, 400), skin.colour (SkinColour::panelBackground).darker (0.05f))) << "band area";
        // x 480 is strip 2's left edge (2 × 240). The pixel just right of it is back to the band
        // area's colour.
        EXPECT_TRUE (coloursMatch (own.getPixelAt (480, 400), divider)) << "band column line";
        EXPECT_TRUE (coloursMatch (own.getPixelAt (481, 400), skin.colour (SkinColour::panelBackground).darker (0.05f)));

        // The logo is painted in its area, and only there.
        EXPECT_TRUE (coloursMatch (own.getPixelAt (1145, 32), juce::Colour (0xFF0C1024))) << "inside the logo";
        // The logo area starts at x 1136, so 1133 lies just outside it and 1145 inside it.
        EXPECT_TRUE (coloursMatch (own.getPixelAt (1133, 32), background)) << "left of the logo";

        // Whole editor: the header and footer are not covered by a child at these points.
        const auto whole = snapshotOf (editor);
        // In the full snapshot these two points still show the background, meaning no child covers
        // them.
        EXPECT_TRUE (coloursMatch (whole.getPixelAt (5, 40), background));
        EXPECT_TRUE (coloursMatch (whole.getPixelAt (1100, 765), background));
    }
}

TEST (EditorInput, TheLogoOpensTheMakersSite)
{
    OpenEditor open;
    auto& editor = open.editor();
    juce::StringArray opened;
    // The link opener is replaced by a recorder, so presses only collect URLs instead of opening
    // them.
    Access::externalLinks (editor).openUrl = [&opened] (const juce::URL& url) { opened.add (url.toString (false)); };

    const auto logo = Access::logoArea (editor);
    editor.mouseDown (mouseEventAt (editor, logo.getCentre().toFloat()));
    ASSERT_EQ (opened.size(), 1);
    EXPECT_EQ (opened[0], makerWebSite);

    // This press is one pixel left of the logo's top-left corner, just outside its area. The next
    // press is positioned relative to a note button but still delivered to the editor.
    editor.mouseDown (mouseEventAt (editor, logo.getTopLeft().toFloat() - juce::Point<float> (1.0f, 0.0f)));
    auto& note = Access::rootNoteButtons (editor)[0];
    editor.mouseDown (mouseEventAt (note, { 5.0f, 5.0f }));
    EXPECT_EQ (opened.size(), 1) << "only a press on the logo itself";
}

TEST (EditorPainting, VersionBubbleShowsWhileTheTitleIsHovered)
{
    OpenEditor open;
    auto& editor = open.editor();
    editor.setGuiScale (1.0f, false);

    const auto title = Access::titleArea (editor);
    // The bubble probed below (14, 46, 38, 16) sits just under this title area, whose bottom edge
    // is at 20 + 24 = 44.
    EXPECT_EQ (title, Rect (14, 20, 182, 24));

    const auto bubblePixel = [&editor]
    {
        const auto image = paintToImage (1200, 820, 1.0f, juce::Colours::magenta, [&editor] (juce::Graphics& g) { editor.paint (g); });
        return image.getPixelAt (16, 48); // inside the bubble (14, 46, 38, 16), left of its text
    };

    const auto before = bubblePixel();
    editor.mouseMove (mouseEventAt (editor, { 20.0f, 30.0f }));
    EXPECT_TRUE (Access::titleHovered (editor));
    const auto hovered = bubblePixel();
    EXPECT_FALSE (coloursMatch (hovered, before));
    // Hovering blends the bubble colour, made opaque, with the pixel that was there before by
    // 0x11/255, within a tolerance of 3.
    EXPECT_TRUE (coloursMatch (hovered, juce::Colour (0xEE1E1E2A).withAlpha (1.0f).interpolatedWith (before, 0x11 / 255.0f), 3));

    // A move over a child (here a note button, whose events the editor also sees) ends the hover.
    auto& note = Access::rootNoteButtons (editor)[0];
    // The event is re-expressed in the note button's coordinates, the form in which the editor
    // sees a child's mouse moves.
    editor.mouseMove (mouseEventAt (note, { 5.0f, 5.0f }).getEventRelativeTo (&note));
    EXPECT_FALSE (Access::titleHovered (editor));
    EXPECT_TRUE (coloursMatch (bubblePixel(), before));
}
