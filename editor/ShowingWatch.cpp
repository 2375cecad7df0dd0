/*
 * Keeps a cached answer to whether a component can be seen and calls back only when that answer
 * flips. Watcher events call check at once, and poll repeats the check no more than once per poll
 * interval. Each check also hands over queued native-focus events.
 */
#include "editor/ShowingWatch.h"

#include "components/NativeWindowFocus.h"
#include "editor/WindowVisibility.h"

namespace kestrelwave
{
ShowingWatch::ShowingWatch (juce::Component& componentToWatch, std::function<void (bool)> onShowingChanged)
    : juce::ComponentMovementWatcher (&componentToWatch),
      component (componentToWatch),
      onChange (std::move (onShowingChanged))
{
    // The first answer is taken without calling back.
    showing = isComponentOnScreen (component);
    lastCheckMs = juce::Time::getMillisecondCounter();
}

bool ShowingWatch::isComponentOnScreen (juce::Component& c)
{
    // isShowing covers visibility up the hierarchy, the peer and minimising.
    if (! c.isShowing())
        return false;

    auto* peer = c.getPeer();
    return peer != nullptr && isPeerWindowViewable (*peer);
}

bool ShowingWatch::check()
{
    lastCheckMs = juce::Time::getMillisecondCounter();
    const auto now = isComponentOnScreen (component);
    nativefocus::handOverQueuedEvents();

    if (now == showing)
        return true;

    showing = now;

    if (onChange)
        onChange (showing);

    return true;
}

bool ShowingWatch::poll()
{
    // Unsigned subtraction still gives the elapsed time after the millisecond counter wraps.
    return juce::Time::getMillisecondCounter() - lastCheckMs >= pollIntervalMs && check();
}
} // namespace kestrelwave
