// Layout, painting and skin application of the editor.
#include "editor/KestrelwaveAudioProcessorEditor.h"

#include "components/look/Fonts.h"
#include "components/look/Scaling.h"
#include "components/look/Skins.h"
#include "components/look/TextContrast.h"
#include "engine/KestrelwaveAudioProcessor.h"
#include "engine/ProductVersion.h"

#include <KestrelwaveBinaryData.h>

#include <algorithm>

namespace kestrelwave
{
namespace
{
// The maker logo, decoded once and then served from the image cache.
juce::Image makerLogo()
{
    return juce::ImageCache::getFromMemory (KestrelwaveBinaryData::logo_png, KestrelwaveBinaryData::logo_pngSize);
}

// One mark on the meter's dB scale: its level and the text drawn above it.
struct MeterTick
{
    float db;
    const char* label;
};

// The ticks are ordered by rising dB. meterLabelPriority indexes into this array.
constexpr std::array<MeterTick, 10> meterTicks { { { -48.0f, "-48" }, { -36.0f, "-36" }, { -24.0f, "-24" },
                                                   { -12.0f, "-12" }, { -9.0f, "-9" },   { -6.0f, "-6" },
                                                   { -3.0f, "-3" },   { 0.0f, "0" },     { 3.0f, "+3" },
                                                   { 6.0f, "+6" } } };

// The order in which the scale's labels claim their place: where two would touch, the later one
// is left out (its tick stays). 0 dB and the scale's knee at -12 dB always show.
constexpr std::array<size_t, meterTicks.size()> meterLabelPriority { 7, 3, 5, 6, 4, 1, 9, 2, 0, 8 };

// Zones, from high to low: above 0 dB red, -6..0 amber, -12 to just below -6 pale yellow, and
// below -12 the skin text at alpha 0x80. For example, -6 is amber and -9 is pale yellow.
juce::Colour meterTickColour (float db, const SkinDefinition& skin)
{
    if (db > 0.0f)
        return juce::Colour (0xFFFF3333);
    if (db >= -6.0f)
        return juce::Colour (0xFFFFAA44);
    if (db >= -12.0f)
        return juce::Colour (0xFFFFFFAA);
    return skin.colour (SkinColour::text).withAlpha (static_cast<juce::uint8> (0x80));
}

// The product's initial, one open stroke on the 1/22 grid of the header ring's box.
juce::Path monogramPath (float x0, float y0, float box)
{
    // One grid unit is box / 22, so grid 0..22 spans the whole ring box.
    const float u = box / 22.0f;
    const auto at = [x0, y0, u] (float gx, float gy) { return juce::Point<float> (x0 + gx * u, y0 + gy * u); };

    juce::Path path;
    // The stroke runs down the stem, back up to its middle, out to the upper arm, back along the
    // arm to (10, 9.5) and down the leg. It is one subpath that retraces part of itself.
    path.startNewSubPath (at (7.5f, 5.0f));
    path.lineTo (at (7.5f, 17.0f));
    path.lineTo (at (7.5f, 12.0f));
    path.lineTo (at (14.5f, 5.0f));
    path.lineTo (at (10.0f, 9.5f));
    path.lineTo (at (15.0f, 17.0f));
    return path;
}
} // namespace

//==============================================================================
void KestrelwaveAudioProcessorEditor::resized()
{
    const float s = guiScale;
    // Each term is scaled on its own, as Scaling.h asks. Sums are therefore built from S() values
    // and never from S() of a sum.
    const auto S = [s] (int k) { return scaled (k, s); };
    const int W = getWidth();
    const int H = getHeight();
    const int header = S (64);

    // The dry/wet column; the note row is centred between [200] and it, then moved right by [44].
    const int o = W - 2 * S (34) - S (10) - S (64) - S (6) - S (8) - S (60);
    const int note = S (28);
    // The row is 12 buttons with 2 px unscaled gaps, 12 * note + 22 wide (358 at scale 1). With o
    // = 784: (784 - 200 - 358) / 2 = 113, and 200 + 113 + 44 gives noteRowX = 357.
    const int noteRowX = S (200) + (o - S (200) - (12 * note + 22)) / 2 + S (44);

    for (int i = 0; i < 12; ++i)
        rootNoteButtons[static_cast<size_t> (i)].setBounds (noteRowX + i * (note + 2), (header - note) / 2, note, note);

    antiKeyToggle.setBounds (S (200) + S (24), (header - S (22)) / 2, S (118), S (22));
    // The toggle's bounds are also kept in antiKeyToggleArea, copied here once the toggle is
    // placed.
    antiKeyToggleArea = antiKeyToggle.getBounds();
    majMinChip.setBounds (antiKeyToggle.getRight() + S (6), antiKeyToggle.getY(), S (40), S (22));

    const int v = (header - S (24)) / 2;
    // Centres the 64 px help/settings pair between the last note button and the dry/wet column.
    // With the note row ending at 715 and o = 784: (715 + 784 - 64) / 2 = 717. The pair's centre,
    // 749, sits at the gap's centre.
    const int xh = (rootNoteButtons.back().getRight() + o - 2 * S (30) - S (4)) / 2;
    helpButton.setBounds (xh, v, S (30), S (24));
    settingsButton.setBounds (xh + S (30) + S (4), v, S (30), S (24));

    // Vertically centres the column of caption (11), knob (34) and value (13) with its two 1 px
    // gaps. At scale 1: (64 - 58 - 2) / 2 = 2.
    const int t = (header - S (13) - S (11) - S (34) - 2) / 2;
    const auto placeKnobColumn = [&] (int x, juce::Label& caption, KnobWithInput& knob, juce::Label& value)
    {
        caption.setBounds (x, t, S (34), S (11));
        knob.setBounds (x, t + S (11) + 1, S (34), S (34));
        value.setBounds (x, t + S (11) + S (34) + 2, S (34), S (13));
    };
    const int makeupX = o + S (6) + S (34);
    placeKnobColumn (o, dryWetLabel, dryWetKnob, dryWetValueLabel);
    placeKnobColumn (makeupX, makeupLabel, makeupKnob, makeupValueLabel);

    bypassButton.setBounds (makeupX + S (34) + S (10), v, S (60), S (24));

    // The logo is a square S(54) at scale 1, flush with the right edge and inset S(5) from the
    // top.
    logoArea = { W - S (64), S (10) / 2, S (64) - S (10), S (64) - S (10) };
    // The title area spans the monogram ring at S(14) and the title text that starts S(42) further
    // right, which is S(140) wide.
    titleArea = { S (14), v, S (140) + S (42), S (24) };

    rootNoteSelector.setBounds (0, 0, 80, 20);

    // The info bar sits under the header in Anti-Key mode and pushes the curve down.
    const int infoBarHeight = antiKeyIsOn() ? S (13) : 0;
    antiKeyInfoBar.uiScale = s;
    antiKeyInfoBar.setBounds (0, header, W, S (13));
    eqCurve.setBounds (0, header + infoBarHeight, W, S (180) - infoBarHeight);

    // Integer division leaves W % 5 pixels at the right edge uncovered. For example, W = 1003
    // gives 200 px strips and 3 px left over, which paint() fills with the darkened panel.
    const int stripWidth = W / 5;
    const int stripTop = header + S (180);
    const int stripHeight = H - S (68) - stripTop;

    for (size_t b = 0; b < bandStrips.size(); ++b)
        if (bandStrips[b] != nullptr)
            bandStrips[b]->setBounds (static_cast<int> (b) * stripWidth, stripTop, stripWidth, stripHeight);

    // The footer row is 40 high and ends 6 above the bottom. Buttons 24 high are centred in it.
    const int footerY = H - S (40) - S (6);
    const int rowY = footerY + (S (40) - S (24)) / 2;
    redoButton.setBounds (W - S (8) - S (56), rowY, S (56), S (24));
    undoButton.setBounds (redoButton.getX() - S (8) - S (56), rowY, S (56), S (24));
    levelMeter.setBounds (S (16), footerY, S (560), S (40));

    const int a = levelMeter.getRight() + S (8) + S (4);
    // The preset name takes what is left between the meter and the undo button after the preset
    // buttons and gaps. It is never narrower than S(60).
    const int nameWidth = juce::jmax (S (60), undoButton.getX() - 2 * (S (8) + 8 + S (30)) - a - S (60) - S (50) - S (40));
    prevPresetButton.setBounds (a, rowY, S (30), S (24));
    presetNameLabel.setBounds (a + S (30) + 4, rowY, nameWidth, S (24));
    // This label sits just above the name, at the same x and width.
    antiKeyPresetsLabel.setBounds (presetNameLabel.getX(), rowY - S (11), nameWidth, S (11));
    nextPresetButton.setBounds (presetNameLabel.getRight() + 4, rowY, S (30), S (24));
    savePresetButton.setBounds (nextPresetButton.getRight() + 4, rowY, S (50), S (24));
    browsePresetButton.setBounds (savePresetButton.getRight() + 4, rowY, S (60), S (24));
    initPresetButton.setBounds (browsePresetButton.getRight() + 4, rowY, S (40), S (24));

    // Overlays are laid out last, after every control has its bounds.
    layoutOverlays();
}

//==============================================================================
void KestrelwaveAudioProcessorEditor::paint (juce::Graphics& g)
{
    // Inside its rounded corners the curve covers every pixel with its opaque background: a
    // repaint that lies there (the analyser's, thirty times a second) needs nothing from here.
    if (eqCurve.isVisible() && eqCurve.getBounds().reduced (6).contains (g.getClipBounds()))
        return;

    // A skin index outside the table is clamped by skinAt.
    const auto& skin = skinAt (skinIndex);
    const float s = guiScale;
    const auto S = [s] (int k) { return scaled (k, s); };
    const int W = getWidth();
    const int H = getHeight();
    const int footerTop = H - S (68);

    g.fillAll (skin.colour (SkinColour::background));

    // The meter's repaints (thirty times a second while audio plays) reach here through its rows
    // only: the header's and the scale's texts are laid out only where a repaint needs them.
    if (g.clipRegionIntersects (headerPaintArea()))
        paintHeader (g);

    g.setColour (skin.colour (SkinColour::background));
    g.fillRect (0, footerTop, W, S (68));

    if (W > 0)
    {
        g.setColour (skin.colour (SkinColour::divider));
        g.fillRect (0, footerTop, W, 1);
    }

    // The meter's dB scale, on the meter's own bar column.
    if (const auto meter = levelMeter.getBounds(); g.clipRegionIntersects ({ 0, meter.getY() - S (13), W, S (13) }))
    {
        // The scale uses the meter's own bar track, so the ticks line up with the bars.
        const auto columns = LevelMeterComponent::columnsFor (meter.getWidth(), levelMeter.uiScale);
        const float left = static_cast<float> (meter.getX() + columns.trackX);
        const float width = static_cast<float> (columns.trackWidth);

        // The font never drops below 7 px, however small the scale.
        const auto font = makeFont (juce::jmax (9.0f * s, 7.0f));
        const auto gap = static_cast<float> (S (3));
        // dbToMeterPosition's result is multiplied by the track width and offset by the track's
        // left edge.
        const auto tickX = [&] (const MeterTick& tick) { return left + static_cast<float> (dbToMeterPosition (tick.db)) * width; };
        // Spans of labels already drawn. There are at most ten, one per tick.
        std::array<juce::Range<float>, meterTicks.size()> taken {};
        size_t numTaken = 0;
        g.setFont (font);

        // Walking the ticks in priority order, not in dB order, lets 0 and -12 claim their places
        // first.
        for (const auto index : meterLabelPriority)
        {
            const auto& tick = meterTicks[index];
            // Each label's box is 24 px unscaled, centred on the tick. The truncated boxX moves
            // the centre to boxX + 12. For example, a tick at 100.6 gives boxX = 88 and centre =
            // 100.
            const int boxX = static_cast<int> (tickX (tick) - 12.0f);
            const float centre = static_cast<float> (boxX) + 12.0f;
            const float halfWidth = font.getStringWidthFloat (tick.label) / 2.0f;
            // Half the gap is added on each side, so two labels that both show stay at least S(3)
            // apart.
            const juce::Range<float> span (centre - halfWidth - gap / 2.0f, centre + halfWidth + gap / 2.0f);

            if (std::any_of (taken.begin(), taken.begin() + static_cast<long> (numTaken),
                             [span] (juce::Range<float> other) { return other.intersects (span); }))
                continue;

            taken[numTaken++] = span;
            // On a light skin the zone colour is darkened until it reads on the background. On a
            // dark skin it is used as it is.
            g.setColour (skinTextColour (&skin, meterTickColour (tick.db, skin), skin.colour (SkinColour::background)));
            g.drawText (tick.label, boxX, meter.getY() - S (13), 24, 10, juce::Justification::centred, true);
        }

        g.setColour (skin.colour (SkinColour::outline));

        // Every tick mark is drawn, including those whose label was left out.
        for (const auto& tick : meterTicks)
            g.fillRect (tickX (tick) - 0.5f, static_cast<float> (meter.getY() - 4), 1.0f, 4.0f);
    }

    g.setColour (skin.colour (SkinColour::divider));
    g.fillRect (levelMeter.getRight() + 4, footerTop + 4, 1, S (68) - 8);

    // The divider left of the undo buttons is drawn only once undo has been placed to the right of
    // x = 0.
    if (undoButton.getX() > 0)
        g.fillRect (undoButton.getX() - 5, footerTop + 4, 1, S (68) - 8);

    // The logo is drawn only when resized() has given it a non-empty area that the repaint
    // touches.
    if (! logoArea.isEmpty() && g.clipRegionIntersects (logoArea))
        g.drawImageWithin (makerLogo(), logoArea.getX(), logoArea.getY(), logoArea.getWidth(), logoArea.getHeight(),
                           juce::RectanglePlacement::centred);

    // The band area: what the strips leave uncovered shows a darkened panel with column lines.
    const int bandTop = S (64) + S (180);
    // bandTop and bandHeight match the strip bounds set in resized(), so this panel shows only
    // where strips leave gaps.
    const int bandHeight = H - S (68) - bandTop;
    g.setColour (skin.colour (SkinColour::panelBackground).darker (0.05f));
    g.fillRect (0, bandTop, W, bandHeight);
    g.setColour (skin.colour (SkinColour::divider));

    // The four lines fall at k * (W / 5), the same edges the strips use.
    for (int k = 1; k <= 4; ++k)
        g.fillRect (k * (W / 5), bandTop, 1, bandHeight);
}

juce::Rectangle<float> KestrelwaveAudioProcessorEditor::versionBubbleBounds() const
{
    const float s = guiScale;
    const auto S = [s] (int k) { return scaled (k, s); };
    // The x is kept at least 2 and at least the title's x, then capped so the bubble ends 2 px
    // inside the right edge. The cap is applied last, so a narrow editor wins over the left limit.
    // The bubble sits S(2) under the title.
    return { static_cast<float> (juce::jmin (getWidth() - S (38) - 2, juce::jmax (titleArea.getX(), 2))),
             static_cast<float> (titleArea.getBottom() + S (2)), static_cast<float> (S (38)), static_cast<float> (S (16)) };
}

juce::Rectangle<int> KestrelwaveAudioProcessorEditor::headerPaintArea() const
{
    const juce::Rectangle<int> header (0, 0, getWidth(), scaled (64, guiScale));

    // The bubble is added only while it shows. The 1 px margin covers its anti-aliased outline.
    if (titleHovered && ! titleArea.isEmpty())
        return header.getUnion (versionBubbleBounds().getSmallestIntegerContainer().expanded (1));

    return header;
}

void KestrelwaveAudioProcessorEditor::paintHeader (juce::Graphics& g)
{
    const auto& skin = skinAt (skinIndex);
    const float s = guiScale;
    const auto S = [s] (int k) { return scaled (k, s); };
    const int W = getWidth();
    const int header = S (64);
    const auto gradientStart = skin.colour (SkinColour::headerGradientStart);
    const auto gradientEnd = skin.colour (SkinColour::headerGradientEnd);

    g.setColour (skin.colour (SkinColour::background));
    g.fillRect (0, 0, W, header);

    if (W > 0)
    {
        g.setColour (skin.colour (SkinColour::divider));
        g.fillRect (0, header - 1, W, 1);
    }

    const auto x0 = static_cast<float> (S (14));
    // The ring shares the title area's top-left (S(14), v), so hovering over it counts as hovering
    // the title.
    const auto y0 = static_cast<float> ((header - S (24)) / 2);
    const float box = 22.0f * s;

    g.setColour (withAlphaByte (gradientStart, 0x66));
    g.drawEllipse (x0, y0, box, box, 1.2f);

    // The monogram's gradient runs across the whole editor width, so the small initial shows
    // colours near the start colour.
    g.setGradientFill (juce::ColourGradient (gradientStart, 0.0f, 0.0f, gradientEnd, static_cast<float> (W), 0.0f, false));
    g.strokePath (monogramPath (x0, y0, box),
                  juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    g.setColour (gradientStart);
    // The dot sits at (19, 8) in units of s inside the ring box.
    g.fillEllipse (x0 + 19.0f * s, y0 + 8.0f * s, 4.0f * s, 4.0f * s);

    const int tx = S (14) + S (42);
    // The title's gradient spans 110 unscaled pixels from the text's left edge.
    g.setGradientFill (juce::ColourGradient (gradientStart, static_cast<float> (tx), 0.0f,
                                             gradientEnd, static_cast<float> (tx + 110), 0.0f, false));
    g.setFont (makeFont (16.0f * s, true));
    g.drawText ("KESTRELWAVE", tx, static_cast<int> (y0) + S (2), S (140), S (20), juce::Justification::centredLeft, true);

    if (titleHovered && ! titleArea.isEmpty())
    {
        const auto bubble = versionBubbleBounds();
        // The version bubble uses fixed colours, the same in every skin.
        g.setColour (juce::Colour (0xEE1E1E2A));
        g.fillRoundedRectangle (bubble, 3.0f);
        g.setColour (juce::Colour (0xFF555566));
        g.drawRoundedRectangle (bubble, 3.0f, 0.7f);
        g.setColour (juce::Colour (0xFFB0B0C0));
        g.setFont (makeFont (juce::jmax (9.5f * s, 9.0f)));
        g.drawText (juce::String ("v") + productVersion, bubble, juce::Justification::centred, true);
    }

    g.setColour (skinTextColour (&skin, withAlphaByte (skin.colour (SkinColour::text), 0x99), skin.colour (SkinColour::background)));
    g.setFont (makeFont (9.0f * s));
    // The caption is right-aligned in an S(42) box ending S(2) + 2 px left of the first note
    // button.
    g.drawText ("ROOT", rootNoteButtons.front().getX() - S (44) - 2, (header - S (11)) / 2, S (42), S (11),
                juce::Justification::centredRight, true);
}

//==============================================================================
void KestrelwaveAudioProcessorEditor::applySkin()
{
    const auto& skin = skinAt (skinIndex);
    // The helper returns a skin slot with a byte alpha. It defaults to fully opaque.
    const auto colour = [&skin] (SkinColour slot, int alpha = 0xFF) { return withAlphaByte (skin.colour (slot), alpha); };

    // The skin is set on the look-and-feel before its colours are applied. sendLookAndFeelChange
    // then lets every child pick them up.
    lookAndFeel.currentSkin = &skin;
    lookAndFeel.applySkinColours();
    sendLookAndFeelChange();

    for (auto* knob : { &dryWetKnob, &makeupKnob })
        knob->setColour (juce::Slider::thumbColourId, colour (SkinColour::accent));

    for (auto* label : { &dryWetLabel, &makeupLabel })
        label->setColour (juce::Label::textColourId, colour (SkinColour::text, 0xB8));

    for (auto* label : { &dryWetValueLabel, &makeupValueLabel })
        label->setColour (juce::Label::textColourId, colour (SkinColour::accent));

    bypassButton.setColour (juce::ToggleButton::tickColourId, colour (SkinColour::accent));
    bypassButton.setColour (juce::TextButton::buttonOnColourId, colour (SkinColour::accent, 0x26));

    helpButton.setColour (juce::TextButton::buttonColourId, colour (SkinColour::controlBackground));
    helpButton.setColour (juce::TextButton::buttonOnColourId, colour (SkinColour::accent, 0x33));
    helpButton.setColour (juce::TextButton::textColourOffId, colour (SkinColour::text, 0xB2));
    helpButton.setColour (juce::TextButton::textColourOnId, colour (SkinColour::accent));

    settingsButton.setColour (juce::TextButton::buttonColourId, colour (SkinColour::controlBackground));
    settingsButton.setColour (juce::TextButton::textColourOffId, colour (SkinColour::text, 0xD9));

    for (auto& button : rootNoteButtons)
    {
        button.setColour (juce::TextButton::buttonColourId, colour (SkinColour::controlBackground));
        button.setColour (juce::TextButton::buttonOnColourId, colour (SkinColour::accent, 0x26));
        button.setColour (juce::TextButton::textColourOffId, colour (SkinColour::text, 0xA6));
        button.setColour (juce::TextButton::textColourOnId, colour (SkinColour::accent));
    }

    presetNameLabel.setColour (juce::Label::textColourId, colour (SkinColour::text, 0xCC));

    for (auto* button : { &prevPresetButton, &nextPresetButton, &savePresetButton, &browsePresetButton, &initPresetButton })
    {
        button->setColour (juce::TextButton::buttonColourId, colour (SkinColour::controlBackground));
        button->setColour (juce::TextButton::textColourOffId, colour (SkinColour::text, 0xB8));
    }

    for (auto* button : { &undoButton, &redoButton })
    {
        button->setColour (juce::TextButton::buttonColourId, colour (SkinColour::controlBackground));
        button->setColour (juce::TextButton::textColourOffId, colour (SkinColour::text, 0xD9));
    }

    // The meter keeps a pointer to the skin row, which lives in the constant table. It is
    // repainted because setting these fields does not repaint it.
    levelMeter.skin = &skin;
    levelMeter.uiScale = guiScale;
    levelMeter.repaint();

    eqCurve.setSkin (&skin);

    // Strips may be null and are skipped. Each gets the skin and the current scale.
    for (auto& strip : bandStrips)
    {
        if (strip != nullptr)
        {
            strip->applySkin (&skin);
            strip->setUIScale (guiScale);
        }
    }

    // A full repaint brings the header, footer and band panel into the new skin.
    repaint();
}
} // namespace kestrelwave
