#include "editor/WindowClock.h"

#include "components/juceinternals/JuceWindowTickRate.h"

#include <algorithm>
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

    const auto& displays = windowtickrate::displayList();
    return std::all_of (displays.begin(), displays.end(), [rate] (const juce::Displays::Display& d)
                        { return d.verticalFrequencyHz == ticksPerSecondFor (rate, ownRateOf (d)); });
}

// Puts the rate into the display list; the displays' own rates are kept aside meanwhile.
void putRate (WindowClock::Rate rate)
{
    auto& state = registry();
    auto& displays = windowtickrate::displayList();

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
    if (! windowtickrate::isAvailable())
        return;

    const auto rate = wantedRate (leaving);

    if (rate == registry().rate && listHolds (rate))
        return;

    putRate (rate);
    windowtickrate::askWindowsToReadAgain (leaving);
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
