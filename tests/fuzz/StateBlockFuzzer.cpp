// Feeds arbitrary bytes to the host's state-load call. Each input starts from the same baseline
// state. Afterwards every parameter must hold a finite value, and saving and loading the result
// again must reproduce every value (nothing of a loaded state may be lost on the next save).
#include "engine/KestrelwaveAudioProcessor.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
using kestrelwave::KestrelwaveAudioProcessor;

struct FuzzWorld
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    std::unique_ptr<KestrelwaveAudioProcessor> processor = std::make_unique<KestrelwaveAudioProcessor>();
    juce::MemoryBlock baseline;
};

FuzzWorld* world = nullptr;

std::vector<float> rawValues (KestrelwaveAudioProcessor& processor)
{
    std::vector<float> values;

    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            values.push_back (processor.apvts.getRawParameterValue (ranged->paramID)->load());

    return values;
}

[[noreturn]] void fail (const char* what, size_t index)
{
    std::fprintf (stderr, "state fuzzer: %s (parameter %zu)\n", what, index);
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // No data folder: nothing but the loader is exercised, and no support log is written.
    setenv ("XDG_CONFIG_HOME", "", 1);
    setenv ("HOME", "", 1);

    static FuzzWorld fuzzWorld;
    fuzzWorld.processor->getStateInformation (fuzzWorld.baseline);
    world = &fuzzWorld;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& processor = *world->processor;
    processor.setStateInformation (world->baseline.getData(), static_cast<int> (world->baseline.getSize()));
    processor.setStateInformation (data, static_cast<int> (size > INT_MAX ? INT_MAX : size));

    const auto loaded = rawValues (processor);

    for (size_t i = 0; i < loaded.size(); ++i)
        if (! std::isfinite (loaded[i]))
            fail ("non-finite value after a load", i);

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    processor.setStateInformation (world->baseline.getData(), static_cast<int> (world->baseline.getSize()));

    if (! processor.loadStateBlock (saved.getData(), static_cast<int> (saved.getSize())))
        fail ("a saved state was rejected", 0);

    const auto reloaded = rawValues (processor);

    for (size_t i = 0; i < loaded.size(); ++i)
        if (reloaded[i] != loaded[i])
            fail ("a value changed through save and load", i);

    return 0;
}
