// JUCE's X11 declarations are needed here only; they stay out of the other sources, whose names
// clash with Xlib's macros.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/WindowClock.h"

#include "components/NativeWindowFocus.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace kestrelwave
{
namespace
{
struct Registry
{
    std::vector<const WindowClock*> clocks;
    WindowClock::Rate rate = WindowClock::Rate::display;
    std::vector<std::pair<juce::Rectangle<int>, std::optional<double>>> displayRates; // their own, while slowed
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

::Display* displayIfAny()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();

    if (windowSystem == nullptr || ! windowSystem->isX11Available())
        return nullptr;

    return windowSystem->getDisplay();
}

// JUCE hands out its list of displays as const only; the list itself is an ordinary member of the
// desktop, rebuilt from the window system whenever the screens change.
juce::Array<juce::Displays::Display>& displayList()
{
    return const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays()).displays;
}

// A window reads its geometry, and with it its clock's rate, when the window system reports that
// the window moved; a synthetic report of a move to where it already is makes it read now.
void askToReadGeometryAgain (juce::ComponentPeer& peer, ::Display* display)
{
    const auto window = static_cast<::Window> (reinterpret_cast<std::uintptr_t> (peer.getNativeHandle()));

    if (window == 0)
        return;

    XEvent event {};
    event.xgravity.type = GravityNotify;
    event.xgravity.send_event = True;
    event.xgravity.display = display;
    event.xgravity.event = window;
    event.xgravity.window = window;

    const juce::XWindowSystemUtilities::ScopedXLock lock;
    // With an empty event mask the event goes to the client that made the window: this one.
    juce::X11Symbols::getInstance()->xSendEvent (display, window, False, NoEventMask, &event);
}

void askEveryWindowToReadGeometryAgain (::Display* display, const juce::ComponentPeer* except)
{
    for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
        if (auto* peer = juce::ComponentPeer::getPeer (i); peer != nullptr && peer != except)
            askToReadGeometryAgain (*peer, display);

    {
        // Synced, so that the events are back in Xlib's queue, from where they are handed to
        // JUCE at once: waiting in the queue, they would wait for the next event on the
        // connection, for as long as the user leaves the window alone.
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        juce::X11Symbols::getInstance()->xSync (display, False);
    }

    nativefocus::handOverQueuedEvents();
}

bool isEditorWindow (const juce::ComponentPeer& peer)
{
    const auto& clocks = registry().clocks;
    return std::any_of (clocks.begin(), clocks.end(), [&peer] (const WindowClock* clock) { return clock->isWindowOf (peer); });
}

WindowClock::Rate wantedRate (const juce::ComponentPeer* leaving)
{
    using Rate = WindowClock::Rate;
    const auto count = juce::ComponentPeer::getNumPeers();

    if (count == 0 || leaving != nullptr)
        return Rate::display;

    // Another window of this module (a settings dialog, a menu) keeps the display's rate.
    for (int i = 0; i < count; ++i)
        if (auto* peer = juce::ComponentPeer::getPeer (i); peer == nullptr || ! isEditorWindow (*peer))
            return Rate::display;

    auto rate = Rate::hidden;

    for (const auto* clock : registry().clocks)
        if (! clock->isHidden())
            rate = std::max (rate, clock->isInUse() ? Rate::display : Rate::idle);

    return rate;
}

double ticksPerSecondFor (WindowClock::Rate rate, std::optional<double> displayRate)
{
    // JUCE runs a window whose display reports no rate at 100 Hz.
    const auto own = displayRate.value_or (0.0) > 0.0 ? *displayRate : 100.0;
    return rate == WindowClock::Rate::hidden ? static_cast<double> (WindowClock::hiddenTicksPerSecond)
                                             : std::min (own, static_cast<double> (WindowClock::idleTicksPerSecond));
}

std::optional<double> ownRateOf (const juce::Displays::Display& display)
{
    const auto& saved = registry().displayRates;
    const auto own = std::find_if (saved.begin(), saved.end(), [&display] (const auto& entry) { return entry.first == display.totalArea; });
    return own != saved.end() ? own->second : display.verticalFrequencyHz;
}

// Whether the display list holds what `rate` puts there: a list that the screens rebuilt holds
// their own rates again.
bool listHolds (WindowClock::Rate rate)
{
    if (rate == WindowClock::Rate::display)
        return true;

    const auto& displays = displayList();
    return std::all_of (displays.begin(), displays.end(), [rate] (const juce::Displays::Display& d)
                        { return d.verticalFrequencyHz == ticksPerSecondFor (rate, ownRateOf (d)); });
}

// Puts the rate into the display list; the displays' own rates are kept aside meanwhile.
void putRate (WindowClock::Rate rate)
{
    auto& state = registry();
    auto& displays = displayList();

    if (state.rate == WindowClock::Rate::display || ! listHolds (state.rate))
    {
        state.displayRates.clear();

        for (const auto& display : displays)
            state.displayRates.emplace_back (display.totalArea, display.verticalFrequencyHz);
    }

    for (auto& display : displays)
    {
        const auto own = ownRateOf (display);
        display.verticalFrequencyHz = rate == WindowClock::Rate::display ? own : std::optional<double> (ticksPerSecondFor (rate, own));
    }

    state.rate = rate;
}

void settle (const juce::ComponentPeer* leaving = nullptr)
{
    auto* display = displayIfAny();

    if (display == nullptr)
        return;

    const auto rate = wantedRate (leaving);

    if (rate == registry().rate && listHolds (rate))
        return;

    putRate (rate);
    askEveryWindowToReadGeometryAgain (display, leaving);
}
} // namespace

WindowClock::WindowClock (juce::Component& editorToWatch) : editor (editorToWatch)
{
    registry().clocks.push_back (this);
    // On the editor and its children, not the desktop: a global listener would start JUCE's
    // pointer-polling timer.
    editor.addMouseListener (this, true);
    settle();
}

WindowClock::~WindowClock()
{
    editor.removeMouseListener (this);
    auto& clocks = registry().clocks;
    clocks.erase (std::remove (clocks.begin(), clocks.end(), this), clocks.end());

    // This editor's window is about to close; the others run at the display's rate until their
    // own editors find them idle or hidden.
    settle (editor.getPeer());
}

bool WindowClock::isWindowOf (const juce::ComponentPeer& peer) const
{
    return editor.getPeer() == &peer;
}

bool WindowClock::isInUse() const noexcept
{
    return juce::Time::getMillisecondCounterHiRes() - lastUseMs < inUseForMs;
}

void WindowClock::setHidden (bool isHidden)
{
    hidden = isHidden;
    settle();
}

void WindowClock::update()
{
    settle();
}

void WindowClock::noteUse()
{
    lastUseMs = juce::Time::getMillisecondCounterHiRes();

    if (registry().rate != Rate::display)
        settle();
}

void WindowClock::notePointerAt (juce::Point<int> screenPosition)
{
    if (lastPointer == screenPosition)
        return;

    const auto first = ! lastPointer.has_value();
    lastPointer = screenPosition;

    // The first position seen is where the pointer happened to be when the window showed.
    if (! first)
        noteUse();
}

WindowClock::Rate WindowClock::getRate() noexcept
{
    return registry().rate;
}
} // namespace kestrelwave
