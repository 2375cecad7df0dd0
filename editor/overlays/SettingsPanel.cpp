/*
 * Builds the settings card's buttons once and lays them out at fixed offsets from the panel's
 * centre, then paints the section frames and text behind them. Button clicks only record a choice
 * and pass it to the owner's callbacks. refreshButtons then derives every toggle mark and enabled
 * state from selectedScale, selectedSkinIndex and getMaxScale, so the owner can also set those
 * public fields and call it directly. The X button, a click outside the card and an unmodified
 * Escape all close the panel through onClose.
 */
#include "editor/overlays/SettingsPanel.h"

#include "editor/ExternalLinks.h"
#include "components/look/Fonts.h"
#include "components/look/Skins.h"
#include "editor/overlays/OverlayStyle.h"
#include "engine/SupportLog.h"

namespace kestrelwave
{
namespace
{
// All layout is in unscaled pixels measured from the panel centre, and the card reaches halfCard,
// 270 pixels, to each side.
constexpr int cardSize = 540;
constexpr int halfCard = cardSize / 2;
// Distinct group ids keep the scale row and the skin grid as two separate radio sets.
constexpr int scaleRadioGroup = 901;
constexpr int skinRadioGroup = 902;

const juce::Colour sectionFace (0xFF0F1734);
const juce::Colour sectionRim (0xFF1F2A52);
const juce::Colour versionColour (0xFFB8C0D8);
const juce::Colour noteColour (0xFF8A9AB8);

const char* const scaleCaptions[] = { "75%", "100%", "125%", "150%" };
} // namespace

SettingsPanel::SettingsPanel()
{
    setInterceptsMouseClicks (true, true);
    setWantsKeyboardFocus (true);
    setOpaque (false);

    // Each handler returns straight after a callback that may destroy the panel.
    closeButton.onClick = [this] { if (onClose) onClose(); };
    addAndMakeVisible (closeButton);

    for (size_t i = 0; i < scaleButtons.size(); ++i)
    {
        auto& button = scaleButtons[i];
        button.setButtonText (scaleCaptions[i]);
        button.setRadioGroupId (scaleRadioGroup, juce::dontSendNotification);
        // Clicks do not flip the toggle; only refreshButtons sets it, so the marked button is the
        // one the owner applied, not just the one clicked.
        button.setClickingTogglesState (false);
        button.onClick = [this, i] { chooseScale (static_cast<int> (i)); };
        addAndMakeVisible (button);
    }

    websiteButton.setButtonText (overlaystyle::makerWebDomain());
    websiteButton.onClick = [this] { if (onOpenUrl) onOpenUrl (juce::URL (makerWebSite)); };
    addAndMakeVisible (websiteButton);

    emailButton.setButtonText (supportAddress);
    emailButton.onClick = [this] { if (onOpenUrl) onOpenUrl (juce::URL (juce::String ("mailto:") + supportAddress)); };
    addAndMakeVisible (emailButton);

    for (size_t i = 0; i < skinButtons.size(); ++i)
    {
        auto& button = skinButtons[i];
        // Each skin button takes its caption from skinAt at the same index that chooseSkin later
        // reports.
        button.setButtonText (skinAt (static_cast<int> (i)).displayName);
        button.setRadioGroupId (skinRadioGroup, juce::dontSendNotification);
        button.setClickingTogglesState (false);
        button.onClick = [this, i] { chooseSkin (static_cast<int> (i)); };
        addAndMakeVisible (button);
    }

    logFolderButton.onClick = [this] { openLogFolder(); };
    addAndMakeVisible (logFolderButton);

    quickGuideButton.onClick = [this] { if (onOpenQuickGuide) onOpenQuickGuide(); };
    addAndMakeVisible (quickGuideButton);

    // The panel keeps the keyboard focus, so Escape reaches it whatever was clicked last.
    for (auto* child : getChildren())
        child->setWantsKeyboardFocus (false);
}

SettingsPanel::~SettingsPanel() = default;

void SettingsPanel::chooseScale (int index)
{
    // index comes from the button loop, 0 to 3, so it stays inside scaleChoices.
    selectedScale = scaleChoices[static_cast<size_t> (index)];

    // The editor may apply a smaller scale than the one chosen and writes it back into
    // selectedScale; refreshButtons then marks the applied one.
    if (onScaleChanged)
        onScaleChanged (selectedScale);

    refreshButtons();
}

void SettingsPanel::chooseSkin (int index)
{
    selectedSkinIndex = index;

    if (onSkinChanged)
        onSkinChanged (index);

    refreshButtons();
}

void SettingsPanel::openLogFolder()
{
    const auto logFile = getSupportLogFile();

    // No application-data folder: an empty path would name a file relative to the working folder.
    if (logFile == juce::File())
        return;

    // A missing log file is created, together with its folder, so the reveal has something to
    // point at.
    if (! logFile.existsAsFile())
    {
        logFile.getParentDirectory().createDirectory();
        logFile.create();
    }

    if (onRevealFile)
        onRevealFile (logFile);
}

void SettingsPanel::refreshButtons()
{
    for (size_t i = 0; i < scaleButtons.size(); ++i)
        scaleButtons[i].setToggleState (juce::approximatelyEqual (scaleChoices[i], selectedScale), juce::dontSendNotification);

    // The 0.001 margin absorbs float error: a limit returned as 1.2499 becomes 1.2509 and still
    // enables the 1.25 button. With getMaxScale unset, every choice up to 1.5 stays enabled.
    const float maxScale = (getMaxScale ? getMaxScale() : 1.5f) + 0.001f;

    for (size_t i = 0; i < scaleButtons.size(); ++i)
        scaleButtons[i].setEnabled (maxScale >= scaleChoices[i]);

    for (size_t i = 0; i < skinButtons.size(); ++i)
        skinButtons[i].setToggleState (static_cast<int> (i) == selectedSkinIndex, juce::dontSendNotification);

    repaint();
}

juce::Rectangle<int> SettingsPanel::getCardBounds() const
{
    const int cx = getWidth() / 2;
    const int cy = getHeight() / 2;
    return { cx - halfCard, cy - halfCard, cardSize, cardSize };
}

void SettingsPanel::resized()
{
    const int cx = getWidth() / 2;
    const int cy = getHeight() / 2;

    closeButton.setBounds (cx + 232, cy - 258, 26, 26);

    // Four 115-pixel buttons placed 123 apart leave 8-pixel gaps; the last one spans cx+127 to
    // cx+242, mirroring the left inset at cx-242.
    for (int i = 0; i < static_cast<int> (scaleButtons.size()); ++i)
        scaleButtons[static_cast<size_t> (i)].setBounds (cx - 242 + 123 * i, cy - 194, 115, 26);

    websiteButton.setBounds (cx - 242, cy - 94, 140, 24);
    emailButton.setBounds (cx - 94, cy - 94, 220, 24);

    // Columns come from i % 3 and rows from i / 3. Skin 4 goes to column 1, row 1, at (cx-78,
    // cy+12), inside the Skins section drawn from cy-52 to cy+50.
    for (int i = 0; i < numSkinButtons; ++i)
        skinButtons[static_cast<size_t> (i)].setBounds (cx - 242 + 164 * (i % 3), cy - 22 + 34 * (i / 3), 156, 26);

    logFolderButton.setBounds (cx - 242, cy + 88, 180, 26);
    quickGuideButton.setBounds (cx - 242, cy + 176, 180, 26);
}

void SettingsPanel::drawCard (juce::Graphics& g, const juce::String& title, juce::Rectangle<int> area) const
{
    g.setColour (sectionFace);
    g.fillRoundedRectangle (area.toFloat(), 8.0f);

    g.setColour (sectionRim);
    // The half-pixel offset, with one pixel less width and height, centres the thin outline on
    // pixel rows; jmax keeps an empty area from giving a negative size.
    g.drawRoundedRectangle (static_cast<float> (area.getX()) + 0.5f, static_cast<float> (area.getY()) + 0.5f,
                            static_cast<float> (juce::jmax (0, area.getWidth() - 1)),
                            static_cast<float> (juce::jmax (0, area.getHeight() - 1)), 8.0f, 0.9f);

    g.setFont (makeFont (11.5f, true));
    g.setColour (overlaystyle::accent);
    g.drawText (title, area.getX() + 12, area.getY() + 6, area.getWidth() - 24, 16, juce::Justification::centredLeft, true);
}

void SettingsPanel::paint (juce::Graphics& g)
{
    const int cx = getWidth() / 2;
    const int cy = getHeight() / 2;
    const auto card = getCardBounds();

    overlaystyle::paintDimmedCard (g, card.toFloat());

    g.setFont (makeFont (15.0f, true));
    g.setColour (overlaystyle::accent);
    g.drawText ("Settings", card.getX() + 18, card.getY() + 14, 480, 22, juce::Justification::centredLeft, true);

    // Sections span cx-254 to cx+254, leaving 16 pixels of card on either side, and their vertical
    // bands line up with the button rows placed in resized.
    const int cardX = cx - 254;
    constexpr int cardWidth = 508;
    drawCard (g, "Screen Resolution", { cardX, cy - 224, cardWidth, 70 });
    drawCard (g, "System Info", { cardX, cy - 146, cardWidth, 86 });
    drawCard (g, "Skins", { cardX, cy - 52, cardWidth, 102 });
    drawCard (g, "Support Log", { cardX, cy + 58, cardWidth, 80 });
    drawCard (g, "Quick Guide", { cardX, cy + 146, cardWidth, 70 });

    g.setFont (makeFont (12.5f));
    g.setColour (versionColour);
    g.drawText ("Version " + versionText, cx - 242, cy - 118, 160, 18, juce::Justification::centredLeft, true);

    // The note is laid out at a fixed 288-pixel width and drawn from cx-54, to the right of the
    // log folder button, which ends at cx-62.
    constexpr int noteWidth = 288;
    juce::AttributedString note;
    note.append ("When reporting an issue, attach the Support Log file to your email. This log contains no "
                 "personally identifiable information.",
                 makeFont (10.5f), noteColour);
    note.setJustification (juce::Justification::left);
    note.setWordWrap (juce::AttributedString::byWord);
    juce::TextLayout layout;
    layout.createLayout (note, static_cast<float> (noteWidth));
    layout.draw (g, juce::Rectangle<int> (cx - 54, cy + 86, noteWidth, 48).toFloat());
}

void SettingsPanel::mouseDown (const juce::MouseEvent& e)
{
    // Clicks on child buttons reach the buttons themselves. Only a press on the dimmed area
    // outside the card closes the panel; presses inside the card but off a button do nothing.
    if (! getCardBounds().contains (e.getPosition()) && onClose)
        onClose();
}

bool SettingsPanel::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();

    // Any other key, or Escape held with Shift, Ctrl or Alt, returns false so the press goes on to
    // the parent.
    if (key.getKeyCode() != juce::KeyPress::escapeKey || mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown())
        return false;

    if (onClose)
        onClose();

    return true;
}
} // namespace kestrelwave
