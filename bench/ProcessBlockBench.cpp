// processBlock cost at 48 kHz stereo with 512-sample blocks. Reports nanoseconds per sample
// and the real-time factor (seconds of audio processed per second of CPU).
#include "engine/KestrelwaveAudioProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cmath>

namespace
{
constexpr double benchSampleRate = 48000.0;
constexpr int benchBlockSize = 512;

void fillNoise (juce::AudioBuffer<float>& buffer, juce::Random& random)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, 0.5f * (random.nextFloat() * 2.0f - 1.0f));
}

void runProcessBlock (benchmark::State& state, kestrelwave::KestrelwaveAudioProcessor& processor)
{
    processor.prepareToPlay (benchSampleRate, benchBlockSize);
    juce::AudioBuffer<float> source (2, benchBlockSize), buffer (2, benchBlockSize);
    juce::Random random (1234);
    fillNoise (source, random);
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        buffer.makeCopyOf (source, true);
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    const double samples = static_cast<double> (state.iterations()) * benchBlockSize;
    state.SetItemsProcessed (static_cast<int64_t> (samples));
    state.counters["ns_per_sample"] = benchmark::Counter (samples * 1.0e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime_x"] = benchmark::Counter (samples / benchSampleRate, benchmark::Counter::kIsRate);
}

void BM_DefaultPatch (benchmark::State& state)
{
    kestrelwave::KestrelwaveAudioProcessor processor;
    runProcessBlock (state, processor);
}
BENCHMARK (BM_DefaultPatch);
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
