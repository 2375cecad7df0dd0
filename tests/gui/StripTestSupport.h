#pragma once

#include "components/BandControlComponent.h"
#include "components/ChainList.h"
#include "components/look/KestrelwaveLookAndFeel.h"
#include "engine/KestrelwaveAudioProcessor.h"
#include "tests/gui/GuiTestSupport.h"

#include <map>
#include <memory>
#include <string>

namespace kestrelwave::testing
{
inline juce::RangedAudioParameter& bandParameter (KestrelwaveAudioProcessor& processor, int band, const char* suffix)
{
    auto* parameter = processor.apvts.getParameter (bandParameterId (band, suffix));
    jassert (parameter != nullptr);
    return *parameter;
}

inline float rawBandValue (KestrelwaveAudioProcessor& processor, int band, const char* suffix)
{
    return processor.apvts.getRawParameterValue (bandParameterId (band, suffix))->load();
}

// Sets a band parameter to a value in its own unit, as the host would.
inline void setBandValue (KestrelwaveAudioProcessor& processor, int band, const char* suffix, float value)
{
    auto& parameter = bandParameter (processor, band, suffix);
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (value));
}

// Every parameter's normalised value, to prove that something changed none of them.
inline std::map<juce::String, float> allParameterValues (KestrelwaveAudioProcessor& processor)
{
    std::map<juce::String, float> values;

    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            values[ranged->getParameterID()] = ranged->getValue();

    return values;
}

// Records what a parameter tells its listeners: value changes and gestures ("B" begin, "E" end).
struct ParameterRecorder : public juce::AudioProcessorParameter::Listener
{
    explicit ParameterRecorder (juce::AudioProcessorParameter& parameterToWatch) : parameter (parameterToWatch)
    {
        parameter.addListener (this);
    }

    ~ParameterRecorder() override { parameter.removeListener (this); }

    void parameterValueChanged (int, float) override { ++valueChanges; }
    void parameterGestureChanged (int, bool starting) override { gestures += starting ? "B" : "E"; }

    juce::AudioProcessorParameter& parameter;
    int valueChanges = 0;
    std::string gestures;
};

// Clicks a row header of a chain list at x (list pixels), in the header's vertical middle.
inline void clickRowHeader (ChainList& list, int moduleType, float x)
{
    const auto header = list.getRowHeaderBounds (moduleType);
    const juce::Point<float> point (x, static_cast<float> (header.getCentreY()));
    list.mouseDown (mouseEventAt (list, point));
    list.mouseUp (mouseEventAt (list, point));
}

inline void unfoldRow (ChainList& list, int moduleType)
{
    if (! list.getRow (moduleType).expanded)
        clickRowHeader (list, moduleType, 60.0f);
}

// A processor and one band strip drawn by the product's look-and-feel in a skin, as the editor sets it up.
struct StripHarness
{
    explicit StripHarness (int band = 0, int skinIndex = 0, float scale = 1.0f)
    {
        lookAndFeel.currentSkin = &skinAt (skinIndex);
        lookAndFeel.applySkinColours();
        strip = std::make_unique<BandControlComponent> (processor.apvts, processor, band);
        strip->setLookAndFeel (&lookAndFeel);
        strip->setShowBandTint (true);
        strip->applySkin (&skinAt (skinIndex));
        strip->setUIScale (scale);
    }

    ~StripHarness()
    {
        if (strip != nullptr)
            strip->setLookAndFeel (nullptr);
    }

    KestrelwaveAudioProcessor processor;
    KestrelwaveLookAndFeel lookAndFeel;
    std::unique_ptr<BandControlComponent> strip;
};
} // namespace kestrelwave::testing
