#include "engine/StandaloneSettings.h"

#include "engine/ExternalXml.h"
#include "engine/Platform.h"
#include "engine/StateBlockReader.h"
#include "engine/SupportLog.h"

#include <string_view>
#include <vector>

namespace kestrelwave::standalone
{
namespace
{
// How the wrapper's settings file is laid out (JUCE's PropertiesFile as XML): one VALUE element per
// entry, its name in "name", its value in "val" or, for a value that is XML, as its child element.
constexpr const char* rootTag = "PROPERTIES";
constexpr const char* valueTag = "VALUE";
constexpr const char* nameAttribute = "name";
constexpr const char* valueAttribute = "val";

// The container around the largest text a state load reads: magic, length, text, NUL.
constexpr std::size_t largestStateBlock = 8 + external::largestStateText + 1;

constexpr const char* logTag = "Settings";

external::XmlLimits settingsLimits()
{
    external::XmlLimits limits;
    limits.maximumBytes = largestSettingsFile;
    return limits;
}

// JUCE reads a value as XML wherever it takes one for XML: the device set-up when the application
// starts, every value when it saves the file. Such a value must pass the same checks as the file.
bool isHarmlessValue (const juce::String& value)
{
    if (! value.trimStart().startsWithChar ('<'))
        return true;

    return external::parseXml ({ value.toRawUTF8(), value.getNumBytesAsUTF8() }, settingsLimits()) != nullptr;
}

// Why the file is not one the wrapper wrote, or an empty text when it is; state is then the text
// of its saved state, when it has one, as the wrapper takes it.
juce::String findReasonToMoveAway (const juce::File& file, std::optional<juce::String>& state)
{
    juce::String reason;
    const auto content = platform::readRegularFile (file, largestSettingsFile, &reason);

    if (! content.has_value())
        return reason.isNotEmpty() ? reason : juce::String ("It cannot be read.");

    const std::string_view bytes (static_cast<const char*> (content->getData()), content->getSize());

    // JUCE tries its binary settings formats first, on the file's first four bytes; ours is XML.
    const auto start = bytes.find_first_not_of (" \t\r\n");

    if (start == std::string_view::npos || bytes[start] != '<')
        return "It is not XML.";

    if (external::parseXml (bytes, settingsLimits(), &reason) == nullptr)
        return reason;

    // Past the product's checks the text is safe for JUCE's own reader (no document type, no
    // entities, bounded in size, depth and number of elements), which then gives every value
    // exactly as the wrapper will take it, text content included.
    const auto root = juce::parseXML (juce::String::fromUTF8 (bytes.data(), static_cast<int> (bytes.size())));

    if (root == nullptr || ! root->hasTagName (rootTag))
        return "Its root element is not " + juce::String (rootTag) + ".";

    for (const auto* entry : root->getChildWithTagNameIterator (valueTag))
    {
        const auto name = entry->getStringAttribute (nameAttribute);

        if (name.isEmpty())
            continue;

        const auto* child = entry->getFirstChildElement();
        const auto value = child != nullptr ? child->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                                            : entry->getStringAttribute (valueAttribute);

        if (! isHarmlessValue (value))
            return "Its entry \"" + name + "\" holds XML that is not allowed.";

        // The last entry of a name counts.
        if (name == savedStateKey)
            state = value;
    }

    return {};
}

// "<name>.damaged", or with a number when that is taken.
juce::File asideName (const juce::File& file)
{
    auto candidate = file.getSiblingFile (file.getFileName() + ".damaged");

    for (int number = 2; candidate.exists() && number < 1000; ++number)
        candidate = file.getSiblingFile (file.getFileName() + ".damaged-" + juce::String (number));

    return candidate.exists() ? juce::File() : candidate;
}

// Writes the file again without its saved state, in the wrapper's own layout. Only called on a
// file that passed the checks above, so JUCE's reader may read it.
bool removeSavedState (const juce::File& file)
{
    auto root = juce::parseXML (file);

    if (root == nullptr)
        return false;

    std::vector<juce::XmlElement*> entries;

    for (auto* entry : root->getChildWithTagNameIterator (valueTag))
        if (entry->getStringAttribute (nameAttribute) == savedStateKey)
            entries.push_back (entry);

    for (auto* entry : entries)
        root->removeChildElement (entry, true);

    return root->writeTo (file);
}
} // namespace

std::optional<juce::MemoryBlock> decodeSavedState (const juce::String& text)
{
    const auto dot = text.indexOfChar ('.');

    if (dot <= 0)
        return std::nullopt;

    const auto size = text.substring (0, dot);

    if (size.length() > 9 || ! size.containsOnly ("0123456789"))
        return std::nullopt;

    if (static_cast<std::size_t> (size.getLargeIntValue()) > largestStateBlock)
        return std::nullopt;

    // The size is one the wrapper reads the same way and within bounds: its own decoder gives
    // the very block the wrapper would load.
    juce::MemoryBlock block;

    if (! block.fromBase64Encoding (text))
        return std::nullopt;

    return block;
}

SettingsCheck checkSettingsFile (const juce::File& settingsFile)
{
    if (settingsFile == juce::File() || ! settingsFile.exists())
        return {};

    std::optional<juce::String> state;
    SettingsCheck check;
    juce::String reason = findReasonToMoveAway (settingsFile, state);

    if (reason.isNotEmpty())
    {
        check.outcome = SettingsOutcome::fileMovedAway;
    }
    else if (state.has_value())
    {
        const auto block = decodeSavedState (*state);

        if (! block.has_value())
            reason = "Its saved state does not decode into a state block.";
        else if (! block->isEmpty() && ! isLoadableStateBlock (block->getData(), static_cast<int> (block->getSize())))
            reason = "Its saved state is not one the application loads.";

        if (reason.isNotEmpty())
            check.outcome = SettingsOutcome::stateDropped;
    }

    if (check.outcome == SettingsOutcome::usable)
        return check;

    const auto aside = asideName (settingsFile);
    const bool moved = check.outcome == SettingsOutcome::fileMovedAway;

    if (aside != juce::File() && (moved ? settingsFile.moveFileTo (aside) : settingsFile.copyFileTo (aside)))
        check.keptAs = aside;

    // Without the saved state the rest of the file is what the wrapper wrote: it keeps the device
    // set-up. JUCE reads this file twice (as the user's and as the common settings), so the entry
    // is removed from the file itself rather than from what one of them read.
    check.wrapperMayReadIt = check.keptAs != juce::File() && (moved || removeSavedState (settingsFile));

    const auto startsWith = moved ? juce::String ("default settings") : juce::String ("the default state");
    juce::String message = "\"" + settingsFile.getFullPathName() + "\" was set aside: " + reason;

    if (check.keptAs != juce::File())
        message << " It was kept as \"" << check.keptAs.getFullPathName() << "\".";
    else
        message << " It could not be kept under another name.";

    if (! check.wrapperMayReadIt)
        message << " It is left as it is and not used in this run.";

    message << " The application starts with " << startsWith << ".";
    logInfo (logTag, message);
    return check;
}
} // namespace kestrelwave::standalone
