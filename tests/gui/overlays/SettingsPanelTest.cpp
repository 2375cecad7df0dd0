/*
 * Tests the settings overlay: its captions, which scale buttons are enabled and marked, its card
 * geometry and painted colours inside a host, which keys close it, how the log-folder button
 * creates and reveals the log, and real mouse and key input through a window where the panel is
 * destroyed from its own handlers. Small helpers turn the scale and skin buttons' states into
 * vectors or single indices that compare against expected values. The real-input test is skipped
 * when putOnDesktop fails. Its steps run in order, each reopening the panel after the previous one
 * closed it.
 */
#include "tests/gui/overlays/OverlayTestHost.h"
#include "support/ScopedEnvironmentVariable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

using namespace kestrelwave;
using namespace kestrelwave::testing;

using kestrelwave::testsupport::ScopedEnvironmentVariable;

namespace
{
// Collects isEnabled for scale buttons 0 to 3 in order, so a whole row compares against one
// vector.
std::vector<bool> enabledScales (SettingsPanel& panel)
{
    std::vector<bool> result;

    for (int i = 0; i < 4; ++i)
        result.push_back (panel.getScaleButton (i).isEnabled());

    return result;
}

// Returns the index of the one toggled scale button, or -1 when none is toggled. It returns -2 as
// soon as a second one is toggled: with buttons 1 and 3 toggled, marked goes -1 → 1 → -2, so an
// expected index also rules out double marking.
int markedScale (SettingsPanel& panel)
{
    int marked = -1;

    for (int i = 0; i < 4; ++i)
        if (panel.getScaleButton (i).getToggleState())
            marked = marked == -1 ? i : -2; // -2: more than one

    return marked;
}

// Uses the same -1 / index / -2 scheme as markedScale, over all SettingsPanel::numSkinButtons skin
// buttons.
int markedSkin (SettingsPanel& panel)
{
    int marked = -1;

    for (int i = 0; i < SettingsPanel::numSkinButtons; ++i)
        if (panel.getSkinButton (i).getToggleState())
            marked = marked == -1 ? i : -2;

    return marked;
}
} // namespace

TEST (SettingsPanel, Captions)
{
    SettingsPanel panel;
    // Order matters: scale button i must carry scales[i] and skin button i must carry skins[i].
    const char* scales[] = { "75%", "100%", "125%", "150%" };
    const char* skins[] = { "Deep Space", "Ember", "Slate Chrome", "Forest Root", "Void", "Solar" };

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (panel.getScaleButton (i).getButtonText(), scales[i]);

    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (panel.getSkinButton (i).getButtonText(), skins[i]);

    EXPECT_EQ (panel.getCloseButton().getButtonText(), "X");
    EXPECT_EQ (panel.getWebsiteButton().getButtonText(), "fenwarp-audio.example");
    EXPECT_EQ (panel.getEmailButton().getButtonText(), "support@fenwarp-audio.example");
    EXPECT_EQ (panel.getLogFolderButton().getButtonText(), "Open Log Folder");
    EXPECT_EQ (panel.getQuickGuideButton().getButtonText(), "Open Quick Guide");
    // The prefix is joined on here, so versionText holds only the part after "Version ".
    EXPECT_EQ ("Version " + panel.versionText, "Version v6.0.8.1");
}

TEST (SettingsPanel, ScaleButtonsAreEnabledUpToTheLargestScale)
{
    struct Case
    {
        std::optional<float> maxScale; // none: no callback
        std::vector<bool> enabled;
    };

    // These cases show a 0.001 allowance. 1.2499 is 0.0001 short of 1.25 and still enables 125%,
    // while 1.248 is 0.002 short and disables it. With no callback, every scale stays enabled.
    const Case cases[] = {
        { 1.0f, { true, true, false, false } },
        { 1.25f, { true, true, true, false } },
        { 1.5f, { true, true, true, true } },
        { 1.2499f, { true, true, true, false } }, // within the 0.001 allowance
        { 1.248f, { true, true, false, false } },
        { std::nullopt, { true, true, true, true } },
    };

    for (const auto& c : cases)
    {
        SettingsPanel panel;

        // getMaxScale is assigned only when the case has a value, so the nullopt case exercises
        // the panel with the callback unset.
        if (c.maxScale)
            panel.getMaxScale = [m = *c.maxScale] { return m; };

        // Button states are read only after an explicit refreshButtons, which follows every change
        // to the callback or the selection.
        panel.refreshButtons();
        EXPECT_EQ (enabledScales (panel), c.enabled) << c.maxScale.value_or (-1.0f);
    }

    SettingsPanel panel;
    // 1.25 is the third offered scale, so button 2 must be the marked one.
    panel.selectedScale = 1.25f;
    panel.selectedSkinIndex = 3;
    panel.refreshButtons();
    EXPECT_EQ (markedScale (panel), 2);
    EXPECT_EQ (markedSkin (panel), 3);

    panel.selectedScale = 1.1f; // nothing offered matches
    panel.refreshButtons();
    // -1 shows that no nearest scale is marked in place of an exact match.
    EXPECT_EQ (markedScale (panel), -1);
}

TEST (SettingsPanel, CardIsCentredWithFixedGeometry)
{
    OverlayTestHost host (900, 615); // the editor at scale 0.75
    host.openSettings();
    auto& panel = *host.settings;

    // The card stays 540 square. Horizontally it starts at (900 - 540) / 2 = 180.
    EXPECT_EQ (panel.getCardBounds(), juce::Rectangle<int> (180, 37, 540, 540)); // 37 above, 38 below
    EXPECT_EQ (panel.getCloseButton().getBounds(), juce::Rectangle<int> (682, 49, 26, 26));
    EXPECT_EQ (panel.getScaleButton (3).getBounds(), juce::Rectangle<int> (577, 113, 115, 26));
    EXPECT_EQ (panel.getSkinButton (5).getBounds(), juce::Rectangle<int> (536, 319, 156, 26));
    EXPECT_EQ (panel.getQuickGuideButton().getBounds(), juce::Rectangle<int> (208, 483, 180, 26));

    // Every child must lie wholly inside the card. The stream message names any child that does
    // not.
    for (auto* child : panel.getChildren())
        EXPECT_TRUE (panel.getCardBounds().contains (child->getBounds())) << child->getName();

    const auto image = snapshotOf (host);
    // dimmed is the backdrop with the overlay's translucent black composited over it by the helper
    // over.
    const auto dimmed = over (juce::Colour (0xCC000000), host.backdrop);
    const juce::Colour face (0xFF0C1024);
    const juce::Colour section (0xFF0F1734);

    // The samples straddle the card's edges. y 35 is above the top at 37 and y 40 is inside it. x
    // 178 is left of 180 and x 186 is inside it.
    EXPECT_TRUE (coloursMatch (image.getPixelAt (450, 35), dimmed));
    EXPECT_TRUE (coloursMatch (image.getPixelAt (450, 40), face));
    EXPECT_TRUE (coloursMatch (image.getPixelAt (450, 574), face));
    EXPECT_TRUE (coloursMatch (image.getPixelAt (450, 585), dimmed)); // below the shadow
    EXPECT_TRUE (coloursMatch (image.getPixelAt (178, 300), dimmed));
    EXPECT_TRUE (coloursMatch (image.getPixelAt (186, 300), face));
    EXPECT_TRUE (coloursMatch (image.getPixelAt (650, 95), section)); // "Screen Resolution" card, right of its heading

    // A larger editor moves the card, never resizes it.
    host.setSize (1500, 1025);
    // The card moves to (1500 - 540) / 2 = 480 and (1025 - 540) / 2 = 242.5, which comes out as
    // 242. The close button keeps its offset from the card, 502 across and 12 down, giving (982,
    // 254).
    EXPECT_EQ (panel.getCardBounds(), juce::Rectangle<int> (480, 242, 540, 540));
    EXPECT_EQ (panel.getCloseButton().getBounds(), juce::Rectangle<int> (982, 254, 26, 26));
}

TEST (SettingsPanel, OnlyPlainEscapeIsUsed)
{
    SettingsPanel panel;
    int closes = 0;
    // Counting calls tells keys that close the panel apart from keys that are merely consumed.
    panel.onClose = [&closes] { ++closes; };

    // Escape with Shift or Ctrl, Return and plain letters are all reported as unused, so the host
    // can handle them, and none of them closes the panel.
    EXPECT_FALSE (panel.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_FALSE (panel.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_FALSE (panel.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_FALSE (panel.keyPressed (juce::KeyPress ('a')));
    EXPECT_EQ (closes, 0);

    EXPECT_TRUE (panel.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (closes, 1);

    // With onClose cleared, plain Escape is still reported as used.
    panel.onClose = nullptr;
    EXPECT_TRUE (panel.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
}

TEST (SettingsPanel, OpenLogFolderCreatesTheLogAndShowsIt)
{
    // The scratch path becomes a folder and is set as XDG_CONFIG_HOME, so the log is created under
    // it.
    const juce::TemporaryFile scratch;
    const auto config = scratch.getFile();
    ASSERT_TRUE (config.createDirectory());
    const ScopedEnvironmentVariable xdg ("XDG_CONFIG_HOME", config.getFullPathName().toRawUTF8());

    OverlayTestHost host (1200, 820);
    host.openSettings();
    // This expected log path lies three folders below the configuration folder, and none of it
    // exists before the first click.
    const auto log = config.getChildFile ("Fenwarp Audio").getChildFile ("Kestrelwave").getChildFile ("supportlog");

    host.settings->getLogFolderButton().triggerClick();
    // Runs work queued on the message loop so that anything the click posted has happened before
    // the checks.
    pumpMessages();
    ASSERT_EQ (host.revealedFiles.size(), 1u);
    EXPECT_EQ (host.revealedFiles[0], log);
    EXPECT_TRUE (log.existsAsFile());
    EXPECT_EQ (log.getSize(), 0);

    // An existing log is shown as it is.
    ASSERT_TRUE (log.replaceWithText ("a line\n", false, false, "\n"));
    // A second click on an existing log reveals the same file again and leaves its content as it
    // was.
    host.settings->getLogFolderButton().triggerClick();
    pumpMessages();
    ASSERT_EQ (host.revealedFiles.size(), 2u);
    EXPECT_EQ (log.loadFileAsString(), juce::String ("a line\n"));

    config.deleteRecursively();
}

TEST (SettingsPanel, OpenLogFolderWithoutADataFolderDoesNothing)
{
    const juce::TemporaryFile scratch;
    const auto workingFolder = scratch.getFile();
    ASSERT_TRUE (workingFolder.createDirectory());
    // A relative HOME resolves against this empty scratch working folder, so any file the panel
    // created would show up as its child.
    const auto previousWorkingFolder = juce::File::getCurrentWorkingDirectory();
    ASSERT_TRUE (workingFolder.setAsCurrentWorkingDirectory());

    {
        // With XDG_CONFIG_HOME unset and HOME relative, the button must reveal nothing and create
        // nothing.
        const ScopedEnvironmentVariable xdg ("XDG_CONFIG_HOME", nullptr);
        const ScopedEnvironmentVariable home ("HOME", "relative-home");

        OverlayTestHost host (1200, 820);
        host.openSettings();
        host.settings->getLogFolderButton().triggerClick();
        pumpMessages();

        EXPECT_TRUE (host.revealedFiles.empty());
        EXPECT_EQ (workingFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    }

    // The working folder is restored after the scoped variables have put the environment back.
    previousWorkingFolder.setAsCurrentWorkingDirectory();
    workingFolder.deleteRecursively();
}

// Real clicks and keys through the window, with the panel destroyed inside its own handlers.
TEST (SettingsPanel, RealInput)
{
    OverlayTestHost host (900, 615);

    if (! host.putOnDesktop())
        GTEST_SKIP() << "no display";

    // Scale: the display allows 1.25, so 150% cannot be chosen.
    host.maxScale = 1.25f;
    // The limit is read when the panel opens, so 150% starts disabled. With no earlier choice,
    // 100% is the marked button.
    host.openSettings();
    EXPECT_EQ (enabledScales (*host.settings), (std::vector<bool> { true, true, true, false }));
    EXPECT_EQ (markedScale (*host.settings), 1);
    // A click on the disabled 150% button produces no event.
    host.clickCentreOf (host.settings->getScaleButton (3));
    EXPECT_TRUE (host.events.empty());
    host.clickCentreOf (host.settings->getScaleButton (0));
    EXPECT_EQ (host.events, (std::vector<std::string> { "scale 0.75" }));
    EXPECT_EQ (markedScale (*host.settings), 0);

    // The display changed while the panel was open: 150% applies what the display allows.
    host.settings.reset();
    // The panel opens while 1.5 is allowed, then the limit drops to 1.25, so 150% is still enabled
    // when it is clicked.
    host.maxScale = 1.5f;
    host.openSettings();
    host.maxScale = 1.25f;
    host.events.clear();
    host.clickCentreOf (host.settings->getScaleButton (3));
    // The event records the requested 1.50, but host.scale ends at 1.25. After the click the mark
    // moves to 125% and 150% becomes disabled.
    EXPECT_EQ (host.events, (std::vector<std::string> { "scale 1.50" }));
    EXPECT_FLOAT_EQ (host.scale, 1.25f);
    EXPECT_EQ (markedScale (*host.settings), 2);
    EXPECT_FALSE (host.settings->getScaleButton (3).isEnabled());

    // Skins: each click re-applies, also the one already marked.
    host.events.clear();
    // Clicking the skin that is already marked still emits an event, so a skin is re-applied each
    // time it is clicked.
    host.clickCentreOf (host.settings->getSkinButton (1));
    host.clickCentreOf (host.settings->getSkinButton (1));
    EXPECT_EQ (host.events, (std::vector<std::string> { "skin 1", "skin 1" }));
    EXPECT_EQ (markedSkin (*host.settings), 1);
    EXPECT_EQ (host.lookAndFeel.currentSkin, &skinTable[1]);

    // Links go through the editor's hook.
    host.clickCentreOf (host.settings->getWebsiteButton());
    host.clickCentreOf (host.settings->getEmailButton());
    EXPECT_EQ (host.openedUrls, (std::vector<juce::String> { "https://fenwarp-audio.example", "mailto:support@fenwarp-audio.example" }));

    // A press on the card's empty area does nothing; one in the dimmed margin closes.
    host.events.clear();
    // (200, 300) is on the card, which starts at x 180. (450, 20) is above the card's top at 37,
    // in the dimmed margin.
    host.click ({ 200, 300 });
    ASSERT_NE (host.settings, nullptr);
    host.click ({ 450, 20 });
    // The panel is destroyed inside its own mouse handler, and host.settings is null afterwards.
    EXPECT_EQ (host.settings, nullptr);
    EXPECT_EQ (host.events, (std::vector<std::string> { "settings closed" }));

    // "X".
    host.openSettings();
    host.clickCentreOf (host.settings->getCloseButton());
    EXPECT_EQ (host.settings, nullptr);

    // Keys: Shift+Escape passes on, Escape closes, also after a button was clicked.
    host.openSettings();
    // Lets focus arrive. After a button click the panel itself must still hold keyboard focus, so
    // that keys reach its keyPressed.
    pumpMessages();
    host.clickCentreOf (host.settings->getSkinButton (0));
    ASSERT_TRUE (host.settings->hasKeyboardFocus (false));
    // Return and Shift+Escape are passed on and leave the panel open.
    EXPECT_FALSE (host.pressKey (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_FALSE (host.pressKey (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    ASSERT_NE (host.settings, nullptr);
    EXPECT_TRUE (host.pressKey (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (host.settings, nullptr);

    // "Open Quick Guide": the panel goes inside its own button's click, the guide opens.
    host.openSettings();
    host.events.clear();
    // The panel is destroyed within its own button's click, yet the guide still opens at page 0
    // with exactly one event recorded.
    host.clickCentreOf (host.settings->getQuickGuideButton());
    EXPECT_EQ (host.settings, nullptr);
    ASSERT_NE (host.guide, nullptr);
    EXPECT_EQ (host.guide->getCurrentPage(), 0);
    EXPECT_EQ (host.events, (std::vector<std::string> { "guide opened" }));

    host.removeFromDesktop();
}
