#pragma once

#include <juce_core/juce_core.h>

#include <ctime>

// The few places where the product asks the operating system for something directly.
namespace kestrelwave::platform
{
inline constexpr const char* makerFolderName = "Fenwarp Audio";
inline constexpr const char* productFolderName = "Kestrelwave";

// The per-user application-data folder: $XDG_CONFIG_HOME, else $HOME/.config. Returns a
// default-constructed (empty) juce::File when neither gives an absolute path, so callers skip
// their file work rather than writing relative to the working directory or the root.
juce::File getUserApplicationDataFolder();

// <application data>/Fenwarp Audio/Kestrelwave, or an empty juce::File when there is no data folder.
// Nothing is created here.
juce::File getProductDataFolder();

// The current local time, broken down by the C library.
std::tm getLocalTimeNow();
} // namespace kestrelwave::platform
