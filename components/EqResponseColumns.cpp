/*
 * Caches, per band, the filter magnitude at each plot column. setColumns lays out log-spaced
 * column frequencies and invalidates every band; updateBand recomputes one band only when it was
 * invalidated or its settings differ from the cached ones. setColumns must run first, because
 * updateBand reads the column count, frequencies and rate it stores.
 */
#include "components/EqResponseColumns.h"

#include <cmath>

namespace kestrelwave
{
bool EqResponseColumns::setColumns (int count, double minHz, double maxHz, double sampleRate)
{
    // At least two columns keep the divisor count - 1 nonzero.
    count = juce::jmax (2, count);

    if (count == numColumns && minHz == viewMinHz && maxHz == viewMaxHz && sampleRate == rate)
        return false;

    numColumns = count;
    viewMinHz = minHz;
    viewMaxHz = maxHz;
    rate = sampleRate;

    const auto logMin = std::log10 (minHz);
    const auto logSpan = std::log10 (maxHz) - logMin;
    frequencies.resize (static_cast<size_t> (count));

    for (int k = 0; k < count; ++k)
    {
        // t runs from 0 to 1; for 3 columns over 20 to 20000 Hz this gives 20, about 632 and 20000
        // Hz.
        const auto t = static_cast<double> (k) / static_cast<double> (count - 1);
        frequencies[static_cast<size_t> (k)] = std::pow (10.0, logMin + t * logSpan);
    }

    for (auto& band : bands)
    {
        band.valid = false;
        band.magnitudes.resize (static_cast<size_t> (count));
    }

    return true;
}

bool EqResponseColumns::updateBand (int band, const BandFilterSettings& settings)
{
    auto& columns = bands[static_cast<size_t> (band)];

    if (columns.valid && columns.settings == settings)
        return false;

    const auto design = designBandFilter (band, settings, rate);

    for (int k = 0; k < numColumns; ++k)
        columns.magnitudes[static_cast<size_t> (k)] = static_cast<float> (bandFilterMagnitude (design, frequencies[static_cast<size_t> (k)], rate));

    columns.settings = settings;
    columns.valid = true;
    return true;
}
} // namespace kestrelwave
