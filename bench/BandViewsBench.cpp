// Message-thread cost of the band views: a band strip repaints entirely every 50 ms (five strips),
// the level meter every 33 ms. Paints go into an image, as the editor's window would receive them.
#include "components/BandControlComponent.h"
#include "components/LevelMeterComponent.h"
#include "components/look/KestrelwaveLookAndFeel.h"
#include "engine/KestrelwaveAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
using namespace kestrelwave;

// Builds one strip and, when asked, clicks every row header once. Both tick-and-paint cases share
// it, so they differ only in those clicks.
struct StripSetup
{
    explicit StripSetup (bool unfoldEverything)
    {
        // The strip is given the processor and its apvts. Because processor is declared before
        // strip, it is destroyed after the strip.
        strip = std::make_unique<BandControlComponent> (processor.apvts, processor, 2);
        strip->setLookAndFeel (&lookAndFeel);
        strip->setShowBandTint (true);
        strip->applySkin (&skinTable[0]);
        strip->setUIScale (1.0f);
        strip->setBounds (0, 0, 240, 508);
        // An initial tick runs before any header clicks, so the clicks land on a strip that has
        // already ticked once.
        strip->timerCallback();

        if (unfoldEverything)
        {
            auto& list = strip->getChainList();

            // Makes one press per module type, at x 60 and the vertical centre of that row's
            // header. The press goes straight to mouseDown, with no window and no matching
            // mouseUp.
            for (int type = 0; type < numChainModules; ++type)
            {
                const auto header = list.getRowHeaderBounds (type);
                const juce::Point<float> point (60.0f, static_cast<float> (header.getCentreY()));
                const auto now = juce::Time::getCurrentTime();
                const juce::MouseEvent press (juce::Desktop::getInstance().getMainMouseSource(), point, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                              &list, &list, now, point, now, 1, false);
                list.mouseDown (press);
            }
        }
    }

    // Clears the look-and-feel in the destructor body, while lookAndFeel is still alive.
    ~StripSetup() { strip->setLookAndFeel (nullptr); }

    KestrelwaveAudioProcessor processor;
    KestrelwaveLookAndFeel lookAndFeel;
    std::unique_ptr<BandControlComponent> strip;
};

void paintStrip (benchmark::State& state, bool unfoldEverything)
{
    StripSetup setup (unfoldEverything);
    // The image is the same size as the strip's bounds, so the whole strip lands in it.
    juce::Image image (juce::Image::ARGB, 240, 508, true);

    // Each iteration ticks, then repaints in full on a fresh Graphics context. Reading a pixel
    // keeps the paint from being optimised away.
    for (auto _ : state)
    {
        setup.strip->timerCallback();
        juce::Graphics g (image);
        setup.strip->paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (10, 10));
    }
}

void BM_BandStripTickAndPaint (benchmark::State& state) { paintStrip (state, false); }
void BM_BandStripTickAndPaintUnfolded (benchmark::State& state) { paintStrip (state, true); }

void BM_BandStripOpenAndClose (benchmark::State& state)
{
    KestrelwaveAudioProcessor processor;

    for (auto _ : state)
    {
        // Only construction, sizing and destruction are timed. The processor is built once outside
        // the loop, and no look-and-feel or skin is applied.
        BandControlComponent strip (processor.apvts, processor, 1);
        strip.setBounds (0, 0, 240, 508);
        benchmark::DoNotOptimize (&strip);
    }
}

void BM_LevelMeterTickAndPaint (benchmark::State& state)
{
    KestrelwaveAudioProcessor processor;
    LevelMeterComponent meter (processor);
    // The meter's own timer is stopped, so the only ticks are the ones the loop makes.
    meter.stopTimer();
    meter.setBounds (0, 0, 560, 40);
    processor.outputPeak[0].store (0.5f);
    processor.outputPeak[1].store (0.25f);
    juce::Image image (juce::Image::ARGB, 560, 40, true);

    for (auto _ : state)
    {
        meter.timerCallback();
        juce::Graphics g (image);
        // Only the meter's own paint is called, not paintEntireComponent, so no child components
        // are drawn.
        meter.paint (g);
        benchmark::DoNotOptimize (image.getPixelAt (10, 10));
    }
}
} // namespace

BENCHMARK (BM_BandStripTickAndPaint)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_BandStripTickAndPaintUnfolded)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_BandStripOpenAndClose)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_LevelMeterTickAndPaint)->Unit (benchmark::kMicrosecond);
