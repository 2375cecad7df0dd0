/*
 * Lists the preset files of one folder in a fixed order and steps through that list. Sorting and
 * lookup both ignore case. The stepping functions take the processor's stored index and the list
 * size.
 */
#include "editor/presets/PresetList.h"

#include "editor/presets/PresetFolders.h"

#include <algorithm>

namespace kestrelwave::presets
{
juce::Array<juce::File> scanPresetFolder (const juce::File& folder)
{
    if (folder == juce::File() || ! folder.isDirectory())
        return {};

    auto files = folder.findChildFiles (juce::File::findFiles, false, presetFileWildcard);
    // The comparator is a strict order, so the same set of files always sorts the same way.
    std::sort (files.begin(), files.end(), comesBeforeInPresetList);
    return files;
}

bool comesBeforeInPresetList (const juce::File& first, const juce::File& second)
{
    const auto& a = first.getFullPathName();
    const auto& b = second.getFullPathName();

    // For example, "a.kwpreset" comes before "B.kwpreset" here even though 'B' comes before 'a' in
    // a plain code-point compare.
    if (const auto order = a.compareIgnoreCase (b); order != 0)
        return order < 0;

    // This runs only for paths equal apart from case, such as "Kick" and "kick".
    return a.compare (b) < 0;
}

int indexOfPresetFile (const juce::Array<juce::File>& list, const juce::File& file)
{
    const auto& path = file.getFullPathName();

    // A linear search that returns the first path matching without regard to case.
    for (int i = 0; i < list.size(); ++i)
        if (list.getReference (i).getFullPathName().equalsIgnoreCase (path))
            return i;

    return -1;
}

int nextPresetIndex (int currentIndex, int count) noexcept
{
    if (count <= 0)
        return -1;

    // With count 3: -1 goes to 0, 1 goes to 2, 2 wraps to 0, and a stale 5 goes to 0.
    return currentIndex >= -1 && currentIndex < count - 1 ? currentIndex + 1 : 0;
}

int previousPresetIndex (int currentIndex, int count) noexcept
{
    if (count <= 0)
        return -1;

    // With count 3: 0 wraps to 2, 2 goes to 1, and both -1 and a stale 5 go to 2.
    return currentIndex >= 1 && currentIndex < count ? currentIndex - 1 : count - 1;
}
} // namespace kestrelwave::presets
