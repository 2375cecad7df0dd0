// The windows' clock runs at the display's rate only while the user works in an editor: at the
// views' own 30 ticks a second while the editor is left alone, and a few ticks a second while
// every window is a hidden editor's; any other window of the module keeps the display's rate.
// Counted from the clock itself, in real windows on the test's own X display, for a window the
// editor owns (the standalone application's case) and for one inside a host's window that the
// host unmaps.
#include "tests/gui/EditorTestSupport.h"
#include "tests/gui/ForeignXWindow.h"

#include <functional>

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

// Until the condition holds or three seconds pass: an editor inside an unmapped host window looks
// on its own clock.
bool within3s (const std::function<bool()>& condition)
{
    for (int waited = 0; waited < 3000 && ! condition(); waited += 20)
        pumpMessages (20);

    return condition();
}

// The pointer moving over the window, as the window system reports it.
void movePointerOver (juce::Component& window)
{
    for (const auto x : { 60.0f, 70.0f })
        window.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, { x, 60.0f }, {},
                                            juce::MouseInputSource::defaultPressure,
                                            juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
}

using Rate = WindowClock::Rate;

// The display's rate is 100 ticks a second here (JUCE's own where a virtual display reports
// none). The bounds leave room for a loaded machine.
bool isDisplayRate (double perSecond) { return perSecond >= 55.0; }
bool isIdleRate (double perSecond) { return perSecond >= 15.0 && perSecond <= 40.0; }
bool isHiddenRate (double perSecond) { return perSecond <= 2.0 * WindowClock::hiddenTicksPerSecond; }

class WindowClockTest : public ::testing::Test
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

TEST_F (WindowClockTest, AnEditorTicksFastWhileInUseAtItsOwnRateWhenLeftAloneAndSlowlyWhenHidden)
{
    auto& editor = session.editor();
    editor.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    editor.setVisible (true);
    pumpMessages (200);
    ASSERT_FALSE (editor.isRefreshPaused());
    EXPECT_EQ (WindowClock::getRate(), Rate::idle);
    EXPECT_PRED1 (isIdleRate, ticksPerSecond (editor, 1000));

    // The pointer over the window: the display's rate, for a while after the last movement.
    movePointerOver (editor);
    pumpMessages (100);
    EXPECT_EQ (WindowClock::getRate(), Rate::display);
    EXPECT_PRED1 (isDisplayRate, ticksPerSecond (editor, 500));
    ASSERT_TRUE (within3s ([] { return WindowClock::getRate() == Rate::idle; }));
    EXPECT_PRED1 (isIdleRate, ticksPerSecond (editor, 1000));

    editor.setVisible (false); // unmaps the window, as minimising or closing it does
    pumpMessages (100);
    ASSERT_TRUE (editor.isRefreshPaused());
    ASSERT_EQ (WindowClock::getRate(), Rate::hidden);
    EXPECT_PRED1 (isHiddenRate, ticksPerSecond (editor, 1500));

    // Mapped again, it notices on a slow tick at the latest.
    editor.setVisible (true);
    ASSERT_TRUE (within3s ([&] { return ! editor.isRefreshPaused(); }));
    EXPECT_EQ (WindowClock::getRate(), Rate::idle);
    EXPECT_PRED1 (isIdleRate, ticksPerSecond (editor, 1000));
}

TEST_F (WindowClockTest, AnEditorInAHostWindowThatTheHostUnmapsTicksSlowlyAndComesBack)
{
    ForeignXWindow hostWindow (1300, 900);
    auto& editor = session.editor();
    editor.setVisible (true);
    editor.addToDesktop (0, hostWindow.nativeHandle());
    pumpMessages (200);
    ASSERT_FALSE (editor.isRefreshPaused());
    EXPECT_PRED1 (isIdleRate, ticksPerSecond (editor, 1000));

    // Closing a plug-in's window, a host often unmaps its own window only: no event tells the
    // editor, whose window stays mapped inside it.
    hostWindow.setMapped (false);
    ASSERT_TRUE (within3s ([&] { return editor.isRefreshPaused(); }));
    ASSERT_EQ (WindowClock::getRate(), Rate::hidden);
    EXPECT_PRED1 (isHiddenRate, ticksPerSecond (editor, 1500));

    hostWindow.setMapped (true);
    ASSERT_TRUE (within3s ([&] { return ! editor.isRefreshPaused(); }));
    EXPECT_NE (WindowClock::getRate(), Rate::hidden);
    EXPECT_GE (ticksPerSecond (editor, 1000), 15.0);

    editor.removeFromDesktop();
}

TEST_F (WindowClockTest, AnyOtherWindowOfThisModuleKeepsTheDisplaysRate)
{
    auto& editor = session.editor();
    editor.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    editor.setVisible (true);
    pumpMessages (100);

    {
        // A dialog of this module's (the standalone application's settings, say) is open: its
        // clock, and with it every other, keeps the display's rate, the editor's hidden or not.
        juce::Component dialog;
        dialog.setSize (300, 200);
        dialog.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        dialog.setVisible (true);
        pumpMessages (100);
        EXPECT_EQ (WindowClock::getRate(), Rate::display);

        editor.setVisible (false);
        pumpMessages (100);
        ASSERT_TRUE (editor.isRefreshPaused());
        EXPECT_EQ (WindowClock::getRate(), Rate::display);
        EXPECT_PRED1 (isDisplayRate, ticksPerSecond (dialog, 500));
    }

    // Once the dialog has closed, the hidden editor's window slows down.
    EXPECT_TRUE (within3s ([] { return WindowClock::getRate() == Rate::hidden; }));
    EXPECT_PRED1 (isHiddenRate, ticksPerSecond (editor, 1500));

    // A window that opens while the clocks are slow puts them back to the display's rate.
    juce::Component late;
    late.setSize (300, 200);
    late.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    late.setVisible (true);
    EXPECT_TRUE (within3s ([] { return WindowClock::getRate() == Rate::display; }));
    EXPECT_PRED1 (isDisplayRate, ticksPerSecond (late, 500));
}
