#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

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

    // Repaints, so slider, host and preset changes show within one tick.
    void timerCallback() override;

    // "CompThreshold" in dB (-20 when missing) and "CompRatio", at least 1 (4 when missing).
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

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CompCurveDisplay)
};
} // namespace kestrelwave
