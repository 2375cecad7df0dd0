#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <optional>

// The settings file of the standalone application (~/.config/Kestrelwave.settings), kept by JUCE's
// standalone wrapper: the audio device set-up, the window's place and the last state, a state
// block in JUCE's base64 form under "filterState". The wrapper reads it at every start with JUCE's
// own XML reader and decodes the state with MemoryBlock::fromBase64Encoding, which sizes the
// block by the number before the dot ("-1." asks for 2^64 - 1 bytes and ends the application).
// So the file is checked before the wrapper reads it.
namespace kestrelwave::standalone
{
// Far larger than any file the wrapper writes: the largest state block in base64 takes 342 kB,
// the device set-up a few hundred bytes.
inline constexpr std::size_t largestSettingsFile = 1024 * 1024;

// The name under which the wrapper keeps the state, and the file's root and entries.
inline constexpr const char* savedStateKey = "filterState";

enum class SettingsOutcome
{
    usable,       // nothing to do: the wrapper may read the file as it is
    stateDropped, // the file was copied aside and its saved state removed: the default state is loaded
    fileMovedAway // the file was moved aside: the wrapper starts as on a first run
};

struct SettingsCheck
{
    SettingsOutcome outcome = SettingsOutcome::usable;

    // Where the old file went; empty when it could not be kept.
    juce::File keptAs;

    // False when the file is still one the wrapper must not read (it could not be moved or mended):
    // the caller then runs without settings, so that the file also stays as it was.
    bool wrapperMayReadIt = true;
};

// Checks the settings file before the wrapper reads it. A file that is not one the wrapper wrote
// (not a regular file, larger than largestSettingsFile, not XML the product's checks accept, not a
// settings root, or holding a value the wrapper would read as XML that those checks refuse) is
// moved aside whole. A file whose saved state does not decode within the size of the largest state
// block, or decodes into a block the state load refuses, is copied aside, and the saved state is
// removed from it: the rest of it (the audio device set-up) is kept. Either way one line in the
// support log says where the old file went.
SettingsCheck checkSettingsFile (const juce::File& settingsFile);

// The block a saved state's text decodes into, as the wrapper decodes it; nothing when the size it
// names (the decimal number before the dot) is not plain digits or exceeds the largest state
// block, so that decoding never allocates more than that.
std::optional<juce::MemoryBlock> decodeSavedState (const juce::String& text);
} // namespace kestrelwave::standalone
