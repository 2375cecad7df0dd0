// JUCE's X connection as the sources that talk to the X server use it: a peer's native handle is
// its X window on that connection, JUCE waits on the connection's descriptor, and events that Xlib
// has already read into its queue reach JUCE once handed over.
#include "components/NativeWindowFocus.h"
#include "components/juceinternals/JuceEventLoop.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/XConnectionProbe.h"

#include <algorithm>

using namespace kestrelwave;
using namespace kestrelwave::testing;

namespace
{
struct CountingWindow : public juce::Component
{
    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colours::darkgrey);
        ++paints;
    }

    int paints = 0;
};

class JuceX11Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Asking for the displays opens JUCE's connection.
        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty() || xConnectionFd() < 0)
            GTEST_SKIP() << "no X display";

        installLenientXErrorHandler();
        window.setSize (300, 200);
        window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        window.setVisible (true);
        pumpMessages (200);
    }

    CountingWindow window;
};
} // namespace

TEST_F (JuceX11Test, APeersHandleIsItsWindowOnJucesConnection)
{
    const auto id = nativefocus::windowOf (window);
    const auto scale = window.getPeer()->getPlatformScaleFactor();
    const auto facts = xWindowFacts (id);
    ASSERT_TRUE (facts.known);
    EXPECT_EQ (facts.width, juce::roundToInt (300 * scale));
    EXPECT_EQ (facts.height, juce::roundToInt (200 * scale));
    EXPECT_TRUE (facts.viewable);

    window.setVisible (false);
    pumpMessages (100);
    EXPECT_FALSE (xWindowFacts (id).viewable);

    const auto fds = juceloop::registeredFds();
    EXPECT_NE (std::find (fds.begin(), fds.end(), xConnectionFd()), fds.end());
}

TEST_F (JuceX11Test, EventsLeftInXlibsQueueReachJuceWhenHandedOver)
{
    // Nothing is left to paint; an Expose waits in Xlib's queue.
    const auto paintsBefore = window.paints;
    ASSERT_TRUE (leaveExposeInXlibsQueue (nativefocus::windowOf (window)));
    nativefocus::handOverQueuedEvents();

    for (int waited = 0; waited < 1000 && window.paints == paintsBefore; waited += 20)
        pumpMessages (20);

    EXPECT_GT (window.paints, paintsBefore);
}
