#pragma once

#include <juce_core/juce_core.h>

// The texts the editor's timer writes into its read-out labels.
namespace kestrelwave
{
// A band frequency: "32.7 Hz" below 1 kHz, "1.24 kHz" from 1 kHz on.
juce::String formatBandFrequency (double hz);

// The dry/wet mix (0..1) as a whole percentage: "100%".
juce::String formatDryWetPercent (float mix);

// The makeup gain with its sign: "+0.0dB", "-3.5dB".
juce::String formatMakeupDb (float db);
} // namespace kestrelwave
