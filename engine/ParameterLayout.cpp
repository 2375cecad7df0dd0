/*
 * Builds the plug-in's parameter layout from two tables: a global table added once, and a band
 * table repeated for each band. The band copies get "band<n>" ID prefixes and are named after
 * their band. Each row's kind selects the JUCE parameter class, and float rows get a normalisable
 * range with interval and skew. bandPointerSlots pairs band ID suffixes with members of
 * BandParameterPointers, which the processor walks to cache raw value atomics. A suffix missing
 * from the band table finds no parameter. The order in which rows are added is the host's
 * parameter order, which the processor also uses for its state tree.
 */
#include "engine/ParameterLayout.h"

#include "engine/RootNote.h"

namespace kestrelwave
{
using Kind = ParameterKind;

// Joins the parts with no separator. For example, band 3 and "Gain" give "band3Gain".
juce::String bandParameterId (int band, const char* suffix)
{
    return "band" + juce::String (band) + suffix;
}

// The function-local static is built once, on first use, and C++ guarantees that initialisation is
// thread-safe. Each row carries a version hint that goes into its ParameterID.
const std::vector<ParameterDefinition>& globalParameterDefinitions()
{
    static const std::vector<ParameterDefinition> table {
        { ids::rootNote, Kind::choice, "Root Note", 0, 0, 0, 1, 0, "",
          juce::StringArray (noteNames.data(), static_cast<int> (noteNames.size())), 1 },
        { ids::globalBypass, Kind::boolean, "Global Bypass", 0, 1, 1, 1, 0, "", {}, 1 },
        { ids::masterMakeup, Kind::floating, "Master Makeup", -12, 12, 0.1f, 1, 0, "dB", {}, 1 },
        { ids::masterDryWet, Kind::floating, "Master Dry/Wet", 0, 1, 0.01f, 1, 1, "%", {}, 1 },
        { ids::masterOutputTrim, Kind::floating, "Master Output Trim", -12, 12, 0.1f, 1, 0, "dB", {}, 2 },
        { ids::antiKeyEnabled, Kind::boolean, "Anti-Key Enabled", 0, 1, 1, 1, 0, "", {}, 3 },
        { ids::antiKeyIntervalMode, Kind::choice, "Anti-Key Interval Mode", 0, 0, 0, 1, 0, "",
          { "All 5 clashes (auto)", "Tritone only", "Min 2nd + Tritone", "Top 3 clashes", "Custom" }, 3 },
        { ids::antiKeyCustomMask, Kind::integer, "Anti-Key Custom Mask", 0, 31, 1, 1, 31, "", {}, 3 },
        { ids::antiKeyMinorMode, Kind::boolean, "Anti-Key Minor Mode", 0, 1, 1, 1, 0, "", {}, 4 },
    };
    return table;
}

// All four chain-slot rows share one list of module names.
const std::vector<ParameterDefinition>& bandParameterDefinitions()
{
    static const juce::StringArray chainModules { "Sat", "Comp", "Lim", "SC" };

    // Each band name starts with a space because createParameterLayout puts the band's name in
    // front of it. The FreqHz default in this table is never used, because each band replaces it
    // with its own frequency.
    static const std::vector<ParameterDefinition> table {
        { "Enabled", Kind::boolean, " Enabled", 0, 1, 1, 1, 1 },
        { "Solo", Kind::boolean, " Solo", 0, 1, 1, 1, 0 },
        { "SoloWidth", Kind::floating, " Solo Width", 0.5f, 4, 0.1f, 1, 0.5f, "oct" },
        { "MSMode", Kind::choice, " MS Mode", 0, 0, 0, 1, 0, "", { "Stereo", "Mid", "Side" } },
        { "FreqHz", Kind::floating, " Freq", 20, 20000, 0, 0.25f, 0, "Hz" },
        { "Gain", Kind::floating, " Gain", -24, 24, 0.1f, 1, 0, "dB" },
        { "Q", Kind::floating, " Q", 0.1f, 10, 0.01f, 0.5f, 0.707f },
        { "Mode", Kind::choice, " Mode", 0, 0, 0, 1, 3, "", { "HPF", "LPF", "Shelf", "Bell" } },
        { "Saturation", Kind::floating, " Saturation", 0, 1, 0.01f, 1, 0 },
        { "CompEnabled", Kind::boolean, " Comp", 0, 1, 1, 1, 0 },
        { "CompThreshold", Kind::floating, " Threshold", -60, 0, 0.5f, 1, -20, "dB" },
        { "CompRatio", Kind::floating, " Ratio", 1, 20, 0.1f, 0.5f, 4, ":1" },
        { "CompAttack", Kind::floating, " Attack", 0.1f, 100, 0.1f, 0.5f, 10, "ms" },
        { "CompRelease", Kind::floating, " Release", 10, 1000, 1, 0.5f, 100, "ms" },
        { "CompMakeup", Kind::floating, " Makeup", -12, 12, 0.1f, 1, 0, "dB" },
        { "ScEnabled", Kind::boolean, " SC", 0, 1, 1, 1, 0 },
        { "ScType", Kind::choice, " SC Type", 0, 0, 0, 1, 0, "", { "Internal", "External" } },
        { "ScMix", Kind::floating, " SC Mix", 0, 1, 0.01f, 1, 1, "%" },
        { "ScRate", Kind::choice, " SC Rate", 0, 0, 0, 1, 2, "", { "1/16", "1/8", "1/4", "1/2", "1/1", "2 bar" } },
        { "ScPunch", Kind::floating, " SC Punch", 0, 1, 0.01f, 1, 0.5f },
        { "SatType", Kind::choice, " Sat Type", 0, 0, 0, 1, 0, "", { "Tube", "Tape", "Overdrive", "Soft Clip", "Transistor" } },
        { "FilterSlope", Kind::choice, " Filter Slope", 0, 0, 0, 1, 1, "", { "6", "12", "24", "48", "96", "120", "128" } },
        { "Chain0", Kind::choice, " Chain Slot 0", 0, 0, 0, 1, 0, "", chainModules },
        { "Chain1", Kind::choice, " Chain Slot 1", 0, 0, 0, 1, 1, "", chainModules },
        { "Chain2", Kind::choice, " Chain Slot 2", 0, 0, 0, 1, 2, "", chainModules },
        { "Chain3", Kind::choice, " Chain Slot 3", 0, 0, 0, 1, 3, "", chainModules },
        { "LimEnabled", Kind::boolean, " Limiter", 0, 1, 1, 1, 0 },
        { "LimCeiling", Kind::floating, " Ceiling", -30, 0, 0.1f, 1, 0, "dB" },
        { "LimRelease", Kind::floating, " Lim Release", 1, 500, 0.5f, 0.4f, 50, "ms" },
        { "LimTruePeak", Kind::boolean, " True Peak", 0, 1, 1, 1, 0 },
        { "DynEQEnabled", Kind::boolean, " DynEQ", 0, 1, 1, 1, 0 },
        { "DynEQThreshold", Kind::floating, " DynEQ Threshold", -60, 0, 0.5f, 1, -20, "dB" },
        { "DynEQRatio", Kind::floating, " DynEQ Ratio", 1, 10, 0.1f, 0.5f, 2, ":1" },
        { "DynEQAttack", Kind::floating, " DynEQ Attack", 0.1f, 100, 0.1f, 0.5f, 10, "ms" },
        { "DynEQRelease", Kind::floating, " DynEQ Release", 10, 500, 1, 0.5f, 50, "ms" },
    };
    return table;
}

// Gives note 0 in octave band + 1, the same value the processor uses as its FreqHz fallback.
float bandDefaultFrequency (int band)
{
    return static_cast<float> (noteToFrequency (0, band + 1));
}

namespace
{
// Booleans count a default above 0.5 as on. Choice defaults are cut to an integer index. Integer
// rows cut their minimum, maximum and default to int.
std::unique_ptr<juce::RangedAudioParameter> makeParameter (const ParameterDefinition& row,
                                                           const juce::String& id,
                                                           const juce::String& name,
                                                           float defaultValue)
{
    const juce::ParameterID parameterId { id, row.versionHint };

    switch (row.kind)
    {
        case Kind::boolean:
            return std::make_unique<juce::AudioParameterBool> (parameterId, name, defaultValue > 0.5f);

        case Kind::choice:
            return std::make_unique<juce::AudioParameterChoice> (parameterId, name, row.choices,
                                                                 static_cast<int> (defaultValue));

        case Kind::integer:
            return std::make_unique<juce::AudioParameterInt> (parameterId, name,
                                                              static_cast<int> (row.minimum),
                                                              static_cast<int> (row.maximum),
                                                              static_cast<int> (defaultValue));

        // Floating rows break out to the constructor below the switch, so the function returns a
        // parameter for every kind.
        case Kind::floating:
            break;
    }

    // The interval and skew shape the range the host sees, and the label shows as the value's
    // unit.
    return std::make_unique<juce::AudioParameterFloat> (
        parameterId, name,
        juce::NormalisableRange<float> (row.minimum, row.maximum, row.interval, row.skew),
        defaultValue,
        juce::AudioParameterFloatAttributes().withLabel (row.label));
}
} // namespace

// The nine globals come first, then band 0's thirty-five rows, then band 1's, and so on. So band
// 1's first parameter has index 9 + 35 = 44.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (const auto& row : globalParameterDefinitions())
        layout.add (makeParameter (row, row.id, row.name, row.defaultValue));

    for (int band = 0; band < numBands; ++band)
    {
        // Worked out once per band and used only by the FreqHz row.
        const float frequencyDefault = bandDefaultFrequency (band);

        for (const auto& row : bandParameterDefinitions())
        {
            // Only the FreqHz row takes the per-band default; every other row keeps the table's
            // value.
            const bool isFrequency = juce::String (row.id) == "FreqHz";
            // For example, band 0's "Gain" row gets the ID "band0Gain" and the name bandNames[0] +
            // " Gain".
            layout.add (makeParameter (row,
                                       bandParameterId (band, row.id),
                                       juce::String (bandNames[static_cast<size_t> (band)]) + row.name,
                                       isFrequency ? frequencyDefault : row.defaultValue));
        }
    }

    return layout;
}

// The slots can appear in any order, because lookups go by ID, but each suffix must be an ID in
// the band table. The thirty-five entries here cover the thirty-five band rows.
const std::array<BandPointerSlot, numBandParameters> bandPointerSlots { {
    { "Enabled", &BandParameterPointers::enabled },
    { "CompEnabled", &BandParameterPointers::compEnabled },
    { "Mode", &BandParameterPointers::mode },
    { "Gain", &BandParameterPointers::gain },
    { "Q", &BandParameterPointers::q },
    { "FreqHz", &BandParameterPointers::freqHz },
    { "Saturation", &BandParameterPointers::saturation },
    { "Solo", &BandParameterPointers::solo },
    { "SoloWidth", &BandParameterPointers::soloWidth },
    { "MSMode", &BandParameterPointers::msMode },
    { "CompThreshold", &BandParameterPointers::compThreshold },
    { "CompRatio", &BandParameterPointers::compRatio },
    { "CompAttack", &BandParameterPointers::compAttack },
    { "CompRelease", &BandParameterPointers::compRelease },
    { "CompMakeup", &BandParameterPointers::compMakeup },
    { "ScEnabled", &BandParameterPointers::scEnabled },
    { "ScType", &BandParameterPointers::scType },
    { "ScMix", &BandParameterPointers::scMix },
    { "ScRate", &BandParameterPointers::scRate },
    { "ScPunch", &BandParameterPointers::scPunch },
    { "SatType", &BandParameterPointers::satType },
    { "Chain0", &BandParameterPointers::chain0 },
    { "Chain1", &BandParameterPointers::chain1 },
    { "Chain2", &BandParameterPointers::chain2 },
    { "Chain3", &BandParameterPointers::chain3 },
    { "LimEnabled", &BandParameterPointers::limEnabled },
    { "LimCeiling", &BandParameterPointers::limCeiling },
    { "LimRelease", &BandParameterPointers::limRelease },
    { "LimTruePeak", &BandParameterPointers::limTruePeak },
    { "DynEQEnabled", &BandParameterPointers::dynEqEnabled },
    { "DynEQThreshold", &BandParameterPointers::dynEqThreshold },
    { "DynEQRatio", &BandParameterPointers::dynEqRatio },
    { "DynEQAttack", &BandParameterPointers::dynEqAttack },
    { "DynEQRelease", &BandParameterPointers::dynEqRelease },
    { "FilterSlope", &BandParameterPointers::filterSlope },
} };

// Slot numbers 0 to 3 map to the chain pointers, and any other number gives nullptr. For example,
// chainSlot (4) returns nullptr.
std::atomic<float>* BandParameterPointers::chainSlot (int slot) const noexcept
{
    switch (slot)
    {
        case 0: return chain0;
        case 1: return chain1;
        case 2: return chain2;
        case 3: return chain3;
        default: return nullptr;
    }
}
} // namespace kestrelwave
