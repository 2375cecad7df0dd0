// JUCE's Linux event loop driven from outside, as the hand-over of queued X events does (and a
// host that runs the loop for a plug-in): the seam must reach the descriptors JUCE waits on, hear
// when they change and run their callbacks, and a turn of the loop must handle what is ready.
#include "components/juceinternals/JuceEventLoop.h"
#include "tests/gui/GuiTestSupport.h"

#include <algorithm>
#include <unistd.h>
#include <utility>

using namespace kestrelwave;

namespace
{
// A pipe registered with JUCE's loop through the public call, as a plug-in's own descriptor would
// be; its callback reads one byte each time it runs.
class RegisteredPipe
{
public:
    RegisteredPipe()
    {
        if (::pipe (ends) != 0)
            ends[0] = ends[1] = -1;

        juce::LinuxEventLoop::registerFdCallback (ends[0], [this] (int fd)
        {
            char byte = 0;

            if (::read (fd, &byte, 1) == 1)
                ++callbacks;
        });
    }

    ~RegisteredPipe()
    {
        unregister();
        ::close (ends[0]);
        ::close (ends[1]);
    }

    RegisteredPipe (const RegisteredPipe&) = delete;
    RegisteredPipe& operator= (const RegisteredPipe&) = delete;

    void unregister()
    {
        if (std::exchange (registered, false))
            juce::LinuxEventLoop::unregisterFdCallback (ends[0]);
    }

    void makeReadable()
    {
        const char byte = 1;
        ASSERT_EQ (::write (ends[1], &byte, 1), 1);
    }

    int fd() const noexcept { return ends[0]; }
    int callbacks = 0;

private:
    int ends[2] { -1, -1 };
    bool registered = true;
};

bool contains (const std::vector<int>& fds, int fd)
{
    return std::find (fds.begin(), fds.end(), fd) != fds.end();
}
} // namespace

TEST (JuceEventLoop, SeesTheDescriptorsJuceWaitsOnAndHearsWhenTheyChange)
{
    int changes = 0;
    const juceloop::FdSetWatch watch ([&changes] { ++changes; });
    const auto before = juceloop::registeredFds();
    EXPECT_FALSE (before.empty()) << "JUCE's message queue waits on a descriptor of its own";

    RegisteredPipe pipe;
    ASSERT_GE (pipe.fd(), 0);
    EXPECT_EQ (changes, 1);
    EXPECT_TRUE (contains (juceloop::registeredFds(), pipe.fd()));

    pipe.unregister();
    EXPECT_EQ (changes, 2);
    EXPECT_EQ (juceloop::registeredFds(), before);
}

TEST (JuceEventLoop, RunsTheCallbackOfADescriptorWhenAsked)
{
    RegisteredPipe pipe;
    pipe.makeReadable();
    juceloop::dispatchFd (pipe.fd());
    EXPECT_EQ (pipe.callbacks, 1);
}

TEST (JuceEventLoop, ATurnHandlesWhatIsReadyAndSaysWhenNothingWas)
{
    RegisteredPipe pipe;
    bool messageRan = false;
    juce::MessageManager::callAsync ([&messageRan] { messageRan = true; });
    pipe.makeReadable();

    // Whatever else is pending in the process is handled along the way; then nothing is ready.
    int turns = 0;

    while (turns < 1000 && juceloop::dispatchNextPending())
        ++turns;

    EXPECT_TRUE (messageRan);
    EXPECT_EQ (pipe.callbacks, 1);
    EXPECT_LT (turns, 1000);
}
