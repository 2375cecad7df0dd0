#pragma once

#include "editor/overlays/TutorialOverlay.h"

#include <array>
#include <vector>

namespace kestrelwave
{
// Where the tour's targets are. Editor-level rectangles are in the editor's coordinates; the
// rectangles inside band strip 0 are in that strip's own coordinates and are moved into the
// editor by bandStrip0Origin (the strip's top-left in the editor).
struct TutorialTargets
{
    juce::Rectangle<int> firstRootNoteButton; // "C"
    juce::Rectangle<int> lastRootNoteButton;  // "B"
    juce::Rectangle<int> antiKeyToggleArea;   // may be empty: then antiKeyToggle is used
    juce::Rectangle<int> antiKeyToggle;
    std::array<juce::Rectangle<int>, 5> bandStrips;
    juce::Rectangle<int> eqCurve;

    juce::Point<int> bandStrip0Origin;
    juce::Rectangle<int> band0GainKnob;
    juce::Rectangle<int> band0SatKnob;
    juce::Rectangle<int> band0GainCaption;  // "GAIN"
    juce::Rectangle<int> band0FirstModeButton; // "HPF"
    juce::Rectangle<int> band0LastModeButton;  // "LPF"
    juce::Rectangle<int> band0WidthCaption;    // "W"
    juce::Rectangle<int> band0SoloRangeSlider;
    juce::Rectangle<int> band0ChainViewport;

    juce::Rectangle<int> dryWetKnob;
    juce::Rectangle<int> makeupKnob;
    juce::Rectangle<int> levelMeter;
    juce::Rectangle<int> prevPresetButton; // "<"
    juce::Rectangle<int> initPresetButton; // "Init"
    juce::Rectangle<int> settingsButton;
    juce::Rectangle<int> logoArea;
};

inline constexpr int tutorialStepCount = 13;

// Indices of the steps at which the editor changes something while the tour is open.
inline constexpr int tutorialAntiKeyBandsStep = 2;
inline constexpr int tutorialSoloWidthStep = 6;

// The smallest rectangle holding both; an empty rectangle (width or height below 1) adds nothing.
juce::Rectangle<int> unionOfTargets (juce::Rectangle<int> a, juce::Rectangle<int> b);

// The thirteen steps of the tour, with their texts, aimed at the given rectangles.
std::vector<TutorialStep> buildTutorialSteps (const TutorialTargets&);
} // namespace kestrelwave
