/*
 * Builds the preset folder paths under the platform's product data folder, creating them when
 * needed. Also derives preset names and Save file names from files.
 */
#include "editor/presets/PresetFolders.h"

#include "engine/Platform.h"

namespace kestrelwave::presets
{
namespace
{
// The folder is returned even when createDirectory fails; an empty File is passed through
// untouched.
juce::File createdFolder (const juce::File& folder)
{
    if (folder != juce::File() && ! folder.isDirectory())
        folder.createDirectory();

    return folder;
}

// Only builds the path and creates nothing, so the Anti-Key getter can test it for emptiness
// first.
juce::File presetFolderPath()
{
    const auto productFolder = platform::getProductDataFolder();

    if (productFolder == juce::File())
        return {};

    return productFolder.getChildFile (presetFolderName);
}
} // namespace

juce::File getPresetFolder()
{
    return createdFolder (presetFolderPath());
}

juce::File getAntiKeyPresetFolder()
{
    const auto presetFolder = presetFolderPath();

    if (presetFolder == juce::File())
        return {};

    // Creating the subfolder also creates the missing Presets folder above it.
    return createdFolder (presetFolder.getChildFile (antiKeyPresetFolderName));
}

juce::File getCurrentPresetFolder (bool antiKeyFolderIsCurrent)
{
    return antiKeyFolderIsCurrent ? getAntiKeyPresetFolder() : getPresetFolder();
}

juce::String presetNameFromFile (const juce::File& file)
{
    return file.getFileNameWithoutExtension();
}

juce::File withPresetFileExtension (const juce::File& chosen)
{
    const auto fileName = chosen.getFileName();

    // "Bass" becomes "Bass.kwpreset", while "Bass.KWPRESET" and an empty name stay as given.
    if (fileName.isEmpty() || fileName.endsWithIgnoreCase (presetFileExtension))
        return chosen;

    return chosen.getSiblingFile (fileName + presetFileExtension);
}
} // namespace kestrelwave::presets
