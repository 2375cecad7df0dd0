#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <optional>
#include <limits>
#include <vector>

namespace kestrelwave
{
// The analyser's line, its three strokes and the fill below it, covered pixel by pixel at device
// resolution. The line is a function of x (its points march left to right), so every device
// column holds one span of each stroke (round ends and joints) and one edge of the fill; each
// pixel's coverage follows from the ends of those spans, worked out at a few points across the
// column and integrated exactly between them. That costs a small fraction of what stroking and
// scan-converting the paths would, and a pixel's value depends on the line alone, never on
// which part of the view is being painted.
class AnalyserLineRaster
{
public:
    static constexpr int numStrokes = 3;

    // Everything in device pixels: the line's points (x increasing), the strokes' half widths and
    // the fill's bottom edge. The fill spans the first point's x to the last one's. Only the
    // columns wanted are worked out (a pixel comes out the same whichever columns are).
    void setLine (const std::vector<juce::Point<float>>& points, const std::array<float, numStrokes>& strokeRadii, float fillBottom,
                  juce::Range<int> columnsWanted = { std::numeric_limits<int>::min() / 2, std::numeric_limits<int>::max() / 2 });

    // The device pixels of the wanted columns the strokes and the fill may touch.
    juce::Rectangle<int> getBounds() const noexcept { return bounds; }
    // Every column the line's strokes may touch.
    juce::Range<int> getLineColumns() const noexcept { return lineColumns; }

    // What is drawn where: the fill's premultiplied colours (a layer image whose pixel (0, 0)
    // lies on device pixel `origin`), the first two strokes' alphas of white and the last
    // stroke's premultiplied colour per device column, from column `firstColumn` on.
    struct Paints
    {
        const juce::Image::BitmapData* fill = nullptr;
        juce::Point<int> fillOrigin;
        std::array<float, 2> whiteAlphas {};
        const juce::PixelARGB* lineColours = nullptr;
        int firstColumn = 0;
        int numColumns = 0;
    };

    // Writes every pixel of `destination` (premultiplied ARGB, its pixel (0, 0) on device pixel
    // `origin`): the fill, then the strokes over it, as the drawing order puts them. Without a
    // fill source the fill is left out.
    void compose (juce::Image::BitmapData& destination, juce::Point<int> origin, const Paints& paints) const;

    // The first row from which columns [first, first + count) hold the fill alone, whole, down to
    // the row holding the fill's bottom edge; nothing when some column is not wholly inside the fill.
    std::optional<int> wholeFillFrom (int first, int count) const noexcept;
    int wholeFillEnd() const noexcept;

    // Writes the fill's coverage alone into a single-channel image placed likewise.
    void composeFillCoverage (juce::Image::BitmapData& destination, juce::Point<int> origin) const;

private:
    // Samples per device column; the spans' ends are taken as straight between them.
    static constexpr int samplesPerColumn = 2;

    // The highest and lowest points across a column of each stroke's edges and of the line.
    struct ColumnExtent
    {
        std::array<float, numStrokes> upperMin {}, upperMax {}, lowerMin {}, lowerMax {};
        float lineMin = 0.0f, lineMax = 0.0f;
    };

    ColumnExtent extentOf (int column) const noexcept;

    // The coverage of rows [firstRow, firstRow + numRows) of one column by one stroke or, with
    // stroke -1, by the fill, into every `stride`th float of `coverage`.
    void coverColumn (int column, int stroke, const ColumnExtent& extent, int firstRow, int numRows, float* coverage, int stride) const;
    float fillShareOf (int column) const noexcept;

    int firstColumn = 0, numColumns = 0;
    juce::Range<int> lineColumns;
    std::array<std::vector<float>, numStrokes> tops, bottoms;
    std::vector<float> lineY;
    float fillLeft = 0.0f, fillRight = 0.0f, fillBottomY = 0.0f;
    juce::Rectangle<int> bounds;
    // For compose: per column the rows worked out pixel by pixel, where their coverages start in
    // `scratch` (fill and strokes, four a row), the fill's share of the column and the line's
    // colour.
    struct ColumnRows
    {
        int mixedFrom = 0, mixedTo = 0;
        size_t coverage = 0;
        float fillShare = 0.0f;
        float line __attribute__ ((vector_size (16))) {}; // premultiplied alpha, red, green, blue, 0..1
    };

    mutable std::vector<ColumnRows> columnsScratch;

    struct Segment
    {
        float normalX = 0.0f, normalY = 0.0f, slope = 0.0f;
        bool steps = false; // vertical
    };

    std::vector<Segment> segments;
    mutable std::vector<float> scratch;
};
} // namespace kestrelwave
