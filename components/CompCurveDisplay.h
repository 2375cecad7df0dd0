#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <utility>

namespace kestrelwave
{
// One band's compressor transfer curve (output over input, -60..0 dB on both axes) with the
// threshold as a point on the diagonal that can be dragged sideways.
class CompCurveDisplay : public juce::Component,
                         public juce::Timer
{
public:
    CompCurveDisplay (juce::AudioProcessorValueTreeState& parameters, int bandIndex, juce::Colour colour);
    ~CompCurveDisplay() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    // Repaints when the threshold or the ratio changed, so slider, host and preset changes show
    // within one tick. The timer runs only while the display is visible and not paused.
    void timerCallback() override;
    void visibilityChanged() override;

    // While the display cannot be seen its refresh stops; resuming repaints it.
    void setRefreshPaused (bool shouldPause);

    // The owner calls timerCallback from a clock of its own while the display is visible, in
    // place of the display's timer, which then stays stopped.
    void setTickedByOwner (bool shouldBeTickedByOwner);

    // "CompThreshold" in dB within the plot's -60..0 dB (-20 when missing or not a number) and
    // "CompRatio", at least 1 (4 when missing or not a number).
    float getThresholdDb() const;
    float getRatio() const;

    bool isDraggingThreshold() const noexcept { return draggingThreshold; }

    // Plot geometry in this component's pixels: the plot is inset by one pixel on every side.
    float plotWidth() const noexcept;
    float plotHeight() const noexcept;
    float levelToX (float levelDb) const noexcept;
    float levelToY (float levelDb) const noexcept;
    juce::Point<float> getThresholdPoint() const;

    // Where the threshold read-out goes: right of the point, or left of it near the right edge.
    juce::Rectangle<int> getThresholdLabelBounds() const;

    // A press closer than this to the threshold point grabs it.
    static constexpr float grabRadius = 14.0f;

private:
    void endThresholdGesture();

    // Looked up once: the tree's parameters live as long as it does, and the plot reads them on
    // every paint. Null when the band has no such parameter.
    juce::RangedAudioParameter* const thresholdParameter;
    const std::atomic<float>* const thresholdValue;
    const std::atomic<float>* const ratioValue;
    juce::Colour colour;
    bool draggingThreshold = false;
    bool gestureOpen = false;

    juce::Path curvePath;
    juce::Path fillPath;

    // The values the last tick found, and whether a paint since drew newer ones.
    std::pair<float, float> tickedValues;
    bool paintedAheadOfTick = false;
    bool refreshPaused = false;
    bool tickedByOwner = false;

    void updateTimer();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CompCurveDisplay)
};
} // namespace kestrelwave
