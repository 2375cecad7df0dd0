#include "editor/settings/UiSettingsFile.h"

#include "engine/ExternalXml.h"
#include "engine/Platform.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

namespace kestrelwave::settings
{
namespace
{
// Skips leading blanks and reads an optional sign; returns whether the number is negative.
bool skipBlanksAndSign (std::string_view& text) noexcept
{
    while (! text.empty() && juce::CharacterFunctions::isWhitespace (text.front()))
        text.remove_prefix (1);

    if (! text.empty() && (text.front() == '+' || text.front() == '-'))
    {
        const bool negative = text.front() == '-';
        text.remove_prefix (1);
        return negative;
    }

    return false;
}
} // namespace

juce::File getUiSettingsFile()
{
    const auto folder = platform::getProductDataFolder();

    if (folder == juce::File())
        return {};

    if (! folder.isDirectory())
        folder.createDirectory();

    return folder.getChildFile (uiSettingsFileName);
}

std::unique_ptr<juce::XmlElement> readUiSettings (const juce::File& file)
{
    if (file == juce::File())
        return nullptr;

    // A file far larger than any we write is not read at all, so the next write replaces it
    // rather than carrying it along on every save.
    return external::parseXmlFile (file, { external::largestSettingsFile });
}

void writeUiSettings (const juce::File& file, const std::vector<std::pair<juce::String, juce::String>>& attributes)
{
    if (file == juce::File())
        return;

    auto root = readUiSettings (file);

    if (root == nullptr || ! root->getTagName().equalsIgnoreCase (uiSettingsRootTag))
        root = std::make_unique<juce::XmlElement> (uiSettingsRootTag);

    for (const auto& [name, value] : attributes)
        root->setAttribute (name, value);

    // Never a file that the next start refuses, which would lose the interface scale with it:
    // written in our layout, what another writer left may no longer fit the reader's limits (a
    // file just under the size cap grows with every attribute, text outside ASCII grows as it is
    // escaped, one more attribute may be one too many). Then only our own entries are kept: those
    // written now, and each other one that still leaves the file readable.
    const auto readable = [] (const juce::XmlElement& element)
    {
        const auto text = element.toString();
        return external::parseXml ({ text.toRawUTF8(), text.getNumBytesAsUTF8() }, { external::largestSettingsFile }) != nullptr;
    };

    if (! readable (*root))
    {
        auto own = std::make_unique<juce::XmlElement> (root->getTagName());

        for (const auto& [name, value] : attributes)
            own->setAttribute (name, value);

        for (const auto* name : { windowXAttribute, windowYAttribute, guiScaleAttribute })
        {
            if (own->hasAttribute (name) || ! root->hasAttribute (name))
                continue;

            own->setAttribute (name, root->getStringAttribute (name));

            if (! readable (*own))
                own->removeAttribute (name);
        }

        root = std::move (own);
    }

    root->writeTo (file);
}

juce::String formatGuiScale (float scale)
{
    if (std::isfinite (scale) && scale == std::trunc (scale))
        return juce::String (static_cast<double> (scale), 1);

    std::array<char, 32> text {};
    const auto [end, error] = std::to_chars (text.data(), text.data() + text.size(), scale);

    if (error != std::errc())
        return juce::String (static_cast<double> (scale));

    return juce::String (text.data(), static_cast<size_t> (end - text.data()));
}

double parseLeadingNumber (const juce::String& text)
{
    std::string_view bytes (text.toRawUTF8(), text.getNumBytesAsUTF8());
    const bool negative = skipBlanksAndSign (bytes);

    // Only a decimal number counts: no "inf", "nan" or hexadecimal forms.
    if (bytes.empty()
        || ! (juce::CharacterFunctions::isDigit (bytes.front())
              || (bytes.front() == '.' && bytes.size() > 1 && juce::CharacterFunctions::isDigit (bytes[1]))))
        return 0.0;

    double number = 0.0;
    const auto [end, error] = std::from_chars (bytes.data(), bytes.data() + bytes.size(), number);
    juce::ignoreUnused (end);

    // Out of range either way means no usable scale, as 0 does.
    if (error != std::errc())
        return 0.0;

    return negative ? -number : number;
}

std::optional<int> parseWindowCoordinate (const juce::String& text)
{
    std::string_view bytes (text.toRawUTF8(), text.getNumBytesAsUTF8());
    const bool negative = skipBlanksAndSign (bytes);

    // Saturates just past the int range, which is all the check below needs.
    constexpr juce::int64 saturation = juce::int64 (std::numeric_limits<int>::max()) + 2;
    juce::int64 magnitude = 0;

    for (const char c : bytes)
    {
        if (! juce::CharacterFunctions::isDigit (c))
            break;

        magnitude = std::min (saturation, magnitude * 10 + (c - '0'));
    }

    const auto value = negative ? -magnitude : magnitude;

    if (value <= std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;

    return static_cast<int> (value);
}
} // namespace kestrelwave::settings
