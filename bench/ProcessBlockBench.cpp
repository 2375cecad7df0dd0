// processBlock cost at 48 kHz stereo with 512-sample blocks: the default patch, each module on
// its own (on every band), and a full load. Reports nanoseconds per sample and the real-time
// factor (seconds of audio processed per second of CPU).
#include "engine/KestrelwaveAudioProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <functional>

namespace
{
using kestrelwave::KestrelwaveAudioProcessor;

constexpr double benchSampleRate = 48000.0;
constexpr int benchBlockSize = 512;

void fillNoise (juce::AudioBuffer<float>& buffer, juce::Random& random)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, 0.5f * (random.nextFloat() * 2.0f - 1.0f));
}

void setParameter (KestrelwaveAudioProcessor& processor, const juce::String& id, float rawValue)
{
    if (auto* parameter = processor.apvts.getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (rawValue));
}

void setAllBands (KestrelwaveAudioProcessor& processor, const char* suffix, float rawValue)
{
    for (int band = 0; band < kestrelwave::numBands; ++band)
        setParameter (processor, kestrelwave::bandParameterId (band, suffix), rawValue);
}

using Patch = std::function<void (KestrelwaveAudioProcessor&)>;

void runProcessBlock (benchmark::State& state, const Patch& patch)
{
    KestrelwaveAudioProcessor processor;
    patch (processor);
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

void highPass128 (KestrelwaveAudioProcessor& p)
{
    setAllBands (p, "Mode", 0.0f);
    setAllBands (p, "FilterSlope", 6.0f);
}

void dynamicEq (KestrelwaveAudioProcessor& p)
{
    setAllBands (p, "DynEQEnabled", 1.0f);
    setAllBands (p, "DynEQThreshold", -30.0f);
}

void saturation (KestrelwaveAudioProcessor& p)
{
    setAllBands (p, "Saturation", 0.5f);
    setAllBands (p, "SatType", 0.0f);
}

void compressor (KestrelwaveAudioProcessor& p)
{
    setAllBands (p, "CompEnabled", 1.0f);
    setAllBands (p, "CompThreshold", -30.0f);
}

void limiterTruePeak (KestrelwaveAudioProcessor& p)
{
    setAllBands (p, "LimEnabled", 1.0f);
    setAllBands (p, "LimCeiling", -9.0f);
    setAllBands (p, "LimTruePeak", 1.0f);
}

void pump (KestrelwaveAudioProcessor& p)
{
    setAllBands (p, "ScEnabled", 1.0f);
    setAllBands (p, "ScRate", 0.0f);
}

void externalKey (KestrelwaveAudioProcessor& p)
{
    setAllBands (p, "ScEnabled", 1.0f);
    setAllBands (p, "ScType", 1.0f);
}

void midSide (KestrelwaveAudioProcessor& p)
{
    setAllBands (p, "MSMode", 1.0f);
}

void solo (KestrelwaveAudioProcessor& p)
{
    setParameter (p, "band2Solo", 1.0f);
}

void fullLoad (KestrelwaveAudioProcessor& p)
{
    highPass128 (p);
    dynamicEq (p);
    saturation (p);
    compressor (p);
    limiterTruePeak (p);
    pump (p);
    midSide (p);
}

void registerAll()
{
    const std::pair<const char*, Patch> patches[] {
        { "BM_DefaultPatch", [] (KestrelwaveAudioProcessor&) {} },
        { "BM_HighPass128", highPass128 },
        { "BM_DynamicEq", dynamicEq },
        { "BM_Saturation", saturation },
        { "BM_Compressor", compressor },
        { "BM_LimiterTruePeak", limiterTruePeak },
        { "BM_Pump", pump },
        { "BM_ExternalKey", externalKey },
        { "BM_MidSide", midSide },
        { "BM_Solo", solo },
        { "BM_FullLoad", fullLoad },
    };

    for (const auto& [name, patch] : patches)
        benchmark::RegisterBenchmark (name, [patch = patch] (benchmark::State& state) { runProcessBlock (state, patch); });
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    registerAll();
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
