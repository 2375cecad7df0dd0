/*
 * Shows a help overlay: a fixed 600 by 500 card centred over the dimmed editor, showing one of a
 * list of titled text pages with a page counter. buildPages fills the list and goes back to the
 * first page. Every page change, whether from a button, a key or a rebuild, goes through setPage,
 * which clamps the index and keeps Prev and Next enabled to match. The close button, Escape and a
 * click outside the card all go through requestClose, which does nothing but call onClose.
 */
#include "editor/overlays/QuickGuide.h"

#include "components/look/Fonts.h"
#include "editor/overlays/OverlayStyle.h"

namespace kestrelwave
{
namespace
{
// The fixed offsets in resized and paint assume this size: the card spans cx-300 to cx+300 and
// cy-250 to cy+250.
constexpr int cardWidth = 600;
constexpr int cardHeight = 500;

// These two colours are the guide's own; everything else comes from overlaystyle.
const juce::Colour headerBand (0xFF0F1734);
const juce::Colour counterColour (0xFF8A9AB8);
} // namespace

QuickGuide::QuickGuide()
{
    // Clicks over the whole editor land on the guide or its buttons, so a click beside the card
    // can close it.
    setInterceptsMouseClicks (true, true);
    setWantsKeyboardFocus (true);
    // Not opaque, because the dim fill is translucent and the editor must show through it.
    setOpaque (false);

    // setPage clamps the index, so Prev on the first page and Next on the last page stay where
    // they are.
    prevButton.onClick = [this] { setPage (currentPage - 1); };
    nextButton.onClick = [this] { setPage (currentPage + 1); };
    closeButton.onClick = [this] { requestClose(); };

    // The keys belong to the guide: a clicked button must not take the focus and turn Return
    // into a click on itself (Return after "< Prev" would go back instead of on).
    for (auto* button : { &prevButton, &nextButton, &closeButton })
    {
        button->setWantsKeyboardFocus (false);
        addAndMakeVisible (*button);
    }

    // buildPages ends with setPage (0), which also sets the enabled state of both buttons.
    buildPages();
}

QuickGuide::~QuickGuide() = default;

void QuickGuide::buildPages()
{
    // Rebuilding starts from an empty list, so a second call cannot double the pages.
    pages.clear();

    pages.push_back ({ "What is Kestrelwave",
                       "Kestrelwave is not a traditional EQ. Do not drag band points to random frequencies. Instead "
                       "select your root note first and let Kestrelwave place the bands harmonically for you." });

    pages.push_back ({ "Step 1 - Select Your Root Note",
                       "Identify the key or fundamental pitch of your source using a tuner. Click the matching root "
                       "note button at the top. All five bands instantly move to the correct harmonic positions." });

    pages.push_back ({ "Step 2 - Shape With Knobs Not Points",
                       "Use the Gain knob to boost or cut each band. Use Q to widen or narrow the band. Use Sat for "
                       "harmonic color. The EQ points are locked by default to keep you in key." });

    pages.push_back ({ "Step 3 - Use Filter Modes",
                       "Use HPF to remove unwanted low end rumble. Use LPF to tame harshness. Use the slope arrows "
                       "next to HPF and LPF to control how steep the cutoff is." });

    pages.push_back ({ "Step 4 - Add Dynamics Per Band",
                       "Expand the Compressor module to control dynamics at a specific frequency. Use Dynamic EQ for "
                       "frequency-dependent gain control. Use the Limiter for peak control per band." });

    pages.push_back ({ "Step 5 - Check Your Work",
                       "Use the Bypass button constantly to compare processed versus unprocessed. Use the stereo meter "
                       "and Makeup knob for gain staging. If your processed signal is louder than the bypass signal "
                       "your ears are being tricked - level match before deciding." });

    pages.push_back ({ "Mid Side Processing",
                       "Select Mid to process only the center of the stereo image. Select Side to process only the "
                       "stereo width. Use Mid for bass control and Side for adding air without affecting the center." });

    pages.push_back ({ "Hidden Features and Tips",
                       "Ctrl scroll on the analyzer to zoom in. Ctrl scroll on an HPF or LPF band point to change "
                       "slope. Double click a knob to type an exact value. Hover over the title to see the version "
                       "number. Double click the preset name to open your presets folder. The octave shift arrows in "
                       "the bottom right of the analyzer shift all bands simultaneously." });

    pages.push_back ({ "What is Anti-Key mode",
                       "Anti-Key mode flips Kestrelwave's approach. Instead of reinforcing your root note it targets "
                       "the five frequencies that clash hardest against it. Toggle Anti-Key on, select your root note, "
                       "and cut the competing frequencies on whatever is fighting your mix element. v6.0.7: use the "
                       "MAJ / MIN chip next to the Anti-Key toggle to match the tonality of your track so the cuts "
                       "avoid in-key notes (flat-3 / flat-7 in minor, major 3 / major 7 in major)." });

    // The newlines in this body break its lines, and the empty line between them leaves a gap
    // before the tip.
    pages.push_back ({ "How to use Anti-Key",
                       "1. Load Kestrelwave on the element you want to cut through.\n"
                       "2. Toggle Anti-Key mode on.\n"
                       "3. Set MAJ or MIN to match the tonality of the track.\n"
                       "4. Select the root note of that element.\n"
                       "5. Apply cuts on each band to reduce the clashing frequencies.\n"
                       "6. Bypass to compare and confirm the element cuts through better.\n"
                       "\n"
                       "Tip: Anti-Key presets are stored separately and appear automatically when browsing in Anti-Key mode." });

    // Going back to page 0 keeps the index valid for paint when a rebuild leaves fewer pages.
    setPage (0);
}

void QuickGuide::setPage (int pageIndex)
{
    // Below zero gives 0, and past the end gives the last page: with the ten pages, setPage (10)
    // gives 9. With no pages, jmax (0, -1) keeps the index at 0.
    currentPage = pageIndex < 0 ? 0 : juce::jmin (pageIndex, juce::jmax (0, getNumPages() - 1));
    prevButton.setEnabled (currentPage > 0);
    // With no pages, both buttons are disabled, since 0 < -1 is false.
    nextButton.setEnabled (currentPage < getNumPages() - 1);
    // The counter and the page text both change, so the whole guide is repainted.
    repaint();
}

void QuickGuide::requestClose()
{
    // The callback usually destroys the guide: nothing may touch it afterwards.
    if (onClose)
        onClose();
}

// The card is centred the same way as in resized and paint, so mouseDown tests the area that is
// drawn. With width 801, cx is 400 and the card starts at x 100.
juce::Rectangle<int> QuickGuide::getCardBounds() const
{
    const int cx = getWidth() / 2;
    const int cy = getHeight() / 2;
    return { cx - cardWidth / 2, cy - cardHeight / 2, cardWidth, cardHeight };
}

void QuickGuide::resized()
{
    const int cx = getWidth() / 2;
    const int cy = getHeight() / 2;

    // Each button sits inside the card: the close button ends 10 px from its top right corner, and
    // Prev and Next end 16 px from its bottom corners.
    closeButton.setBounds (cx + 264, cy - 240, 26, 26);
    prevButton.setBounds (cx - 284, cy + 206, 80, 28);
    nextButton.setBounds (cx + 204, cy + 206, 80, 28);
}

void QuickGuide::paint (juce::Graphics& g)
{
    const int cx = getWidth() / 2;
    const int cy = getHeight() / 2;
    const auto card = getCardBounds();
    const float x0 = static_cast<float> (card.getX());
    const float y0 = static_cast<float> (card.getY());

    // The dim colour fills the whole component before the card is drawn over it.
    overlaystyle::paintDimmedCard (g, card.toFloat());

    // The header band keeps its rounded top corners; a plain rectangle squares most of the lower ones.
    g.setColour (headerBand);
    g.fillRoundedRectangle (x0, y0, cardWidth, 44.0f, 12.0f);
    // This strip covers y0+16 to y0+40, so it fills most of the lower corner arcs, which start at
    // y0+32. Their last 4 px stay rounded.
    g.fillRect (x0, y0 + 16.0f, static_cast<float> (cardWidth), 24.0f);

    g.setFont (makeFont (14.0f, true));
    g.setColour (overlaystyle::accent);
    g.drawText ("Quick Guide", cx - 282, card.getY(), 520, 44, juce::Justification::centredLeft, true);

    g.setFont (makeFont (11.0f));
    g.setColour (counterColour);
    // The counter is 1-based, for example "3 / 10". It is drawn before the empty check, so with no
    // pages it reads "1 / 0".
    g.drawText (juce::String (currentPage + 1) + " / " + juce::String (getNumPages()), cx + 210, card.getY(), 50, 44,
                juce::Justification::centredRight, true);

    if (pages.empty())
        return;

    // Only setPage sets currentPage, and it keeps the value within the list, so this index is in
    // range.
    const auto& page = pages[static_cast<size_t> (currentPage)];

    g.setFont (makeFont (15.0f, true));
    g.setColour (overlaystyle::accent);
    g.drawText (page.title, cx - 276, cy - 190, 552, 22, juce::Justification::centredLeft, true);

    // The body has the same width as the title, 24 px in from each side of the card.
    constexpr int bodyWidth = 552;
    juce::AttributedString body;
    body.append (page.body, makeFont (13.0f), overlaystyle::bodyText);
    body.setJustification (juce::Justification::left);
    body.setWordWrap (juce::AttributedString::byWord);
    body.setLineSpacing (1.15f);
    juce::TextLayout layout;
    layout.createLayout (body, static_cast<float> (bodyWidth));
    // The body box runs from cy-160 to cy+194, which ends above the Prev and Next buttons at
    // cy+206.
    layout.draw (g, juce::Rectangle<int> (cx - 276, cy - 160, bodyWidth, 354).toFloat());
}

void QuickGuide::mouseDown (const juce::MouseEvent& e)
{
    // A click on the card's own face does nothing; the buttons are children and receive their own
    // clicks.
    if (! getCardBounds().contains (e.getPosition()))
        requestClose();
}

bool QuickGuide::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();

    // A key with a modifier is returned unused, so it goes on to the parents; Ctrl+Z, for example,
    // still reaches the editor's shortcuts.
    if (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown())
        return false;

    const int code = key.getKeyCode();

    if (code == juce::KeyPress::escapeKey)
        requestClose();
    else if (code == juce::KeyPress::leftKey)
        setPage (currentPage - 1);
    else if (code == juce::KeyPress::returnKey || code == juce::KeyPress::rightKey)
        setPage (currentPage + 1);

    // Every unmodified key counts as used, even one that does nothing, so none of them leave the
    // guide while it has the focus.
    return true;
}
} // namespace kestrelwave
