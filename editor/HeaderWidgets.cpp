/*
 * Paints the header's custom controls and handles the header toggle's click. The gear is built as
 * one even-odd path from eight teeth and a centre hole, coloured from the button's on or off
 * colour ids. HeaderToggle flips its state only on a mouse-up inside its bounds and reports it
 * through onToggle, while setState only repaints, so code can sync the view without triggering the
 * callback. The Anti-Key pill and the MAJ/MIN chip draw entirely from getState(). Text colours
 * pass through skinTextColour with the active skin, and the info bar scales its inset and font
 * with uiScale.
 */
#include "editor/HeaderWidgets.h"

#include "components/look/Fonts.h"
#include "components/look/KestrelwaveLookAndFeel.h"
#include "components/look/Scaling.h"
#include "components/look/Skins.h"
#include "components/look/TextContrast.h"
#include "engine/ParameterLayout.h"

namespace kestrelwave
{
namespace
{
constexpr juce::uint32 antiKeyDeepPurple = 0xFF3D1060;
constexpr juce::uint32 mutedBlueGrey = 0xFF8A9AB8;
} // namespace

//==============================================================================
void GearIconButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const bool on = getToggleState();
    getLookAndFeel().drawButtonBackground (g, *this,
                                           findColour (on ? juce::TextButton::buttonOnColourId : juce::TextButton::buttonColourId),
                                           shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);

    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    const juce::Point<float> centre (w / 2.0f, h / 2.0f);
    // The outer radius is 0.31 of the smaller side: a 24x20 button gives 20 * 0.62 * 0.5 = 6.2, a
    // root radius of 3.41 and a hole radius of 1.736.
    const float outerRadius = juce::jmin (w, h) * 0.62f * 0.5f;
    const float rootRadius = 0.55f * outerRadius;
    // This is an angle in radians added to each tooth's angle, so a tooth covers twice this around
    // its angle; step is one eighth of a turn.
    const float toothHalfWidth = 0.14137168f;
    const float step = juce::MathConstants<float>::twoPi / 8.0f;

    const auto at = [centre] (float radius, float angle) {
        return juce::Point<float> (centre.x + std::cos (angle) * radius, centre.y + std::sin (angle) * radius);
    };

    juce::Path gear;

    // Each pass traces one tooth's outer edge from a to a + halfWidth, drops to the root, runs to
    // the next tooth and climbs back, ending at a + step, which is where the next pass starts.
    for (int i = 0; i < 8; ++i)
    {
        const float a = static_cast<float> (i) * step;

        if (i == 0)
            gear.startNewSubPath (at (outerRadius, a));
        else
            gear.lineTo (at (outerRadius, a));

        gear.lineTo (at (outerRadius, a + toothHalfWidth));
        gear.lineTo (at (rootRadius, a + toothHalfWidth));
        gear.lineTo (at (rootRadius, a + step - toothHalfWidth));
        gear.lineTo (at (outerRadius, a + step - toothHalfWidth));
        gear.lineTo (at (outerRadius, a + step));
    }

    gear.closeSubPath();

    const float holeRadius = 0.28f * outerRadius;
    gear.addEllipse (centre.x - holeRadius, centre.y - holeRadius, 2.0f * holeRadius, 2.0f * holeRadius);
    // Even-odd filling turns the inner ellipse into a hole instead of filling it together with the
    // gear.
    gear.setUsingNonZeroWinding (false);

    g.setColour (findColour (on ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId));
    g.fillPath (gear);
}

//==============================================================================
HeaderToggle::HeaderToggle()
{
    // The toggle takes clicks itself, and any children it has get none.
    setInterceptsMouseClicks (true, false);
}

HeaderToggle::~HeaderToggle() = default;

void HeaderToggle::mouseUp (const juce::MouseEvent& e)
{
    // A release outside the bounds is ignored, so dragging off the control before letting go
    // cancels the click.
    if (e.x < 0 || e.x >= getWidth() || e.y < 0 || e.y >= getHeight())
        return;

    state = ! state;

    // onToggle may delete this toggle, so repaint happens only if the SafePointer still holds it.
    const juce::Component::SafePointer<HeaderToggle> safeThis (this);

    if (onToggle)
        onToggle (state);

    if (safeThis != nullptr)
        repaint();
}

void HeaderToggle::setState (bool newState)
{
    // onToggle is never called here; only a click reports a change.
    if (newState == state)
        return;

    state = newState;
    repaint();
}

//==============================================================================
void AntiKeyToggleButton::paint (juce::Graphics& g)
{
    const bool on = getState();
    const int w = getWidth();
    const int h = getHeight();

    // The pill is at most 22 px high with 2 px spare at top and bottom: h = 30 gives 22 high, 40.7
    // wide and top 15 - 11 = 4.
    const auto pillHeight = static_cast<float> (juce::jmin (h - 4, 22));
    const float corner = pillHeight / 2.0f;
    const float top = static_cast<float> (h / 2) - corner;
    const float pillWidth = 1.85f * pillHeight;

    g.setColour (juce::Colour (on ? antiKeyPurple : 0xFF1A2040));
    g.fillRoundedRectangle (1.0f, top, pillWidth, pillHeight, corner);
    g.setColour (juce::Colour (on ? 0xFF9952B7 : 0xFF2A3060));
    g.drawRoundedRectangle (1.5f, top + 0.5f, pillWidth - 1.0f, pillHeight - 1.0f, corner, 0.8f);

    const float knobRadius = 0.4f * pillHeight;
    const float knobY = top + corner;
    // The knob sits one corner radius in from the right end when on and from the left end when
    // off, because the pill starts at x = 1.
    const float knobX = on ? (pillWidth + 1.0f) - corner : corner + 1.0f;

    // A dark copy offset by 0.5 px right and 1 px down is drawn first as the knob's shadow.
    g.setColour (juce::Colours::black.withAlpha (static_cast<juce::uint8> (0x59)));
    g.fillEllipse (knobX - knobRadius + 0.5f, knobY - knobRadius + 1.0f, 2.0f * knobRadius, 2.0f * knobRadius);
    g.setColour (juce::Colour (on ? 0xFFFFFFFF : mutedBlueGrey));
    g.fillEllipse (knobX - knobRadius, knobY - knobRadius, 2.0f * knobRadius, 2.0f * knobRadius);

    const auto labelX = static_cast<int> (pillWidth + 1.0f + 6.0f);

    // The label is drawn only when more than 16 px remain after the pill and its 6 px gap: h = 30
    // puts labelX at 41, so w must exceed 57.
    if (w - labelX > 16)
    {
        g.setFont (makeFont (juce::jmax (0.42f * static_cast<float> (h), 9.0f), true));
        g.setColour (skinTextColour (KestrelwaveLookAndFeel::skinOf (*this), juce::Colour (on ? antiKeyLilac : mutedBlueGrey)));
        g.drawText ("ANTI-KEY", labelX, 0, w - labelX, h, juce::Justification::centredLeft, true);
    }
}

//==============================================================================
void MajMinToggleButton::paint (juce::Graphics& g)
{
    const bool minor = getState();
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    // The corner is at most 6 px, or half the height for a shorter chip.
    const float corner = juce::jmin (6.0f, h / 2.0f);

    const juce::Colour face (minor ? antiKeyPurple : antiKeyDeepPurple);
    g.setColour (face);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, corner);
    g.setColour (juce::Colour (0xFF954BB4));
    // jmax keeps the outline size non-negative when the chip has zero size.
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), corner, 1.0f);

    g.setFont (makeFont (juce::jmax (0.52f * h, 8.5f), true));
    g.setColour (skinTextColour (KestrelwaveLookAndFeel::skinOf (*this), juce::Colour (antiKeyLilac), face));
    g.drawText (minor ? "MIN" : "MAJ", juce::Rectangle<float> (0.0f, 0.0f, w, h), juce::Justification::centred, true);
}

//==============================================================================
AntiKeyInfoBar::AntiKeyInfoBar()
{
    // The bar ignores the mouse, so clicks reach whatever lies beneath it.
    setInterceptsMouseClicks (false, false);
}

juce::String AntiKeyInfoBar::textFor (int note)
{
    // The note is clamped into 0..11 before indexing noteNames, so any int is accepted.
    const auto name = noteNames[static_cast<size_t> (juce::jlimit (0, 11, note))];
    return juce::String ("Anti-Key Mode - targeting frequencies that clash against ") + name + " to help it stand out.";
}

void AntiKeyInfoBar::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();

    g.fillAll (juce::Colour (antiKeyDeepPurple));

    if (w > 0)
    {
        g.setColour (juce::Colour (0x737B1FA2)); // the purple at 45 % alpha
        g.fillRect (0, h - 1, w, 1);
    }

    // The inset scales with uiScale, and the text width is clamped at 0 so a narrow bar cannot get
    // a negative width.
    const int inset = scaled (10, uiScale);
    g.setFont (makeFont (juce::jmax (9.5f * uiScale, 9.0f), true));
    g.setColour (juce::Colour (antiKeyLilac));
    g.drawText (textFor (rootNote), inset, 0, juce::jmax (0, w - 2 * inset), juce::jmax (0, h),
                juce::Justification::centredLeft, true);
}
} // namespace kestrelwave
