// Feeds arbitrary bytes to the host's state-load call. An input that starts with the block magic
// is loaded as it is; any other input is loaded as it is (and must be ignored) and then as the
// XML text of a well-formed container, so that mutations of plain XML reach the tree code too.
//
// After each load every parameter must hold a finite value, and the state saved from the result,
// loaded into an instance whose every parameter differs from the defaults, must reproduce every
// value: nothing of a loaded state may be lost on the next save.
#include "engine/KestrelwaveAudioProcessor.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace
{
using kestrelwave::KestrelwaveAudioProcessor;

struct FuzzWorld
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    KestrelwaveAudioProcessor loader;
    KestrelwaveAudioProcessor checker;
    juce::MemoryBlock defaultState, editedState;

    FuzzWorld()
    {
        loader.getStateInformation (defaultState);

        for (auto* parameter : checker.getParameters())
            parameter->setValueNotifyingHost (parameter->getDefaultValue() < 0.5f ? 0.8f : 0.2f);

        checker.getStateInformation (editedState);
    }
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

void load (KestrelwaveAudioProcessor& processor, const void* data, size_t size)
{
    processor.setStateInformation (data, static_cast<int> (size > INT_MAX ? INT_MAX : size));
}

void load (KestrelwaveAudioProcessor& processor, const juce::MemoryBlock& block)
{
    load (processor, block.getData(), block.getSize());
}

[[noreturn]] void fail (const char* what, size_t index)
{
    std::fprintf (stderr, "state fuzzer: %s (parameter %zu)\n", what, index);
    std::abort();
}

void checkLoad (const void* data, size_t size)
{
    auto& loader = world->loader;
    load (loader, world->defaultState);
    load (loader, data, size);

    const auto loaded = rawValues (loader);

    for (size_t i = 0; i < loaded.size(); ++i)
        if (! std::isfinite (loaded[i]))
            fail ("non-finite value after a load", i);

    juce::MemoryBlock saved;
    loader.getStateInformation (saved);

    auto& checker = world->checker;
    load (checker, world->editedState);

    if (! checker.loadStateBlock (saved.getData(), static_cast<int> (saved.getSize())))
        fail ("a saved state was rejected", 0);

    const auto reloaded = rawValues (checker);

    // Going through a parameter's normalised form may move a value by a few units in the last
    // place (the skewed frequency ranges); anything more is a value lost on the way.
    for (size_t i = 0; i < loaded.size(); ++i)
        if (std::abs (reloaded[i] - loaded[i]) > 8.0f * std::numeric_limits<float>::epsilon() * std::max (1.0f, std::abs (loaded[i])))
            fail ("a value changed through save and load", i);
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // No data folder: nothing but the loader is exercised, and no support log is written.
    setenv ("XDG_CONFIG_HOME", "", 1);
    setenv ("HOME", "", 1);

    static FuzzWorld fuzzWorld;
    world = &fuzzWorld;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size >= 4 && std::memcmp (data, "VC2!", 4) == 0)
    {
        checkLoad (data, size);
        return 0;
    }

    auto& loader = world->loader;
    load (loader, world->defaultState);
    const auto before = rawValues (loader);
    load (loader, data, size);

    if (rawValues (loader) != before)
        fail ("a block without the magic changed the state", 0);

    juce::MemoryOutputStream block;
    block.writeInt (0x21324356);
    block.writeInt (static_cast<int> (size > INT_MAX ? INT_MAX : size));
    block.write (data, size);
    block.writeByte (0);
    checkLoad (block.getData(), block.getDataSize());
    return 0;
}
