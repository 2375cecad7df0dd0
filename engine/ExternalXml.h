#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

// The one way in for XML that comes from outside the running product: a host's state block, a
// preset file, "ui_settings.xml". Whatever a damaged or crafted input holds, reading it ends
// quickly, in bounded memory, with either an element tree or a refusal.
//
// The text must look like what the product itself writes: UTF-8, one root element, attributes,
// child elements, comments and CDATA allowed, an XML declaration only at the very start. Refused:
// any DTD or other "<!" declaration (so no entity of its own), processing instructions, references
// other than the five predefined entities and numeric references to a Unicode scalar value,
// nesting deeper than maximumDepth, more than maximumElements elements or 256 attributes on one,
// a NUL, and more bytes than maximumBytes. What passes is parsed
// by pugixml, which never recurses on nesting and never expands an entity of the document's own.
namespace kestrelwave::external
{
// Ours are a few kB: a state block with every parameter is about 10 kB, ui_settings.xml is a line.
inline constexpr std::size_t largestStateText = 256 * 1024;
inline constexpr std::size_t largestSettingsFile = 64 * 1024;

// Ours nest two levels (the state's root and its PARAM children) and hold 185 elements at most;
// other versions may add some.
inline constexpr int deepestNesting = 32;
inline constexpr int mostElements = 4096;

struct XmlLimits
{
    std::size_t maximumBytes = largestStateText;
    int maximumDepth = deepestNesting;
    int maximumElements = mostElements;
};

// UTF-8 as RFC 3629 defines it: no overlong forms, no surrogates, nothing beyond U+10FFFF. JUCE's
// own check lets some of these through, and its text classes then read past the end.
bool isWellFormedUtf8 (const char* text, std::size_t length) noexcept;

// Why the text is not XML the product accepts, or nothing when it is. Only looks at the text.
std::optional<juce::String> findReasonToRefuse (std::string_view text, const XmlLimits& limits);

// The root element of the text with its attributes and child elements (text, comments and CDATA
// are left out: nothing of ours reads them). When an element names an attribute twice, the first
// one counts, as the tree state reads it. Null when the text is refused or is not XML; reason
// then says why.
std::unique_ptr<juce::XmlElement> parseXml (std::string_view text, const XmlLimits& limits, juce::String* reason = nullptr);

// The file's content as platform::readRegularFile gives it, then parseXml of it.
std::unique_ptr<juce::XmlElement> parseXmlFile (const juce::File& file, const XmlLimits& limits);
} // namespace kestrelwave::external
