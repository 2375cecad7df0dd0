// Cost of one EQ curve frame at the editor's size (1056 x 242): a timer tick and a full paint into
// an image, with a fresh analyser frame every time and all five bands active. The timer runs at
// 30 Hz on a GUI thread that a host shares with every other plug-in, so a frame should stay well
// under 4 ms. Also a tick and the repaint of only what it asked to repaint, as a window would
// paint it, at 100 % and 125 %: what moving audio costs while nothing else changes.
#include "components/EQCurveComponent.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace
{
using kestrelwave::EQCurveComponent;
using kestrelwave::KestrelwaveAudioProcessor;

void setBandParameter (KestrelwaveAudioProcessor& processor, int band, const char* suffix, float rawValue)
{
    if (auto* parameter = processor.apvts.getParameter (kestrelwave::bandParameterId (band, suffix)))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (rawValue));
}

void setUpFiveBands (KestrelwaveAudioProcessor& processor)
{
    struct Band
    {
        float hz, gainDb, mode, slope, msMode;
    };

    const Band bands[] { { 40.0f, 0.0f, 0.0f, 6.0f, 0.0f }, { 180.0f, 5.0f, 3.0f, 1.0f, 0.0f }, { 700.0f, -4.0f, 2.0f, 1.0f, 1.0f },
                         { 3200.0f, 8.0f, 3.0f, 1.0f, 2.0f }, { 14000.0f, -2.0f, 1.0f, 3.0f, 0.0f } };

    for (int band = 0; band < kestrelwave::numBands; ++band)
    {
        const auto& b = bands[band];
        setBandParameter (processor, band, "Enabled", 1.0f);
        setBandParameter (processor, band, "FreqHz", b.hz);
        setBandParameter (processor, band, "Gain", b.gainDb);
        setBandParameter (processor, band, "Mode", b.mode);
        setBandParameter (processor, band, "FilterSlope", b.slope);
        setBandParameter (processor, band, "MSMode", b.msMode);
        setBandParameter (processor, band, "CompEnabled", 1.0f);
    }

    setBandParameter (processor, 3, "Solo", 1.0f);
    processor.soloLowHz[3] = 1600.0f;
    processor.soloHighHz[3] = 7000.0f;
}

// A processor with five bands in use and its curve view at the editor's size, ticked by hand.
struct PreparedCurve
{
    PreparedCurve()
    {
        processor.prepareToPlay (48000.0, 512);
        setUpFiveBands (processor);
        curve.setSize (1056, 242);
        curve.stopTimer();
    }

    KestrelwaveAudioProcessor processor;
    EQCurveComponent curve { processor };
};

// A noisy, pink-like magnitude frame, different every call, as the audio thread would hand over.
void writeAnalyserFrame (KestrelwaveAudioProcessor& processor, juce::Random& random)
{
    for (size_t bin = 0; bin < processor.analyserMagnitudes.size(); ++bin)
        processor.analyserMagnitudes[bin] = 400.0f / std::sqrt (static_cast<float> (bin) + 1.0f) * (0.5f + random.nextFloat());
}

void runPaint (benchmark::State& state, bool changeBandEveryFrame)
{
    PreparedCurve prepared;
    auto& processor = prepared.processor;
    auto& curve = prepared.curve;

    juce::Image image (juce::Image::ARGB, curve.getWidth(), curve.getHeight(), true);
    juce::Random random (7);
    float gain = 5.0f;

    for (auto _ : state)
    {
        writeAnalyserFrame (processor, random);

        // As during a node drag: one band moves every frame.
        if (changeBandEveryFrame)
        {
            gain = gain > 10.0f ? 5.0f : gain + 0.1f;
            setBandParameter (processor, 1, "Gain", gain);
        }

        curve.timerCallback();
        juce::Graphics g (image);
        curve.paintEntireComponent (g, false);
        benchmark::DoNotOptimize (image.getPixelAt (500, 100));
    }
}
// Collects the areas a component asks to repaint, in place of a window.
struct RepaintRecorder : public juce::CachedComponentImage
{
    juce::RectangleList<int> areas;

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { areas.add ({ 0, 0, 1 << 16, 1 << 16 }); return true; }
    bool invalidate (const juce::Rectangle<int>& area) override { areas.add (area); return true; }
    void releaseResources() override {}
};

void runRepaint (benchmark::State& state, float scale)
{
    PreparedCurve prepared;
    auto& processor = prepared.processor;
    auto& curve = prepared.curve;
    curve.setVisible (true);

    auto recorderOwner = std::make_unique<RepaintRecorder>();
    auto* recorder = recorderOwner.get();
    curve.setCachedComponentImage (recorderOwner.release()); // owned by the curve from here on

    juce::Image image (juce::Image::ARGB, juce::roundToInt (1056.0f * scale), juce::roundToInt (242.0f * scale), true);
    juce::Random random (7);

    const auto tickAndRepaint = [&]
    {
        writeAnalyserFrame (processor, random);
        recorder->areas.clear();
        curve.timerCallback();

        if (recorder->areas.isEmpty())
            return;

        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        g.reduceClipRegion (recorder->areas);
        curve.paint (g);
    };

    // The first frames repaint everything while the smoothing fills in.
    for (int frame = 0; frame < 60; ++frame)
        tickAndRepaint();

    for (auto _ : state)
    {
        tickAndRepaint();
        benchmark::DoNotOptimize (image.getPixelAt (500, 100));
    }
}
} // namespace

static void BM_EqCurvePaint (benchmark::State& state)
{
    runPaint (state, false);
}
BENCHMARK (BM_EqCurvePaint)->Unit (benchmark::kMillisecond);

static void BM_EqCurvePaintWhileABandMoves (benchmark::State& state)
{
    runPaint (state, true);
}
BENCHMARK (BM_EqCurvePaintWhileABandMoves)->Unit (benchmark::kMillisecond);

static void BM_EqCurveAnalyserRepaint (benchmark::State& state)
{
    runRepaint (state, static_cast<float> (state.range (0)) / 100.0f);
}
BENCHMARK (BM_EqCurveAnalyserRepaint)->Arg (100)->Arg (125)->Unit (benchmark::kMillisecond);
