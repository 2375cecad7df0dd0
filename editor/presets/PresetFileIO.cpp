/*
 * Moves preset bytes to and from disk. Reads are capped at the largest size a preset file can
 * have. Writes go to a hidden temporary file beside the target, which is then renamed over it.
 */
#include "editor/presets/PresetFileIO.h"

#include "engine/ExternalXml.h"
#include "engine/Platform.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kestrelwave::presets
{
std::optional<juce::MemoryBlock> readPresetFile (const juce::File& file)
{
    // The magic and the length field, the text, its NUL.
    constexpr std::size_t largestPresetFile = 8 + external::largestStateText + 1;
    return platform::readRegularFile (file, largestPresetFile);
}

juce::Result writeFileReplacing (const juce::File& file, const juce::MemoryBlock& content)
{
    if (file == juce::File())
        return juce::Result::fail ("No file name was given.");

    if (file.isDirectory())
        return juce::Result::fail ("\"" + file.getFullPathName() + "\" is a folder.");

    // On every early return, the TemporaryFile's destructor removes the temporary file. After a
    // successful rename there is nothing left for it to delete.
    const juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);

    {
        // The inner scope closes the stream before the rename, so every byte is on disk and the
        // handle is released.
        juce::FileOutputStream out (temporary.getFile());

        if (out.failedToOpen())
            return out.getStatus();

        // A failed write may leave the status ok, so a plain message is used in that case.
        if (! out.write (content.getData(), content.getSize()))
            return out.getStatus().failed() ? out.getStatus() : juce::Result::fail ("The file could not be written.");

        // Errors during the flush show up only in the status checked next.
        out.flush();

        if (out.getStatus().failed())
            return out.getStatus();
    }

    // Renamed here rather than through TemporaryFile so that the system's reason is kept.
    if (std::rename (temporary.getFile().getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()) != 0)
        return juce::Result::fail (juce::String (std::strerror (errno)));

    return juce::Result::ok();
}
} // namespace kestrelwave::presets
