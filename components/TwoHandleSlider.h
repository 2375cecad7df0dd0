#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace kestrelwave
{
// A horizontal range control: a low and a high handle around a fixed centre marker, positions
// normalised to 0..1 across the width. It knows nothing of frequencies; the owner turns the
// positions into a solo range and is told of every drag step.
class TwoHandleSlider : public juce::Component
{
public:
    TwoHandleSlider();
    ~TwoHandleSlider() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    enum DragMode
    {
        noDrag = -1,
        lowHandleDrag = 0,
        highHandleDrag = 1,
        rangeMoveDrag = 2,
        widthDrag = 3
    };

    // Written by the owner (then repaint); writing them never calls onRangeChanged.
    float lowPosition = 0.25f;
    float highPosition = 0.75f;
    juce::Colour handleColour { 0xFFFF3B30 };
    juce::Colour trackColour { 0xFF0D1228 };
    juce::Colour trackOutlineColour { 0xFF1E2850 };

    // Called with the new low and high positions after every drag step.
    std::function<void (float, float)> onRangeChanged;

    // Called when a press picks a gesture and when the release ends it, so the owner can bracket
    // the values it writes during the drag as one change for the host.
    std::function<void()> onGestureStarted;
    std::function<void()> onGestureEnded;

    int getDragMode() const noexcept { return dragMode; }

    // Pixels around a handle or the centre that still grab it.
    static constexpr float grabDistance = 14.0f;
    // Limits that keep the range over the middle 0.44..0.56 after any drag.
    static constexpr float lowLimit = 0.44f;
    static constexpr float highLimit = 0.56f;

private:
    int dragMode = noDrag;
    float dragGrabPosition = 0.0f;
    float dragStartLow = 0.0f;
    float dragStartHigh = 0.0f;
    float dragStartY = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TwoHandleSlider)
};
} // namespace kestrelwave
