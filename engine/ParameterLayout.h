#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cmath>

namespace kestrelwave
{
inline constexpr int numBands = 5;
inline constexpr int numGlobalParameters = 9;
inline constexpr int numBandParameters = 35;
inline constexpr int numParameters = numGlobalParameters + numBands * numBandParameters; // 184

inline constexpr std::array<const char*, 12> noteNames { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
inline constexpr std::array<const char*, numBands> bandNames { "Body", "Definition", "Color", "Presence", "Air" };

// Choice indices as the engine reads them.
enum class AntiKeyIntervalMode { allClashes = 0, tritoneOnly, minorSecondAndTritone, topThreeClashes, custom };
enum class MidSideMode { stereo = 0, mid, side };
enum class BandFilterMode { highPass = 0, lowPass, shelf, bell };
enum class SidechainType { internalPump = 0, externalKey };
enum class SidechainRate { sixteenth = 0, eighth, quarter, half, whole, twoBars };
enum class SaturationType { tube = 0, tape, overdrive, softClip, transistor };
enum class FilterSlopeIndex { slope6 = 0, slope12, slope24, slope48, slope96, slope120, slope128 };
enum class ChainModule { saturation = 0, compressor, limiter, sidechain };

namespace ids
{
inline constexpr const char* rootNote = "rootNote";
inline constexpr const char* globalBypass = "globalBypass";
inline constexpr const char* masterMakeup = "masterMakeup";
inline constexpr const char* masterDryWet = "masterDryWet";
inline constexpr const char* masterOutputTrim = "masterOutputTrim";
inline constexpr const char* antiKeyEnabled = "antiKeyEnabled";
inline constexpr const char* antiKeyIntervalMode = "antiKeyIntervalMode";
inline constexpr const char* antiKeyCustomMask = "antiKeyCustomMask";
inline constexpr const char* antiKeyMinorMode = "antiKeyMinorMode";
} // namespace ids

// "band" + band index + suffix, e.g. bandParameterId (2, "Gain") == "band2Gain".
juce::String bandParameterId (int band, const char* suffix);

enum class ParameterKind { boolean, choice, integer, floating };

// One row of the parameter table. For band rows `id` is the suffix and `name` the name suffix.
struct ParameterDefinition
{
    const char* id;
    ParameterKind kind;
    const char* name;
    float minimum = 0.0f, maximum = 1.0f, interval = 0.0f, skew = 1.0f;
    float defaultValue = 0.0f; // raw value; a choice's index; 0 or 1 for a switch
    const char* label = "";
    juce::StringArray choices {};
    int versionHint = 1;
};

// The 9 global parameters and the 35 per-band parameters, each in host order. A band's FreqHz
// default is not in the table: it is the C of the band's octave (bandDefaultFrequency).
const std::vector<ParameterDefinition>& globalParameterDefinitions();
const std::vector<ParameterDefinition>& bandParameterDefinitions();
float bandDefaultFrequency (int band);

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

// Cached raw-value pointers of one band's parameters, in the engine's own slot order
// (which differs from the host order). Each is null when its parameter is missing.
struct BandParameterPointers
{
    std::atomic<float>* enabled = nullptr;
    std::atomic<float>* compEnabled = nullptr;
    std::atomic<float>* mode = nullptr;
    std::atomic<float>* gain = nullptr;
    std::atomic<float>* q = nullptr;
    std::atomic<float>* freqHz = nullptr;
    std::atomic<float>* saturation = nullptr;
    std::atomic<float>* solo = nullptr;
    std::atomic<float>* soloWidth = nullptr;
    std::atomic<float>* msMode = nullptr;
    std::atomic<float>* compThreshold = nullptr;
    std::atomic<float>* compRatio = nullptr;
    std::atomic<float>* compAttack = nullptr;
    std::atomic<float>* compRelease = nullptr;
    std::atomic<float>* compMakeup = nullptr;
    std::atomic<float>* scEnabled = nullptr;
    std::atomic<float>* scType = nullptr;
    std::atomic<float>* scMix = nullptr;
    std::atomic<float>* scRate = nullptr;
    std::atomic<float>* scPunch = nullptr;
    std::atomic<float>* satType = nullptr;
    std::atomic<float>* chain0 = nullptr;
    std::atomic<float>* chain1 = nullptr;
    std::atomic<float>* chain2 = nullptr;
    std::atomic<float>* chain3 = nullptr;
    std::atomic<float>* limEnabled = nullptr;
    std::atomic<float>* limCeiling = nullptr;
    std::atomic<float>* limRelease = nullptr;
    std::atomic<float>* limTruePeak = nullptr;
    std::atomic<float>* dynEqEnabled = nullptr;
    std::atomic<float>* dynEqThreshold = nullptr;
    std::atomic<float>* dynEqRatio = nullptr;
    std::atomic<float>* dynEqAttack = nullptr;
    std::atomic<float>* dynEqRelease = nullptr;
    std::atomic<float>* filterSlope = nullptr;

    // The pointer of chain slot 0..3 (null outside that range).
    std::atomic<float>* chainSlot (int slot) const noexcept;
};

// Slot order of BandParameterPointers: the suffix of each slot and the member that holds it.
struct BandPointerSlot
{
    const char* suffix;
    std::atomic<float>* BandParameterPointers::*member;
};
extern const std::array<BandPointerSlot, numBandParameters> bandPointerSlots;

// Reading helpers used wherever a parameter may be missing. A value that is not a finite number
// (a crafted state, a careless host) means nothing for any parameter: it reads as the fallback too.
inline float readRaw (const std::atomic<float>* value, float fallback) noexcept
{
    if (value == nullptr)
        return fallback;

    const auto raw = value->load();
    return std::isfinite (raw) ? raw : fallback;
}

inline bool readSwitch (const std::atomic<float>* value, bool fallback = false) noexcept
{
    if (value == nullptr)
        return fallback;

    const auto raw = value->load();
    return std::isfinite (raw) ? raw > 0.5f : fallback;
}

// A choice is its index truncated toward zero, clamped to 0..maximum. The clamp comes before the
// conversion, which is undefined for a float beyond the int range.
inline int readChoice (const std::atomic<float>* value, int fallback, int maximum) noexcept
{
    if (value == nullptr)
        return fallback;

    const auto raw = value->load();

    if (! std::isfinite (raw))
        return fallback;

    return static_cast<int> (juce::jlimit (0.0f, static_cast<float> (maximum), raw));
}

// Writes a plain value to the host; convertTo0to1 snaps it to the parameter's grid first.
// Does nothing when the parameter is missing.
inline void writeParameterValue (juce::RangedAudioParameter* parameter, float plainValue)
{
    if (parameter != nullptr)
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

inline void writeSwitchValue (juce::RangedAudioParameter* parameter, bool on)
{
    if (parameter != nullptr)
        parameter->setValueNotifyingHost (on ? 1.0f : 0.0f);
}
} // namespace kestrelwave
