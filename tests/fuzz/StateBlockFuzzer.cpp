// Feeds arbitrary bytes to the host's state-load call and goes on with what loads as users do. An
// input that starts with the block magic is loaded as it is; any other input is loaded as it is
// (and must be ignored) and then as the XML text of a well-formed container, so that mutations of
// plain XML reach the tree code too.
//
// Each block is loaded into an instance that holds values other than the defaults, then once more
// (the same preset loaded twice). The load must leave every value finite and the tree holding each
// value exactly as its parameter does; the second load must change nothing; whether the block is
// taken must not depend on the instance (a fresh one, and the processor-free verdict, agree); a
// refused block changes nothing. Then a few values change, chosen by the input, and the state is
// saved, as it is and under the longest name a preset file gives: each save must load into an
// instance that holds other values and give every value and the name back.
#include "engine/KestrelwaveAudioProcessor.h"
#include "engine/StateBlockReader.h"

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
    KestrelwaveAudioProcessor loader, fresh, checker;
    juce::MemoryBlock defaultState, editedState;
    const juce::String longestPresetName = juce::String::repeatedString ("\"", 255);

    FuzzWorld()
    {
        fresh.getStateInformation (defaultState);

        for (auto* parameter : checker.getParameters())
            parameter->setValueNotifyingHost (parameter->getDefaultValue() < 0.5f ? 0.8f : 0.2f);

        checker.setPresetName ("Edited");
        checker.getStateInformation (editedState);
    }
};

FuzzWorld* world = nullptr;

[[noreturn]] void fail (const char* what, size_t index = 0)
{
    std::fprintf (stderr, "state fuzzer: %s (parameter %zu)\n", what, index);
    std::abort();
}

std::vector<juce::RangedAudioParameter*> parametersOf (KestrelwaveAudioProcessor& processor)
{
    std::vector<juce::RangedAudioParameter*> parameters;

    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            parameters.push_back (ranged);

    return parameters;
}

std::vector<float> rawValues (KestrelwaveAudioProcessor& processor)
{
    std::vector<float> values;

    for (const auto* parameter : parametersOf (processor))
        values.push_back (processor.apvts.getRawParameterValue (parameter->paramID)->load());

    return values;
}

bool load (KestrelwaveAudioProcessor& processor, const void* data, size_t size)
{
    return processor.loadStateBlock (data, static_cast<int> (size > INT_MAX ? INT_MAX : size));
}

bool load (KestrelwaveAudioProcessor& processor, const juce::MemoryBlock& block)
{
    return load (processor, block.getData(), block.getSize());
}

// The tree holds each value as its parameter does (the parameter's float; the tree's double may
// differ below a float's precision, as read from text): the next save writes what the audio uses.
// A band frequency (a skewed range without a grid) may be a few units in the last place off when
// the instance already held it: JUCE's conversions there settle only after a few rounds, and the
// tree's value loads again as the one the parameter holds.
void checkTreeAgreesWithParameters (KestrelwaveAudioProcessor& processor)
{
    const auto parameters = parametersOf (processor);

    for (size_t i = 0; i < parameters.size(); ++i)
    {
        const auto entry = kestrelwave::findParameterEntry (processor.apvts.state, parameters[i]->paramID);
        const auto held = processor.apvts.getRawParameterValue (parameters[i]->paramID)->load();
        const auto tolerance = parameters[i]->paramID.endsWith ("FreqHz") ? 8.0f * std::numeric_limits<float>::epsilon() * std::abs (held) : 0.0f;

        if (! entry.isValid() || ! (std::abs (static_cast<float> (entry.getProperty ("value")) - held) <= tolerance))
            fail ("the tree holds a value its parameter does not", i);
    }
}

// Going through a parameter's normalised form twice on a load may move a band frequency (a
// skewed range without a grid) by a few units in the last place; every other value comes back
// exactly.
void checkSameValues (KestrelwaveAudioProcessor& processor, const std::vector<float>& reloaded, const std::vector<float>& expected, const char* what)
{
    const auto parameters = parametersOf (processor);

    for (size_t i = 0; i < expected.size(); ++i)
    {
        const bool skewed = parameters[i]->paramID.endsWith ("FreqHz");
        const auto tolerance = skewed ? 8.0f * std::numeric_limits<float>::epsilon() * std::abs (expected[i]) : 0.0f;

        if (! (std::abs (reloaded[i] - expected[i]) <= tolerance))
            fail (what, i);
    }
}

// FNV-1a over the input: which values the user changes, and to what.
std::uint64_t hashOf (const void* data, size_t size)
{
    std::uint64_t hash = 14695981039346656037ull;

    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ static_cast<const std::uint8_t*> (data)[i]) * 1099511628211ull;

    return hash;
}

void checkLoad (const void* data, size_t size)
{
    auto& loader = world->loader;
    load (loader, world->editedState);
    const auto held = rawValues (loader);

    const bool taken = load (loader, data, size);
    const auto loaded = rawValues (loader);

    for (size_t i = 0; i < loaded.size(); ++i)
        if (! std::isfinite (loaded[i]))
            fail ("non-finite value after a load", i);

    if (! taken)
    {
        if (loaded != held)
            fail ("a refused block changed a value");
        if (loader.getPresetName() != "Edited")
            fail ("a refused block changed the name");
    }

    checkTreeAgreesWithParameters (loader);

    if (load (loader, data, size) != taken)
        fail ("the same block was taken once and refused the next time");

    if (rawValues (loader) != loaded)
        fail ("loading the same block again changed a value");

    checkTreeAgreesWithParameters (loader);

    load (world->fresh, world->defaultState);

    if (load (world->fresh, data, size) != taken)
        fail ("whether a block is taken depends on the values the instance holds");

    if (kestrelwave::isLoadableStateBlock (data, static_cast<int> (size > INT_MAX ? INT_MAX : size)) != taken)
        fail ("the processor-free verdict differs from the load's");

    if (! taken)
        return;

    // A user moves a few knobs (never the root note, whose band moves wait for a message loop).
    const auto parameters = parametersOf (loader);
    auto hash = hashOf (data, size);

    for (int knob = 0; knob < 5; ++knob)
    {
        auto* parameter = parameters[1 + hash % (parameters.size() - 1)];
        hash /= parameters.size();
        parameter->setValueNotifyingHost (static_cast<float> (hash % 1001) / 1000.0f);
        hash /= 1001;
    }

    const auto edited = rawValues (loader);
    const auto name = loader.getPresetName();
    juce::MemoryBlock saved, savedAsPreset;
    loader.getStateInformation (saved);
    loader.getStateInformationWithName (savedAsPreset, world->longestPresetName);

    auto& checker = world->checker;

    for (const auto* block : { &saved, &savedAsPreset })
    {
        load (checker, world->editedState);

        if (! load (checker, *block))
            fail ("a save of an accepted state was refused");

        checkSameValues (checker, rawValues (checker), edited, "a value changed through save and load");

        if (checker.getPresetName() != (block == &saved ? name : world->longestPresetName))
            fail ("the name changed through save and load");
    }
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

    if (load (loader, data, size) || rawValues (loader) != before)
        fail ("a block without the magic changed the state");

    juce::MemoryOutputStream block;
    block.writeInt (0x21324356);
    block.writeInt (static_cast<int> (size > INT_MAX ? INT_MAX : size));
    block.write (data, size);
    block.writeByte (0);
    checkLoad (block.getData(), block.getDataSize());
    return 0;
}
