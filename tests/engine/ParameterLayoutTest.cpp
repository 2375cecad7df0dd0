/*
 * Checks that the processor exposes its 184 host parameters in a fixed order, each with the ID,
 * name, type, range, label, choices, default and version hint set down in tables written
 * independently of the layout code. expectedHostOrder expands the nine global rows and the
 * per-band template into five bands by prefixing IDs and names. Further tests trace specific
 * values through JUCE's range arithmetic, such as snapping and skew, and check that the
 * processor's cached atomic pointers and its fresh state tree match the layout. The last test
 * checks the parameter reader helpers against non-finite and out-of-range stored numbers.
 */
#include "engine/KestrelwaveAudioProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <deque>
#include <limits>

using kestrelwave::KestrelwaveAudioProcessor;

namespace
{
// Selects which JUCE parameter class the host-order test expects after a dynamic_cast.
enum class Kind { boolean, choice, integer, floating };

// One expected parameter: a band row's id and name are suffixes that expectedHostOrder joins with
// the band prefix and band name.
struct Expected
{
    const char* id;
    Kind kind;
    const char* name;
    // Same fields as juce::NormalisableRange; an interval of 0 means continuous and a skew below 1
    // gives more of the 0–1 travel to low values.
    float minimum, maximum, interval, skew;
    float defaultValue;
    const char* label;
    std::vector<const char*> choices;
    // Compared against getVersionHint, so a parameter added in a later layout carries a higher
    // number here.
    int version;
};

// Written from the product's parameter table, independently of engine/ParameterLayout.cpp.
const std::vector<Expected> expectedGlobals {
    { "rootNote", Kind::choice, "Root Note", 0, 11, 1, 1, 0, "", { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" }, 1 },
    { "globalBypass", Kind::boolean, "Global Bypass", 0, 1, 1, 1, 0, "", {}, 1 },
    { "masterMakeup", Kind::floating, "Master Makeup", -12, 12, 0.1f, 1, 0, "dB", {}, 1 },
    { "masterDryWet", Kind::floating, "Master Dry/Wet", 0, 1, 0.01f, 1, 1, "%", {}, 1 },
    { "masterOutputTrim", Kind::floating, "Master Output Trim", -12, 12, 0.1f, 1, 0, "dB", {}, 2 },
    { "antiKeyEnabled", Kind::boolean, "Anti-Key Enabled", 0, 1, 1, 1, 0, "", {}, 3 },
    { "antiKeyIntervalMode", Kind::choice, "Anti-Key Interval Mode", 0, 4, 1, 1, 0, "",
      { "All 5 clashes (auto)", "Tritone only", "Min 2nd + Tritone", "Top 3 clashes", "Custom" }, 3 },
    { "antiKeyCustomMask", Kind::integer, "Anti-Key Custom Mask", 0, 31, 1, 1, 31, "", {}, 3 },
    { "antiKeyMinorMode", Kind::boolean, "Anti-Key Minor Mode", 0, 1, 1, 1, 0, "", {}, 4 },
};

// Shared by the four chain-slot rows; their defaults 0 to 3 give the slots the order Sat, Comp,
// Lim, SC.
const std::vector<const char*> chainTexts { "Sat", "Comp", "Lim", "SC" };

// FreqHz default is filled per band below (NaN here).
const std::vector<Expected> expectedBand {
    { "Enabled", Kind::boolean, " Enabled", 0, 1, 1, 1, 1, "", {}, 1 },
    { "Solo", Kind::boolean, " Solo", 0, 1, 1, 1, 0, "", {}, 1 },
    { "SoloWidth", Kind::floating, " Solo Width", 0.5f, 4, 0.1f, 1, 0.5f, "oct", {}, 1 },
    { "MSMode", Kind::choice, " MS Mode", 0, 2, 1, 1, 0, "", { "Stereo", "Mid", "Side" }, 1 },
    { "FreqHz", Kind::floating, " Freq", 20, 20000, 0, 0.25f, NAN, "Hz", {}, 1 },
    { "Gain", Kind::floating, " Gain", -24, 24, 0.1f, 1, 0, "dB", {}, 1 },
    { "Q", Kind::floating, " Q", 0.1f, 10, 0.01f, 0.5f, 0.707f, "", {}, 1 },
    { "Mode", Kind::choice, " Mode", 0, 3, 1, 1, 3, "", { "HPF", "LPF", "Shelf", "Bell" }, 1 },
    { "Saturation", Kind::floating, " Saturation", 0, 1, 0.01f, 1, 0, "", {}, 1 },
    { "CompEnabled", Kind::boolean, " Comp", 0, 1, 1, 1, 0, "", {}, 1 },
    { "CompThreshold", Kind::floating, " Threshold", -60, 0, 0.5f, 1, -20, "dB", {}, 1 },
    { "CompRatio", Kind::floating, " Ratio", 1, 20, 0.1f, 0.5f, 4, ":1", {}, 1 },
    { "CompAttack", Kind::floating, " Attack", 0.1f, 100, 0.1f, 0.5f, 10, "ms", {}, 1 },
    { "CompRelease", Kind::floating, " Release", 10, 1000, 1, 0.5f, 100, "ms", {}, 1 },
    { "CompMakeup", Kind::floating, " Makeup", -12, 12, 0.1f, 1, 0, "dB", {}, 1 },
    { "ScEnabled", Kind::boolean, " SC", 0, 1, 1, 1, 0, "", {}, 1 },
    { "ScType", Kind::choice, " SC Type", 0, 1, 1, 1, 0, "", { "Internal", "External" }, 1 },
    { "ScMix", Kind::floating, " SC Mix", 0, 1, 0.01f, 1, 1, "%", {}, 1 },
    { "ScRate", Kind::choice, " SC Rate", 0, 5, 1, 1, 2, "", { "1/16", "1/8", "1/4", "1/2", "1/1", "2 bar" }, 1 },
    { "ScPunch", Kind::floating, " SC Punch", 0, 1, 0.01f, 1, 0.5f, "", {}, 1 },
    { "SatType", Kind::choice, " Sat Type", 0, 4, 1, 1, 0, "", { "Tube", "Tape", "Overdrive", "Soft Clip", "Transistor" }, 1 },
    { "FilterSlope", Kind::choice, " Filter Slope", 0, 6, 1, 1, 1, "", { "6", "12", "24", "48", "96", "120", "128" }, 1 },
    { "Chain0", Kind::choice, " Chain Slot 0", 0, 3, 1, 1, 0, "", chainTexts, 1 },
    { "Chain1", Kind::choice, " Chain Slot 1", 0, 3, 1, 1, 1, "", chainTexts, 1 },
    { "Chain2", Kind::choice, " Chain Slot 2", 0, 3, 1, 1, 2, "", chainTexts, 1 },
    { "Chain3", Kind::choice, " Chain Slot 3", 0, 3, 1, 1, 3, "", chainTexts, 1 },
    { "LimEnabled", Kind::boolean, " Limiter", 0, 1, 1, 1, 0, "", {}, 1 },
    { "LimCeiling", Kind::floating, " Ceiling", -30, 0, 0.1f, 1, 0, "dB", {}, 1 },
    { "LimRelease", Kind::floating, " Lim Release", 1, 500, 0.5f, 0.4f, 50, "ms", {}, 1 },
    { "LimTruePeak", Kind::boolean, " True Peak", 0, 1, 1, 1, 0, "", {}, 1 },
    { "DynEQEnabled", Kind::boolean, " DynEQ", 0, 1, 1, 1, 0, "", {}, 1 },
    { "DynEQThreshold", Kind::floating, " DynEQ Threshold", -60, 0, 0.5f, 1, -20, "dB", {}, 1 },
    { "DynEQRatio", Kind::floating, " DynEQ Ratio", 1, 10, 0.1f, 0.5f, 2, ":1", {}, 1 },
    { "DynEQAttack", Kind::floating, " DynEQ Attack", 0.1f, 100, 0.1f, 0.5f, 10, "ms", {}, 1 },
    { "DynEQRelease", Kind::floating, " DynEQ Release", 10, 500, 1, 0.5f, 50, "ms", {}, 1 },
};

// Indexed by band number; each entry prefixes the band rows' names, whose leading space separates
// the two parts.
const char* const bandNameTable[] { "Body", "Definition", "Color", "Presence", "Air" };
// Each default is twice the one before it, and each replaces the NaN FreqHz default for its band.
const double bandFrequencyDefaults[] { 32.7031956626, 65.4063913251, 130.8127826503, 261.6255653006, 523.2511306012 };

// Host order is every global row first, then all 35 band rows for band 0, then band 1, and so on;
// 9 + 5 × 35 = 184.
std::vector<Expected> expectedHostOrder()
{
    auto rows = expectedGlobals;

    for (int band = 0; band < 5; ++band)
    {
        for (auto row : expectedBand)
        {
            // A deque never moves existing elements when it grows, so the c_str pointers stored in
            // earlier rows stay valid; being static, it outlives the returned vector.
            static std::deque<std::string> storage; // keeps the composed texts alive
            storage.push_back ("band" + std::to_string (band) + row.id);
            row.id = storage.back().c_str();
            storage.push_back (std::string (bandNameTable[band]) + row.name);
            row.name = storage.back().c_str();

            // NaN marks the only default that varies by band; all other rows keep the template's
            // value.
            if (std::isnan (row.defaultValue))
                row.defaultValue = static_cast<float> (bandFrequencyDefaults[band]);

            rows.push_back (row);
        }
    }

    return rows;
}

// Each test gets a newly constructed processor, so every parameter starts at its default.
class ParameterLayoutTest : public testing::Test
{
protected:
    KestrelwaveAudioProcessor processor;
};
} // namespace

TEST_F (ParameterLayoutTest, HostSeesAll184ParametersWithTheTableSettings)
{
    const auto expected = expectedHostOrder();
    const auto& parameters = processor.getParameters();
    // Both the processor and the expected table must have 184 entries; the table check guards
    // against rows being added to or removed from the template.
    ASSERT_EQ (parameters.size(), 184);
    ASSERT_EQ (expected.size(), 184u);

    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto& row = expected[i];
        SCOPED_TRACE (row.id);
        // Every parameter must be a RangedAudioParameter, since the range and ID checks below need
        // that interface.
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameters[static_cast<int> (i)]);
        ASSERT_NE (ranged, nullptr);

        EXPECT_EQ (ranged->paramID, juce::String (row.id));
        // getName(100) allows names up to 100 characters, so the full name is compared without
        // truncation.
        EXPECT_EQ (ranged->getName (100), juce::String (row.name));
        EXPECT_EQ (ranged->getVersionHint(), row.version);
        EXPECT_EQ (ranged->getLabel(), juce::String (row.label));

        const auto& range = ranged->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, row.minimum);
        EXPECT_FLOAT_EQ (range.end, row.maximum);
        EXPECT_FLOAT_EQ (range.interval, row.interval);
        EXPECT_FLOAT_EQ (range.skew, row.skew);

        // Choice parameters also have their option texts compared in order, because the stored
        // value is an index into them.
        switch (row.kind)
        {
            case Kind::boolean: EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (ranged), nullptr); break;
            case Kind::integer: EXPECT_NE (dynamic_cast<juce::AudioParameterInt*> (ranged), nullptr); break;
            case Kind::floating: EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (ranged), nullptr); break;
            case Kind::choice:
            {
                auto* choice = dynamic_cast<juce::AudioParameterChoice*> (ranged);
                ASSERT_NE (choice, nullptr);
                ASSERT_EQ (choice->choices.size(), static_cast<int> (row.choices.size()));
                for (size_t c = 0; c < row.choices.size(); ++c)
                    EXPECT_EQ (choice->choices[static_cast<int> (c)], juce::String (row.choices[c]));
                break;
            }
        }

        // Default, both as the raw value the engine reads and in normalised form. JUCE snaps a
        // default to the parameter's interval, so the Q default of 0.707 is seen as 0.71.
        const float legalDefault = range.snapToLegalValue (row.defaultValue);
        // Compares with a tolerance relative to the default's magnitude, so a default of 20,000 Hz
        // may differ by 2 while small values may differ by 1e-4.
        const float rawValue = processor.apvts.getRawParameterValue (row.id)->load();
        EXPECT_NEAR (rawValue, legalDefault, 1.0e-4f * std::max (1.0f, std::abs (legalDefault)));
        // getDefaultValue is normalised, so the snapped default goes through the same range before
        // comparison.
        EXPECT_NEAR (ranged->getDefaultValue(), range.convertTo0to1 (legalDefault), 1.0e-6f);
        EXPECT_TRUE (ranged->isAutomatable());
    }
}

TEST_F (ParameterLayoutTest, TenthAndLastParametersByName)
{
    const auto& parameters = processor.getParameters();
    // Index 9 is the first parameter after the nine globals, the first band-0 row; index 183 is
    // the last row of band 4.
    auto* tenth = dynamic_cast<juce::RangedAudioParameter*> (parameters[9]);
    auto* last = dynamic_cast<juce::RangedAudioParameter*> (parameters[183]);
    ASSERT_NE (tenth, nullptr);
    ASSERT_NE (last, nullptr);
    EXPECT_EQ (tenth->paramID, "band0Enabled");
    EXPECT_EQ (tenth->getName (100), "Body Enabled");
    EXPECT_EQ (last->paramID, "band4DynEQRelease");
    EXPECT_EQ (last->getName (100), "Air DynEQ Release");
}

TEST_F (ParameterLayoutTest, QDefaultIsTheLegalValueNearest0707)
{
    // 0.707 snaps to 0.1 + 0.01 × round(60.7) = 0.71.
    EXPECT_NEAR (processor.apvts.getRawParameterValue ("band0Q")->load(), 0.71f, 1.0e-5f);
}

TEST_F (ParameterLayoutTest, FrequencySkewMapsHalfwayTo1268Hz)
{
    auto* freq = processor.apvts.getParameter ("band2FreqHz");
    ASSERT_NE (freq, nullptr);
    // With skew 0.25, a normalised 0.5 maps to 20 + 19,980 × 0.5^4 = 20 + 1,248.75 = 1,268.75 Hz;
    // the interval is 0, so nothing is snapped.
    freq->setValueNotifyingHost (0.5f);
    EXPECT_NEAR (processor.apvts.getRawParameterValue ("band2FreqHz")->load(), 1268.75f, 0.01f);
}

TEST_F (ParameterLayoutTest, CustomMaskTakesOnlyIntegersUpTo31)
{
    auto* mask = processor.apvts.getParameter ("antiKeyCustomMask");
    ASSERT_NE (mask, nullptr);
    // An integer parameter rounds 12.4 to 12, and the top of the normalised range gives 31, the
    // mask's maximum.
    mask->setValueNotifyingHost (mask->convertTo0to1 (12.4f));
    EXPECT_EQ (processor.apvts.getRawParameterValue ("antiKeyCustomMask")->load(), 12.0f);
    mask->setValueNotifyingHost (1.0f);
    EXPECT_EQ (processor.apvts.getRawParameterValue ("antiKeyCustomMask")->load(), 31.0f);
}

TEST_F (ParameterLayoutTest, CachedPointersFollowTheirParameters)
{
    EXPECT_EQ (processor.rootNoteParam, processor.apvts.getRawParameterValue ("rootNote"));
    EXPECT_EQ (processor.globalBypassParam, processor.apvts.getRawParameterValue ("globalBypass"));
    EXPECT_EQ (processor.masterMakeupParam, processor.apvts.getRawParameterValue ("masterMakeup"));
    EXPECT_EQ (processor.masterDryWetParam, processor.apvts.getRawParameterValue ("masterDryWet"));
    EXPECT_EQ (processor.masterOutputTrimParam, processor.apvts.getRawParameterValue ("masterOutputTrim"));

    for (int band = 0; band < kestrelwave::numBands; ++band)
    {
        const auto& pointers = processor.bandParams[static_cast<size_t> (band)];
        for (const auto& slot : kestrelwave::bandPointerSlots)
        {
            SCOPED_TRACE (kestrelwave::bandParameterId (band, slot.suffix).toStdString());
            // bandPointerSlots lists member pointers into each band's pointer struct; each must be
            // set and must be the same atomic the state tree hands out for that ID.
            EXPECT_NE (pointers.*(slot.member), nullptr);
            EXPECT_EQ (pointers.*(slot.member), processor.apvts.getRawParameterValue (kestrelwave::bandParameterId (band, slot.suffix)));
        }

        // The chain-slot defaults are 0 to 3 in slot order, so each cached slot reads its own
        // index.
        for (int slot = 0; slot < 4; ++slot)
            EXPECT_EQ (pointers.chainSlot (slot)->load(), static_cast<float> (slot));
    }
}

TEST_F (ParameterLayoutTest, FreshStateTreeListsParametersInHostOrder)
{
    // A fresh tree has the KestrelwaveV5 type, no properties of its own, and one PARAM child per
    // parameter in host order.
    const auto state = processor.apvts.copyState();
    EXPECT_TRUE (state.hasType ("KestrelwaveV5"));
    EXPECT_EQ (state.getNumProperties(), 0);
    ASSERT_EQ (state.getNumChildren(), 184);

    const auto& parameters = processor.getParameters();
    for (int i = 0; i < 184; ++i)
    {
        const auto child = state.getChild (i);
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
        EXPECT_TRUE (child.hasType ("PARAM"));
        EXPECT_EQ (child["id"].toString(), ranged->paramID);
        ASSERT_TRUE (child.hasProperty ("value"));
        // A child's value matches the live raw value, so the tree holds plain, unnormalised
        // values.
        EXPECT_FLOAT_EQ (static_cast<float> (child["value"]), processor.apvts.getRawParameterValue (ranged->paramID)->load());
    }
}

// What a crafted state or a careless host can leave in a parameter: no number means nothing for
// any parameter and reads as the fallback; an enormous number holds to the end of a choice's
// range instead of going through an int conversion that is undefined for it.
TEST (ParameterReaders, GiveTheFallbackForNoNumberAndHoldChoicesToTheirRange)
{
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<float>::infinity();

    struct Case
    {
        float stored;
        float raw;   // readRaw with fallback 7.5
        // Expected results: finite values pass through readRaw, readChoice truncates toward zero
        // and clamps to 0 to 3, and non-finite values give each reader its fallback.
        int choice;  // readChoice with fallback 2, maximum 3
        bool on;     // readSwitch with fallback true
    };

    const Case cases[] {
        { 0.0f, 0.0f, 0, false },        { 1.0f, 1.0f, 1, true },         { 2.9f, 2.9f, 2, true },
        { -0.5f, -0.5f, 0, false },      { 5.0f, 5.0f, 3, true },         { nan, 7.5f, 2, true },
        { inf, 7.5f, 2, true },          { -inf, 7.5f, 2, true },         { 1.0e30f, 1.0e30f, 3, true },
        { -1.0e30f, -1.0e30f, 0, false }, { 3.0e9f, 3.0e9f, 3, true },    { -3.0e9f, -3.0e9f, 0, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored);
        const std::atomic<float> value { c.stored };
        EXPECT_EQ (kestrelwave::readRaw (&value, 7.5f), c.raw);
        EXPECT_EQ (kestrelwave::readChoice (&value, 2, 3), c.choice);
        // Zero and negative values read as off, and every positive value in the table reads as on.
        EXPECT_EQ (kestrelwave::readSwitch (&value, true), c.on);
    }

    // A null pointer, such as a parameter that does not exist, gives every reader its fallback.
    EXPECT_EQ (kestrelwave::readRaw (nullptr, 7.5f), 7.5f);
    EXPECT_EQ (kestrelwave::readChoice (nullptr, 2, 3), 2);
    EXPECT_TRUE (kestrelwave::readSwitch (nullptr, true));
}
