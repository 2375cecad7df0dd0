// A window nobody sees wakes the process a few times a second, not at the display's rate: the
// editor's window clock slows while every window is a hidden editor's, and runs at full rate again
// as soon as the editor shows or another window appears. Counted from the clock itself, in real
// windows on the test's own X display, for a window the editor owns (the standalone application's
// case) and for one that sits in a host's window that the host unmaps.
#include "tests/gui/EditorTestSupport.h"
#include "tests/gui/ForeignXWindow.h"

using namespace kestrelwave;
using namespace kestrelwave::testing;

namespace
{
// The window clock's ticks over a stretch of the message loop, per second.
double ticksPerSecond (juce::Component& onWindow, int milliseconds)
{
    int ticks = 0;
    const juce::VBlankAttachment counter (&onWindow, [&ticks] { ++ticks; });
    pumpMessages (milliseconds);
    return ticks * 1000.0 / milliseconds;
}

// Until the condition holds or two seconds pass; the editor looks at an unmapped host window
// on its own clock.
bool within2s (const std::function<bool()>& condition)
{
    for (int waited = 0; waited < 2000 && ! condition(); waited += 20)
        pumpMessages (20);

    return condition();
}

// A full-rate clock ticks at the display's refresh rate (JUCE takes 100 Hz where a virtual display
// reports none); a slow one a few times a second. The bounds leave room for a loaded machine.
constexpr double fullRateAtLeast = 25.0;
constexpr double slowRateAtMost = 2.0 * HiddenWindowClock::hiddenTicksPerSecond;

class HiddenWindowClockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
            GTEST_SKIP() << "no display";

        installLenientXErrorHandler();
    }

    OpenEditor session;
};

} // namespace

TEST_F (HiddenWindowClockTest, AnEditorWindowThatIsHiddenTicksSlowlyUntilItShowsAgain)
{
    auto& editor = session.editor();
    editor.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    editor.setVisible (true);
    pumpMessages (200);
    ASSERT_FALSE (editor.isRefreshPaused());
    EXPECT_FALSE (HiddenWindowClock::isSlowed());
    EXPECT_GE (ticksPerSecond (editor, 500), fullRateAtLeast);

    editor.setVisible (false); // unmaps the window, as minimising or closing it does
    pumpMessages (100);
    ASSERT_TRUE (editor.isRefreshPaused());
    ASSERT_TRUE (HiddenWindowClock::isSlowed());
    EXPECT_LE (ticksPerSecond (editor, 1500), slowRateAtMost);

    // Mapped again, it notices on a slow tick at the latest and runs at full rate.
    editor.setVisible (true);
    ASSERT_TRUE (within2s ([&] { return ! editor.isRefreshPaused(); }));
    EXPECT_FALSE (HiddenWindowClock::isSlowed());
    EXPECT_GE (ticksPerSecond (editor, 500), fullRateAtLeast);
}

TEST_F (HiddenWindowClockTest, AnEditorInAHostWindowThatTheHostUnmapsTicksSlowlyAndComesBack)
{
    ForeignXWindow hostWindow (1300, 900);
    auto& editor = session.editor();
    editor.setVisible (true);
    editor.addToDesktop (0, hostWindow.nativeHandle());
    pumpMessages (200);
    ASSERT_FALSE (editor.isRefreshPaused());
    EXPECT_GE (ticksPerSecond (editor, 500), fullRateAtLeast);

    // Closing a plug-in's window, a host often unmaps its own window only: no event tells the
    // editor, whose window stays mapped inside it.
    hostWindow.setMapped (false);
    ASSERT_TRUE (within2s ([&] { return editor.isRefreshPaused(); }));
    ASSERT_TRUE (HiddenWindowClock::isSlowed());
    EXPECT_LE (ticksPerSecond (editor, 1500), slowRateAtMost);

    // Shown again, it notices on a slow tick and runs at full rate.
    hostWindow.setMapped (true);
    ASSERT_TRUE (within2s ([&] { return ! editor.isRefreshPaused(); }));
    EXPECT_FALSE (HiddenWindowClock::isSlowed());
    EXPECT_GE (ticksPerSecond (editor, 500), fullRateAtLeast);

    editor.removeFromDesktop();
}

TEST_F (HiddenWindowClockTest, AnyOtherWindowOfThisModuleKeepsTheClocksAtFullRate)
{
    auto& editor = session.editor();
    editor.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    editor.setVisible (true);
    pumpMessages (100);

    {
        // A dialog of this module's (the standalone application's settings, say) is open while
        // the editor's window is hidden: its own clock must not slow down.
        juce::Component dialog;
        dialog.setSize (300, 200);
        dialog.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        dialog.setVisible (true);
        pumpMessages (100);

        editor.setVisible (false);
        pumpMessages (100);
        ASSERT_TRUE (editor.isRefreshPaused());
        EXPECT_FALSE (HiddenWindowClock::isSlowed());
        EXPECT_GE (ticksPerSecond (dialog, 500), fullRateAtLeast);
    }

    // Once the dialog has closed, the hidden editor's window slows down.
    EXPECT_TRUE (within2s ([] { return HiddenWindowClock::isSlowed(); }));
    EXPECT_LE (ticksPerSecond (editor, 1500), slowRateAtMost);

    // A window that opens while the clocks are slow puts them back to full rate.
    juce::Component late;
    late.setSize (300, 200);
    late.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    late.setVisible (true);
    EXPECT_TRUE (within2s ([] { return ! HiddenWindowClock::isSlowed(); }));
    EXPECT_GE (ticksPerSecond (late, 500), fullRateAtLeast);
}
