#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>

namespace kestrelwave
{
// The refresh of a view that redraws what moved on a regular tick (its timerCallback): from a
// timer of its own, or from its owner's clock (the window's vertical blank) once the owner takes
// the ticks over. While the view cannot be seen its refresh is paused and its own timer stops;
// resuming catches up on the ticks missed (at most a bound the view sets: by then whatever it
// animates has settled), then ticks once and repaints the whole view. Message thread only.
//
// A view derives from this in place of juce::Timer and keeps what is its own: what a tick does,
// what the missed ticks would have done, and when its own timer runs if not just while it is
// neither paused nor ticked by its owner.
class RefreshTimer : public juce::Timer
{
public:
    RefreshTimer (juce::Component& view, int tickIntervalMs, int maxCatchUpTicks = 0) noexcept;

    void setRefreshPaused (bool shouldPause);
    bool isRefreshPaused() const noexcept { return paused; }

    // The owner calls timerCallback from a clock of its own in place of the view's timer, which
    // then stays stopped.
    void setTickedByOwner (bool shouldBeTickedByOwner);
    bool isTickedByOwner() const noexcept { return tickedByOwner; }

    // The whole ticks of `tickIntervalMs` from one reading of juce::Time::getMillisecondCounter
    // to a later one (the counter wraps around), at most `maxTicks`.
    static int ticksBetween (juce::uint32 fromMs, juce::uint32 toMs, int tickIntervalMs, int maxTicks) noexcept;

protected:
    // Starts or stops the view's own timer as wantsOwnTimer says; a view calls it when something
    // its wantsOwnTimer reads has changed.
    void updateOwnTimer();

    // Whether the view's own timer should be running now.
    virtual bool wantsOwnTimer() const { return ! paused && ! tickedByOwner; }

private:
    // What the ticks missed during a pause would have done, without painting. Called on every
    // resume, with 0 when no whole tick was missed.
    virtual void catchUp (int missedTicks) { juce::ignoreUnused (missedTicks); }

    // For a view that owns views refreshed likewise: passes a change of either state on to them,
    // before the view itself acts on it.
    virtual void passOnRefreshState (bool shouldPause, bool shouldBeTickedByOwner) { juce::ignoreUnused (shouldPause, shouldBeTickedByOwner); }

    juce::Component& view;
    const int intervalMs, catchUpLimit;
    bool paused = false;
    bool tickedByOwner = false;
    juce::uint32 pausedAtMs = 0;
};

// What a view's last tick found of something it draws, and whether a paint since drew it newer.
// A value that moves between ticks (a host moving a parameter) is drawn by the first paint that
// comes, but only inside that paint's area: the next tick must then repaint the rest, although it
// finds the value as the paint did. `Value` needs ==.
template <typename Value>
class TickedState
{
public:
    TickedState() = default;
    explicit TickedState (Value initial) : ticked (std::move (initial)) {}

    // From paint: the value it drew.
    void notePainted (const Value& drawn)
    {
        if (! (drawn == ticked))
            paintedAhead = true;
    }

    // From the tick: remembers `now`; true when what the value draws must be repainted.
    bool tick (Value now)
    {
        const auto changed = paintedAhead || ! (now == ticked);
        ticked = std::move (now);
        paintedAhead = false;
        return changed;
    }

    const Value& get() const noexcept { return ticked; }

private:
    Value ticked {};
    bool paintedAhead = false;
};
} // namespace kestrelwave
