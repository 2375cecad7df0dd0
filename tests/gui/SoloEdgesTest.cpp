// A soloed band's range seen from all its sides at once: the band strip's slider, the region the
// EQ curve draws and grabs, and what the audio band-pass lets through.
#include "tests/engine/AudioTestSupport.h"
#include "tests/gui/EqCurveTestSupport.h"
#include "tests/gui/StripTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kestrelwave;
using namespace kestrelwave::testing;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// Band 2 on its own at 1000 Hz (a flat bell, so only the band-pass shapes the sound) with
// "SoloWidth" 2, its strip and the curve on one processor.
struct SoloEdges : public EqCurveFixture
{
    std::unique_ptr<BandControlComponent> strip;

    void SetUp() override
    {
        EqCurveFixture::SetUp();
        setBand (2, 1000.0f, 0.0f);
        set (2, "SoloWidth", 2.0f);
        processor.prepareToPlay (sampleRate, blockSize);
        makeCurve();
        strip = std::make_unique<BandControlComponent> (processor.apvts, processor, 2);
        strip->setBounds (0, 0, 212, 400);
    }

    float lowHz() const { return processor.soloLowHz[2].load(); }
    float highHz() const { return processor.soloHighHz[2].load(); }
    float xAt (float hz) const { return plotX + curve->frequencyToX (hz, plotW); }
    double gainDbAt (double hz) { return measureSineGainDb (processor, hz, sampleRate, blockSize, 1.5); }
    juce::Image paintCurve() { return curve->createComponentSnapshot (curve->getLocalBounds(), false); }
};
} // namespace

TEST_F (SoloEdges, OneRangeForTheSliderTheDrawnRegionItsGrabsAndTheBandPass)
{
    // Soloing hands the strip's range to the engine at once: "SoloWidth" 2 reaches two octaves
    // on each side, as a saved state or automation has always meant.
    set (2, "Solo", 1.0f);
    auto& slider = strip->getSoloRangeSlider();
    EXPECT_TRUE (slider.isVisible());
    EXPECT_FLOAT_EQ (slider.lowPosition, 0.25f);
    EXPECT_FLOAT_EQ (slider.highPosition, 0.75f);
    EXPECT_NEAR (lowHz(), 250.0f, 0.05f);
    EXPECT_NEAR (highHz(), 4000.0f, 0.5f);

    // The curve grabs the edges where they are drawn, and nothing half-way to them.
    for (const auto hz : { 500.0f, 2000.0f })
    {
        press ({ xAt (hz), 100.0f });
        EXPECT_EQ (curve->getSoloEdgeBand(), -1) << hz;
        release ({ xAt (hz), 100.0f });
    }

    press ({ xAt (4000.0f) - 7.0f, 200.0f });
    EXPECT_EQ (curve->getSoloEdgeBand(), 2);
    EXPECT_TRUE (curve->isSoloEdgeUpper());
    release ({ xAt (4000.0f), 200.0f });

    // Dragging the lower edge from 250 to 500 Hz moves the drawn region and the audible band at
    // once, and "SoloWidth" becomes the mean reach, (1 + 2) / 2 octaves. (The pictures come before
    // any audio, so that no analyser line lies in them.)
    const auto before = paintCurve();
    press ({ xAt (250.0f) + 3.0f, 120.0f });
    ASSERT_EQ (curve->getSoloEdgeBand(), 2);
    ASSERT_FALSE (curve->isSoloEdgeUpper());
    drag ({ xAt (500.0f), 120.0f });

    EXPECT_NEAR (lowHz(), 500.0f, 2.5f); // events carry whole pixels
    EXPECT_NEAR (highHz(), 4000.0f, 0.5f);
    EXPECT_NEAR (get (2, "SoloWidth"), 1.5f, 1.0e-4f);
    release ({ xAt (500.0f), 120.0f });

    const auto after = paintCurve();
    const auto outside = juce::roundToInt (xAt (350.0f)), inside = juce::roundToInt (xAt (700.0f));
    EXPECT_GT (before.getPixelAt (outside, 90).getRed(), after.getPixelAt (outside, 90).getRed() + 10) << "the tint left 350 Hz";
    EXPECT_EQ (before.getPixelAt (inside, 90), after.getPixelAt (inside, 90));

    EXPECT_LT (gainDbAt (250.0), -11.0); // an octave below a second-order high-pass
    EXPECT_NEAR (gainDbAt (500.0), -3.0, 0.5);
    EXPECT_NEAR (gainDbAt (4000.0), -3.0, 0.5);

    // The strip's handles take the range over on their next tick and keep it.
    strip->timerCallback();
    EXPECT_NEAR (slider.lowPosition, 0.375f, 0.002f);
    EXPECT_FLOAT_EQ (slider.highPosition, 0.75f);
    EXPECT_NEAR (lowHz(), 500.0f, 2.5f);
    EXPECT_NEAR (highHz(), 4000.0f, 0.5f);

    // The edge now grabs at its new place; dragged across the band frequency it stops at the
    // narrowest reach the slider allows (0.48 octave).
    press ({ xAt (lowHz()), 40.0f });
    ASSERT_EQ (curve->getSoloEdgeBand(), 2);
    drag ({ xAt (3000.0f), 40.0f });
    release ({ xAt (3000.0f), 40.0f });
    EXPECT_NEAR (lowHz(), 1000.0f / std::pow (2.0f, 0.48f), 0.5f);
    strip->timerCallback();
    EXPECT_NEAR (slider.lowPosition, TwoHandleSlider::lowLimit, 0.002f);

    // And the other way round: the slider's own drag moves what the curve draws and grabs.
    slider.mouseDown (mouseEventAt (slider, { 0.75f * 184.0f, 7.0f }));
    slider.mouseDrag (mouseEventAt (slider, { 0.875f * 184.0f, 7.0f }, 1, juce::Point<float> (0.75f * 184.0f, 7.0f)));
    slider.mouseUp (mouseEventAt (slider, { 0.875f * 184.0f, 7.0f }, 1, juce::Point<float> (0.75f * 184.0f, 7.0f)));
    EXPECT_NEAR (highHz(), 8000.0f, 1.0f);
    press ({ xAt (8000.0f), 100.0f });
    EXPECT_EQ (curve->getSoloEdgeBand(), 2);
    EXPECT_TRUE (curve->isSoloEdgeUpper());
}

// A lower edge below 20 Hz is drawn on the plot's left border: the high-pass stays there too
// instead of the whole band-pass falling back to half the width around the band frequency.
TEST_F (SoloEdges, AnEdgeBelowTwentyHertzKeepsTheBandPassOnTheOtherEdge)
{
    set (2, "FreqHz", 60.0f);
    set (2, "Solo", 1.0f);
    EXPECT_NEAR (lowHz(), 15.0f, 0.01f);
    EXPECT_NEAR (highHz(), 240.0f, 0.05f);

    EXPECT_NEAR (gainDbAt (240.0), -3.0, 0.5);
    press ({ plotX + 2.0f, 100.0f });
    EXPECT_EQ (curve->getSoloEdgeBand(), 2);
    EXPECT_FALSE (curve->isSoloEdgeUpper());
}
