/*
 * Paints the button as a rounded face in its own on or off colour id, darker while pressed and
 * brighter while hovered. The rim is the skin's accent when on and its outline when off. The text
 * colour comes from skinTextColour, given the button's own text colour and the face laid over the
 * skin's background.
 */
#include "editor/RootNoteButton.h"

#include "components/look/Fonts.h"
#include "components/look/KestrelwaveLookAndFeel.h"
#include "components/look/TextContrast.h"

namespace kestrelwave
{
void RootNoteButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const bool on = getToggleState();
    const auto* lf = dynamic_cast<KestrelwaveLookAndFeel*> (&getLookAndFeel());
    // Without this look-and-feel or a current skin, the first entry of skinTable is used.
    const auto& skin = lf != nullptr && lf->currentSkin != nullptr ? *lf->currentSkin : skinTable[0];

    auto face = findColour (on ? buttonOnColourId : buttonColourId);

    // Pressed takes priority over hovered, so a held button never shows the brighter face.
    if (shouldDrawButtonAsDown)
        face = face.darker (0.2f);
    else if (shouldDrawButtonAsHighlighted)
        face = face.brighter (0.1f);

    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    // The half-pixel inset keeps the rim inside the bounds, and jmax keeps the size from going
    // negative for a button under one pixel wide.
    const juce::Rectangle<float> shape (0.5f, 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f));

    g.setColour (face);
    g.fillRoundedRectangle (shape, 3.0f);
    // 178 out of 255 leaves the accent rim about 70 % opaque.
    g.setColour (on ? skin.colour (SkinColour::accent).withAlpha (static_cast<juce::uint8> (178))
                    : skin.colour (SkinColour::outline));
    g.drawRoundedRectangle (shape, 3.0f, 0.8f);

    g.setColour (skinTextColour (&skin, findColour (on ? textColourOnId : textColourOffId),
                                 skin.colour (SkinColour::background).overlaidWith (face)));
    // The font is 52 % of the height, held between 9 and 13: a 20 px button gets 10.4, and a 30 px
    // one gets 15.6, cut to 13.
    g.setFont (makeFont (juce::jlimit (9.0f, 13.0f, 0.52f * h)));
    g.drawText (getButtonText(), getLocalBounds(), juce::Justification::centred, true);
}
} // namespace kestrelwave
