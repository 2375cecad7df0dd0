#pragma once

#include "components/look/Skins.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace kestrelwave
{
// Paints the standard widgets (text and toggle buttons, combo boxes, rotary and horizontal
// sliders) in the colours of the current skin. The editor sets it on itself so every child
// inherits it.
class KestrelwaveLookAndFeel : public juce::LookAndFeel_V4
{
public:
    KestrelwaveLookAndFeel();
    ~KestrelwaveLookAndFeel() override;

    // Sets the framework colour ids from the current skin; call after changing currentSkin.
    void applySkinColours();

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&,
                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                           juce::Slider&) override;
    // In a light skin a label's text is made readable on its face; dark skins draw labels as JUCE does.
    void drawLabel (juce::Graphics&, juce::Label&) override;

    // The skin of the look-and-feel a component paints with, or null when it is not ours.
    static const SkinDefinition* skinOf (juce::Component&);

    // A row of skinTable, not owned. The editor points it at the chosen skin.
    const SkinDefinition* currentSkin = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KestrelwaveLookAndFeel)
};
} // namespace kestrelwave
