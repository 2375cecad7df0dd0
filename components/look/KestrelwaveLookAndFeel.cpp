/*
 * Paints JUCE's standard widgets from the skin that currentSkin points at. applySkinColours copies
 * skin colours into JUCE's colour ids once, for what JUCE still draws or looks up itself; the draw
 * overrides read the skin afresh on each paint. Every override paints nothing while currentSkin is
 * null, except drawLabel and non-horizontal linear sliders, which then fall back to
 * LookAndFeel_V4. Disabled buttons are dimmed to half strength through enabledAlpha, and most text
 * colours pass through skinTextColour together with the face they sit on.
 */
#include "components/look/KestrelwaveLookAndFeel.h"

#include "components/look/Fonts.h"
#include "components/look/SafeNumbers.h"
#include "components/look/TextContrast.h"

namespace kestrelwave
{
namespace
{
// Takes an alpha from 0 to 255; used for the dark shadows under knobs, toggle knobs and slider
// thumbs.
juce::Colour blackWithAlpha (int alpha)
{
    return juce::Colours::black.withAlpha (static_cast<juce::uint8> (alpha));
}

// A disabled button is drawn at half strength, so the user sees it cannot be used.
float enabledAlpha (const juce::Component& button)
{
    return button.isEnabled() ? 1.0f : 0.5f;
}
} // namespace

KestrelwaveLookAndFeel::KestrelwaveLookAndFeel()
{
    // Starts on skinTable's first row, so a freshly made look-and-feel already has colours before
    // the editor picks a skin.
    currentSkin = &skinTable[0];
    applySkinColours();
}

KestrelwaveLookAndFeel::~KestrelwaveLookAndFeel() = default;

void KestrelwaveLookAndFeel::applySkinColours()
{
    // Without a skin, the colour ids keep whatever they held before.
    if (currentSkin == nullptr)
        return;

    const auto& skin = *currentSkin;
    const auto c = [&skin] (SkinColour slot) { return skin.colour (slot); };

    setColour (juce::ResizableWindow::backgroundColourId, c (SkinColour::background));
    setColour (juce::PopupMenu::backgroundColourId, c (SkinColour::panelBackground));
    setColour (juce::PopupMenu::textColourId, c (SkinColour::text));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, c (SkinColour::controlBackground));
    setColour (juce::PopupMenu::highlightedTextColourId, skinTextColour (&skin, c (SkinColour::accent)));
    setColour (juce::Label::textColourId, c (SkinColour::text));
    setColour (juce::ComboBox::backgroundColourId, c (SkinColour::controlBackground));
    setColour (juce::ComboBox::textColourId, c (SkinColour::text));
    setColour (juce::ComboBox::outlineColourId, c (SkinColour::outline));
    setColour (juce::ComboBox::arrowColourId, c (SkinColour::textDim));
    setColour (juce::TextButton::buttonColourId, c (SkinColour::controlBackground));
    setColour (juce::TextButton::buttonOnColourId, c (SkinColour::divider));
    setColour (juce::TextButton::textColourOffId, c (SkinColour::textDim));
    setColour (juce::TextButton::textColourOnId, c (SkinColour::accent));
    setColour (juce::Slider::backgroundColourId, c (SkinColour::controlBackground));
    // The track is the accent at alpha 0x80 (128 of 255, about half), while the thumb gets the
    // accent at full strength.
    setColour (juce::Slider::trackColourId, c (SkinColour::accent).withAlpha (static_cast<juce::uint8> (0x80)));
    setColour (juce::Slider::thumbColourId, c (SkinColour::accent));
    setColour (juce::Slider::textBoxTextColourId, c (SkinColour::text));
    // A fully transparent outline: the value box has no border.
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000));
    setColour (juce::Slider::textBoxBackgroundColourId, c (SkinColour::background));
    setColour (juce::ScrollBar::thumbColourId, c (SkinColour::outline));
}

// Text-button faces follow the skin and the toggle state only; the colour the button passes in
// is deliberately ignored so every button in the editor looks alike.
void KestrelwaveLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                   bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    if (currentSkin == nullptr)
        return;

    const auto& skin = *currentSkin;
    const bool on = button.getToggleState();
    const auto accent = skin.colour (SkinColour::accent);

    // An on button's face is the accent at alpha 38 of 255 (about 15%); an off button uses the
    // plain control face.
    auto face = on ? accent.withAlpha (static_cast<juce::uint8> (38)) : skin.colour (SkinColour::controlBackground);

    // A light skin lays the tint on its control face instead of on whatever lies behind the button
    // (a dark overlay card, say), so the text always sits on a known light face.
    if (on && isLightSkin (skin))
        face = skin.colour (SkinColour::controlBackground).overlaidWith (face);

    // Pressed wins over hover: pressed darkens by 0.2, hover only brightens by 0.1.
    if (shouldDrawButtonAsDown)
        face = face.darker (0.2f);
    else if (shouldDrawButtonAsHighlighted)
        face = face.brighter (0.1f);

    const auto w = static_cast<float> (button.getWidth());
    const auto h = static_cast<float> (button.getHeight());
    // The half-pixel inset keeps the 0.8-wide outline inside the bounds; jmax stops a button of
    // zero size from giving a negative width. A 60x24 button gives (0.5, 0.5, 59, 23).
    const juce::Rectangle<float> area (0.5f, 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f));
    const float alpha = enabledAlpha (button);

    g.setColour (face.withMultipliedAlpha (alpha));
    g.fillRoundedRectangle (area, 3.0f);
    // The outline of an on button is the accent at 178 of 255 (about 70%); an off button takes the
    // skin's outline colour.
    g.setColour ((on ? accent.withAlpha (static_cast<juce::uint8> (178)) : skin.colour (SkinColour::outline)).withMultipliedAlpha (alpha));
    g.drawRoundedRectangle (area, 3.0f, 0.8f);
}

void KestrelwaveLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    if (currentSkin == nullptr)
        return;

    const auto& skin = *currentSkin;
    const int w = button.getWidth();
    const int h = button.getHeight();

    const bool on = button.getToggleState();
    const auto accent = skin.colour (SkinColour::accent);
    // The face rebuilt here matches the light-skin face of drawButtonBackground: the control face,
    // with the 38-alpha accent laid over it when on.
    auto face = skin.colour (SkinColour::controlBackground);

    if (on)
        face = face.overlaidWith (accent.withAlpha (static_cast<juce::uint8> (38)));

    // The font is 52% of the button's height, held between 9 and 13 px. A 20 px button gets 10.4;
    // a 30 px one would get 15.6 and is held to 13.
    g.setFont (makeFont (juce::jlimit (9.0f, 13.0f, 0.52f * static_cast<float> (h))));
    g.setColour (skinTextColour (&skin, on ? accent : skin.colour (SkinColour::text).withAlpha (static_cast<juce::uint8> (178)), face)
                     .withMultipliedAlpha (enabledAlpha (button)));
    // The final true draws ellipses when the text is too wide for the button.
    g.drawText (button.getButtonText(), 0, 0, w, h, juce::Justification::centred, true);
}

void KestrelwaveLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    if (currentSkin == nullptr)
        return;

    const auto& skin = *currentSkin;
    const bool on = button.getToggleState();
    // The colour comes from the button's tickColourId, not the skin, so each toggle can carry a
    // colour of its own.
    const auto tick = button.findColour (juce::ToggleButton::tickColourId);
    const auto w = static_cast<float> (button.getWidth());
    const auto h = static_cast<float> (button.getHeight());

    // The pill is inset 1 px on every side; a corner radius of h/2 rounds its ends into half
    // circles.
    const juce::Rectangle<float> pill (1.0f, 1.0f, juce::jmax (0.0f, w - 2.0f), juce::jmax (0.0f, h - 2.0f));
    g.setColour (on ? tick.withAlpha (static_cast<juce::uint8> (76))
                    : skin.colour (SkinColour::controlBackground).brighter (0.12f));
    g.fillRoundedRectangle (pill, h / 2.0f);
    g.setColour (on ? tick.withAlpha (static_cast<juce::uint8> (217))
                    : skin.colour (SkinColour::outline).brighter (0.25f));
    g.drawRoundedRectangle (pill, h / 2.0f, 1.1f);

    // The knob is 80% of the height across, with its top at 10%, so it sits centred. For a 40x20
    // toggle, d is 16 and y is 2, with x at 22 when on (2 px short of the right end) and at 2 when
    // off.
    const float d = 0.8f * h;
    const float knobY = 0.1f * h;
    const float knobX = on ? w - 2.0f - d : 2.0f;

    // The shadow is the same circle, shifted half a pixel right and down under the knob.
    g.setColour (blackWithAlpha (76));
    g.fillEllipse (knobX + 0.5f, knobY + 0.5f, d, d);
    g.setColour (on ? tick : skin.colour (SkinColour::text).withAlpha (static_cast<juce::uint8> (76)));
    g.fillEllipse (knobX, knobY, d, d);

    if (on)
    {
        g.setColour (tick.brighter (0.5f));
        g.drawEllipse (knobX, knobY, d, d, 0.9f);
    }

    const auto text = button.getButtonText();

    if (text.isNotEmpty())
    {
        // The label's font is half the height, held between 8 and 11 px. It is centred over the
        // whole button, on top of the pill and the knob.
        g.setFont (makeFont (juce::jlimit (8.0f, 11.0f, h / 2.0f)));
        g.setColour (skinTextColour (&skin, on ? tick.brighter (0.2f) : skin.colour (SkinColour::text).withAlpha (static_cast<juce::uint8> (128))));
        g.drawText (text, juce::Rectangle<float> (0.0f, 0.0f, w, h), juce::Justification::centred, true);
    }
}

void KestrelwaveLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                           juce::ComboBox&)
{
    if (currentSkin == nullptr)
        return;

    const auto& skin = *currentSkin;
    const auto fw = static_cast<float> (width);
    const auto fh = static_cast<float> (height);

    g.setColour (skin.colour (SkinColour::controlBackground));
    // The fill covers the whole box; the outline is inset half a pixel, as on the buttons.
    g.fillRoundedRectangle (0.0f, 0.0f, fw, fh, 3.0f);
    g.setColour (skin.colour (SkinColour::outline));
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (0.0f, fw - 1.0f), juce::jmax (0.0f, fh - 1.0f), 3.0f, 0.8f);

    // The arrow sits in a square at the right end, as wide as the box is tall, inset 7 px. A
    // 120x24 box gives ax 103 and a 10x10 area, so the chevron runs from (103, 10.5) down to (108,
    // 17) and up to (113, 10.5).
    const int side = juce::jmin (width, height);
    const auto ax = static_cast<float> (width - side + 7);
    const float ay = 7.0f;
    // jmax keeps the arrow's size at zero or more in boxes under 14 px.
    const auto aw = static_cast<float> (juce::jmax (0, side - 14));
    const auto ah = static_cast<float> (juce::jmax (0, height - 14));

    juce::Path chevron;
    chevron.startNewSubPath (ax, ay + ah / 2.0f - 1.5f);
    chevron.lineTo (ax + aw / 2.0f, ay + ah);
    chevron.lineTo (ax + aw, ay + ah / 2.0f - 1.5f);

    g.setColour (skin.colour (SkinColour::textDim));
    // Mitered joins with butt ends give the chevron a sharp point and square tips.
    g.strokePath (chevron, juce::PathStrokeType (1.2f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void KestrelwaveLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                               float sliderPos, float minSliderPos, float maxSliderPos,
                                               juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // Only the horizontal bar is drawn here; every other linear style is left to LookAndFeel_V4.
    if (style != juce::Slider::LinearHorizontal)
    {
        LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
        return;
    }

    if (currentSkin == nullptr)
        return;

    const auto& skin = *currentSkin;
    const auto left = static_cast<float> (x);
    const auto top = static_cast<float> (y);
    const auto fw = static_cast<float> (width);
    const auto fh = static_cast<float> (height);

    // The thumb stays whole inside the slider at both ends; a slider whose value is no number
    // (a host can send one) shows it at the start.
    const float thumbCentre = ! (sliderPos >= left + 6.5f) ? left + 6.5f : juce::jmin (sliderPos, left + fw - 6.5f);

    // The track is 5 px high, centred vertically, and as wide as the slider.
    const float trackY = top + (fh - 5.0f) / 2.0f;
    const juce::Rectangle<float> track (left, trackY, fw, 5.0f);
    g.setColour (skin.colour (SkinColour::controlBackground).brighter (0.15f));
    g.fillRoundedRectangle (track, 2.5f);
    g.setColour (skin.colour (SkinColour::outline));
    g.drawRoundedRectangle (track, 2.5f, 0.7f);

    // The filled part runs from the left edge to the thumb's centre, in the slider's trackColourId
    // (the half-opaque accent set above, unless the slider sets its own).
    if (thumbCentre - left > 0.0f)
    {
        g.setColour (slider.findColour (juce::Slider::trackColourId));
        g.fillRoundedRectangle (left, trackY, thumbCentre - left, 5.0f, 2.5f);
    }

    const auto thumbColour = slider.findColour (juce::Slider::thumbColourId);
    // The thumb is 13 px across, centred vertically; its radius of 6.5 is the margin the thumb
    // centre was held to.
    const float thumbY = top + (fh - 13.0f) / 2.0f;

    g.setColour (blackWithAlpha (115));
    // The shadow is the thumb's circle shifted 0.5 px right and 1 px down.
    g.fillEllipse (thumbCentre - 6.0f, thumbY + 1.0f, 13.0f, 13.0f);
    g.setColour (thumbColour);
    g.fillEllipse (thumbCentre - 6.5f, thumbY, 13.0f, 13.0f);
    g.setColour (thumbColour.brighter (0.4f));
    g.drawEllipse (thumbCentre - 6.5f, thumbY, 13.0f, 13.0f, 1.2f);
}

void KestrelwaveLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                               float sliderPosProportional, float rotaryStartAngle,
                                               float rotaryEndAngle, juce::Slider& slider)
{
    if (currentSkin == nullptr)
        return;

    const auto& skin = *currentSkin;
    // The radius is half the shorter side less a 2 px margin.
    const float r = static_cast<float> (juce::jmin (width, height)) / 2.0f - 2.0f;

    // Below a radius of 4 nothing is drawn, that is for any box under 12 px on its shorter side.
    if (r < 4.0f)
        return;

    const float cx = static_cast<float> (x) + static_cast<float> (width) / 2.0f;
    const float cy = static_cast<float> (y) + static_cast<float> (height) / 2.0f;
    const juce::Rectangle<float> body (cx - r, cy - r, 2.0f * r, 2.0f * r);

    g.setColour (blackWithAlpha (102));
    g.fillEllipse (body.translated (1.0f, 2.5f));

    // A radial gradient: the inner colour is centred up and to the left of the middle, and the
    // outer colour is reached toward the lower right.
    g.setGradientFill (juce::ColourGradient (skin.colour (SkinColour::knobGradientInner), cx - 0.22f * r, cy - 0.34f * r,
                                             skin.colour (SkinColour::knobGradientOuter), cx + 0.28f * r, cy + 0.5f * r,
                                             true));
    g.fillEllipse (body);

    g.setColour (skin.colour (SkinColour::outline));
    g.drawEllipse (body, 1.4f);

    g.setColour (juce::Colours::white.withAlpha (static_cast<juce::uint8> (13)));
    // A faint white inner ring, at alpha 13 of 255.
    g.drawEllipse (cx - r + 1.0f, cy - r + 1.0f, 2.0f * (r - 0.4f), 2.0f * (r - 0.4f), 0.5f);

    // No value arc: the pointer alone shows the position, in the slider's own thumb colour. A value
    // that is no number (a host can send one) points at the start.
    const float angle = rotaryStartAngle + limitOr (0.0f, 1.0f, sliderPosProportional, 0.0f) * (rotaryEndAngle - rotaryStartAngle);
    juce::Path pointer;
    // The pointer is built upright about the origin, running from 0.86r to 0.30r from the centre.
    // It is then rotated by the angle, so that 0 points straight up, and moved to the knob's
    // centre.
    pointer.addRoundedRectangle (-1.0f, -0.86f * r, 2.0f, 0.56f * r, 1.0f);
    pointer.applyTransform (juce::AffineTransform::rotation (angle).translated (cx, cy));

    g.setColour (slider.findColour (juce::Slider::thumbColourId));
    g.fillPath (pointer);
}

void KestrelwaveLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // Only light skins are redrawn, and never while the label is being edited, since its editor
    // paints itself.
    if (currentSkin == nullptr || ! isLightSkin (*currentSkin) || label.isBeingEdited())
    {
        LookAndFeel_V4::drawLabel (g, label);
        return;
    }

    // JUCE's own drawing, with the text colour made readable on the label's face (its own
    // background where it has one, else the skin's darkest face).
    const auto background = label.findColour (juce::Label::backgroundColourId);
    // A translucent background is laid over the control face to find what the text really sits on;
    // an opaque one is taken as it is.
    const auto face = background.isOpaque() ? background : currentSkin->colour (SkinColour::controlBackground).overlaidWith (background);
    const float alpha = label.isEnabled() ? 1.0f : 0.5f;
    const auto font = getLabelFont (label);
    const auto area = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());

    g.fillAll (background);
    g.setColour (skinTextColour (currentSkin, label.findColour (juce::Label::textColourId), face).withMultipliedAlpha (alpha));
    g.setFont (font);
    // The line count is the area's height over the font's height, at least 1: a 30 px area with a
    // 14 px font allows 2 lines.
    g.drawFittedText (label.getText(), area, label.getJustificationType(),
                      juce::jmax (1, static_cast<int> (static_cast<float> (area.getHeight()) / font.getHeight())),
                      label.getMinimumHorizontalScale());
    g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
    g.drawRect (label.getLocalBounds());
}

const SkinDefinition* KestrelwaveLookAndFeel::skinOf (juce::Component& component)
{
    // A component painted by any other look-and-feel fails the cast and gives null.
    const auto* lookAndFeel = dynamic_cast<KestrelwaveLookAndFeel*> (&component.getLookAndFeel());
    return lookAndFeel != nullptr ? lookAndFeel->currentSkin : nullptr;
}
} // namespace kestrelwave
