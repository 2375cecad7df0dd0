// JUCE asks the window system for the keyboard focus of its window on every mouse press in it and
// whenever a component asks for the keyboard. For a window embedded in a host's window those
// requests are ignored while the editor leaves the keys with the host, and count again once it is
// allowed to take them; the editor's own request (setFocus, which the value fields and overlays
// use) counts either way. Watched from the X server, on the test's own display.
#include "components/juceinternals/JuceFocusRequests.h"
#include "tests/gui/ForeignXWindow.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/XConnectionProbe.h"

#include <cstdint>
#include <functional>

using namespace kestrelwave;
using namespace kestrelwave::testing;

namespace
{
class JuceFocusRequestsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
            GTEST_SKIP() << "no display";

        installLenientXErrorHandler();
        host = std::make_unique<ForeignXWindow> (400, 300);
        hostWindow = static_cast<nativefocus::WindowId> (reinterpret_cast<std::uintptr_t> (host->nativeHandle()));

        inside.setWantsKeyboardFocus (true);
        inside.setSize (200, 100);
        inside.setVisible (true);
        inside.addToDesktop (0, host->nativeHandle());
        pumpMessages (200);
        window = nativefocus::windowOf (inside);
        ASSERT_TRUE (nativefocus::isEmbedded (window));
    }

    // The host holds the keyboard, and JUCE's focus is on none of our components.
    void giveTheKeyboardToTheHost()
    {
        ASSERT_TRUE (nativefocus::setFocus (hostWindow));
        juce::Component::unfocusAllComponents();
        pumpMessages (50);
        ASSERT_EQ (nativefocus::focusHolder(), hostWindow);
    }

    std::unique_ptr<ForeignXWindow> host;
    nativefocus::WindowId hostWindow = 0;
    juce::Component inside;
    nativefocus::WindowId window = 0;
};

struct JuceRequest
{
    const char* what;
    std::function<void (juce::Component&, nativefocus::WindowId)> make;
};

const JuceRequest juceRequests[] {
    { "a mouse press in the window", [] (juce::Component&, nativefocus::WindowId window)
      {
          sendClick (window, 30, 30);
          nativefocus::handOverQueuedEvents();
          pumpMessages (100);
      } },
    { "a component asking for the keyboard", [] (juce::Component& component, nativefocus::WindowId)
      {
          component.grabKeyboardFocus();
          pumpMessages (50);
      } },
};
} // namespace

TEST_F (JuceFocusRequestsTest, JucesRequestsAreIgnoredWhileRefusedAndCountOnceAllowed)
{
    for (const auto& request : juceRequests)
    {
        SCOPED_TRACE (request.what);

        nativefocus::letJuceTakeFocus (window, false);
        giveTheKeyboardToTheHost();
        request.make (inside, window);
        EXPECT_EQ (nativefocus::focusHolder(), hostWindow) << "refused";

        nativefocus::letJuceTakeFocus (window, true);
        giveTheKeyboardToTheHost();
        request.make (inside, window);
        EXPECT_TRUE (nativefocus::hasFocus (window)) << "allowed";
    }
}

TEST_F (JuceFocusRequestsTest, OurOwnRequestCountsWhileJucesAreRefused)
{
    nativefocus::letJuceTakeFocus (window, false);
    giveTheKeyboardToTheHost();

    EXPECT_TRUE (nativefocus::setFocus (window));
    EXPECT_TRUE (nativefocus::hasFocus (window));

    // And back to the host's window, which is not JUCE's.
    EXPECT_TRUE (nativefocus::setFocus (hostWindow));
    EXPECT_EQ (nativefocus::focusHolder(), hostWindow);
}
