#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace kestrelwave
{
// A JUCE window on Linux repaints from a clock of its own: a timer at the display's refresh rate
// (100 Hz where the display reports none) that delivers the window's repaints and the editor's
// ticks, and goes on while the window is minimised or unmapped (a host that closes a plug-in's
// window often only unmaps it). Every tick wakes the process. The editor needs that rate only
// while the user works in it; its views refresh 30 times a second at most otherwise.
//
// So the windows of this module tick at the display's rate while the pointer or the wheel is busy
// over an editor and for a while after; at the views' own 30 ticks a second while every editor
// shown is left alone; and a few times a second, enough for an editor to notice that it shows
// again, while every window is a hidden editor's. Any other window of this module (a dialog, a
// menu) keeps them all at the display's rate.
//
// JUCE has no call for the clock's rate: a window takes it from the display's refresh rate
// whenever it reads its own geometry from the window system. So the rate is set in JUCE's list of
// displays and each window is asked to read its geometry again (components/juceinternals/
// JuceWindowTickRate).
//
// One per editor. Message thread only; without an X display it does nothing.
class WindowClock : private juce::MouseListener
{
public:
    explicit WindowClock (juce::Component& editorToWatch);
    ~WindowClock() override;

    // Whether the editor can be seen, as its owner found it.
    void setHidden (bool isHidden);

    // Looks again at which windows there are and how long the user has left them alone. For the
    // editor's ticks.
    void update();

    // Whether the editor's window is this one.
    bool isWindowOf (const juce::ComponentPeer&) const;
    bool isHidden() const noexcept { return hidden; }
    bool isInUse() const noexcept;

    enum class Rate
    {
        hidden,  // hiddenTicksPerSecond
        idle,    // idleTicksPerSecond, or the display's rate if that is lower
        display  // the display's own
    };

    // The rate the windows run at now.
    static Rate getRate() noexcept;

    static constexpr int hiddenTicksPerSecond = 4;
    static constexpr int idleTicksPerSecond = 30;
    static constexpr double inUseForMs = 2000.0;

private:
    // JUCE repeats the last pointer position as a move whenever a window shows or a component
    // changes under the pointer: only a position that changed is the user's.
    void mouseMove (const juce::MouseEvent& e) override { notePointerAt (e.getScreenPosition()); }
    void mouseEnter (const juce::MouseEvent& e) override { notePointerAt (e.getScreenPosition()); }
    void mouseDown (const juce::MouseEvent&) override { noteUse(); }
    void mouseDrag (const juce::MouseEvent&) override { noteUse(); }
    void mouseUp (const juce::MouseEvent&) override { noteUse(); }
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { noteUse(); }
    void noteUse();
    void notePointerAt (juce::Point<int> screenPosition);

    juce::Component& editor;
    bool hidden = false;
    double lastUseMs = -inUseForMs;
    std::optional<juce::Point<int>> lastPointer;

    JUCE_DECLARE_NON_COPYABLE (WindowClock)
    JUCE_DECLARE_NON_MOVEABLE (WindowClock)
};
} // namespace kestrelwave
