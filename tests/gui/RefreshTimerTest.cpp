// The refresh every view shares: how many missed ticks a resume catches up on, in what order it
// acts, and which timer runs in each state.
#include "components/RefreshTimer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>

using namespace kestrelwave;

namespace
{
// A view that notes what the refresh asks of it.
struct NotingView : public juce::Component,
                    public RefreshTimer
{
    NotingView (int tickIntervalMs, int maxCatchUpTicks) : RefreshTimer (*this, tickIntervalMs, maxCatchUpTicks) { updateOwnTimer(); }

    void timerCallback() override { notes << "tick;"; }
    void catchUp (int missedTicks) override { notes << "catch up " << missedTicks << ";"; }

    std::ostringstream notes;
};

void sleepFor (int milliseconds)
{
    std::this_thread::sleep_for (std::chrono::milliseconds (milliseconds));
}
} // namespace

TEST (RefreshTimer, CountsWholeMissedTicksUpToTheBound)
{
    const struct
    {
        juce::uint32 from, to;
        int interval, bound, ticks;
    } cases[] = {
        { 1000, 1000, 33, 300, 0 },
        { 1000, 1032, 33, 300, 0 },
        { 1000, 1033, 33, 300, 1 },
        { 1000, 1000 + 33 * 299 + 32, 33, 300, 299 },
        { 1000, 1000 + 33 * 300, 33, 300, 300 },
        { 1000, 1000 + 33 * 5000, 33, 300, 300 },   // a long pause: the bound
        { 1000, 1000 + 50 * 40, 50, 0, 0 },         // a view that catches up on nothing
        { 0xFFFFFFF0u, 0x00000020u, 16, 10, 3 },    // 48 ms across the counter's wrap-around
        { 0xFFFFFFFFu, 0xFFFFFFFFu, 33, 600, 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (RefreshTimer::ticksBetween (c.from, c.to, c.interval, c.bound), c.ticks) << c.from << " .. " << c.to;
}

TEST (RefreshTimer, ResumingCatchesUpThenTicksOnce)
{
    // 1 ms ticks, at most 5 caught up: a pause of 30 ms is more than the bound.
    NotingView view (1, 5);
    EXPECT_TRUE (view.isTimerRunning());

    view.setRefreshPaused (true);
    EXPECT_FALSE (view.isTimerRunning());
    sleepFor (30);
    view.setRefreshPaused (false);
    EXPECT_EQ (view.notes.str(), "catch up 5;tick;");
    EXPECT_TRUE (view.isTimerRunning());

    // Ticks far longer than the pause: nothing to catch up, but the tick still comes.
    NotingView slow (100000, 300);
    slow.setRefreshPaused (true);
    slow.setRefreshPaused (false);
    EXPECT_EQ (slow.notes.str(), "catch up 0;tick;");

    // Asking for the state the view is in already does nothing.
    slow.setRefreshPaused (false);
    EXPECT_EQ (slow.notes.str(), "catch up 0;tick;");
}

TEST (RefreshTimer, TickedByItsOwnerItsOwnTimerStaysStopped)
{
    NotingView view (33, 300);
    view.setTickedByOwner (true);
    EXPECT_FALSE (view.isTimerRunning());

    // A pause and a resume catch up as before, with no timer of the view's own.
    view.setRefreshPaused (true);
    view.setRefreshPaused (false);
    EXPECT_EQ (view.notes.str(), "catch up 0;tick;");
    EXPECT_FALSE (view.isTimerRunning());

    view.setTickedByOwner (false);
    EXPECT_TRUE (view.isTimerRunning());
}

TEST (TickedState, APaintOfANewerValueMakesTheNextTickRepaintEvenIfTheValueCameBack)
{
    TickedState<int> drawn (1);
    EXPECT_FALSE (drawn.tick (1));
    EXPECT_TRUE (drawn.tick (2));

    // A paint between two ticks drew 3 in its area; by the tick the value is back at 2.
    drawn.notePainted (3);
    EXPECT_TRUE (drawn.tick (2));
    EXPECT_FALSE (drawn.tick (2));

    // A paint of what the last tick found leaves nothing to repaint.
    drawn.notePainted (2);
    EXPECT_FALSE (drawn.tick (2));
    EXPECT_EQ (drawn.get(), 2);
}
