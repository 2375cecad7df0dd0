#pragma once

#include "engine/BandDsp.h"
#include "engine/ParameterLayout.h"

#include <array>
#include <vector>

namespace kestrelwave
{
// The magnitude of each band's filter at every pixel column of the plot, as the audio path runs
// it (designBandFilter, the same coefficient makers and stage counts). A band is recomputed only
// when its filter settings, the sample rate or the columns change, so a paint that follows no
// change costs a multiplication per band and column.
class EqResponseColumns
{
public:
    // Sets the columns: `count` frequencies spaced logarithmically from minHz to maxHz (both
    // included). Returns true when anything changed, which drops every band's cached values.
    bool setColumns (int count, double minHz, double maxHz, double sampleRate);

    // Brings a band's column magnitudes up to date with its settings. Returns true when they
    // were recomputed.
    bool updateBand (int band, const BandFilterSettings& settings);

    int getNumColumns() const noexcept { return numColumns; }
    double getColumnFrequency (int column) const noexcept { return frequencies[static_cast<size_t> (column)]; }

    // |H|^stages * level of the band at each column; valid after updateBand for that band.
    const float* getBandMagnitudes (int band) const noexcept { return bands[static_cast<size_t> (band)].magnitudes.data(); }

private:
    struct BandColumns
    {
        bool valid = false;
        BandFilterSettings settings;
        std::vector<float> magnitudes;
    };

    int numColumns = 0;
    double viewMinHz = 0.0;
    double viewMaxHz = 0.0;
    double rate = 0.0;
    std::vector<double> frequencies;
    std::array<BandColumns, numBands> bands;
};
} // namespace kestrelwave
