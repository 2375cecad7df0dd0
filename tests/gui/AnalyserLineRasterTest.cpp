// The analyser's rasteriser given coordinates no view would hand it: NaN, the infinities and
// numbers beyond int's range, as points, stroke radii and the fill's bottom. It must return, with
// bounds and columns within reach of the origin, and write only valid pixels. The
// UndefinedBehaviorSanitizer build runs this too: there, a float turned into an int that cannot
// hold it would stop the test.
#include "components/AnalyserLineRaster.h"
#include "components/look/SafeNumbers.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using namespace kestrelwave;

namespace
{
// The two non-finite values the cases are built from; the huge finite ones are written out where
// they are used, since each is chosen to sit past int's range, whose largest value is about 2.1e9.
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

// One case: a label for SCOPED_TRACE, the line's points, a radius for each stroke, and the fill's
// bottom. The defaults are the ordinary radii and bottom, so a case that names only its points
// changes nothing else.
struct OddLine
{
    const char* what;
    std::vector<juce::Point<float>> points;
    std::array<float, AnalyserLineRaster::numStrokes> radii { 4.0f, 1.5f, 0.75f };
    float fillBottom = 200.0f;
};

// Most cases differ from one ordinary four-point line in exactly one place: a point, the radii or
// the fill bottom. Three more lines have no ordinary point at all.
std::vector<OddLine> oddLines()
{
    const std::vector<juce::Point<float>> ordinary { { 10.0f, 120.0f }, { 40.0f, 80.0f }, { 90.0f, 150.0f }, { 160.0f, 60.0f } };
    std::vector<OddLine> lines;

    // Copies the ordinary line and replaces one point, so index must be 0 to 3. Aggregate
    // initialisation leaves the radii and the bottom at their defaults.
    const auto withPoint = [&] (const char* what, size_t index, juce::Point<float> point)
    {
        auto points = ordinary;
        points[index] = point;
        lines.push_back ({ what, points });
    };

    withPoint ("NaN x inside", 1, { notANumber, 80.0f });
    withPoint ("NaN y inside", 2, { 90.0f, notANumber });
    withPoint ("NaN first point", 0, { notANumber, notANumber });
    withPoint ("NaN last point", 3, { notANumber, 60.0f });
    withPoint ("infinite y", 1, { 40.0f, infinity });
    withPoint ("minus infinite y", 2, { 90.0f, -infinity });
    withPoint ("minus infinite first x", 0, { -infinity, 120.0f });
    withPoint ("infinite last x", 3, { infinity, 60.0f });
    // 1.0e30, -3.0e9 and 5.0e9 are finite but beyond int, so a plain float-to-int conversion of
    // any of them is undefined and stops the sanitizer build.
    withPoint ("huge y", 1, { 40.0f, 1.0e30f });
    withPoint ("huge negative y", 2, { 90.0f, -3.0e9f });
    withPoint ("huge first x", 0, { -1.0e30f, 120.0f });
    withPoint ("huge last x", 3, { 5.0e9f, 60.0f });

    lines.push_back ({ "all NaN", { { notANumber, notANumber }, { notANumber, notANumber }, { notANumber, notANumber } } });
    // Only two points, each with both coordinates infinite.
    lines.push_back ({ "all infinite", { { -infinity, infinity }, { infinity, -infinity } } });
    lines.push_back ({ "huge everywhere", { { -1.0e30f, 1.0e30f }, { 0.0f, -1.0e30f }, { 1.0e30f, 1.0e30f } } });

    const auto withRadii = [&] (const char* what, std::array<float, AnalyserLineRaster::numStrokes> radii)
    {
        lines.push_back ({ what, ordinary, radii });
    };

    withRadii ("NaN radius", { notANumber, 1.5f, 0.75f });
    withRadii ("infinite radius", { infinity, 1.5f, 0.75f });
    // Two of the three strokes huge at once, one of them past int's range.
    withRadii ("huge radius", { 1.0e30f, 3.0e9f, 0.75f });
    withRadii ("negative huge radius", { 4.0f, -1.0e30f, 0.75f });

    // Five cases, one per bottom. The radii are written out again because aggregate initialisation
    // must fill them before it reaches fillBottom.
    for (const auto bottom : { notANumber, infinity, -infinity, 1.0e30f, -3.0e9f })
        lines.push_back ({ "odd fill bottom", ordinary, { 4.0f, 1.5f, 0.75f }, bottom });

    return lines;
}

// A single value v is checked by passing the empty range {v, v}.
bool withinReach (juce::Range<int> range)
{
    constexpr auto reach = maxPixelReach + 2; // a column's margin either side
    return range.getStart() >= -reach && range.getEnd() <= reach;
}
} // namespace

TEST (AnalyserLineRaster, OddCoordinatesGiveBoundsWithinReachAndValidPixels)
{
    AnalyserLineRaster raster;
    juce::Image fill (juce::Image::ARGB, 64, 64, true);
    fill.clear (fill.getBounds(), juce::Colours::orange.withAlpha (0.5f));
    const juce::Image::BitmapData fillPixels (fill, juce::Image::BitmapData::readOnly);
    std::vector<juce::PixelARGB> lineColours (256, juce::Colours::cyan.getPixelARGB());
    juce::Image composed (juce::Image::ARGB, 48, 48, false);
    juce::Image coverage (juce::Image::SingleChannel, 48, 48, false);

    // The columns a paint asks for, as the curve does, and every column there is.
    const juce::Range<int> painted { -8, 240 };
    // Halved so the range's length still fits an int: max / 2 - min / 2 = 1073741823 + 1073741824
    // = 2147483647, which is INT_MAX.
    const juce::Range<int> everyColumn { std::numeric_limits<int>::min() / 2, std::numeric_limits<int>::max() / 2 };

    for (const auto& line : oddLines())
    {
        for (const auto columns : { painted, everyColumn })
        {
            SCOPED_TRACE (juce::String (line.what) + (columns == painted ? ", painted columns" : ", every column"));
            // One raster takes every case in turn, and each check below reads it right after this
            // call.
            raster.setLine (line.points, line.radii, line.fillBottom, columns);

            const auto bounds = raster.getBounds();
            EXPECT_GE (bounds.getWidth(), 0);
            EXPECT_GE (bounds.getHeight(), 0);
            EXPECT_TRUE (withinReach (bounds.getHorizontalRange())) << bounds.toString();
            EXPECT_TRUE (withinReach (bounds.getVerticalRange())) << bounds.toString();
            EXPECT_TRUE (withinReach (raster.getLineColumns()));
            // The horizontal bounds must lie inside the columns asked for; an empty bounds is
            // exempt, because it may sit anywhere.
            EXPECT_TRUE (columns.contains (bounds.getHorizontalRange()) || bounds.isEmpty());

            // This may give nothing; only a value that is present is checked.
            if (const auto from = raster.wholeFillFrom (0, 16))
            {
                EXPECT_TRUE (withinReach ({ *from, *from }));
            }

            EXPECT_TRUE (withinReach ({ raster.wholeFillEnd(), raster.wholeFillEnd() }));

            // Where the curve would paint: its plot's corner, and the line's own top left.
            for (const auto origin : { juce::Point<int> { 0, 40 }, bounds.getPosition() })
            {
                AnalyserLineRaster::Paints paints;
                paints.fill = &fillPixels;
                paints.lineColours = lineColours.data();
                paints.firstColumn = raster.getLineColumns().getStart();
                // Clamped to the 256 colours given, so compose never reads past lineColours.
                paints.numColumns = juce::jmin (static_cast<int> (lineColours.size()), raster.getLineColumns().getLength());
                paints.whiteAlphas = { 0.08f, 0.13f };

                {
                    // The writeOnly views live only in this block, so they are released before the
                    // readOnly view below is made.
                    juce::Image::BitmapData pixels (composed, juce::Image::BitmapData::writeOnly);
                    raster.compose (pixels, origin, paints);
                    juce::Image::BitmapData mask (coverage, juce::Image::BitmapData::writeOnly);
                    raster.composeFillCoverage (mask, origin);
                }

                const juce::Image::BitmapData pixels (composed, juce::Image::BitmapData::readOnly);

                for (int y = 0; y < pixels.height; ++y)
                    for (int x = 0; x < pixels.width; ++x)
                    {
                        // In premultiplied ARGB no colour channel may exceed alpha. ASSERT stops
                        // at the first bad pixel instead of reporting thousands.
                        const auto p = *reinterpret_cast<const juce::PixelARGB*> (pixels.getPixelPointer (x, y));
                        ASSERT_LE (juce::jmax (p.getRed(), p.getGreen(), p.getBlue()), p.getAlpha()) << "not premultiplied at " << x << ", " << y;
                    }
            }
        }
    }
}
