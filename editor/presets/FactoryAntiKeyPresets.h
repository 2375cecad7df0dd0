#pragma once

#include "engine/ParameterLayout.h"

#include <juce_data_structures/juce_data_structures.h>

#include <array>

// The five ready-made Anti-Key presets, written as files into the Anti-Key preset folder at every
// editor start (replacing whatever files of those names are there).
namespace kestrelwave::presets
{
struct AntiKeyFactoryPreset
{
    const char* name;
    int antiKeyIntervalMode;
    int antiKeyCustomMask;
    std::array<float, numBands> gains; // dB, bands 0..4
};

inline constexpr std::array<AntiKeyFactoryPreset, 5> antiKeyFactoryPresets { {
    { "Vocal Cut-Through", 0, 31, { 0.0f, -4.0f, -3.0f, -2.0f, 0.0f } },
    { "Kick Punch", 1, 1, { -6.0f, 0.0f, 0.0f, 0.0f, 0.0f } },
    { "Bass Clarity", 2, 3, { -4.0f, -4.0f, 0.0f, 0.0f, 0.0f } },
    { "Mix Separation", 0, 31, { -2.0f, -2.0f, -2.0f, -2.0f, -2.0f } },
    { "Presence Boost", 3, 7, { 0.0f, 0.0f, -5.0f, -4.0f, 0.0f } },
} };

// Band b's Anti-Key frequency with the root on C: the major clash interval of the band in the
// band's fixed octave, as a 32-bit float.
float factoryBandFrequency (int band) noexcept;

// Writes the five files into the Anti-Key preset folder, in table order. Nothing happens without a
// data folder; folders or files that cannot be written are skipped silently.
void writeFactoryAntiKeyPresets();
void writeFactoryAntiKeyPresets (const juce::File& folder);

// The state block of one preset: only the root note, the Anti-Key settings and each band's
// frequency, gain, switch and bell mode, so a load leaves every other parameter alone.
juce::MemoryBlock makeAntiKeyPresetBlock (const juce::String& name, int intervalMode, int customMask,
                                          const std::array<float, numBands>& gains);

// Writes that block as the file's whole content. Returns whether the file was written.
bool writeAntiKeyPresetFile (const juce::File& file, const juce::String& name, int intervalMode, int customMask,
                             const std::array<float, numBands>& gains);
} // namespace kestrelwave::presets
