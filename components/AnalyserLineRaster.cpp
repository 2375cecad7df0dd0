#include "components/AnalyserLineRaster.h"

#include "components/look/SafeNumbers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrelwave
{
namespace
{
// The part of a pixel row (its top at 0, its bottom at 1) that lies above a boundary running
// straight from height p to height q across the row's width, averaged over that width.
inline float shareAbove (float p, float q) noexcept
{
    if (p <= 0.0f && q <= 0.0f)
        return 0.0f;

    if (p >= 1.0f && q >= 1.0f)
        return 1.0f;

    // The integral of clamp (u, 0, 1) from 0 to u.
    const auto integral = [] (float u) { return u <= 0.0f ? 0.0f : (u >= 1.0f ? u - 0.5f : 0.5f * u * u); };
    const auto d = q - p;

    if (std::abs (d) < 1.0e-3f)
        return juce::jlimit (0.0f, 1.0f, 0.5f * (p + q));

    return (integral (q) - integral (p)) / d;
}

inline float lengthOf (juce::Point<float> d) noexcept
{
    return std::sqrt (d.x * d.x + d.y * d.y);
}

// A pixel's four premultiplied channels (alpha, red, green, blue) as one vector, 0..255.
using Channels = float __attribute__ ((vector_size (16)));

inline Channels toChannels (juce::PixelARGB p) noexcept
{
    return Channels { static_cast<float> (p.getAlpha()), static_cast<float> (p.getRed()), static_cast<float> (p.getGreen()),
                      static_cast<float> (p.getBlue()) };
}

// From channels of 0..1.
inline juce::PixelARGB toPixel (Channels c) noexcept
{
    using Ints = int __attribute__ ((vector_size (16)));
    // Held to 0..255 before the conversion, which is defined for no other value (NaN gives 0).
    auto f = c * 255.0f + 0.5f;
    f = f >= 0.0f ? f : 0.0f;
    f = f <= 255.0f ? f : 255.0f;
    const auto v = __builtin_convertvector (f, Ints);
    return juce::PixelARGB (static_cast<juce::uint8> (v[0]), static_cast<juce::uint8> (v[1]), static_cast<juce::uint8> (v[2]),
                            static_cast<juce::uint8> (v[3]));
}

inline juce::uint8 toByte (float v) noexcept
{
    return static_cast<juce::uint8> (truncateToInt (v * 255.0f + 0.5f, 0, 255, 0));
}

// The fill's colour at the share of the pixel it covers.
inline void setToCoveredFill (juce::PixelARGB& pixel, juce::PixelARGB fill, float coverage) noexcept
{
    if (coverage >= 1.0f)
        pixel = fill;
    else if (coverage > 0.0f)
        (pixel = fill).multiplyAlpha (coverage);
    else
        pixel.setARGB (0, 0, 0, 0);
}
} // namespace

void AnalyserLineRaster::setLine (const std::vector<juce::Point<float>>& points, const std::array<float, numStrokes>& strokeRadii,
                                  float fillBottom, juce::Range<int> columnsWanted)
{
    numColumns = 0;
    bounds = {};
    lineColumns = {};

    if (points.size() < 2)
        return;

    const auto widest = *std::max_element (strokeRadii.begin(), strokeRadii.end());
    fillLeft = points.front().x;
    fillRight = points.back().x;
    fillBottomY = fillBottom;
    lineColumns = { floorToPixel (fillLeft - widest) - 1, ceilToPixel (fillRight + widest) + 1 };
    const auto columns = lineColumns.getIntersectionWith (columnsWanted);

    if (columns.isEmpty())
        return;

    firstColumn = columns.getStart();
    numColumns = columns.getLength();

    // The points that reach those columns: from the last one short of their reach to the first
    // one past it, so that every segment crossing into them counts.
    const auto last = points.size() - 1;
    const auto byX = [] (juce::Point<float> p, float x) { return p.x < x; };
    const auto reachLeft = static_cast<float> (firstColumn) - widest - 1.0f;
    const auto reachRight = static_cast<float> (firstColumn + numColumns) + widest + 1.0f;
    const auto fromPoint = static_cast<size_t> (juce::jmax (0L, std::lower_bound (points.begin(), points.end(), reachLeft, byX) - points.begin() - 1));
    const auto toPoint = juce::jmin (last, static_cast<size_t> (std::lower_bound (points.begin(), points.end(), reachRight, byX) - points.begin()));

    const auto numSamples = static_cast<size_t> (numColumns * samplesPerColumn + 1);
    const auto origin = static_cast<float> (firstColumn);
    constexpr auto step = 1.0f / static_cast<float> (samplesPerColumn);
    const auto sampleX = [origin] (size_t s) { return origin + static_cast<float> (s) * step; };
    // The samples from the first at or right of x0 to the last at or left of x1.
    const auto samplesBetween = [origin, numSamples] (float x0, float x1)
    {
        const auto count = static_cast<int> (numSamples);
        const auto firstSample = ceilToIntWithin ((x0 - origin) * static_cast<float> (samplesPerColumn), 0, count, count);
        const auto lastSample = floorToIntWithin ((x1 - origin) * static_cast<float> (samplesPerColumn), -1, count - 1, -1);
        return std::pair<size_t, size_t> (static_cast<size_t> (firstSample), static_cast<size_t> (lastSample + 1));
    };

    // The line itself, for the fill's edge.
    lineY.resize (numSamples);
    size_t along = fromPoint;

    for (size_t s = 0; s < numSamples; ++s)
    {
        const auto x = sampleX (s);

        while (along + 2 < points.size() && points[along + 1].x < x)
            ++along;

        const auto a = points[along], b = points[along + 1];
        const auto t = b.x > a.x ? juce::jlimit (0.0f, 1.0f, (x - a.x) / (b.x - a.x)) : (x < a.x ? 0.0f : 1.0f);
        lineY[s] = a.y + (b.y - a.y) * t;
    }

    // A stroke with round ends and joints is the union of a disc around every point and a band
    // along every segment. Its span in a column runs from the highest top to the lowest bottom of
    // those: the line being a function of x, the pieces touching one column always overlap.
    auto top = std::numeric_limits<float>::max(), bottom = std::numeric_limits<float>::lowest();

    // Each segment's direction, the same for every stroke: its unit normal's parts and its slope
    // (none for a vertical step, which the discs at its ends span).
    segments.resize (last);

    for (auto k = fromPoint > 0 ? fromPoint - 1 : 0; k < juce::jmin (last, toPoint + 1); ++k)
    {
        const auto d = points[k + 1] - points[k];
        auto& segment = segments[k];
        segment.steps = ! (d.x > 1.0e-4f);
        const auto length = lengthOf (d);
        segment.normalX = segment.steps ? 0.0f : d.y / length;
        segment.normalY = segment.steps ? 0.0f : d.x / length;
        segment.slope = segment.steps ? 0.0f : d.y / d.x;
    }

    const auto updateTops = [&] (std::vector<float>& edge, size_t from, size_t to, auto&& yAt)
    {
        for (auto s = from; s < to; ++s)
            edge[s] = juce::jmin (edge[s], yAt (s));
    };
    const auto updateBottoms = [&] (std::vector<float>& edge, size_t from, size_t to, auto&& yAt)
    {
        for (auto s = from; s < to; ++s)
            edge[s] = juce::jmax (edge[s], yAt (s));
    };

    for (size_t stroke = 0; stroke < numStrokes; ++stroke)
    {
        const auto r = strokeRadii[stroke];
        auto& upper = tops[stroke];
        auto& lower = bottoms[stroke];
        upper.assign (numSamples, std::numeric_limits<float>::max());
        lower.assign (numSamples, std::numeric_limits<float>::lowest());

        // A disc shows only where the bands of the two segments meeting at its point leave a gap:
        // on the outside of the turn, between the ends of their edges (at the line's two ends, all
        // round). Elsewhere the bands cover it.
        for (auto k = fromPoint; k <= toPoint; ++k)
        {
            const auto p = points[k];
            const auto wholeDisc = k == 0 || k == last || segments[k - 1].steps || segments[k].steps;
            const auto disc = [&p, r, &sampleX] (size_t s)
            {
                const auto dx = sampleX (s) - p.x;
                return std::sqrt (juce::jmax (0.0f, r * r - dx * dx));
            };

            if (wholeDisc)
            {
                const auto [from, to] = samplesBetween (p.x - r, p.x + r);
                updateTops (upper, from, to, [&] (size_t s) { return p.y - disc (s); });
                updateBottoms (lower, from, to, [&] (size_t s) { return p.y + disc (s); });
                continue;
            }

            // The edges' ends lie r times the segments' normals away from the point; the turn
            // bends down (the outside on top) where the line climbs less after the point.
            const auto in = r * segments[k - 1].normalX, out = r * segments[k].normalX;
            const auto before = points[k] - points[k - 1], after = points[k + 1] - points[k];
            const auto onTop = before.x * after.y - before.y * after.x > 0.0f;
            const auto x0 = (onTop ? p.x + juce::jmin (in, out) : p.x - juce::jmax (in, out)) - step;
            const auto x1 = (onTop ? p.x + juce::jmax (in, out) : p.x - juce::jmin (in, out)) + step;
            const auto [from, to] = samplesBetween (juce::jmax (x0, p.x - r), juce::jmin (x1, p.x + r));

            if (onTop)
                updateTops (upper, from, to, [&] (size_t s) { return p.y - disc (s); });
            else
                updateBottoms (lower, from, to, [&] (size_t s) { return p.y + disc (s); });
        }

        // The band's upper edge is the segment moved by r along its upward normal, the lower edge
        // along the downward one.
        for (auto k = fromPoint; k < toPoint; ++k)
        {
            const auto& segment = segments[k];

            if (segment.steps)
                continue;

            const auto a = points[k], b = points[k + 1];
            const auto shiftX = r * segment.normalX, shiftY = r * segment.normalY;
            const auto slope = segment.slope;

            {
                const auto x0 = a.x + shiftX, y0 = a.y - shiftY;
                const auto [from, to] = samplesBetween (x0, b.x + shiftX);
                updateTops (upper, from, to, [&] (size_t s) { return y0 + slope * (sampleX (s) - x0); });
            }

            {
                const auto x0 = a.x - shiftX, y0 = a.y + shiftY;
                const auto [from, to] = samplesBetween (x0, b.x - shiftX);
                updateBottoms (lower, from, to, [&] (size_t s) { return y0 + slope * (sampleX (s) - x0); });
            }
        }

        // Past the round ends nothing is covered: an empty span on the line.
        for (size_t s = 0; s < numSamples; ++s)
        {
            if (upper[s] > lower[s])
                upper[s] = lower[s] = lineY[s];

            top = juce::jmin (top, upper[s]);
            bottom = juce::jmax (bottom, lower[s]);
        }
    }

    for (const auto y : lineY)
        top = juce::jmin (top, y);

    bottom = juce::jmax (bottom, fillBottom);
    const auto firstRow = floorToPixel (top);
    bounds = { firstColumn, firstRow, numColumns, juce::jmax (0, ceilToPixel (bottom) - firstRow) };
}

AnalyserLineRaster::ColumnExtent AnalyserLineRaster::extentOf (int column) const noexcept
{
    const auto first = static_cast<size_t> ((column - firstColumn) * samplesPerColumn);
    ColumnExtent extent;
    extent.lineMin = extent.lineMax = lineY[first];

    for (size_t k = 0; k < numStrokes; ++k)
    {
        extent.upperMin[k] = extent.upperMax[k] = tops[k][first];
        extent.lowerMin[k] = extent.lowerMax[k] = bottoms[k][first];
    }

    for (auto s = first + 1; s <= first + samplesPerColumn; ++s)
    {
        extent.lineMin = juce::jmin (extent.lineMin, lineY[s]);
        extent.lineMax = juce::jmax (extent.lineMax, lineY[s]);

        for (size_t k = 0; k < numStrokes; ++k)
        {
            extent.upperMin[k] = juce::jmin (extent.upperMin[k], tops[k][s]);
            extent.upperMax[k] = juce::jmax (extent.upperMax[k], tops[k][s]);
            extent.lowerMin[k] = juce::jmin (extent.lowerMin[k], bottoms[k][s]);
            extent.lowerMax[k] = juce::jmax (extent.lowerMax[k], bottoms[k][s]);
        }
    }

    return extent;
}

std::optional<int> AnalyserLineRaster::wholeFillFrom (int first, int count) const noexcept
{
    if (count <= 0 || first < firstColumn || first + count > firstColumn + numColumns
        || static_cast<float> (first) < fillLeft || static_cast<float> (first + count) > fillRight)
        return {};

    auto from = std::numeric_limits<int>::lowest();

    for (auto column = first; column < first + count; ++column)
    {
        const auto extent = extentOf (column);
        from = juce::jmax (from, ceilToPixel (extent.lineMax), ceilToPixel (extent.lowerMax[0]));
    }

    return from;
}

int AnalyserLineRaster::wholeFillEnd() const noexcept
{
    return floorToPixel (fillBottomY);
}

float AnalyserLineRaster::fillShareOf (int column) const noexcept
{
    const auto left = static_cast<float> (column);
    return juce::jmax (0.0f, juce::jmin (left + 1.0f, fillRight) - juce::jmax (left, fillLeft));
}

void AnalyserLineRaster::coverColumn (int column, int stroke, const ColumnExtent& extent, int firstRow, int numRows, float* coverage,
                                      int stride) const
{
    for (int i = 0; i < numRows; ++i)
        coverage[i * stride] = 0.0f;

    if (column < firstColumn || column >= firstColumn + numColumns)
        return;

    const auto first = static_cast<size_t> ((column - firstColumn) * samplesPerColumn);
    constexpr auto pieceShare = 1.0f / static_cast<float> (samplesPerColumn);

    if (stroke >= 0)
    {
        const auto k = static_cast<size_t> (stroke);
        const auto& upper = tops[k];
        const auto& lower = bottoms[k];
        const auto upperMin = extent.upperMin[k], upperMax = extent.upperMax[k];
        const auto lowerMin = extent.lowerMin[k], lowerMax = extent.lowerMax[k];
        const auto rows = juce::Range<int> (floorToPixel (upperMin), ceilToPixel (lowerMax)).getIntersectionWith ({ firstRow, firstRow + numRows });

        // The part of a row above a boundary sampled across the column: all of it above the
        // boundary's highest point, none below its lowest.
        const auto shareAboveAll = [first] (const std::vector<float>& boundary, float lowest, float highest, float row)
        {
            if (row + 1.0f <= lowest)
                return 1.0f;

            if (row >= highest)
                return 0.0f;

            auto sum = 0.0f;

            for (auto s = first; s < first + samplesPerColumn; ++s)
                sum += shareAbove (boundary[s] - row, boundary[s + 1] - row);

            return sum * pieceShare;
        };

        for (auto row = rows.getStart(); row < rows.getEnd(); ++row)
        {
            const auto y = static_cast<float> (row);
            const auto covered = shareAboveAll (lower, lowerMin, lowerMax, y) - shareAboveAll (upper, upperMin, upperMax, y);
            coverage[(row - firstRow) * stride] = juce::jlimit (0.0f, 1.0f, covered);
        }

        return;
    }

    // The fill: below the line, down to its bottom, between its first and last point.
    const auto share = fillShareOf (column);

    if (share <= 0.0f)
        return;

    const auto edge = juce::Range<int> (floorToPixel (extent.lineMin), juce::jmax (floorToPixel (extent.lineMin), ceilToPixel (extent.lineMax)));
    const auto lastRow = ceilToPixel (fillBottomY);
    const auto left = static_cast<float> (column);
    std::array<float, samplesPerColumn> pieceShares {};

    for (size_t k = 0; k < samplesPerColumn; ++k)
    {
        const auto x0 = left + static_cast<float> (k) * pieceShare;
        pieceShares[k] = juce::jmax (0.0f, juce::jmin (x0 + pieceShare, fillRight) - juce::jmax (x0, fillLeft));
    }

    for (auto row = juce::jmax (firstRow, edge.getStart()); row < juce::jmin (firstRow + numRows, lastRow); ++row)
    {
        const auto y = static_cast<float> (row);
        const auto belowBottom = juce::jlimit (0.0f, 1.0f, fillBottomY - y);

        if (row >= edge.getEnd())
        {
            coverage[(row - firstRow) * stride] = share * belowBottom;
            continue;
        }

        auto sum = 0.0f;

        for (size_t k = 0; k < samplesPerColumn; ++k)
            sum += pieceShares[k] * (belowBottom - shareAbove (lineY[first + k] - y, lineY[first + k + 1] - y));

        coverage[(row - firstRow) * stride] = juce::jlimit (0.0f, 1.0f, sum);
    }
}

void AnalyserLineRaster::compose (juce::Image::BitmapData& destination, juce::Point<int> origin, const Paints& paints) const
{
    const auto width = destination.width, height = destination.height;

    // First, column by column, the rows whose pixels must be worked out: above the widest stroke
    // and the fill's edge nothing is drawn, below them the fill alone, whole down to its bottom
    // row. The pixels are then written row by row, along the images' memory.
    columnsScratch.resize (static_cast<size_t> (width));
    scratch.clear();

    for (int x = 0; x < width; ++x)
    {
        auto& info = columnsScratch[static_cast<size_t> (x)];
        const auto column = origin.x + x;
        info = {};

        if (column < firstColumn || column >= firstColumn + numColumns)
            continue;

        info.fillShare = paints.fill != nullptr ? fillShareOf (column) : 0.0f;
        const auto extent = extentOf (column);
        const auto edgeStart = floorToPixel (extent.lineMin), edgeEnd = juce::jmax (edgeStart, ceilToPixel (extent.lineMax));
        const auto strokeStart = floorToPixel (extent.upperMin[0]), strokeEnd = juce::jmax (strokeStart, ceilToPixel (extent.lowerMax[0]));
        const auto hasEdge = info.fillShare > 0.0f && edgeEnd > edgeStart;
        info.mixedFrom = juce::jlimit (0, height, (hasEdge ? juce::jmin (edgeStart, strokeStart) : strokeStart) - origin.y);
        info.mixedTo = juce::jlimit (info.mixedFrom, height, (info.fillShare > 0.0f ? juce::jmax (edgeEnd, strokeEnd) : strokeEnd) - origin.y);

        const auto colourIndex = column - paints.firstColumn;
        const auto line = colourIndex >= 0 && colourIndex < paints.numColumns ? paints.lineColours[colourIndex] : juce::PixelARGB();
        info.line = toChannels (line) / 255.0f;

        const auto rows = info.mixedTo - info.mixedFrom;

        if (rows <= 0)
            continue;

        info.coverage = scratch.size();
        scratch.resize (scratch.size() + static_cast<size_t> (4 * rows));
        const auto firstRow = origin.y + info.mixedFrom;
        auto* coverage = scratch.data() + info.coverage;

        if (info.fillShare > 0.0f)
            coverColumn (column, -1, extent, firstRow, rows, coverage, 4);
        else
            for (int i = 0; i < rows; ++i)
                coverage[4 * i] = 0.0f;

        for (int k = 0; k < numStrokes; ++k)
            coverColumn (column, k, extent, firstRow, rows, coverage + k + 1, 4);
    }

    for (int y = 0; y < height; ++y)
    {
        const auto row = origin.y + y;
        auto* out = reinterpret_cast<juce::PixelARGB*> (destination.getLinePointer (y));
        const auto fillY = row - paints.fillOrigin.y;
        const auto* fillLine = paints.fill != nullptr && fillY >= 0 && fillY < paints.fill->height
                                   ? reinterpret_cast<const juce::PixelARGB*> (paints.fill->getLinePointer (fillY))
                                   : nullptr;
        const auto belowBottom = juce::jlimit (0.0f, 1.0f, fillBottomY - static_cast<float> (row));

        for (int x = 0; x < width; ++x)
        {
            const auto& info = columnsScratch[static_cast<size_t> (x)];
            const auto fillX = origin.x + x - paints.fillOrigin.x;
            const auto fill = fillLine != nullptr && fillX >= 0 && fillX < paints.fill->width ? fillLine[fillX] : juce::PixelARGB();
            auto& pixel = out[x];

            if (y < info.mixedFrom)
            {
                pixel.setARGB (0, 0, 0, 0);
                continue;
            }

            if (y >= info.mixedTo)
            {
                setToCoveredFill (pixel, fill, info.fillShare * belowBottom);
                continue;
            }

            const auto* c = scratch.data() + info.coverage + 4 * (y - info.mixedFrom);
            const auto fc = c[0], c8 = c[1], c3 = c[2], c1 = c[3];

            if (c8 <= 0.0f)
            {
                // Strokes nest: none reaches past the widest.
                setToCoveredFill (pixel, fill, fc);
                continue;
            }

            // Premultiplied, each layer over what lies under it; the two white strokes as one.
            const auto white = 1.0f - (1.0f - paints.whiteAlphas[0] * c8) * (1.0f - paints.whiteAlphas[1] * c3);
            auto mixed = toChannels (fill) * (fc / 255.0f);
            mixed = white + mixed * (1.0f - white);
            mixed = info.line * c1 + mixed * (1.0f - info.line[0] * c1);
            pixel = toPixel (mixed);
        }
    }
}

void AnalyserLineRaster::composeFillCoverage (juce::Image::BitmapData& destination, juce::Point<int> origin) const
{
    scratch.resize (static_cast<size_t> (destination.height));

    for (int x = 0; x < destination.width; ++x)
    {
        const auto column = origin.x + x;

        if (column < firstColumn || column >= firstColumn + numColumns)
            std::fill (scratch.begin(), scratch.end(), 0.0f);
        else
            coverColumn (column, -1, extentOf (column), origin.y, destination.height, scratch.data(), 1);

        for (int y = 0; y < destination.height; ++y)
            *destination.getPixelPointer (x, y) = toByte (scratch[static_cast<size_t> (y)]);
    }
}
} // namespace kestrelwave
