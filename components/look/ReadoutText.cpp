/*
 * Turns the editor's read-out values into display strings, with no state of its own: frequencies
 * change unit at 1 kHz, and the mix becomes a whole percentage.
 */
#include "components/look/ReadoutText.h"

#include "components/look/SafeNumbers.h"

namespace kestrelwave
{
juce::String formatBandFrequency (double hz)
{
    if (hz >= 1000.0)
        return juce::String (hz / 1000.0, 2) + " kHz";

    return juce::String (hz, 1) + " Hz";
}

juce::String formatDryWetPercent (float mix)
{
    return juce::String (roundToIntWithin (mix * 100.0f, 0, 100, 0)) + "%";
}

juce::String formatMakeupDb (float db)
{
    db += 0.0f; // a negative zero would read "+-0.0dB"
    // 0 reads "+0.0dB", and -3.46 reads "-3.5dB".
    return (db >= 0.0f ? "+" : "") + juce::String (db, 1) + "dB";
}
} // namespace kestrelwave
