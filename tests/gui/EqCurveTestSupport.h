#pragma once

// A processor with an EQ curve of the editor's size (1056 x 242, so the plot is (46, 16, 1000,
// 200)), with helpers to set band parameters and to press, drag and scroll at plot positions.
#include "components/EQCurveComponent.h"
#include "tests/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace kestrelwave::testing
{
inline juce::MouseEvent eqMouseEvent (juce::Component& component, juce::Point<float> position,
                                      juce::ModifierKeys mods = {}, std::optional<juce::Point<float>> downPosition = {})
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, now,
                             downPosition.value_or (position), now, 1, false);
}

struct EqCurveFixture : public ::testing::Test
{
    static constexpr int width = 1056;
    static constexpr int height = 242;
    static constexpr float plotX = 46.0f, plotY = 16.0f, plotW = 1000.0f, plotH = 200.0f;

    KestrelwaveAudioProcessor processor;
    std::unique_ptr<EQCurveComponent> curve;
    juce::Point<float> pressPoint;

    // Every band starts switched off; tests switch on what they need before makeCurve.
    void SetUp() override
    {
        for (int band = 0; band < numBands; ++band)
            set (band, "Enabled", 0.0f);
    }

    void makeCurve (int w = width, int h = height)
    {
        curve = std::make_unique<EQCurveComponent> (processor);
        curve->setSize (w, h);
    }

    void set (int band, const char* suffix, float rawValue)
    {
        auto* parameter = processor.apvts.getParameter (bandParameterId (band, suffix));
        ASSERT_NE (parameter, nullptr) << suffix;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (rawValue));
    }

    float get (int band, const char* suffix) const
    {
        return processor.apvts.getRawParameterValue (bandParameterId (band, suffix))->load();
    }

    void setRootNote (int pitchClass)
    {
        auto* parameter = processor.apvts.getParameter ("rootNote");
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (static_cast<float> (pitchClass)));

        // The parameters follow the root on the watcher thread, a moment later.
        for (int wait = 0; wait < 2000 && processor.withStateLock ([this] { return processor.hasHostFollowUpsWaiting(); }); ++wait)
            juce::Thread::sleep (1);
    }

    // The solo-range edges a band strip hands to the processor (0 and 0 while not soloed).
    void soloEdges (int band, float lowHz, float highHz)
    {
        processor.soloLowHz[static_cast<size_t> (band)].store (lowHz);
        processor.soloHighHz[static_cast<size_t> (band)].store (highHz);
    }

    // A band switched on with the given frequency and gain, other settings at their defaults.
    void setBand (int band, float hz, float gainDb, int mode = 3)
    {
        set (band, "Enabled", 1.0f);
        set (band, "FreqHz", hz);
        set (band, "Gain", gainDb);
        set (band, "Mode", static_cast<float> (mode));
    }

    // Where the curve puts a node (component coordinates) for the current view and dB range.
    juce::Point<float> nodeAt (float hz, float gainDb) const
    {
        return { plotX + curve->frequencyToX (hz, plotW), plotY + curve->gainToY (gainDb, plotH) };
    }

    void press (juce::Point<float> p)
    {
        pressPoint = p;
        curve->mouseDown (eqMouseEvent (*curve, p));
    }

    void drag (juce::Point<float> p) { curve->mouseDrag (eqMouseEvent (*curve, p, {}, pressPoint)); }
    void release (juce::Point<float> p) { curve->mouseUp (eqMouseEvent (*curve, p, {}, pressPoint)); }

    void unlock()
    {
        press ({ 58.0f, 28.0f });
        release ({ 58.0f, 28.0f });
        ASSERT_FALSE (curve->arePointsLocked());
    }

    void wheel (juce::Point<float> p, float deltaY, bool ctrl = false)
    {
        juce::MouseWheelDetails details {};
        details.deltaY = deltaY;
        const auto mods = ctrl ? juce::ModifierKeys (juce::ModifierKeys::ctrlModifier) : juce::ModifierKeys();
        curve->mouseWheelMove (eqMouseEvent (*curve, p, mods), details);
    }
};

// The points of a path made of a sub-path start and straight lines, in order.
inline std::vector<juce::Point<float>> pathPoints (const juce::Path& path)
{
    std::vector<juce::Point<float>> points;

    for (juce::Path::Iterator it (path); it.next();)
        if (it.elementType == juce::Path::Iterator::startNewSubPath || it.elementType == juce::Path::Iterator::lineTo)
            points.emplace_back (it.x1, it.y1);

    return points;
}
} // namespace kestrelwave::testing
