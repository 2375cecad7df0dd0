#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace kestrelwave
{
// Tells its owner whether a component can be seen: visible together with every parent, in a
// window on the desktop that is neither minimised nor unmapped (a host closing its plug-in window
// often only hides it). Visibility, window and bring-to-front changes are reported at once;
// minimising and unmapping, which no event reports, when the owner polls next.
class ShowingWatch : private juce::ComponentMovementWatcher
{
public:
    ShowingWatch (juce::Component& componentToWatch, std::function<void (bool)> onShowingChanged);

    bool isShowing() const noexcept { return showing; }

    // Looks again now; calls back if the answer changed. Returns true (it looked).
    bool check();

    // Looks again if the last look is a poll period old. Meant for a clock that runs anyway, such
    // as the window's vertical blank, which goes on while the window is minimised or unmapped.
    // Returns whether it looked.
    bool poll();

    // Whether the component can be seen at this moment (asks the window system).
    static bool isComponentOnScreen (juce::Component&);

    static constexpr juce::uint32 pollIntervalMs = 500;

private:
    void componentMovedOrResized (bool, bool) override {}
    void componentPeerChanged() override { check(); }
    void componentVisibilityChanged() override { check(); }
    void componentBroughtToFront (juce::Component&) override { check(); }
    using juce::ComponentMovementWatcher::componentMovedOrResized;
    using juce::ComponentMovementWatcher::componentVisibilityChanged;

    juce::Component& component;
    std::function<void (bool)> onChange;
    bool showing = false;
    juce::uint32 lastCheckMs = 0;
};
} // namespace kestrelwave
