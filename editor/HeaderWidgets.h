#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace kestrelwave
{
// The settings button: a text button face from the look-and-feel with a gear drawn over it.
class GearIconButton : public juce::TextButton
{
public:
    using juce::TextButton::TextButton;

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
};

// A two-state header switch that flips when a click is released over it. The owner keeps it in
// line with its parameter through setState, which never calls back.
class HeaderToggle : public juce::Component
{
public:
    HeaderToggle();
    ~HeaderToggle() override;

    void mouseUp (const juce::MouseEvent&) override;

    void setState (bool newState);
    bool getState() const noexcept { return state; }

    std::function<void (bool)> onToggle;

private:
    bool state = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HeaderToggle)
};

// The Anti-Key switch: a pill with a sliding knob and the "ANTI-KEY" caption when there is room.
class AntiKeyToggleButton : public HeaderToggle
{
public:
    void paint (juce::Graphics&) override;
};

// The major/minor chip; state true means minor.
class MajMinToggleButton : public HeaderToggle
{
public:
    void paint (juce::Graphics&) override;
};

// The strip under the header in Anti-Key mode. The editor writes rootNote and uiScale and
// repaints it; it never takes mouse clicks.
class AntiKeyInfoBar : public juce::Component
{
public:
    AntiKeyInfoBar();

    void paint (juce::Graphics&) override;

    // The sentence shown for a root note (0..11; other values are clamped).
    static juce::String textFor (int rootNote);

    int rootNote = 0;
    float uiScale = 1.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AntiKeyInfoBar)
};
} // namespace kestrelwave
