// JUCE's X11 declarations are needed here only; they stay out of the other sources, whose names
// clash with Xlib's macros.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/HiddenWindowClock.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace kestrelwave
{
namespace
{
struct SavedRate
{
    juce::Rectangle<int> area;
    std::optional<double> ticksPerSecond;
};

struct Registry
{
    std::vector<const HiddenWindowClock*> hiddenClocks;
    std::vector<SavedRate> savedRates;
    bool slowed = false;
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

void askEveryWindowToReadGeometryAgain (::Display* display, const juce::ComponentPeer* except = nullptr)
{
    for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
        if (auto* peer = juce::ComponentPeer::getPeer (i); peer != nullptr && peer != except)
            askToReadGeometryAgain (*peer, display);

    const juce::XWindowSystemUtilities::ScopedXLock lock;
    juce::X11Symbols::getInstance()->xFlush (display);
}

bool isHiddenEditorWindow (const juce::ComponentPeer& peer)
{
    const auto& hidden = registry().hiddenClocks;
    return std::any_of (hidden.begin(), hidden.end(), [&peer] (const HiddenWindowClock* clock)
                        { return clock->isWindowOf (peer); });
}

// Slow only when there are windows and every one of them is a hidden editor's: another window of
// this module (a settings dialog, a menu) keeps its clock at the display's rate.
bool everyWindowIsAHiddenEditor()
{
    const auto count = juce::ComponentPeer::getNumPeers();

    if (count == 0)
        return false;

    for (int i = 0; i < count; ++i)
        if (auto* peer = juce::ComponentPeer::getPeer (i); peer == nullptr || ! isHiddenEditorWindow (*peer))
            return false;

    return true;
}

void slowDown()
{
    auto& state = registry();
    state.savedRates.clear();

    for (auto& display : displayList())
    {
        state.savedRates.push_back ({ display.totalArea, display.verticalFrequencyHz });
        display.verticalFrequencyHz = static_cast<double> (HiddenWindowClock::hiddenTicksPerSecond);
    }

    state.slowed = true;
}

void speedUp()
{
    auto& state = registry();

    // A display list that the screens rebuilt meanwhile holds the real rates already.
    for (auto& display : displayList())
    {
        if (display.verticalFrequencyHz != static_cast<double> (HiddenWindowClock::hiddenTicksPerSecond))
            continue;

        const auto saved = std::find_if (state.savedRates.begin(), state.savedRates.end(),
                                         [&display] (const SavedRate& rate) { return rate.area == display.totalArea; });
        display.verticalFrequencyHz = saved != state.savedRates.end() ? saved->ticksPerSecond : std::nullopt;
    }

    state.savedRates.clear();
    state.slowed = false;
}

void settle (const juce::ComponentPeer* leaving = nullptr)
{
    auto* display = displayIfAny();

    if (display == nullptr)
        return;

    const auto slow = leaving == nullptr && everyWindowIsAHiddenEditor();

    if (slow == registry().slowed)
        return;

    if (slow)
        slowDown();
    else
        speedUp();

    askEveryWindowToReadGeometryAgain (display, leaving);
}
} // namespace

HiddenWindowClock::HiddenWindowClock (juce::Component& editorToWatch) : editor (editorToWatch)
{
    settle();
}

HiddenWindowClock::~HiddenWindowClock()
{
    auto& list = registry().hiddenClocks;
    list.erase (std::remove (list.begin(), list.end(), this), list.end());

    // The window that goes with this editor is about to close; the others run at full rate again
    // until their own editors report them hidden.
    settle (editor.getPeer());
}

bool HiddenWindowClock::isWindowOf (const juce::ComponentPeer& peer) const
{
    return editor.getPeer() == &peer;
}

void HiddenWindowClock::setHidden (bool isHidden)
{
    if (isHidden != hidden)
    {
        hidden = isHidden;
        auto& list = registry().hiddenClocks;

        if (hidden)
            list.push_back (this);
        else
            list.erase (std::remove (list.begin(), list.end(), this), list.end());
    }

    settle();
}

void HiddenWindowClock::update()
{
    settle();
}

bool HiddenWindowClock::isSlowed() noexcept
{
    return registry().slowed;
}
} // namespace kestrelwave
