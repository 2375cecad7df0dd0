#pragma once

#include "ClapAbi.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace kestrelwave::clapbridge
{
// The processor's parameters as a CLAP host sees them: one entry per JUCE parameter, in the
// processor's order, with its stable id, flags and plain (unnormalised) range. Built once on
// the creating thread; afterwards read-only and safe to read from any thread.
class ClapParameterTable
{
public:
    struct Entry
    {
        clap_id id = clapabi::invalidId;
        juce::RangedAudioParameter* parameter = nullptr;
        int index = -1;       // the parameter's index in the processor
        uint32_t flags = 0;   // clapabi::param* flags
        double minimum = 0.0; // plain range and default
        double maximum = 1.0;
        double defaultValue = 0.0;

        bool isStepped() const noexcept { return (flags & clapabi::paramIsStepped) != 0; }
    };

    explicit ClapParameterTable (juce::AudioProcessor& processor);

    // False when two parameters hash to the same id, or one to the reserved invalid id.
    bool idsAreUsable() const noexcept { return usable; }

    uint32_t size() const noexcept { return static_cast<uint32_t> (entries.size()); }
    const Entry* entryAt (uint32_t position) const noexcept;
    const Entry* entryForProcessorIndex (int parameterIndex) const noexcept;
    const Entry* find (clap_id id) const noexcept;

    void fillInfo (const Entry& entry, clap_param_info_t& info) const;

    // Conversions between the host's plain values and JUCE's normalised ones. Stepped values
    // are truncated, as the ABI says, and everything is clamped into the range.
    static float toNormalised (const Entry& entry, double plainValue) noexcept;
    static double toPlain (const Entry& entry, float normalisedValue) noexcept;
    static double currentPlainValue (const Entry& entry) noexcept;

    // Text through the JUCE parameter's own text functions.
    static bool valueToText (const Entry& entry, double plainValue, char* buffer, uint32_t capacity);
    static bool textToValue (const Entry& entry, const char* text, double& plainValue);

private:
    struct IdSlot
    {
        clap_id id;
        uint32_t position;
    };

    std::vector<Entry> entries;
    std::vector<IdSlot> sortedIds;
    bool usable = true;
};
} // namespace kestrelwave::clapbridge
