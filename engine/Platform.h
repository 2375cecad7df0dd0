#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <ctime>
#include <optional>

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

// The whole content of a file that comes from outside: a regular file only (a named pipe, a
// device or a folder is refused without blocking on it), of at most maximumBytes. Nothing when it
// cannot or must not be read; reason then says why, in words for the user.
std::optional<juce::MemoryBlock> readRegularFile (const juce::File& file, std::size_t maximumBytes, juce::String* reason = nullptr);

// The current local time, broken down by the C library.
std::tm getLocalTimeNow();
} // namespace kestrelwave::platform
