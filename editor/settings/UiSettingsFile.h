#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

// "ui_settings.xml": the editor's own settings kept between runs (window position, interface
// scale), shared by the standalone application and the plug-ins of one user.
namespace kestrelwave::settings
{
inline constexpr const char* uiSettingsFileName = "ui_settings.xml";
inline constexpr const char* uiSettingsRootTag = "KestrelwaveUI";
inline constexpr const char* windowXAttribute = "windowX";
inline constexpr const char* windowYAttribute = "windowY";
inline constexpr const char* guiScaleAttribute = "guiScale";

// <data folder>/Fenwarp Audio/Kestrelwave/ui_settings.xml, creating the folder when missing. An
// empty juce::File when there is no application-data folder: no settings are read or written.
juce::File getUiSettingsFile();

// The root element of the file, whatever its tag; null when the file is missing, not a regular
// file, larger than any settings file, or not XML of the kind the product writes.
std::unique_ptr<juce::XmlElement> readUiSettings (const juce::File& file);

// Sets the given attributes in the file and leaves its other attributes alone. A file that holds
// no KestrelwaveUI root (in any letter case) starts again from an empty one. Failures are ignored.
void writeUiSettings (const juce::File& file, const std::vector<std::pair<juce::String, juce::String>>& attributes);

// The interface scale as stored: "1.0" for an integral value, otherwise the shortest text that
// reads back as the same float ("0.75", "1.25", "1.1").
juce::String formatGuiScale (float scale);

// The decimal number at the start of a text (after blanks and a sign); 0 when there is none.
double parseLeadingNumber (const juce::String& text);

// A stored window coordinate, read like C's atoi (blanks, a sign, digits up to the first other
// character; 0 without digits), but without overflow: a value that does not fit a 32-bit int,
// and the smallest one itself, give nothing.
std::optional<int> parseWindowCoordinate (const juce::String& text);
} // namespace kestrelwave::settings
