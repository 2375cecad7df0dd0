// The tutorial, the settings panel and the quick guide in the real editor: opened from "?" and
// the gear, driven by real clicks and keys through the editor's window, closed from inside their
// own handlers, and the tour's parameter changes put back however the tour ends.
#include "components/look/Scaling.h"
#include "editor/overlays/TutorialSteps.h"
#include "engine/SupportLog.h"
#include "tests/gui/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <typeinfo>

using namespace kestrelwave;
using namespace kestrelwave::testing;
using Access = EditorTestAccess;

namespace
{
const juce::String band0Solo = bandParameterId (0, "Solo");

// The real editor as a window on the display, with input sent through its peer so that JUCE's own
// mouse and key dispatch runs around the overlays' handlers.
class EditorWindow
{
public:
    // The prepare callback is passed straight to OpenEditor's constructor, so it runs before the
    // editor is reached through editor(). The default does nothing. The skin test uses it to set
    // the root note up front.
    explicit EditorWindow (const std::function<void (OpenEditor&)>& prepare = [] (OpenEditor&) {}) : open (prepare) {}

    // Returns false, and the callers then skip, when there is no display or the lenient X error
    // handler can't be installed. Otherwise it puts the editor on the desktop and pumps messages
    // until a peer exists. It reports true only when the editor is showing and has a peer, because
    // click and pressKey need that peer.
    bool show()
    {
        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty() || ! installLenientXErrorHandler())
            return false;

        auto& e = editor();
        e.setTopLeftPosition (40, 40);
        e.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        e.setVisible (true);
        // Sixty rounds of the message loop let the window come up and the peer be created before
        // any input is sent through it.
        pumpMessages (60);
        return e.isShowing() && e.getPeer() != nullptr;
    }

    KestrelwaveAudioProcessorEditor& editor() { return open.editor(); }

    // Move, press and release at a point of the editor.
    void click (juce::Point<int> position)
    {
        auto* peer = editor().getPeer();
        // Inside a void helper, ASSERT_NE only leaves click, not the calling test. The test then
        // goes on with its next step.
        ASSERT_NE (peer, nullptr);

        const auto where = position.toFloat();
        const auto pressed = juce::ModifierKeys().withFlags (juce::ModifierKeys::leftButtonModifier);
        // Each click moves the clock 500 ms past the previous event. Its three events are then
        // stamped +0, +1 and +2 ms after that. Two clicks on the same spot therefore never fall
        // inside JUCE's double-click interval.
        lastEventTime += 500; // far enough apart that no two clicks make a double-click

        // A move with no buttons, then a left press, then a release with no buttons, all at the
        // same point. The first move lets JUCE find the component under the mouse before the
        // press, as a real pointer would.
        for (const auto& [mods, dt] : { std::pair { juce::ModifierKeys(), 0 }, std::pair { pressed, 1 }, std::pair { juce::ModifierKeys(), 2 } })
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, where, mods, juce::MouseInputSource::defaultPressure,
                                    juce::MouseInputSource::defaultOrientation, lastEventTime + dt);
    }

    void clickCentreOf (juce::Component& child)
    {
        // Peer events are in the editor's coordinates, so the child's centre is mapped from the
        // child into the editor first. For example, a child at (100, 50) sized 40 x 20 is clicked
        // at (120, 60).
        click (editor().getLocalPoint (&child, child.getLocalBounds().getCentre()));
    }

    // Whether anything along the focus chain used the key.
    bool pressKey (const juce::KeyPress& key)
    {
        auto* peer = editor().getPeer();
        // False when the editor has no peer, for example after it was closed. Otherwise it is
        // JUCE's report of whether some component in the focus chain consumed the key. The tests
        // read false as "the key passed on".
        return peer != nullptr && peer->handleKeyPress (key);
    }

    // The mouse leaves the window, so no child stays drawn as hovered.
    void moveMouseAway()
    {
        // Sends a single move to (-50, -50), outside the window, 500 ms after the last event. No
        // button is down, so no press reaches any child. It does nothing when there is no peer.
        if (auto* peer = editor().getPeer())
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, { -50.0f, -50.0f }, {},
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    lastEventTime += 500);
    }

    // Public so the tests can reach the parameters through setRaw, raw and allParameterValues, and
    // can close the editor through it.
    OpenEditor open;

private:
    // Starts at the current time and only ever grows, so every synthetic event is later than the
    // one before it.
    juce::int64 lastEventTime = juce::Time::currentTimeMillis();
};

// True only for a non-null child that is the parent's last child (painted on top), is
// always-on-top and visible, and covers exactly the parent's local bounds. Each overlay is
// expected to fill the editor this way.
bool isTopmostChild (juce::Component& parent, juce::Component* child)
{
    return child != nullptr && parent.getChildren().getLast() == child && child->isAlwaysOnTop() && child->isVisible()
           && child->getBounds() == parent.getLocalBounds();
}

juce::KeyPress key (int code, juce::ModifierKeys mods = {})
{
    // The text character is 0, so only the key code and modifiers identify the key.
    return juce::KeyPress (code, mods, 0);
}

// Clicks the centre of the tour's Next button. On the last step that same click ends the tour,
// which is how the "Done" case below finishes.
void clickNext (EditorWindow& window)
{
    auto* tour = Access::tutorialOverlay (window.editor());
    ASSERT_NE (tour, nullptr);
    window.click (tour->getNextButtonBounds().getCentre());
}

// Opens the tour as a click on "?" does when the editor is not on a display.
void pressHelp (KestrelwaveAudioProcessorEditor& editor)
{
    // sendNotificationSync runs the help button's handler before this returns. The tour therefore
    // exists at once, with no window and no message loop.
    Access::helpButton (editor).setToggleState (true, juce::sendNotificationSync);
}

int markedScale (SettingsPanel& panel)
{
    // Gives the index of the single marked scale button among the four. It gives -1 when none is
    // marked and -2 when more than one is. For example, buttons 0 and 2 marked gives 0 at i = 0,
    // then -2 at i = 2, and -2 stays for any later marks.
    int marked = -1;

    for (int i = 0; i < 4; ++i)
        if (panel.getScaleButton (i).getToggleState())
            marked = marked == -1 ? i : -2; // -2: more than one

    return marked;
}

int differingPixels (const juce::Image& a, const juce::Image& b)
{
    // Two channel values count as equal when they are at most 3 apart. For example, red 100
    // against 104 differs by 4, so that pixel is counted.
    const auto near = [] (juce::uint8 p, juce::uint8 q) { return std::abs (static_cast<int> (p) - static_cast<int> (q)) <= 3; };
    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pb (b, juce::Image::BitmapData::readOnly);
    int count = 0;

    // The loop walks a's size, so b must be at least as large as a. Callers pass snapshots of the
    // same editor size or clips of the same area.
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto ca = pa.getPixelColour (x, y);
            const auto cb = pb.getPixelColour (x, y);

            if (! (near (ca.getRed(), cb.getRed()) && near (ca.getGreen(), cb.getGreen()) && near (ca.getBlue(), cb.getBlue())
                   && near (ca.getAlpha(), cb.getAlpha())))
                ++count;
        }

    return count;
}
} // namespace

//==============================================================================
TEST (EditorTutorial, HelpButtonOpensTheTourWithoutChangingAnything)
{
    EditorWindow window;

    if (! window.show())
        GTEST_SKIP() << "no display";

    auto& editor = window.editor();
    // Anti-Key on and band 0 soloed before the tour opens. The test can then show that step 0
    // leaves both of them untouched.
    Access::toggleAntiKey (editor, true);
    window.open.setRaw (band0Solo, 1.0f);
    const auto before = window.open.allParameterValues();

    window.clickCentreOf (Access::helpButton (editor));
    auto* tour = Access::tutorialOverlay (editor);
    ASSERT_NE (tour, nullptr);
    EXPECT_TRUE (Access::helpButton (editor).getToggleState());
    EXPECT_TRUE (isTopmostChild (editor, tour));
    EXPECT_TRUE (tour->hasKeyboardFocus (false));
    EXPECT_EQ (tour->getNumSteps(), tutorialStepCount);
    EXPECT_EQ (tour->getCurrentStep(), 0);
    // The tour takes the editor's GUI scale when it is opened from "?".
    EXPECT_FLOAT_EQ (tour->scale, editor.getGuiScale());
    EXPECT_EQ (tour->getSteps()[0].title, "Root Note Selector");

    // "< Prev" on the first step, and modified keys: nothing moves, the keys pass on.
    window.click (tour->getPrevButtonBounds().getCentre());
    // Escape with Shift and Right with Ctrl are not consumed by the tour. Both must reach pressKey
    // as false.
    EXPECT_FALSE (window.pressKey (key (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier)));
    EXPECT_FALSE (window.pressKey (key (juce::KeyPress::rightKey, juce::ModifierKeys::ctrlModifier)));
    ASSERT_EQ (Access::tutorialOverlay (editor), tour);
    EXPECT_EQ (tour->getCurrentStep(), 0);
    // Neither the Prev click on step 0 nor the modified keys change any parameter value.
    EXPECT_EQ (window.open.allParameterValues(), before);
}

// However the tour ends, band 0's solo and Anti-Key are what they were when it began.
TEST (EditorTutorial, StepsSoloBandZeroAndSwitchAntiKeyAndEveryEndingPutsThemBack)
{
    struct Case
    {
        const char* ending;
        int lastStep; // the step the tour is on when it ends
        // The solo and Anti-Key states set before "?" is clicked. Every ending must restore these.
        bool soloBefore, antiKeyBefore;
    };

    // One case per way the tour can end. The closed-editor ending runs twice, on different steps
    // and with different starting states.
    const Case cases[] = {
        { "Done", 12, true, true },
        { "Escape", 6, false, true },
        { "click outside", 2, true, false },
        { "click on the target", 6, false, false },
        { "X", 6, true, true },
        { "editor closed", 6, false, true },
        { "editor closed", 2, true, false },
    };

    // Each case builds its own window and editor, so nothing carries from one case to the next. A
    // GTEST_SKIP here ends the whole test, not just one case.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.ending) + " on step " + std::to_string (c.lastStep));
        EditorWindow window;

        if (! window.show())
            GTEST_SKIP() << "no display";

        auto& editor = window.editor();
        Access::toggleAntiKey (editor, c.antiKeyBefore);
        window.open.setRaw (band0Solo, c.soloBefore ? 1.0f : 0.0f);
        const auto before = window.open.allParameterValues();
        const auto bandsBefore = window.open.bandFrequencies();

        window.clickCentreOf (Access::helpButton (editor));
        auto* tour = Access::tutorialOverlay (editor);
        ASSERT_NE (tour, nullptr);

        // Odd steps go forward by key: Right on steps 1, 5 and 9, and Return on steps 3, 7 and 11.
        // Even steps go forward by clicking Next.
        for (int step = 1; step <= c.lastStep; ++step)
        {
            // Alternate between the Next button and the keys.
            if (step % 2 == 0)
                clickNext (window);
            else
                EXPECT_TRUE (window.pressKey (key (step % 4 == 1 ? juce::KeyPress::rightKey : juce::KeyPress::returnKey)));

            ASSERT_EQ (tour->getCurrentStep(), step);
            // Band 0 is soloed only on tutorialSoloWidthStep. On every other step it reads off,
            // even when soloBefore is true. Anti-Key is likewise on only on
            // tutorialAntiKeyBandsStep.
            EXPECT_EQ (window.open.raw (band0Solo) > 0.5f, step == tutorialSoloWidthStep) << "step " << step;
            EXPECT_EQ (window.open.raw (ids::antiKeyEnabled) > 0.5f, step == tutorialAntiKeyBandsStep) << "step " << step;

            if (step == tutorialAntiKeyBandsStep)
            {
                // The bands moved (unless Anti-Key was on already) and the info bar shows, under the tour.
                if (! c.antiKeyBefore)
                {
                    // Switching Anti-Key on retunes the bands. When it was already on before the
                    // tour, no change is required here.
                    EXPECT_NE (window.open.bandFrequencies(), bandsBefore);
                }

                EXPECT_TRUE (Access::antiKeyInfoBar (editor).isVisible());
                EXPECT_TRUE (isTopmostChild (editor, tour));
                // The step 2 target is compared with band strip 0's top edge, while the tour is on
                // the Anti-Key step.
                EXPECT_EQ (tour->getSteps()[2].target.getY(), Access::bandStrip (editor, 0)->getY());
            }
        }

        const std::string ending = c.ending;

        // Picks the ending from the case name. The options are: Next on the last step, a plain
        // Escape, a click at (2, 2), a click on the current step's target, a click on the close
        // box, or closing the editor.
        if (ending == "Done")
            clickNext (window);
        else if (ending == "Escape")
            EXPECT_TRUE (window.pressKey (key (juce::KeyPress::escapeKey)));
        else if (ending == "click outside")
            window.click ({ 2, 2 });
        else if (ending == "click on the target")
            window.click (tour->getSteps()[static_cast<size_t> (c.lastStep)].target.getCentre());
        else if (ending == "X")
            window.click (tour->getCloseBoxBounds().getCentre());
        else
            window.open.close();

        // After any ending, solo, Anti-Key, the band frequencies and every other parameter equal
        // what they were before "?" was clicked.
        EXPECT_EQ (window.open.raw (band0Solo) > 0.5f, c.soloBefore);
        EXPECT_EQ (window.open.raw (ids::antiKeyEnabled) > 0.5f, c.antiKeyBefore);
        EXPECT_EQ (window.open.bandFrequencies(), bandsBefore);
        EXPECT_EQ (window.open.allParameterValues(), before);

        // get() returns null once the editor has been closed. The UI checks then have nothing to
        // look at.
        if (window.open.get() != nullptr)
        {
            EXPECT_EQ (Access::tutorialOverlay (editor), nullptr);
            EXPECT_FALSE (Access::helpButton (editor).getToggleState());
            EXPECT_EQ (Access::antiKeyToggle (editor).getState(), c.antiKeyBefore);

            // "?" opens a fresh tour on step 0 again.
            window.clickCentreOf (Access::helpButton (editor));
            ASSERT_NE (Access::tutorialOverlay (editor), nullptr);
            EXPECT_EQ (Access::tutorialOverlay (editor)->getCurrentStep(), 0);
        }
    }
}

TEST (EditorTutorial, SwitchingHelpOffLeavesBandZeroUnsoloedAndRestoresAntiKey)
{
    OpenEditor open;
    auto& editor = open.editor();
    open.setRaw (band0Solo, 1.0f);
    pressHelp (editor);
    auto* tour = Access::tutorialOverlay (editor);
    ASSERT_NE (tour, nullptr);
    // Two steps forward reach a step where Anti-Key is on. The assertion checks this before help
    // is switched off.
    tour->nextStep();
    tour->nextStep();
    ASSERT_GT (open.raw (ids::antiKeyEnabled), 0.5f);

    // Switching the help button off synchronously removes the tour. The test then expects band 0
    // unsoloed, although it was soloed before, and Anti-Key off in both the parameter and its
    // toggle.
    Access::helpButton (editor).setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (Access::tutorialOverlay (editor), nullptr);
    EXPECT_LT (open.raw (band0Solo), 0.5f);
    EXPECT_LT (open.raw (ids::antiKeyEnabled), 0.5f);
    EXPECT_FALSE (Access::antiKeyToggle (editor).getState());
}

// Footer targets put the bubble above, header targets below; targets are the children's bounds.
TEST (EditorTutorial, TargetsAndBubblesFollowTheEditorAtEachScale)
{
    OpenEditor open;
    auto& editor = open.editor();

    for (const float scale : { 0.75f, 1.0f })
    {
        SCOPED_TRACE (scale);
        editor.setGuiScale (scale, false);
        pressHelp (editor);
        auto* tour = Access::tutorialOverlay (editor);
        ASSERT_NE (tour, nullptr);
        const auto& steps = tour->getSteps();
        auto* strip = Access::bandStrip (editor, 0);

        // Targets are taken from the children's bounds at the current scale. Step 7 instead uses
        // the strip's chain viewport, mapped from the strip into editor coordinates.
        EXPECT_EQ (steps[3].target, Access::eqCurve (editor).getBounds());
        EXPECT_EQ (steps[7].target, editor.getLocalArea (strip, strip->getChainViewportBounds()));
        EXPECT_EQ (steps[9].target, Access::levelMeter (editor).getBounds());
        EXPECT_EQ (steps[11].target, Access::settingsButton (editor).getBounds());

        for (int step : { 9, 10 })
        {
            // setSteps rebuilds the steps and jumps straight to the given step. For steps 9 and 10
            // the bubble's bottom must not pass the target's top.
            tour->setSteps (editor.buildTutorialSteps(), step);
            EXPECT_LE (tour->getBubbleBounds().getBottom(), steps[static_cast<size_t> (step)].target.getY()) << step;
        }

        for (int step : { 0, 1, 8, 11, 12 })
        {
            // For steps 0, 1, 8, 11 and 12 the bubble's top must not be above the target's bottom.
            tour->setSteps (editor.buildTutorialSteps(), step);
            EXPECT_GE (tour->getBubbleBounds().getY(), steps[static_cast<size_t> (step)].target.getBottom()) << step;
        }

        // The bubble is 390 px wide at scale 1.0 and is sized through scaled at any other scale.
        EXPECT_EQ (tour->getBubbleBounds().getWidth(), scaled (390, scale));

        // Closing the tour here means the next pressHelp, at the next scale, opens a new tour.
        Access::helpButton (editor).setToggleState (false, juce::sendNotificationSync);
    }

    // A new scale while the tour is open keeps the step and moves the highlight.
    editor.setGuiScale (1.0f, false);
    pressHelp (editor);
    auto* tour = Access::tutorialOverlay (editor);
    tour->setSteps (editor.buildTutorialSteps(), 3);
    // Changing the scale while the tour is open keeps step 3, takes the new scale, resizes the
    // overlay to the editor and takes the target from the resized curve.
    editor.setGuiScale (0.75f, false);
    EXPECT_EQ (tour->getCurrentStep(), 3);
    EXPECT_FLOAT_EQ (tour->scale, 0.75f);
    EXPECT_EQ (tour->getBounds(), editor.getLocalBounds());
    EXPECT_EQ (tour->getSteps()[3].target, Access::eqCurve (editor).getBounds());
}

// Over the real editor: the target shows undimmed inside its ring, the rest is dimmed, and the
// bubble is opaque.
TEST (EditorTutorial, PaintsOverTheEditorAtEachScale)
{
    OpenEditor open;
    auto& editor = open.editor();
    // The colours the test expects for the dim layer, for the ring and for the bubble's face. They
    // are used as given.
    const juce::Colour dim (0xCC000000);
    const juce::Colour ring (0xD900E5CC);
    const juce::Colour bubbleFace (0xFF0B0E1C);

    for (const float scale : { 0.75f, 1.0f })
    {
        editor.setGuiScale (scale, false);
        // A timer tick before the plain snapshot gives it the same read-outs that the snapshots
        // taken with the tour showing will have.
        editor.timerCallback();
        const auto plain = snapshotOf (editor);
        pressHelp (editor);
        auto* tour = Access::tutorialOverlay (editor);
        ASSERT_NE (tour, nullptr);

        for (const int step : { 0, 9 })
        {
            SCOPED_TRACE ("scale " + std::to_string (scale) + ", step " + std::to_string (step));
            tour->setSteps (editor.buildTutorialSteps(), step); // no step report: nothing in the editor changes
            const auto shot = snapshotOf (editor);
            const auto target = tour->getSteps()[static_cast<size_t> (step)].target;
            const auto bubble = tour->getBubbleBounds();

            const auto inTarget = target.getCentre();
            // The target's centre must match the plain snapshot pixel for pixel, so the target
            // shows through the tour undimmed.
            EXPECT_TRUE (coloursMatch (shot.getPixelAt (inTarget.x, inTarget.y), plain.getPixelAt (inTarget.x, inTarget.y)));

            // A point 3 px from the left edge at mid height must look like the plain pixel with
            // the dim colour laid over it.
            const juce::Point<int> dimmed { 3, editor.getHeight() / 2 };
            EXPECT_TRUE (coloursMatch (shot.getPixelAt (dimmed.x, dimmed.y), plain.getPixelAt (dimmed.x, dimmed.y).overlaidWith (dim)));

            // The 2·s ring is centred on the highlight's edge, 4 px outside the target: at 1.0 it
            // covers that pixel column, at 0.75 three quarters of it.
            const int ringX = target.getX() - 4;
            const int ringY = target.getCentreY();
            // At scale 1.0 the ring covers the probed column fully, so its alpha is kept. At 0.75
            // its alpha is multiplied by 0.75. The comparison allows a tolerance of 4.
            const auto ringCover = ring.withMultipliedAlpha (juce::approximatelyEqual (scale, 1.0f) ? 1.0f : 0.75f);
            EXPECT_TRUE (coloursMatch (shot.getPixelAt (ringX, ringY), plain.getPixelAt (ringX, ringY).overlaidWith (ringCover), 4));

            // The probe sits 6 scaled pixels inside the bubble's left edge at mid height and must
            // show the bubble face colour exactly.
            EXPECT_TRUE (coloursMatch (shot.getPixelAt (bubble.getX() + scaled (6, scale), bubble.getCentreY()), bubbleFace));

            // Snapshots are written only for step 0 at scale 1.0 and step 9 at scale 0.75.
            if (juce::approximatelyEqual (scale, 1.0f) && step == 0)
                writeSnapshot (shot, "editor-tutorial-step1-100");
            if (juce::approximatelyEqual (scale, 0.75f) && step == 9)
                writeSnapshot (shot, "editor-tutorial-step10-75");
        }

        Access::helpButton (editor).setToggleState (false, juce::sendNotificationSync);
    }
}

//==============================================================================
TEST (EditorSettingsPanel, GearOpensThePanelAndItsButtonsReachTheEditor)
{
    EditorWindow window;

    if (! window.show())
        GTEST_SKIP() << "no display";

    auto& editor = window.editor();
    window.clickCentreOf (Access::settingsButton (editor));
    auto* panel = Access::settingsPanel (editor);
    ASSERT_NE (panel, nullptr);
    EXPECT_TRUE (isTopmostChild (editor, panel));
    EXPECT_TRUE (panel->hasKeyboardFocus (false));
    // Unlike "?", the gear button is not left toggled on while its panel is open.
    EXPECT_FALSE (Access::settingsButton (editor).getToggleState());
    EXPECT_EQ (panel->versionText, "v6.0.8.1");
    // Scale 1 is marked when the panel first opens, and skin 0 is marked with it.
    EXPECT_EQ (markedScale (*panel), 1);
    EXPECT_TRUE (panel->getSkinButton (0).getToggleState());

    // The scales the display allows.
    const float recommended = editor.getRecommendedGuiScale();

    // A scale button is enabled only when its choice is no larger than the recommended scale. The
    // 0.001 allowance keeps an equal value from failing through float rounding.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (panel->getScaleButton (i).isEnabled(), SettingsPanel::scaleChoices[static_cast<size_t> (i)] <= recommended + 0.001f) << i;

    // 75%: the editor shrinks to 900 x 615 and the card keeps its size, centred.
    window.clickCentreOf (panel->getScaleButton (0));
    ASSERT_EQ (Access::settingsPanel (editor), panel);
    EXPECT_FLOAT_EQ (editor.getGuiScale(), 0.75f);
    // 900 x 615 at 0.75, which puts the editor at 1200 x 820 at 1.0.
    EXPECT_EQ (editor.getLocalBounds(), juce::Rectangle<int> (0, 0, 900, 615));
    EXPECT_EQ (panel->getBounds(), editor.getLocalBounds());
    // The card stays 540 x 540 and is centred. (900 - 540) / 2 = 180 and (615 - 540) / 2 = 37.5,
    // which lands on 37.
    EXPECT_EQ (panel->getCardBounds(), juce::Rectangle<int> (180, 37, 540, 540));
    EXPECT_EQ (markedScale (*panel), 0);
    EXPECT_EQ (panel->getScaleButton (0).getBounds(), juce::Rectangle<int> (208, 113, 115, 26));

    const auto shot = snapshotOf (editor);
    // The card spans y 37 to 576, so y 36 is dimmed, y 40 and y 574 are card face, and y 600 is
    // dimmed. x 185 lies just inside the card's left edge at 180.
    EXPECT_TRUE (coloursMatch (shot.getPixelAt (185, 300), juce::Colour (0xFF0C1024))) << "card face";
    EXPECT_FALSE (coloursMatch (shot.getPixelAt (450, 36), juce::Colour (0xFF0C1024))) << "dimmed above the card";
    EXPECT_TRUE (coloursMatch (shot.getPixelAt (450, 40), juce::Colour (0xFF0C1024))) << "top of the card";
    EXPECT_TRUE (coloursMatch (shot.getPixelAt (450, 574), juce::Colour (0xFF0C1024))) << "bottom of the card";
    EXPECT_FALSE (coloursMatch (shot.getPixelAt (450, 600), juce::Colour (0xFF0C1024))) << "dimmed below the card";
    writeSnapshot (shot, "editor-settings-75");

    // Links and the support log leave through the editor's hook.
    juce::StringArray urls;
    juce::Array<juce::File> revealed;
    // Both hooks are replaced, so the clicks are only recorded and no browser or file manager is
    // opened.
    Access::externalLinks (editor).openUrl = [&urls] (const juce::URL& url) { urls.add (url.toString (true)); };
    Access::externalLinks (editor).revealFile = [&revealed] (const juce::File& file) { revealed.add (file); };
    window.clickCentreOf (panel->getWebsiteButton());
    window.clickCentreOf (panel->getEmailButton());
    window.clickCentreOf (panel->getLogFolderButton());
    // The website link is recorded first and the mail link second. The log folder button reveals
    // exactly one file: the support log, which must exist and sit in the editor's user data
    // folder.
    EXPECT_EQ (urls, juce::StringArray (juce::String (makerWebSite), juce::String ("mailto:") + supportAddress));
    ASSERT_EQ (revealed.size(), 1);
    EXPECT_EQ (revealed[0], getSupportLogFile());
    EXPECT_TRUE (revealed[0].existsAsFile());
    EXPECT_EQ (revealed[0].getParentDirectory(), editor.getUserDataFolder());

    // Back to 100 %.
    window.clickCentreOf (panel->getScaleButton (1));
    EXPECT_FLOAT_EQ (editor.getGuiScale(), 1.0f);
    // At 1200 x 820 the same card centres at (1200 - 540) / 2 = 330 and (820 - 540) / 2 = 140.
    EXPECT_EQ (panel->getCardBounds(), juce::Rectangle<int> (330, 140, 540, 540));
    // The mouse leaves the window so no child is drawn hovered in the snapshot.
    window.moveMouseAway();
    writeSnapshot (snapshotOf (editor), "editor-settings-100");
}

TEST (EditorSettingsPanel, EscapeXAndAPressOutsideCloseItShiftEscapeDoesNot)
{
    EditorWindow window;

    if (! window.show())
        GTEST_SKIP() << "no display";

    auto& editor = window.editor();
    // Clicks the gear and returns whatever panel the editor holds afterwards, or null if it opened
    // none.
    const auto openPanel = [&]
    {
        window.clickCentreOf (Access::settingsButton (editor));
        return Access::settingsPanel (editor);
    };

    auto* panel = openPanel();
    ASSERT_NE (panel, nullptr);
    EXPECT_FALSE (window.pressKey (key (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier)));
    // A click 30 px below the card's centre lands inside the card and leaves the panel open.
    window.click (panel->getCardBounds().getCentre() + juce::Point<int> (0, 30)); // the card's empty area
    ASSERT_EQ (Access::settingsPanel (editor), panel);
    EXPECT_TRUE (window.pressKey (key (juce::KeyPress::escapeKey)));
    EXPECT_EQ (Access::settingsPanel (editor), nullptr);

    panel = openPanel();
    ASSERT_NE (panel, nullptr);
    window.clickCentreOf (panel->getSkinButton (2)); // a button was used: Escape still reaches the panel
    EXPECT_TRUE (window.pressKey (key (juce::KeyPress::escapeKey)));
    EXPECT_EQ (Access::settingsPanel (editor), nullptr);

    panel = openPanel();
    ASSERT_NE (panel, nullptr);
    // A point 20 px from the editor's left edge at mid height. The test expects the panel to close
    // on this click.
    window.click ({ 20, editor.getHeight() / 2 });
    EXPECT_EQ (Access::settingsPanel (editor), nullptr);

    panel = openPanel();
    ASSERT_NE (panel, nullptr);
    window.clickCentreOf (panel->getCloseButton());
    EXPECT_EQ (Access::settingsPanel (editor), nullptr);
}

// A skin chosen in the panel looks exactly like the same skin set on a fresh editor, children
// included.
TEST (EditorSettingsPanel, ChoosingASkinReskinsTheWholeEditor)
{
    EditorWindow window ([] (OpenEditor& open) { open.setRaw (ids::rootNote, 4.0f); });

    if (! window.show())
        GTEST_SKIP() << "no display";

    auto& editor = window.editor();
    // The starting snapshot uses skin 0 at scale 1.0, refreshed by one timer tick.
    editor.setGuiScale (1.0f, false);
    editor.timerCallback();
    const auto deepSpace = snapshotOf (editor);
    window.clickCentreOf (Access::settingsButton (editor));
    auto* panel = Access::settingsPanel (editor);
    ASSERT_NE (panel, nullptr);

    // The skin buttons act as a group: choosing skin 5 marks it and unmarks skin 0.
    window.clickCentreOf (panel->getSkinButton (5));
    EXPECT_EQ (Access::skinIndex (editor), 5);
    EXPECT_TRUE (panel->getSkinButton (5).getToggleState());
    EXPECT_FALSE (panel->getSkinButton (0).getToggleState());
    window.clickCentreOf (panel->getSkinButton (5)); // the marked one again: applied again, nothing else
    EXPECT_EQ (Access::skinIndex (editor), 5);
    // Escape closes the panel, and the mouse leaves the window, so that neither shows in the
    // snapshot taken after the tick.
    EXPECT_TRUE (window.pressKey (key (juce::KeyPress::escapeKey)));
    window.moveMouseAway();
    editor.timerCallback();
    const auto chosen = snapshotOf (editor);

    // The reference editor gets the same root note, scale, skin and tick, but has its skin set
    // directly instead of through the panel.
    OpenEditor reference ([] (OpenEditor& open) { open.setRaw (ids::rootNote, 4.0f); });
    pumpMessages (60); // the root note moves the bands on the message thread, as in the window above
    reference.editor().setGuiScale (1.0f, false);
    Access::setSkin (reference.editor(), 5);
    reference.editor().timerCallback();
    const auto expected = snapshotOf (reference.editor());

    // No pixel may differ by more than the per-channel tolerance.
    EXPECT_EQ (differingPixels (chosen, expected), 0);

    // And every child the user sees changed its look.
    for (auto* child : editor.getChildren())
    {
        // Children that are hidden or have zero width are skipped. They paint nothing that could
        // change.
        if (! child->isVisible() || child->getWidth() == 0)
            continue;

        const auto area = child->getBounds();
        // Each visible child's area must differ in at least one pixel between the skin 0 and skin
        // 5 snapshots. The failure message names the child by ID, type and bounds.
        EXPECT_GT (differingPixels (chosen.getClippedImage (area), deepSpace.getClippedImage (area)), 0)
            << child->getComponentID() << " " << typeid (*child).name() << " at " << area.toString();
    }

    writeSnapshot (expected, "editor-solar-reference");
    writeSnapshot (chosen, "editor-solar-from-settings");
}

//==============================================================================
TEST (EditorQuickGuide, OpensFromTheSettingsPanelsOwnButtonAndPagesWithKeys)
{
    EditorWindow window;

    if (! window.show())
        GTEST_SKIP() << "no display";

    auto& editor = window.editor();
    // Scale 0.75 is set first, so the card's bounds below are for a 900 x 615 editor.
    editor.setGuiScale (0.75f, false);
    window.clickCentreOf (Access::settingsButton (editor));
    auto* panel = Access::settingsPanel (editor);
    ASSERT_NE (panel, nullptr);

    // The panel is destroyed inside its own button's click.
    window.clickCentreOf (panel->getQuickGuideButton());
    EXPECT_EQ (Access::settingsPanel (editor), nullptr);
    auto* guide = Access::quickGuide (editor);
    ASSERT_NE (guide, nullptr);
    EXPECT_TRUE (isTopmostChild (editor, guide));
    EXPECT_TRUE (guide->hasKeyboardFocus (false));
    EXPECT_EQ (guide->getCurrentPage(), 0);
    EXPECT_FALSE (guide->getPrevButton().isEnabled());
    EXPECT_TRUE (guide->getNextButton().isEnabled());

    // At 900 x 615 the card leaves 57 dimmed pixels above and 58 below.
    EXPECT_EQ (guide->getCardBounds(), juce::Rectangle<int> (150, 57, 600, 500));
    const auto shot = snapshotOf (editor);
    // y 60 falls inside the card's top band, and x 155 just inside its left edge. The probes at y
    // 55 and y 600 lie outside the card.
    EXPECT_TRUE (coloursMatch (shot.getPixelAt (450, 60), juce::Colour (0xFF0F1734))) << "header band";
    EXPECT_TRUE (coloursMatch (shot.getPixelAt (155, 300), juce::Colour (0xFF0C1024))) << "card face";
    EXPECT_FALSE (coloursMatch (shot.getPixelAt (450, 55), juce::Colour (0xFF0F1734))) << "dimmed above";
    EXPECT_FALSE (coloursMatch (shot.getPixelAt (450, 600), juce::Colour (0xFF0C1024))) << "dimmed below";
    writeSnapshot (shot, "editor-guide-page1-75");

    // Left with Shift and Return with Ctrl are not consumed, and the page stays at 0.
    EXPECT_FALSE (window.pressKey (key (juce::KeyPress::leftKey, juce::ModifierKeys::shiftModifier)));
    EXPECT_FALSE (window.pressKey (key (juce::KeyPress::returnKey, juce::ModifierKeys::ctrlModifier)));

    // Nine presses, Return on even i and Right on odd i, page forward from 0 to 9. That last page
    // disables Next.
    for (int i = 0; i < 9; ++i)
        EXPECT_TRUE (window.pressKey (key (i % 2 == 0 ? juce::KeyPress::returnKey : juce::KeyPress::rightKey)));

    EXPECT_EQ (guide->getCurrentPage(), 9);
    EXPECT_TRUE (guide->getPrevButton().isEnabled());
    EXPECT_FALSE (guide->getNextButton().isEnabled());
    // Return on the last page is still consumed, but the guide neither closes nor moves.
    EXPECT_TRUE (window.pressKey (key (juce::KeyPress::returnKey)));
    ASSERT_EQ (Access::quickGuide (editor), guide);
    EXPECT_EQ (guide->getCurrentPage(), 9);

    window.clickCentreOf (guide->getPrevButton());
    EXPECT_EQ (guide->getCurrentPage(), 8);
    window.clickCentreOf (guide->getNextButton());
    // The mouse leaves the window so no guide button is drawn hovered in the page-10 snapshot.
    window.moveMouseAway();
    writeSnapshot (snapshotOf (editor), "editor-guide-page10-75");

    // A plain Escape closes the guide.
    EXPECT_TRUE (window.pressKey (key (juce::KeyPress::escapeKey)));
    EXPECT_EQ (Access::quickGuide (editor), nullptr);
}

TEST (EditorQuickGuide, XAndAPressOutsideCloseItAndItReopensOnTheFirstPage)
{
    EditorWindow window;

    if (! window.show())
        GTEST_SKIP() << "no display";

    auto& editor = window.editor();
    // Opens the guide through the gear and the panel's quick-guide button. It uses EXPECT because
    // the lambda returns a pointer. A missing panel skips the second click and returns null, which
    // the caller's ASSERT then stops on.
    const auto openGuide = [&]
    {
        window.clickCentreOf (Access::settingsButton (editor));
        auto* panel = Access::settingsPanel (editor);
        EXPECT_NE (panel, nullptr);

        if (panel != nullptr)
            window.clickCentreOf (panel->getQuickGuideButton());

        return Access::quickGuide (editor);
    };

    auto* guide = openGuide();
    ASSERT_NE (guide, nullptr);
    window.clickCentreOf (guide->getNextButton());
    EXPECT_EQ (guide->getCurrentPage(), 1);
    // A click on the card's centre lands inside the card, so the guide stays open on page 1.
    window.click (guide->getCardBounds().getCentre()); // the card's empty area
    ASSERT_EQ (Access::quickGuide (editor), guide);
    window.clickCentreOf (guide->getCloseButton());
    EXPECT_EQ (Access::quickGuide (editor), nullptr);

    guide = openGuide();
    ASSERT_NE (guide, nullptr);
    // A reopened guide starts again on page 0.
    EXPECT_EQ (guide->getCurrentPage(), 0);
    // A click at (10, 10) lands outside the card and closes the guide.
    window.click ({ 10, 10 });
    EXPECT_EQ (Access::quickGuide (editor), nullptr);

    // The editor closes with the guide open.
    guide = openGuide();
    ASSERT_NE (guide, nullptr);
    // No check follows. The test asks only that closing the editor while the guide is open
    // finishes without a failure.
    window.open.close();
}
