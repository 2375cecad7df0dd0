#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace kestrelwave
{
// One stop of the guided tour: the area to highlight, in the editor's coordinates, and its text.
struct TutorialStep
{
    juce::Rectangle<int> target;
    juce::String title;
    juce::String body;
};

// The guided tour laid over the whole editor: everything but the current step's target is
// dimmed, and a bubble beside the target explains it. The overlay knows nothing of the editor;
// it reports the user's step changes and the end of the tour through the two callbacks.
//
// The callbacks may destroy the overlay: every handler returns straight after calling one.
class TutorialOverlay : public juce::Component
{
public:
    TutorialOverlay();
    ~TutorialOverlay() override;

    // Called when the user ends the tour ("X", Escape, a click outside the bubble, "Done").
    std::function<void()> onDismiss;

    // Called with the new step index after each step change the user makes (not for setSteps).
    std::function<void (int)> onStepChanged;

    // The interface scale; the editor keeps it equal to its own on every layout pass.
    float scale = 1.0f;

    // Takes the list over and shows the start index, clamped to the list. Never calls onStepChanged.
    void setSteps (std::vector<TutorialStep> newSteps, int startIndex);

    // On the last step ends the tour; otherwise moves one step on and reports it.
    void nextStep();

    // Moves one step back and reports it; does nothing on the first step.
    void previousStep();

    int getCurrentStep() const noexcept { return currentStep; }
    int getNumSteps() const noexcept { return static_cast<int> (steps.size()); }
    const std::vector<TutorialStep>& getSteps() const noexcept { return steps; }

    // The bubble of the current step; empty when there are no steps.
    juce::Rectangle<int> getBubbleBounds() const;

    // The clickable parts of the bubble, in overlay coordinates.
    juce::Rectangle<int> getCloseBoxBounds() const;
    juce::Rectangle<int> getPrevButtonBounds() const;
    juce::Rectangle<int> getNextButtonBounds() const;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;

private:
    int scaledSize (float size) const noexcept;
    void dismiss();
    void showStep (int index); // makes index current, tells the editor, repaints
    void paintPointer (juce::Graphics&, juce::Rectangle<int> target, juce::Rectangle<int> bubble) const;
    void paintBubbleContents (juce::Graphics&, const TutorialStep&, juce::Rectangle<int> bubble) const;

    std::vector<TutorialStep> steps;
    int currentStep = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TutorialOverlay)
};
} // namespace kestrelwave
