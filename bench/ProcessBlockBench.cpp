// processBlock cost at 48 kHz stereo with 512-sample blocks: the default patch, five bells, each
// module on its own (on every band), and a full load. Reports nanoseconds per sample and the
// real-time factor (seconds of audio processed per second of CPU). The BM_Block64 runs time every
// 64-sample block on its own: the block that completes an analyser frame carries the transform and
// is the slowest; its cost is reported as a share of the block's duration (1.33 ms).
#include "engine/AnalyserTransform.h"
#include "engine/KestrelwaveAudioProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace
{
using kestrelwave::KestrelwaveAudioProcessor;

// Every processBlock case runs at this rate. runSmallBlocks keeps the rate but uses its own
// 64-sample block.
constexpr double benchSampleRate = 48000.0;
constexpr int benchBlockSize = 512;

// Fills every channel with uniform noise in [-0.5, 0.5): nextFloat gives [0, 1), which is mapped
// to [-1, 1) and then halved.
void fillNoise (juce::AudioBuffer<float>& buffer, juce::Random& random)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, 0.5f * (random.nextFloat() * 2.0f - 1.0f));
}

// Takes a raw value in the parameter's own units and converts it to 0..1 before notifying the
// host. An unknown id is ignored without notice.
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

// Applies the patch before prepareToPlay, then times processBlock on the same 512-sample stereo
// noise block each iteration.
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
        // processBlock writes in place, so the buffer is refilled from source each time. Otherwise
        // each block would process the previous block's output.
        buffer.makeCopyOf (source, true);
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    const double samples = static_cast<double> (state.iterations()) * benchBlockSize;
    state.SetItemsProcessed (static_cast<int64_t> (samples));
    // Both counters are rates over the timed seconds, and kInvert turns samples times 1e-9 per
    // second into nanoseconds per sample. For 512000 samples in 0.01 s that is 0.01 / 0.000512 =
    // 19.5 ns per sample, and realtime_x is (512000 / 48000) / 0.01 = 1067.
    state.counters["ns_per_sample"] = benchmark::Counter (samples * 1.0e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime_x"] = benchmark::Counter (samples / benchSampleRate, benchmark::Counter::kIsRate);
}

// Five bells, +6 dB, Q 1.41, 100 Hz .. 8 kHz.
void fiveBells (KestrelwaveAudioProcessor& p)
{
    // Holds one frequency per band, indexed by band number, so numBands must not exceed these five
    // entries.
    const float frequencies[] { 100.0f, 300.0f, 1000.0f, 3000.0f, 8000.0f };

    for (int band = 0; band < kestrelwave::numBands; ++band)
    {
        setParameter (p, kestrelwave::bandParameterId (band, "FreqHz"), frequencies[band]);
        setParameter (p, kestrelwave::bandParameterId (band, "Gain"), 6.0f);
        setParameter (p, kestrelwave::bandParameterId (band, "Q"), 1.41f);
    }
}

void highPass128 (KestrelwaveAudioProcessor& p)
{
    // These values are raw, in each parameter's own units, and setParameter converts them.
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
    // Sets only one solo parameter, addressed by its literal id rather than through
    // bandParameterId.
    setParameter (p, "band2Solo", 1.0f);
}

void fullLoad (KestrelwaveAudioProcessor& p)
{
    // Applies seven patches in turn; no two of them set the same parameter. fiveBells, externalKey
    // and solo are left out.
    highPass128 (p);
    dynamicEq (p);
    saturation (p);
    compressor (p);
    limiterTruePeak (p);
    pump (p);
    midSide (p);
}

// Every 64-sample block timed on its own, one analyser frame (32 blocks) per iteration.
void runSmallBlocks (benchmark::State& state, const Patch& patch)
{
    constexpr int blockSize = 64;
    // Gives the number of 64-sample blocks in one analyser frame. The 32 blocks stated above
    // correspond to an FFT size of 2048.
    constexpr int blocksPerFrame = KestrelwaveAudioProcessor::analyserFftSize / blockSize;
    // 64 / 48000 = 1.33 ms, the duration each block's timing is divided by.
    constexpr double blockSeconds = blockSize / benchSampleRate;

    KestrelwaveAudioProcessor processor;
    patch (processor);
    processor.prepareToPlay (benchSampleRate, blockSize);

    // source holds a whole frame of noise, and each block copies its own 64-sample slice of it
    // into buffer.
    juce::AudioBuffer<float> source (2, blockSize * blocksPerFrame), buffer (2, blockSize);
    juce::Random random (1234);
    fillNoise (source, random);
    juce::MidiBuffer midi;
    std::vector<double> frameBlocks, otherBlocks;

    // One untimed frame first: the first blocks after preparation touch cold memory.
    for (int block = 0; block < blocksPerFrame; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, source, ch, block * blockSize, blockSize);
        processor.processBlock (buffer, midi);
    }

    for (auto _ : state)
    {
        for (int block = 0; block < blocksPerFrame; ++block)
        {
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, source, ch, block * blockSize, blockSize);

            // Decided before the call, from the FIFO index the block starts at. With a size of
            // 2048, an index of 1984 plus 64 reaches 2048, so that block goes to frameBlocks.
            const auto completesFrame = processor.analyserFifoIndex + blockSize >= KestrelwaveAudioProcessor::analyserFftSize;
            const auto start = std::chrono::steady_clock::now();
            processor.processBlock (buffer, midi);
            // Each block's time is stored as a fraction of blockSeconds: 0.4 ms gives 0.3.
            const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
            (completesFrame ? frameBlocks : otherBlocks).push_back (seconds / blockSeconds);
        }
    }

    // Picks the value at floor(fraction * size), clamped to the last element, using nth_element,
    // which reorders the vector in place. Taking a second percentile from frameBlocks still works
    // because only the order changes. For 200 values, 0.5 gives index 100 and 0.99 gives index
    // 198; an empty vector gives 0.
    const auto percentile = [] (std::vector<double>& values, double fraction)
    {
        if (values.empty())
            return 0.0;
        const auto index = std::min (values.size() - 1, static_cast<size_t> (fraction * static_cast<double> (values.size())));
        std::nth_element (values.begin(), values.begin() + static_cast<long> (index), values.end());
        return values[index];
    };

    // Shares of the block's duration, in per cent. The slowest block is the frame block's 99th
    // percentile: a plain maximum on a shared machine measures the scheduler rather than the code.
    state.counters["frame_block_pct"] = 100.0 * percentile (frameBlocks, 0.5);
    state.counters["frame_block_p99_pct"] = 100.0 * percentile (frameBlocks, 0.99);
    state.counters["other_block_pct"] = 100.0 * percentile (otherBlocks, 0.5);
}

// The analyser's transform alone, one 2048-sample frame per iteration: JUCE's FFT as the
// processor used it (all 2048 magnitudes), JUCE's FFT with only the 1024 magnitudes handed on,
// and the real-input transform the processor uses now.
std::array<float, 4096> analyserTestFrame()
{
    // The frame has 4096 floats because JUCE's in-place 2048-point transforms need twice the size.
    // Only the first 2048 are filled; the rest stay zero.
    std::array<float, 4096> frame {};
    juce::Random random (99);
    for (size_t j = 0; j < 2048; ++j)
        frame[j] = random.nextFloat() - 0.5f;
    return frame;
}

void BM_AnalyserJuceAllBins (benchmark::State& state)
{
    juce::dsp::FFT fft (11);
    const auto source = analyserTestFrame();
    auto data = source;

    for (auto _ : state)
    {
        // The transforms work in place, so the 2048 input samples are restored each iteration.
        std::copy (source.begin(), source.begin() + 2048, data.begin());
        fft.performFrequencyOnlyForwardTransform (data.data(), false);
        benchmark::DoNotOptimize (data.data());
    }
}

void BM_AnalyserJuceUsedBins (benchmark::State& state)
{
    juce::dsp::FFT fft (11);
    const auto source = analyserTestFrame();
    auto data = source;

    for (auto _ : state)
    {
        std::copy (source.begin(), source.begin() + 2048, data.begin());
        fft.performRealOnlyForwardTransform (data.data(), false);
        // The real-only transform leaves interleaved real and imaginary pairs. Magnitude k goes to
        // data[k] after data[2k] and data[2k+1] are read; those were not overwritten, since every
        // earlier write went below index k.
        for (size_t k = 0; k < 1024; ++k)
            data[k] = std::sqrt (data[2 * k] * data[2 * k] + data[2 * k + 1] * data[2 * k + 1]);
        benchmark::DoNotOptimize (data.data());
    }
}

void BM_AnalyserRealInput (benchmark::State& state)
{
    kestrelwave::AnalyserTransform transform;
    const auto source = analyserTestFrame();
    auto data = source;

    for (auto _ : state)
    {
        std::copy (source.begin(), source.begin() + 2048, data.begin());
        // Input and output are the same array, as in the two JUCE cases.
        transform.computeMagnitudes (data.data(), data.data());
        benchmark::DoNotOptimize (data.data());
    }
}

// The same patch on a mono instance (the buffer keeps two channels; the second is ignored).
Patch inMono (Patch patch)
{
    // The patch is captured by value. The layout is set first (one mono input, a second input bus
    // disabled and one mono output), then the patch is applied.
    return [patch] (KestrelwaveAudioProcessor& p)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::mono());
        layout.inputBuses.add (juce::AudioChannelSet::disabled());
        layout.outputBuses.add (juce::AudioChannelSet::mono());
        p.setBusesLayout (layout);
        patch (p);
    };
}

void registerAll()
{
    const std::pair<const char*, Patch> patches[] {
        { "BM_DefaultPatch", [] (KestrelwaveAudioProcessor&) {} },
        { "BM_FiveBells", fiveBells },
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
        { "BM_HighPass128Mono", inMono (highPass128) },
        { "BM_FullLoadMono", inMono (fullLoad) },
    };

    for (const auto& [name, patch] : patches)
        benchmark::RegisterBenchmark (name, [patch = patch] (benchmark::State& state) { runProcessBlock (state, patch); });

    benchmark::RegisterBenchmark ("BM_AnalyserJuceAllBins", BM_AnalyserJuceAllBins);
    benchmark::RegisterBenchmark ("BM_AnalyserJuceUsedBins", BM_AnalyserJuceUsedBins);
    benchmark::RegisterBenchmark ("BM_AnalyserRealInput", BM_AnalyserRealInput);

    benchmark::RegisterBenchmark ("BM_Block64_DefaultPatch", [] (benchmark::State& state) { runSmallBlocks (state, [] (KestrelwaveAudioProcessor&) {}); });
    benchmark::RegisterBenchmark ("BM_Block64_FullLoad", [] (benchmark::State& state) { runSmallBlocks (state, fullLoad); });
}
} // namespace

int main (int argc, char** argv)
{
    // Keeps JUCE initialised around registration and every benchmark run, since each case
    // constructs a processor.
    juce::ScopedJuceInitialiser_GUI juce;
    registerAll();
    // Initialize parses the command-line flags, such as the benchmark filter, before
    // RunSpecifiedBenchmarks picks from what registerAll added.
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
