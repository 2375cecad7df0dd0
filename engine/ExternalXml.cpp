#include "engine/ExternalXml.h"

#include "engine/Platform.h"

#include <pugixml.hpp>

#include <cstring>

namespace kestrelwave::external
{
namespace
{
bool startsWith (std::string_view text, std::size_t position, std::string_view prefix) noexcept
{
    return text.size() - position >= prefix.size() && text.compare (position, prefix.size(), prefix) == 0;
}

bool isXmlSpace (char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Whether the reference that starts at text[position] ('&') is one the product's own writer could
// have written: a predefined entity, or a decimal or hexadecimal reference to a Unicode scalar
// value other than NUL, closed by ';'. Sets `length` to its length.
bool isAcceptedReference (std::string_view text, std::size_t position, std::size_t& length) noexcept
{
    for (const std::string_view entity : { "&amp;", "&lt;", "&gt;", "&quot;", "&apos;" })
    {
        if (startsWith (text, position, entity))
        {
            length = entity.size();
            return true;
        }
    }

    if (! startsWith (text, position, "&#"))
        return false;

    auto digits = position + 2;
    const bool hex = digits < text.size() && text[digits] == 'x';
    const std::size_t maximumDigits = hex ? 6 : 7;

    if (hex)
        ++digits;

    juce::uint32 value = 0;
    std::size_t count = 0;

    for (; digits + count < text.size() && count <= maximumDigits; ++count)
    {
        const char c = text[digits + count];
        int digit = -1;

        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;

        if (digit < 0)
            break;

        value = value * (hex ? 16u : 10u) + static_cast<juce::uint32> (digit);
    }

    if (count == 0 || count > maximumDigits || digits + count >= text.size() || text[digits + count] != ';')
        return false;

    if (value == 0 || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
        return false;

    length = digits + count + 1 - position;
    return true;
}

constexpr const char* refusedReference = "The text holds an entity or character reference that is not allowed.";

// The policy of the door, in one pass over the text: a light scanner that knows just enough of
// XML's syntax (comments, CDATA, tags and their quoted values) to find what the product never
// writes. The parser behind it does not rely on it for its own safety.
std::optional<juce::String> scan (std::string_view text, const XmlLimits& limits)
{
    if (text.size() > limits.maximumBytes)
        return "The text is larger than " + juce::String (static_cast<juce::int64> (limits.maximumBytes)) + " bytes.";

    if (std::memchr (text.data(), 0, text.size()) != nullptr)
        return juce::String ("The text holds a NUL character.");

    if (! isWellFormedUtf8 (text.data(), text.size()))
        return juce::String ("The text is not UTF-8.");

    std::size_t position = 0;

    // The XML declaration, only where a document may have it: at its very start.
    if (startsWith (text, 0, "<?xml") && text.size() > 5 && isXmlSpace (text[5]))
    {
        const auto end = text.find ("?>", 5);

        if (end == std::string_view::npos)
            return juce::String ("The XML declaration is not closed.");

        position = end + 2;
    }

    int depth = 0, elements = 0;

    while (position < text.size())
    {
        const char c = text[position];

        if (c == '&')
        {
            std::size_t length = 0;

            if (! isAcceptedReference (text, position, length))
                return juce::String (refusedReference);

            position += length;
            continue;
        }

        if (c != '<')
        {
            ++position;
            continue;
        }

        if (startsWith (text, position, "<!--"))
        {
            const auto end = text.find ("-->", position + 4);

            if (end == std::string_view::npos)
                return juce::String ("A comment is not closed.");

            position = end + 3;
            continue;
        }

        if (startsWith (text, position, "<![CDATA["))
        {
            const auto end = text.find ("]]>", position + 9);

            if (end == std::string_view::npos)
                return juce::String ("A CDATA section is not closed.");

            position = end + 3;
            continue;
        }

        if (startsWith (text, position, "<!"))
            return juce::String ("The text holds a document type or another declaration.");

        if (startsWith (text, position, "<?"))
            return juce::String ("The text holds a processing instruction.");

        if (startsWith (text, position, "</"))
        {
            const auto end = text.find ('>', position + 2);

            if (end == std::string_view::npos)
                return juce::String ("An end tag is not closed.");

            if (--depth < 0)
                return juce::String ("An end tag has no start tag.");

            position = end + 1;
            continue;
        }

        // A start tag: up to the first '>' outside its quoted values.
        if (++depth > limits.maximumDepth)
            return "Elements are nested deeper than " + juce::String (limits.maximumDepth) + " levels.";

        if (++elements > limits.maximumElements)
            return "The text holds more than " + juce::String (limits.maximumElements) + " elements.";

        char quote = 0;
        auto scanPosition = position + 1;

        for (; scanPosition < text.size(); ++scanPosition)
        {
            const char t = text[scanPosition];

            if (quote != 0)
            {
                if (t == quote)
                {
                    quote = 0;
                }
                else if (t == '&')
                {
                    std::size_t length = 0;

                    if (! isAcceptedReference (text, scanPosition, length))
                        return juce::String (refusedReference);

                    scanPosition += length - 1;
                }
            }
            else if (t == '"' || t == '\'')
            {
                quote = t;
            }
            else if (t == '>')
            {
                break;
            }
        }

        if (scanPosition >= text.size())
            return juce::String ("A start tag is not closed.");

        if (text[scanPosition - 1] == '/')
            --depth;

        position = scanPosition + 1;
    }

    return std::nullopt;
}

// Ours carry at most three.
constexpr int mostAttributesPerElement = 256;

juce::String fromUtf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

// A copy of the element and of its child elements. The depth was checked by the scanner; it is
// checked again here, so that the recursion is bounded whatever the scanner let through.
std::unique_ptr<juce::XmlElement> convert (const pugi::xml_node& node, int depthLeft)
{
    if (depthLeft <= 0)
        return nullptr;

    auto element = std::make_unique<juce::XmlElement> (fromUtf8 (node.name()));

    // JUCE looks an attribute up by walking its list, so their number is bounded too.
    int attributeCount = 0;

    for (const auto& attribute : node.attributes())
    {
        if (++attributeCount > mostAttributesPerElement)
            return nullptr;

        const auto name = fromUtf8 (attribute.name());

        if (name.isNotEmpty() && ! element->hasAttribute (name))
            element->setAttribute (juce::Identifier (name), fromUtf8 (attribute.value()));
    }

    // Prepending from the last child keeps the order without walking the list for each child.
    for (auto child = node.last_child(); child; child = child.previous_sibling())
    {
        if (child.type() != pugi::node_element)
            continue;

        auto converted = convert (child, depthLeft - 1);

        if (converted == nullptr)
            return nullptr;

        element->prependChildElement (converted.release());
    }

    return element;
}
} // namespace

bool isWellFormedUtf8 (const char* text, std::size_t length) noexcept
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (text);
    std::size_t i = 0;

    while (i < length)
    {
        const unsigned char lead = bytes[i];

        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        std::size_t extra = 0;
        unsigned char secondLow = 0x80, secondHigh = 0xbf;

        if (lead >= 0xc2 && lead <= 0xdf)      extra = 1;
        else if (lead == 0xe0)                  { extra = 2; secondLow = 0xa0; }
        else if (lead == 0xed)                  { extra = 2; secondHigh = 0x9f; }
        else if (lead >= 0xe1 && lead <= 0xef)  extra = 2;
        else if (lead == 0xf0)                  { extra = 3; secondLow = 0x90; }
        else if (lead >= 0xf1 && lead <= 0xf3)  extra = 3;
        else if (lead == 0xf4)                  { extra = 3; secondHigh = 0x8f; }
        else                                    return false;

        if (length - i <= extra || bytes[i + 1] < secondLow || bytes[i + 1] > secondHigh)
            return false;

        for (std::size_t k = 2; k <= extra; ++k)
            if (bytes[i + k] < 0x80 || bytes[i + k] > 0xbf)
                return false;

        i += extra + 1;
    }

    return true;
}

std::optional<juce::String> findReasonToRefuse (std::string_view text, const XmlLimits& limits)
{
    return scan (text, limits);
}

std::unique_ptr<juce::XmlElement> parseXml (std::string_view text, const XmlLimits& limits, juce::String* reason)
{
    const auto refuse = [reason] (const juce::String& why) -> std::unique_ptr<juce::XmlElement>
    {
        if (reason != nullptr)
            *reason = why;

        return nullptr;
    };

    if (const auto why = scan (text, limits))
        return refuse (*why);

    // Escapes only: no whitespace or line-end conversion, so attribute values read exactly as
    // JUCE's own reader gave them; no DTD, instruction or declaration nodes are kept.
    pugi::xml_document document;
    const auto result = document.load_buffer (text.data(), text.size(), pugi::parse_escapes, pugi::encoding_utf8);

    if (! result)
        return refuse ("The text is not XML: " + juce::String (result.description()) + ".");

    const auto root = document.document_element();

    if (root.empty())
        return refuse ("The text holds no element.");

    auto element = convert (root, limits.maximumDepth);

    if (element == nullptr)
        return refuse ("Elements are nested too deeply or hold too many attributes.");

    return element;
}

std::unique_ptr<juce::XmlElement> parseXmlFile (const juce::File& file, const XmlLimits& limits)
{
    const auto content = platform::readRegularFile (file, limits.maximumBytes);

    if (! content.has_value())
        return nullptr;

    return parseXml (std::string_view (static_cast<const char*> (content->getData()), content->getSize()), limits);
}
} // namespace kestrelwave::external
