#include "components/RefreshTimer.h"

namespace kestrelwave
{
RefreshTimer::RefreshTimer (juce::Component& viewToRepaint, int tickIntervalMs, int maxCatchUpTicks) noexcept
    : view (viewToRepaint), intervalMs (tickIntervalMs), catchUpLimit (maxCatchUpTicks)
{
}

int RefreshTimer::ticksBetween (juce::uint32 fromMs, juce::uint32 toMs, int tickIntervalMs, int maxTicks) noexcept
{
    if (tickIntervalMs <= 0 || maxTicks <= 0)
        return 0;

    // Unsigned, so that a pause across the counter's wrap-around still counts what it lasted.
    const auto ticks = (toMs - fromMs) / static_cast<juce::uint32> (tickIntervalMs);
    return static_cast<int> (juce::jmin (ticks, static_cast<juce::uint32> (maxTicks)));
}

void RefreshTimer::setRefreshPaused (bool shouldPause)
{
    if (shouldPause == paused)
        return;

    paused = shouldPause;
    passOnRefreshState (paused, tickedByOwner);

    if (paused)
    {
        pausedAtMs = juce::Time::getMillisecondCounter();
        updateOwnTimer();
        return;
    }

    // Nobody saw the missed ticks; what they would have led to is shown at once.
    catchUp (ticksBetween (pausedAtMs, juce::Time::getMillisecondCounter(), intervalMs, catchUpLimit));
    timerCallback();
    view.repaint();
    updateOwnTimer();
}

void RefreshTimer::setTickedByOwner (bool shouldBeTickedByOwner)
{
    if (shouldBeTickedByOwner == tickedByOwner)
        return;

    tickedByOwner = shouldBeTickedByOwner;
    passOnRefreshState (paused, tickedByOwner);
    updateOwnTimer();
}

void RefreshTimer::updateOwnTimer()
{
    if (! wantsOwnTimer())
        stopTimer();
    else if (! isTimerRunning())
        startTimer (intervalMs);
}
} // namespace kestrelwave
