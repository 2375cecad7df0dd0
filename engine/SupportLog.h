#pragma once

#include <juce_core/juce_core.h>

#include <ctime>

// The plain-text support log that users attach to a support request: one line per rare event
// (instance loads, window-position trouble). Never written from the audio thread.
namespace kestrelwave
{
inline constexpr juce::int64 supportLogRotationThreshold = 512 * 1024; // bytes
inline constexpr juce::int64 supportLogKeptTail = 256 * 1024;          // bytes

// The lock shared by every writer in this module (created on first use).
juce::CriticalSection& getSupportLogLock();

// <data folder>/Fenwarp Audio/Kestrelwave/supportlog, creating the folders and moving an old
// "support.log" into place. An empty juce::File when there is no data folder: nothing is logged.
juce::File getSupportLogFile();

// Rotates when needed, then appends one line. Lines that cannot be written are dropped silently.
void writeSupportLogLine (const juce::String& level, const juce::String& tag, const juce::String& message);
void logInfo (const juce::String& tag, const juce::String& message);

// One "Load" line per constructed processor, naming the wrapper that created it.
void logLoadBanner (const juce::String& wrapperTypeName);

// The pieces of the file format, for the writer and its tests.
juce::String formatSupportLogLine (const std::tm& localTime, const juce::String& level, const juce::String& tag, const juce::String& message);
juce::String formatRotationHeader (const std::tm& localTime);

// Keeps the newest part of an oversized log (from a whole line on) behind a header line. Returns
// whether the file was rewritten.
bool rotateSupportLogIfNeeded (const juce::File& logFile, const std::tm& localTime);
} // namespace kestrelwave
