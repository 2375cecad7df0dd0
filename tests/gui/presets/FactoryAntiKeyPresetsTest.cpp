/*
 * Checks the factory Anti-Key presets. writeFactoryAntiKeyPresets fills a ScratchConfig's Anti-Key
 * folder with five files. Each file is a binary state block whose XML holds 25 PARAM children in a
 * fixed order. A second write restores files that were overwritten or deleted. Loading a block
 * from makeAntiKeyPresetBlock changes only the parameters the preset lists. Removing the data
 * folder stops all writing. Each test builds its own ScratchConfig before writing, so files land
 * in its scratch folders.
 */
#include "engine/StateTestHelpers.h"
#include "gui/presets/ScratchConfig.h"

#include "editor/presets/FactoryAntiKeyPresets.h"
#include "editor/presets/PresetList.h"

#include <gtest/gtest.h>

using namespace statetest;

namespace
{
// One row of the expected table. `name` is both the file name stem and the presetName attribute.
// The other fields become antiKeyIntervalMode, antiKeyCustomMask and band0Gain to band4Gain.
struct ExpectedPreset
{
    const char* name;
    int intervalMode;
    int mask;
    std::array<double, 5> gains;
};

// The rows follow the order of antiKeyFactoryPresets; the load test takes index 1 and expects
// "Kick Punch".
const ExpectedPreset expectedPresets[] = {
    { "Vocal Cut-Through", 0, 31, { 0, -4, -3, -2, 0 } },
    { "Kick Punch", 1, 1, { -6, 0, 0, 0, 0 } },
    { "Bass Clarity", 2, 3, { -4, -4, 0, 0, 0 } },
    { "Mix Separation", 0, 31, { -2, -2, -2, -2, -2 } },
    { "Presence Boost", 3, 7, { 0, 0, -5, -4, 0 } },
};

// F#2, C#4, D#6, G#7, A#8 with the root on C.
constexpr std::array<double, 5> expectedFrequencies { 92.4986, 277.1826, 1244.5079, 3322.4375, 7458.6201 };

// Returns null if the file cannot be read. getXmlFromBinary also returns null when the bytes are
// not a binary XML block.
std::unique_ptr<juce::XmlElement> readPresetXml (const juce::File& file)
{
    juce::MemoryBlock block;
    if (! file.loadFileAsData (block))
        return nullptr;
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize()));
}
} // namespace

TEST (FactoryAntiKeyPresets, FilesHoldTheTableAsNumbers)
{
    const kestrelwave::testsupport::ScratchConfig config;
    kestrelwave::presets::writeFactoryAntiKeyPresets();

    const auto listed = kestrelwave::presets::scanPresetFolder (config.antiKeyFolder());
    // Exactly five listed entries means the writer adds no extra preset files.
    ASSERT_EQ (listed.size(), 5);

    for (const auto& expected : expectedPresets)
    {
        SCOPED_TRACE (expected.name);
        const auto xml = readPresetXml (config.antiKeyFolder().getChildFile (juce::String (expected.name) + ".kwpreset"));
        ASSERT_NE (xml, nullptr);

        EXPECT_EQ (xml->getTagName(), "KestrelwaveV5");
        EXPECT_EQ (xml->getStringAttribute ("pluginVersion"), "6.0.8.1");
        EXPECT_EQ (xml->getIntAttribute ("stateVersion"), 3);
        EXPECT_EQ (xml->getStringAttribute ("presetName"), expected.name);

        // Five global parameters come first, then four per band for bands 0 to 4. That gives 5 + 5
        // × 4 = 25, the child count checked below.
        std::vector<std::pair<juce::String, double>> expectedParams {
            { "rootNote", 0 }, { "antiKeyEnabled", 1 }, { "antiKeyIntervalMode", expected.intervalMode },
            { "antiKeyCustomMask", expected.mask }, { "antiKeyMinorMode", 0 }
        };

        for (size_t b = 0; b < 5; ++b)
        {
            const auto prefix = "band" + juce::String (b);
            // Every preset stores the same frequencies, because the root note is always written as
            // 0.
            expectedParams.push_back ({ prefix + "FreqHz", expectedFrequencies[b] });
            expectedParams.push_back ({ prefix + "Gain", expected.gains[b] });
            expectedParams.push_back ({ prefix + "Enabled", 1 });
            expectedParams.push_back ({ prefix + "Mode", 3 });
        }

        ASSERT_EQ (xml->getNumChildElements(), 25);

        for (int i = 0; i < 25; ++i)
        {
            const auto* param = xml->getChildElement (i);
            const auto& [id, value] = expectedParams[static_cast<size_t> (i)];
            EXPECT_EQ (param->getTagName(), "PARAM");
            EXPECT_EQ (param->getStringAttribute ("id"), id);
            // Values are stored as text. The 5e-4 tolerance covers the four-decimal rounding of
            // the expected frequencies.
            EXPECT_NEAR (param->getStringAttribute ("value").getDoubleValue(), value, 5e-4) << id;
        }
    }
}

// Rewriting the damaged file yields bytes equal to the first write, so the writer produces the
// same output each time. The deleted file reappears without any other file being added.
TEST (FactoryAntiKeyPresets, DamagedOrDeletedFilesComeBackAtTheNextWrite)
{
    const kestrelwave::testsupport::ScratchConfig config;
    kestrelwave::presets::writeFactoryAntiKeyPresets();

    const auto kick = config.antiKeyFolder().getChildFile ("Kick Punch.kwpreset");
    const auto bass = config.antiKeyFolder().getChildFile ("Bass Clarity.kwpreset");
    juce::MemoryBlock original;
    ASSERT_TRUE (kick.loadFileAsData (original));

    kick.replaceWithText ("my own preset");
    bass.deleteFile();
    kestrelwave::presets::writeFactoryAntiKeyPresets();

    juce::MemoryBlock rewritten;
    ASSERT_TRUE (kick.loadFileAsData (rewritten));
    EXPECT_EQ (rewritten, original);
    EXPECT_TRUE (bass.existsAsFile());

    // Nothing else lands in the folder.
    EXPECT_EQ (config.antiKeyFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 5);
}

// Only the listed parameters change; everything else keeps its value.
TEST (FactoryAntiKeyPresets, LoadingKickPunchSetsOnlyItsParameters)
{
    // Some of these values belong to parameters the preset lists and must be overwritten:
    // rootNote, band3Enabled, band1Mode and antiKeyMinorMode. The others are not listed and must
    // survive the load.
    KestrelwaveAudioProcessor p;
    setRaw (p, "rootNote", 4.0f);
    setRaw (p, "band0Q", 2.5f);
    setRaw (p, "band2Solo", 1.0f);
    setRaw (p, "masterMakeup", 3.0f);
    setRaw (p, "band3Enabled", 0.0f);
    setRaw (p, "band1Mode", 0.0f);
    setRaw (p, "antiKeyMinorMode", 1.0f);
    pumpMessages();

    const auto& kick = kestrelwave::presets::antiKeyFactoryPresets[1];
    ASSERT_TRUE (load (p, kestrelwave::presets::makeAntiKeyPresetBlock (kick.name, kick.antiKeyIntervalMode, kick.antiKeyCustomMask, kick.gains)));

    EXPECT_EQ (p.getPresetName(), "Kick Punch");
    EXPECT_FLOAT_EQ (raw (p, "rootNote"), 0.0f);
    EXPECT_FLOAT_EQ (raw (p, "antiKeyEnabled"), 1.0f);
    EXPECT_FLOAT_EQ (raw (p, "antiKeyMinorMode"), 0.0f);
    EXPECT_FLOAT_EQ (raw (p, "antiKeyIntervalMode"), 1.0f);
    EXPECT_FLOAT_EQ (raw (p, "band0Gain"), -6.0f);

    for (int b = 0; b < 5; ++b)
    {
        const auto prefix = "band" + juce::String (b);
        EXPECT_FLOAT_EQ (raw (p, prefix + "Mode"), 3.0f);
        EXPECT_FLOAT_EQ (raw (p, prefix + "Enabled"), 1.0f);
        // Parameters hold floats, so frequencies get a 0.01 Hz tolerance rather than an exact
        // match.
        EXPECT_NEAR (raw (p, prefix + "FreqHz"), expectedFrequencies[static_cast<size_t> (b)], 0.01);
    }

    EXPECT_FLOAT_EQ (raw (p, "band0Q"), 2.5f);
    EXPECT_FLOAT_EQ (raw (p, "band2Solo"), 1.0f);
    EXPECT_FLOAT_EQ (raw (p, "masterMakeup"), 3.0f);
    pumpMessages();
}

TEST (FactoryAntiKeyPresets, WithoutADataFolderNothingIsWritten)
{
    // Not const, because removeDataFolder changes it.
    kestrelwave::testsupport::ScratchConfig config;
    config.removeDataFolder();
    kestrelwave::presets::writeFactoryAntiKeyPresets();
    EXPECT_FALSE (config.antiKeyFolder().exists());
    // Checks that the writer does not fall back to a folder under the working directory when the
    // data folder is gone.
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("Fenwarp Audio").exists());
}
