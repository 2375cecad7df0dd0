/*
 * Builds the factory Anti-Key presets as state blocks and writes each one as a file.
 * makeAntiKeyPresetBlock fills a ValueTree of PARAM children under the processor's state type,
 * turns it into XML and then into JUCE's binary XML format. writeAntiKeyPresetFile passes that
 * block to writeFileReplacing, and the folder overloads run it once per table entry.
 */
#include "editor/presets/FactoryAntiKeyPresets.h"

#include "editor/presets/PresetFileIO.h"
#include "editor/presets/PresetFolders.h"
#include "engine/AntiKeyManager.h"
#include "engine/KestrelwaveAudioProcessor.h"
#include "engine/ProductVersion.h"
#include "engine/ParameterLayout.h"

namespace kestrelwave::presets
{
namespace
{
// The factory files carry the layout version they were first written with; loads do not read it.
constexpr int factoryStateVersion = 3;

// Appends a PARAM child carrying the value widened to 64 bits.
void addParamElement (juce::ValueTree& tree, const juce::String& id, float value)
{
    // The null undo manager keeps building the tree out of any undo history.
    juce::ValueTree param ("PARAM");
    param.setProperty ("id", id, nullptr);
    // Table values such as -4.0f or 31.0f are exact in both float and double, so widening them
    // changes nothing.
    param.setProperty ("value", static_cast<double> (value), nullptr);
    tree.appendChild (param, nullptr);
}
} // namespace

float factoryBandFrequency (int band) noexcept
{
    // The root argument 0 is the same value written as rootNote in each block, so the stored
    // frequencies fit the stored root.
    return static_cast<float> (antiKeyBandFrequency (band, 0, false));
}

juce::MemoryBlock makeAntiKeyPresetBlock (const juce::String& name, int intervalMode, int customMask,
                                          const std::array<float, numBands>& gains)
{
    juce::ValueTree tree (KestrelwaveAudioProcessor::stateType);
    tree.setProperty ("pluginVersion", productVersion, nullptr);
    tree.setProperty ("stateVersion", factoryStateVersion, nullptr);
    tree.setProperty ("presetName", name, nullptr);

    addParamElement (tree, ids::rootNote, 0.0f);
    addParamElement (tree, ids::antiKeyEnabled, 1.0f);
    // The table's modes (0 to 3) and masks (up to 31) are small integers, so they stay exact as
    // floats.
    addParamElement (tree, ids::antiKeyIntervalMode, static_cast<float> (intervalMode));
    addParamElement (tree, ids::antiKeyCustomMask, static_cast<float> (customMask));
    addParamElement (tree, ids::antiKeyMinorMode, 0.0f);

    // Every band gets all four values. For "Kick Punch", band 0 gets -6 dB and bands 1 to 4 get 0
    // dB, all switched on in bell mode.
    for (int band = 0; band < numBands; ++band)
    {
        addParamElement (tree, bandParameterId (band, "FreqHz"), factoryBandFrequency (band));
        addParamElement (tree, bandParameterId (band, "Gain"), gains[static_cast<size_t> (band)]);
        addParamElement (tree, bandParameterId (band, "Enabled"), 1.0f);
        addParamElement (tree, bandParameterId (band, "Mode"), static_cast<float> (BandFilterMode::bell));
    }

    juce::MemoryBlock block;

    // When createXml gives nothing, the block stays empty; loadPresetUndoable refuses an empty
    // block, so such a file never loads.
    if (const auto xml = tree.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, block);

    return block;
}

bool writeAntiKeyPresetFile (const juce::File& file, const juce::String& name, int intervalMode, int customMask,
                             const std::array<float, numBands>& gains)
{
    return writeFileReplacing (file, makeAntiKeyPresetBlock (name, intervalMode, customMask, gains)).wasOk();
}

void writeFactoryAntiKeyPresets (const juce::File& folder)
{
    // An empty juce::File means there is no data folder; a path that is not a directory is skipped
    // as well.
    if (folder == juce::File() || ! folder.isDirectory())
        return;

    // Each file is named after its preset, for example "Kick Punch.kwpreset", so
    // presetNameFromFile gives back the table name. A failed write is ignored and the loop goes on
    // to the next entry.
    for (const auto& preset : antiKeyFactoryPresets)
        writeAntiKeyPresetFile (folder.getChildFile (juce::String (preset.name) + presetFileExtension),
                                preset.name, preset.antiKeyIntervalMode, preset.antiKeyCustomMask, preset.gains);
}

void writeFactoryAntiKeyPresets()
{
    // getAntiKeyPresetFolder creates the folder when it is missing, and returns empty when there
    // is no data folder.
    writeFactoryAntiKeyPresets (getAntiKeyPresetFolder());
}
} // namespace kestrelwave::presets
