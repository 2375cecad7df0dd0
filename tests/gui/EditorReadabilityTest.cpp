// Whether every text of the editor can be read: at every scale each text shows whole and no two
// texts overprint each other; in the light skin each text stands out from what lies under it,
// while the dark skins keep their colours.
#include "components/look/Scaling.h"
#include "components/look/TextContrast.h"
#include "tests/gui/EditorTestSupport.h"
#include "tests/gui/StripTestSupport.h"
#include "tests/gui/TextInkRecorder.h"

#include <gtest/gtest.h>

using namespace kestrelwave;
using namespace kestrelwave::testing;
using Access = EditorTestAccess;

namespace
{
constexpr int solarSkin = 5;
constexpr float scales[] { 0.75f, 1.0f, 1.25f, 1.5f };

// Unfolds a different panel in each band and scrolls it to the top of its strip, so that every
// panel's captions show at once.
void unfoldOnePanelPerBand (KestrelwaveAudioProcessorEditor& editor)
{
    const int panels[] { compModule, dynEqModule, limiterModule, sidechainModule, saturationModule };

    for (int band = 0; band < numBands; ++band)
    {
        auto& list = Access::bandStrip (editor, band)->getChainList();
        const auto header = list.getRowHeaderBounds (panels[band]);
        list.mouseDown (mouseEventAt (list, header.getCentre().toFloat()));
        Access::bandStrip (editor, band)->getChainViewport().setViewPosition (0, header.getY());
    }
}

struct EditorState
{
    const char* name;
    int antiKeyRoot = -1; // -1: Anti-Key off
    bool minor = false;
    bool panelsOpen = false;
    bool extremes = false; // band 1 soloed, band 4 off, the widest master read-outs, a peak held
    int overlay = 0;       // 1: the tutorial, 2: the settings panel
};

const EditorState editorStates[] {
    { "default" },
    { "antikey-c-major", 0, false },
    { "antikey-d-minor", 2, true },
    { "panels-open", -1, false, true },
    { "solo-off-extremes", -1, false, false, true },
};

juce::String nameOf (const EditorState& state, int skin, float scale)
{
    return juce::String (state.name) + " in " + skinTable[static_cast<size_t> (skin)].displayName + " at "
           + juce::String (juce::roundToInt (scale * 100)) + " %";
}

// The text recorder notes only what is drawn on its own context, and the curve keeps its grid,
// labels and solo captions in images that it renders through a context of their own. Drawn
// directly (the same pixels: see EqCurveLayers), each of its texts is noted.
void recordEveryCurveText (KestrelwaveAudioProcessorEditor& editor)
{
    Access::eqCurve (editor).setDrawsLayersDirectly (true);
}

// Opens an editor in a state; false when the display does not offer the scale.
bool prepare (OpenEditor& open, const EditorState& state, int skin, float scale)
{
    auto& editor = open.editor();

    if (scale > editor.getRecommendedGuiScale() + 0.001f)
        return false;

    recordEveryCurveText (editor);

    editor.setGuiScale (scale, false);
    Access::setSkin (editor, skin);

    if (state.antiKeyRoot >= 0)
    {
        Access::clickNote (editor, state.antiKeyRoot);
        Access::toggleMinor (editor, state.minor);
        Access::toggleAntiKey (editor, true);
    }

    if (state.panelsOpen)
        unfoldOnePanelPerBand (editor);

    if (state.extremes)
    {
        open.setRaw (bandParameterId (1, "Solo"), 1.0f);
        open.setRaw (bandParameterId (4, "Enabled"), 0.0f);
        open.setRaw (ids::masterMakeup, 12.0f);
        open.processor->outputPeak[0] = 1.2f;  // clipping: "+1.6 dB"
        open.processor->outputPeak[1] = 0.8f;  // near the top: "-1.9 dB"
        open.processor->outputRmsDb[0] = -14.2f;
    }

    if (state.overlay == 1)
        editor.toggleTutorial();
    else if (state.overlay == 2)
        editor.toggleSettingsPanel();

    pumpMessages (120); // the strips' and the meter's timers take the parameters and levels up
    editor.timerCallback();
    return true;
}

juce::String listOf (const std::vector<const InkedText*>& texts)
{
    juce::String list;

    for (const auto* text : texts)
        list << "\n  " << text->describe();

    return list;
}
} // namespace

//==============================================================================
// Each text in the light skin against the painted pixels under its ink: the colour it is drawn
// in, laid over those pixels, differs from them by at least 4.5 : 1 (the median over the text's
// ink, so a grid line crossing a label does not count). The colour rather than the brightest ink
// pixel: small glyphs are antialiased and never cover a whole pixel.
TEST (EditorReadability, EveryTextInTheLightSkinStandsOutFromWhatLiesUnderIt)
{
    std::vector<EditorState> states (std::begin (editorStates), std::end (editorStates));
    states.push_back ({ "tutorial", -1, false, false, false, 1 });
    states.push_back ({ "settings", -1, false, false, false, 2 });

    for (const float scale : scales)
    {
        for (const auto& state : states)
        {
            OpenEditor open;

            if (! prepare (open, state, solarSkin, scale))
                continue;

            const auto texts = paintAndRecordTexts (open.editor());
            std::vector<const InkedText*> faint;

            for (const auto& text : texts)
            {
                const double contrast = text.colourContrasts.empty() ? text.contrast : text.colourContrast();

                if (contrast < 4.5)
                    faint.push_back (&text);
            }

            EXPECT_GT (texts.size(), 100u) << nameOf (state, solarSkin, scale);
            EXPECT_TRUE (faint.empty()) << nameOf (state, solarSkin, scale) << ": faint texts" << listOf (faint);
        }
    }
}

// The dark skins keep their text colours exactly: only the light skin is lifted.
TEST (EditorReadability, DarkSkinsKeepTheirTextColours)
{
    for (int skin = 0; skin < numSkins; ++skin)
    {
        const auto& row = skinTable[static_cast<size_t> (skin)];
        const auto face = row.colour (SkinColour::controlBackground);
        const juce::Colour samples[] { juce::Colours::white.withAlpha (0.65f), juce::Colour (0xFFFFE66D), juce::Colour (antiKeyLilac),
                                       juce::Colour (0xFF484855), row.colour (SkinColour::accent) };

        for (const auto colour : samples)
        {
            const auto drawn = skinTextColour (&row, colour, face);

            if (skin == solarSkin)
                EXPECT_GE (contrastRatio (face.overlaidWith (drawn), face), 4.5) << colour.toDisplayString (true);
            else
                EXPECT_EQ (drawn, colour) << row.displayName << " " << colour.toDisplayString (true);
        }
    }

    // A colour that already reads is left alone in the light skin too; on a dark face it is lifted.
    const auto& solar = skinTable[solarSkin];
    EXPECT_EQ (skinTextColour (&solar, solar.colour (SkinColour::text)), solar.colour (SkinColour::text));
    const juce::Colour darkFace (0xFF0D0D0F);
    EXPECT_GT (luminanceOf (skinTextColour (&solar, juce::Colour (0xFF484855), darkFace)), luminanceOf (juce::Colour (0xFF484855)));
    EXPECT_GE (contrastRatio (skinTextColour (&solar, juce::Colour (0xFF484855), darkFace), darkFace), 4.5);
}

// At every scale, in every state: no text is cut short with an ellipsis, and no two texts run into
// each other, not even touching (the meter's scale drops the labels that would; node names make way).
TEST (EditorReadability, EveryTextShowsWholeAndNoneOverprintsAnother)
{
    for (const float scale : scales)
    {
        for (const auto& state : editorStates)
        {
            OpenEditor open;

            if (! prepare (open, state, 0, scale))
                continue;

            const auto texts = paintAndRecordTexts (open.editor());
            std::vector<const InkedText*> cut, overprinted;

            for (size_t i = 0; i < texts.size(); ++i)
            {
                if (texts[i].endsWithEllipsis())
                    cut.push_back (&texts[i]);

                for (size_t j = i + 1; j < texts.size(); ++j)
                    if (inkTouches (texts[i], texts[j]))
                        overprinted.insert (overprinted.end(), { &texts[i], &texts[j] });
            }

            EXPECT_TRUE (cut.empty()) << nameOf (state, 0, scale) << ": cut texts" << listOf (cut);
            EXPECT_TRUE (overprinted.empty()) << nameOf (state, 0, scale) << ": overprinting texts" << listOf (overprinted);
        }
    }
}

// In Anti-Key mode the bands sit on the five clash notes, and some of them lie close together
// (Presence and Air in D minor are 14 pixels apart at 75 %). For every root and mode at every
// scale the curve's node names keep clear of each other and of the slope labels.
TEST (EditorReadability, AntiKeyNodeNamesNeverRunIntoEachOther)
{
    for (const float scale : scales)
    {
        OpenEditor open;
        auto& editor = open.editor();

        if (scale > editor.getRecommendedGuiScale() + 0.001f)
            continue;

        recordEveryCurveText (editor);
        editor.setGuiScale (scale, false);
        Access::toggleAntiKey (editor, true);

        for (const bool minor : { false, true })
        {
            Access::toggleMinor (editor, minor);

            for (int root = 0; root < 12; ++root)
            {
                Access::clickNote (editor, root);
                pumpMessages (20);
                const auto texts = paintAndRecordTexts (Access::eqCurve (editor));
                std::vector<const InkedText*> overprinted;

                for (size_t i = 0; i < texts.size(); ++i)
                    for (size_t j = i + 1; j < texts.size(); ++j)
                        if (inkTouches (texts[i], texts[j]))
                            overprinted.insert (overprinted.end(), { &texts[i], &texts[j] });

                EXPECT_TRUE (overprinted.empty()) << noteNames[static_cast<size_t> (root)] << (minor ? " minor" : " major") << " at "
                                                  << scale << listOf (overprinted);
            }
        }
    }
}

// The meter's scale keeps 0 dB and the knee at -12 dB at every scale and drops only labels that
// would run into their neighbours; the ticks stay.
TEST (EditorReadability, MeterScaleKeepsItsMainLabels)
{
    for (const float scale : scales)
    {
        OpenEditor open;

        if (! prepare (open, editorStates[0], 0, scale))
            continue;

        const auto meterTop = Access::levelMeter (open.editor()).getY();
        juce::StringArray labels;

        for (const auto& text : paintAndRecordTexts (open.editor()))
            if (text.bounds.getBottom() <= meterTop && text.bounds.getY() >= meterTop - scaled (13, scale) - 1)
                labels.add (text.text);

        EXPECT_TRUE (labels.contains ("0") && labels.contains ("-12") && labels.contains ("-6") && labels.contains ("-3"))
            << scale << ": " << labels.joinIntoString (" ");
        EXPECT_GE (labels.size(), 6) << scale << ": " << labels.joinIntoString (" ");
    }
}

// A strip too narrow for the Anti-Key caption even at the smallest font shortens the band name
// ("Defi… - Min 2nd"), and at the very least shows the interval alone; never the interval cut.
TEST (EditorReadability, NarrowStripShortensTheBandNameBeforeTheInterval)
{
    StripHarness harness (1, 0, 0.75f);
    auto& strip = *harness.strip;
    strip.setAntiKeyCaption ("Definition - Min 2nd", "D#  311.1 Hz");

    const juce::String ellipsis = juce::String::charToString (static_cast<juce::juce_wchar> (0x2026));

    for (const int width : { 180, 150, 120 })
    {
        strip.setBounds (0, 0, width, 400);
        const auto texts = paintAndRecordTexts (strip);
        const auto caption = std::find_if (texts.begin(), texts.end(), [] (const InkedText& t) { return t.text.contains ("2nd"); });

        ASSERT_NE (caption, texts.end()) << width;
        EXPECT_TRUE (caption->text.endsWith ("Min 2nd")) << width << ": " << caption->text;
        EXPECT_LE (caption->bounds.getRight(), width - 90 + 9) << width << ": " << caption->text;

        if (width == 150)
        {
            EXPECT_TRUE (caption->text.startsWith ("D") && caption->text.contains (ellipsis + " - Min 2nd")) << caption->text;
        }
    }
}

// Pictures of the whole editor for a person to look at: every skin at 75, 100 and 125 %, with
// and without Anti-Key.
TEST (EditorReadability, SnapshotsInEverySkinAndScale)
{
    for (const float scale : { 0.75f, 1.0f, 1.25f })
    {
        for (const auto& state : { editorStates[0], editorStates[2] })
        {
            for (int skin = 0; skin < numSkins; ++skin)
            {
                OpenEditor open;

                if (! prepare (open, state, skin, scale))
                    continue;

                writeSnapshot (snapshotOf (open.editor()), juce::String ("readability-") + skinTable[static_cast<size_t> (skin)].id
                                                               + "-" + juce::String (juce::roundToInt (scale * 100)) + "-" + state.name);
            }
        }
    }
}
