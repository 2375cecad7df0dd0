// Feeds arbitrary bytes to the reader of "ui_settings.xml" as the file's content: the product's
// XML checks, pugixml, and the readers of the scale and the window position.
//
// Whatever root is accepted must survive what the editor's writes do with it: set an attribute,
// write the document as JUCE writes it, read it back through the same reader, and find the same
// attributes. And the editor's own write, given the input as the file, never leaves a file the
// next start refuses, nor loses a scale it could keep.
#include "editor/settings/UiSettingsFile.h"
#include "engine/ExternalXml.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace
{
[[noreturn]] void fail (const char* what)
{
    std::fprintf (stderr, "UI settings fuzzer: %s\n", what);
    std::abort();
}

const kestrelwave::external::XmlLimits settingsLimits { kestrelwave::external::largestSettingsFile };
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    using namespace kestrelwave::settings;

    auto root = kestrelwave::external::parseXml (std::string_view (reinterpret_cast<const char*> (data), size), settingsLimits);

    if (root == nullptr)
        return 0;

    juce::ignoreUnused (parseLeadingNumber (root->getStringAttribute (guiScaleAttribute)));
    juce::ignoreUnused (parseWindowCoordinate (root->getStringAttribute (windowXAttribute)));
    juce::ignoreUnused (parseWindowCoordinate (root->getStringAttribute (windowYAttribute)));

    // A scale of ours (a short text in a root the writers keep) survives every write.
    const auto scale = root->getStringAttribute (guiScaleAttribute);
    const bool keepsScale = root->getTagName().equalsIgnoreCase (uiSettingsRootTag) && root->hasAttribute (guiScaleAttribute) && scale.length() <= 16;

    root->setAttribute (guiScaleAttribute, formatGuiScale (1.25f));
    const auto written = root->toString();
    const auto reread = kestrelwave::external::parseXml (std::string_view (written.toRawUTF8(), written.getNumBytesAsUTF8()),
                                                         { 16 * kestrelwave::external::largestSettingsFile });

    if (reread == nullptr)
        fail ("a document written from an accepted root was refused");

    if (! reread->isEquivalentTo (root.get(), false))
        fail ("a document written from an accepted root reads back differently");

    // The file the editor writes, in a scratch place of this process's own.
    static const struct ScratchFile
    {
        juce::File file = juce::File::createTempFile ("ui_settings.xml");
        ~ScratchFile() { file.deleteFile(); }
    } scratch;

    const auto& file = scratch.file;
    file.replaceWithData (data, size);
    writeUiSettings (file, { { windowXAttribute, "-40" }, { windowYAttribute, "12" } });
    const auto next = readUiSettings (file);

    if (next == nullptr)
        fail ("the editor's write left a file the next start refuses");

    if (keepsScale && next->getStringAttribute (guiScaleAttribute) != scale)
        fail ("the editor's write lost the interface scale");

    return 0;
}
