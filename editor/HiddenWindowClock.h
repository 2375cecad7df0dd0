#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kestrelwave
{
// A JUCE window on Linux repaints from a clock of its own: a timer at the display's refresh rate
// (100 Hz where the display reports none) that goes on while the window is minimised or unmapped,
// a hundred wake-ups a second for a window nobody sees, and a host that closes a plug-in's window
// often only unmaps it. While every window of this module is the window of a hidden editor, the
// windows' clocks are slowed to a few ticks a second, enough for the editor to notice that it
// shows again; as soon as one shows, or any other window appears, they run at the display's rate
// again.
//
// JUCE has no call for the clock's rate: a window takes it from the display's refresh rate
// whenever it reads its own geometry from the window system. So the rate is lowered in JUCE's list
// of displays and each window is asked to read its geometry again.
//
// One per editor. Message thread only; without an X display it does nothing.
class HiddenWindowClock
{
public:
    explicit HiddenWindowClock (juce::Component& editorToWatch);
    ~HiddenWindowClock();

    // Whether the editor can be seen, as its owner found it.
    void setHidden (bool isHidden);

    // Looks again at which windows there are: one that opened or closed changes whether the
    // clocks may run slow. For a caller that looks now and then while hidden.
    void update();

    // Whether the window is this editor's.
    bool isWindowOf (const juce::ComponentPeer&) const;

    // Whether the windows' clocks run slow now.
    static bool isSlowed() noexcept;

    static constexpr int hiddenTicksPerSecond = 4;

private:
    juce::Component& editor;
    bool hidden = false;

    JUCE_DECLARE_NON_COPYABLE (HiddenWindowClock)
    JUCE_DECLARE_NON_MOVEABLE (HiddenWindowClock)
};
} // namespace kestrelwave
