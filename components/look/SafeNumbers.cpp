#include "components/look/SafeNumbers.h"

#include "engine/KestrelwaveAudioProcessor.h"

namespace kestrelwave
{
float readWithinRange (const std::atomic<float>* value, const juce::RangedAudioParameter* parameter, float fallback) noexcept
{
    const auto raw = readRaw (value, fallback);

    if (parameter == nullptr)
        return raw;

    const auto& range = parameter->getNormalisableRange();
    return juce::jlimit (range.start, range.end, raw);
}

double shownBandFrequency (const KestrelwaveAudioProcessor& processor, int band) noexcept
{
    // The processor clamps the parameter into 20..20000 Hz, which leaves a NaN as it is.
    return finiteOr (processor.getBandFrequency (band), static_cast<double> (bandDefaultFrequency (juce::jlimit (0, numBands - 1, band))));
}
} // namespace kestrelwave
