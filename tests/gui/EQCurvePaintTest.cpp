#include "components/look/Skins.h"
#include "tests/engine/AudioTestSupport.h"
#include "tests/gui/EqCurveTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kestrelwave;
using namespace kestrelwave::testing;

namespace
{
constexpr double rate = 48000.0;
const juce::Colour background { 0xFF0D0D0F };

struct EqCurvePaint : public EqCurveFixture
{
    juce::Rectangle<float> plot() const { return curve->getPlotBounds(); }

    // The level a drawn point stands for, in dB, at the current dB range.
    float pointDb (juce::Point<float> p) const
    {
        return (plotY + plotH / 2.0f - p.y) / (plotH / 2.0f) * curve->getDisplayedDbRange();
    }

    // The frequency of a response point.
    float pointHz (juce::Point<float> p) const { return curve->xToFrequency (p.x - plotX, plotW); }

    // The response point whose column lies nearest to a frequency.
    juce::Point<float> responseAt (const std::vector<juce::Point<float>>& points, float hz) const
    {
        const auto x = plotX + curve->frequencyToX (hz, plotW);
        const auto k = juce::roundToInt ((x - plotX) / plotW * static_cast<float> (points.size() - 1));
        return points[static_cast<size_t> (k)];
    }

    juce::Image snapshot (float scale = 1.0f, juce::Rectangle<int> area = {})
    {
        return curve->createComponentSnapshot (area.isEmpty() ? curve->getLocalBounds() : area, true, scale);
    }
};

// A Butterworth-style pass filter made by the bilinear transform matches its analogue prototype
// at the warped frequency ratio.
double warpedRatio (double hz, double cutoffHz)
{
    const auto pi = juce::MathConstants<double>::pi;
    return std::tan (pi * hz / rate) / std::tan (pi * cutoffHz / rate);
}

// A pass filter's level in dB at a frequency ratio (above 1: the pass band) for `sections`
// identical first- or second-order sections.
double passFilterDb (double r, int order, int sections, double q)
{
    if (order == 1)
        return sections * 10.0 * std::log10 (r * r / (1.0 + r * r));

    const auto r2 = r * r;
    return sections * 10.0 * std::log10 (r2 * r2 / ((1.0 - r2) * (1.0 - r2) + r2 / (q * q)));
}
} // namespace

TEST_F (EqCurvePaint, ResponseOfABellReadBackFromThePath)
{
    setBand (1, 1000.0f, 4.0f);
    set (1, "Q", 1.0f);
    makeCurve();

    const auto points = pathPoints (curve->buildResponseCurves (plot(), rate, -1));
    ASSERT_EQ (points.size(), 1000u);
    EXPECT_FLOAT_EQ (points.front().x, plotX);
    EXPECT_FLOAT_EQ (points.back().x, plotX + plotW);

    EXPECT_NEAR (pointDb (responseAt (points, 1000.0f)), 4.0f, 0.01f);
    EXPECT_NEAR (pointDb (points.front()), 0.0f, 0.02f);
    EXPECT_NEAR (pointDb (points.back()), 0.0f, 0.05f);

    // The peak sits at the band frequency.
    const auto peak = std::min_element (points.begin(), points.end(), [] (auto a, auto b) { return a.y < b.y; });
    EXPECT_NEAR (pointHz (*peak), 1000.0f, 10.0f);
}

TEST_F (EqCurvePaint, RoutingCurvesTakeOnlyTheirOwnBands)
{
    // A Mid-routed bell at +6 dB: the Mid curve and the sum show it, Stereo and Side stay flat.
    setBand (2, 1000.0f, 6.0f);
    set (2, "MSMode", 1.0f);
    makeCurve();

    const auto summed = pathPoints (curve->buildResponseCurves (plot(), rate, -1));
    const auto stereo = pathPoints (curve->buildResponseCurves (plot(), rate, 0));
    const auto mid = pathPoints (curve->buildResponseCurves (plot(), rate, 1));
    const auto side = pathPoints (curve->buildResponseCurves (plot(), rate, 2));

    EXPECT_NEAR (pointDb (responseAt (summed, 1000.0f)), 6.0f, 0.01f);
    EXPECT_NEAR (pointDb (responseAt (mid, 1000.0f)), 6.0f, 0.01f);

    for (const auto* flat : { &stereo, &side })
    {
        ASSERT_EQ (flat->size(), 1000u);
        for (const auto& p : *flat)
            ASSERT_FLOAT_EQ (p.y, plotY + plotH / 2.0f);
    }

    // Switched off, the band leaves every curve.
    set (2, "Enabled", 0.0f);
    EXPECT_FLOAT_EQ (pointDb (responseAt (pathPoints (curve->buildResponseCurves (plot(), rate, 1)), 1000.0f)), 0.0f);
}

TEST_F (EqCurvePaint, ShelvesAreLowOnTheFirstThreeBandsAndHighOnTheLastTwo)
{
    for (int band = 0; band < numBands; ++band)
    {
        SCOPED_TRACE (band);
        SetUp();
        setBand (band, 1000.0f, 5.0f, 2);
        makeCurve();

        const auto points = pathPoints (curve->buildResponseCurves (plot(), rate, -1));
        const auto lowShelf = band < 3;
        EXPECT_NEAR (pointDb (points.front()), lowShelf ? 5.0f : 0.0f, 0.05f);
        EXPECT_NEAR (pointDb (points.back()), lowShelf ? 0.0f : 5.0f, 0.05f);
        EXPECT_NEAR (pointDb (responseAt (points, 1000.0f)), 2.5f, 0.1f);
    }
}

TEST_F (EqCurvePaint, PassFilterSlopesStackTheirSections)
{
    struct Case
    {
        int mode, slope;
        int order, sections;
    };

    // "6" is one first-order section; "128" is eleven second-order ones.
    const Case cases[] = { { 0, 0, 1, 1 }, { 0, 1, 2, 1 }, { 0, 3, 2, 4 }, { 0, 6, 2, 11 }, { 1, 6, 2, 11 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << "mode " << c.mode << " slope " << c.slope);
        setBand (0, 1000.0f, 0.0f, c.mode);
        set (0, "FilterSlope", static_cast<float> (c.slope));
        makeCurve();

        const auto points = pathPoints (curve->buildResponseCurves (plot(), rate, -1));
        int checked = 0;

        for (const auto& p : points)
        {
            // A low-pass is the high-pass at the reciprocal ratio.
            const auto hz = pointHz (p);
            const auto ratio = warpedRatio (hz, 1000.0);
            const auto expected = passFilterDb (c.mode == 0 ? ratio : 1.0 / ratio, c.order, c.sections, get (0, "Q"));

            // Only where the curve is on the plot (above -R) and the warping formula holds.
            if (expected > -5.5 && hz < 8000.0f && hz > 125.0f)
            {
                ++checked;
                ASSERT_NEAR (pointDb (p), expected, 0.08) << hz << " Hz";
            }
            else if (expected < -7.0)
            {
                ASSERT_FLOAT_EQ (p.y, plotY + plotH) << hz << " Hz"; // held at -R
            }
        }

        EXPECT_GT (checked, 30);
    }
}

TEST_F (EqCurvePaint, DrawnCurveMatchesTheProcessedAudio)
{
    struct Case
    {
        const char* what;
        int band, mode, slope;
        float hz, gainDb, q;
        std::vector<float> probeRatios; // probe frequencies relative to the band frequency
    };

    const Case cases[] = {
        { "bell", 1, 3, 1, 1000.0f, 5.0f, 1.4f, { 0.5f, 0.8f, 1.0f, 1.3f, 3.0f } },
        { "high shelf", 3, 2, 1, 4000.0f, 5.0f, 0.707f, { 0.25f, 1.0f, 3.0f } },
        { "128 high-pass", 0, 0, 6, 300.0f, 0.0f, 0.707f, { 1.7f, 2.0f, 3.0f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        SetUp();
        setBand (c.band, c.hz, c.gainDb, c.mode);
        set (c.band, "FilterSlope", static_cast<float> (c.slope));
        set (c.band, "Q", c.q);
        makeCurve();
        processor.prepareToPlay (rate, 512);

        const auto points = pathPoints (curve->buildResponseCurves (plot(), rate, -1));

        for (const auto ratio : c.probeRatios)
        {
            const auto drawn = responseAt (points, c.hz * ratio);
            const auto drawnDb = pointDb (drawn);
            ASSERT_LT (std::abs (drawnDb), curve->getDisplayedDbRange() - 0.1f) << "probe off the plot";

            const auto heardDb = measureSineGainDb (processor, pointHz (drawn), rate, 512, 1.5);
            EXPECT_NEAR (drawnDb, heardDb, 0.1) << pointHz (drawn) << " Hz";
        }
    }
}

TEST_F (EqCurvePaint, AnalyserLineFollowsTheFramesAndNeverWaits)
{
    makeCurve();
    EXPECT_TRUE (curve->buildAnalyserPath (plot(), 0.0).isEmpty());

    // Every bin at 1024 (a linear magnitude of 1 after dividing by the bin count): the first
    // frame enters the smoothing at 10%, i.e. -20 dB, a quarter of the way down the fixed 80 dB.
    processor.analyserMagnitudes.fill (1024.0f);
    const auto first = pathPoints (curve->buildAnalyserPath (plot(), rate));
    ASSERT_FALSE (first.empty());

    juce::ignoreUnused (curve->buildAnalyserPath (plot(), rate));

    // The audio thread holds the lock: the view takes a zero frame and leaves the lock alone.
    processor.analyserLock = 1;
    processor.analyserMagnitudes.fill (1.0e6f);
    juce::Path held = curve->buildAnalyserPath (plot(), rate);
    EXPECT_EQ (processor.analyserLock.load(), 1);
    processor.analyserLock = 0;

    // After the frames 1024, 1024 and the zero frame: (0.1 + 0.09) * 0.9 = 0.171.
    const auto expectedY = plotY + (1.0f - (20.0f * std::log10 (0.171f) + 80.0f) / 80.0f) * plotH;
    const auto heldBounds = held.getBounds();
    EXPECT_NEAR (heldBounds.getY(), expectedY, 0.01f);
    EXPECT_NEAR (heldBounds.getBottom(), expectedY, 0.01f);
    EXPECT_FLOAT_EQ (heldBounds.getX(), plotX);
    EXPECT_FLOAT_EQ (heldBounds.getRight(), plotX + plotW);

    EXPECT_NEAR (first.front().y, plotY + 0.25f * plotH, 0.01f);
}

TEST_F (EqCurvePaint, AnalyserRestsOnTheFloorWithoutSignal)
{
    makeCurve();
    const auto bounds = curve->buildAnalyserPath (plot(), rate).getBounds();
    EXPECT_FLOAT_EQ (bounds.getY(), plotY + plotH);
    EXPECT_FLOAT_EQ (bounds.getBottom(), plotY + plotH);
}

TEST_F (EqCurvePaint, LockBodyNodeBodiesAndBackground)
{
    setBand (2, 1000.0f, 0.0f);
    setBand (4, 5000.0f, -3.0f);
    processor.dynEqGainReductionDb[4] = -6.0f; // drawn at -9 dB: held on the bottom edge
    makeCurve();

    const auto node2 = nodeAt (1000.0f, 0.0f);
    const auto node4x = nodeAt (5000.0f, 0.0f).x;

    auto image = snapshot();
    EXPECT_TRUE (coloursMatch (image.getPixelAt (300, 8), background));
    EXPECT_TRUE (coloursMatch (image.getPixelAt (58, 31), juce::Colour (0xFF00E5CC)));
    EXPECT_TRUE (coloursMatch (image.getPixelAt ((int) node2.x, (int) node2.y), bandColour (2).brighter (0.4f)));
    EXPECT_TRUE (coloursMatch (image.getPixelAt ((int) node4x, (int) (plotY + plotH) - 2), bandColour (4).brighter (0.4f)));

    // The grab point stays at the undisturbed gain.
    unlock();
    press (nodeAt (5000.0f, -3.0f));
    EXPECT_EQ (curve->getDraggedBand(), 4);
    release (nodeAt (5000.0f, -3.0f));

    curve->setAntiKeyMode (true);
    image = snapshot();
    EXPECT_TRUE (coloursMatch (image.getPixelAt (58, 31), juce::Colour (0xFF8A9AB8)));
    EXPECT_TRUE (coloursMatch (image.getPixelAt ((int) node2.x, (int) node2.y), juce::Colour (0xFF7B1FA2).brighter (0.4f)));
}

TEST_F (EqCurvePaint, CurvesLieStereoMidSideWithSideOnTop)
{
    makeCurve(); // every band off: three flat lines at 0 dB

    // At four times the size the 1.4 px line has whole pixels inside it.
    const auto zeroRow = juce::Rectangle<int> (300, 110, 4, 12);
    const auto atZero = [&] { return snapshot (4.0f, zeroRow).getPixelAt (8, 4 * 6); };

    auto pixel = atZero();
    EXPECT_GT (pixel.getBlue(), 220);
    EXPECT_LT (pixel.getRed(), 110);
    EXPECT_GT (pixel.getBlue() - pixel.getGreen(), 40);

    curve->setAntiKeyMode (true);
    pixel = atZero();
    EXPECT_TRUE (coloursMatch (pixel, juce::Colour (0xFFCE93D8), 30));
    EXPECT_GT (pixel.getRed(), pixel.getGreen() + 40);
}

TEST_F (EqCurvePaint, SoloRegionsUseTheStripsEdgesAndRoutingColours)
{
    struct Case
    {
        float low, high;
        int routing;
        std::optional<juce::Colour> tint;
    };

    const Case cases[] = {
        { 1600.0f, 7000.0f, 0, bandColour (3) },
        { 1600.0f, 7000.0f, 1, juce::Colour (0xFFFFDEAD) },
        { 1600.0f, 7000.0f, 2, juce::Colour (0xFF5599FF) },
        { 0.0f, 7000.0f, 0, std::nullopt },    // no low edge
        { 7000.0f, 7000.0f, 0, std::nullopt }, // empty range
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.low << ".." << c.high << " routing " << c.routing);
        set (3, "Solo", 1.0f);
        set (3, "MSMode", static_cast<float> (c.routing));
        processor.soloLowHz[3] = c.low;
        processor.soloHighHz[3] = c.high;
        makeCurve();

        // A spot inside 1600..7000 Hz with nothing else on it.
        const auto x = static_cast<int> (plotX + curve->frequencyToX (1800.0f, plotW));
        const auto pixel = snapshot().getPixelAt (x, 90);
        EXPECT_TRUE (coloursMatch (pixel, c.tint.has_value() ? background.overlaidWith (c.tint->withAlpha (0.13f)) : background));
    }
}

TEST_F (EqCurvePaint, UnlockHintFadesOverItsLastTicks)
{
    makeCurve();
    unlock();

    // The rim's left side, four times magnified so the 0.9 px stroke covers whole pixels.
    const auto rimArea = juce::Rectangle<int> (70, 30, 20, 20);
    const auto rimGreen = [&] { return snapshot (4.0f, rimArea).getPixelAt (26, 40).getGreen(); };
    const auto expectedGreen = [] (float alpha)
    {
        return background.overlaidWith (juce::Colour (0xFF00E5CC).withAlpha (0.7f * alpha)).getGreen();
    };

    EXPECT_NEAR (rimGreen(), expectedGreen (1.0f), 3);

    for (int tick = 0; tick < 135; ++tick)
        curve->timerCallback();
    ASSERT_EQ (curve->getHintTicks(), 15);
    EXPECT_NEAR (rimGreen(), expectedGreen (0.5f), 3);

    for (int tick = 0; tick < 15; ++tick)
        curve->timerCallback();
    EXPECT_NEAR (rimGreen(), background.getGreen(), 1);
}

TEST_F (EqCurvePaint, EveryPaintShowsTheCurrentBands)
{
    setBand (0, 1000.0f, 5.0f);
    set (0, "Q", 1.0f);
    makeCurve();

    // The Stereo curve's line at 700 Hz, away from the node; magnified so the line has interior.
    const auto point = responseAt (pathPoints (curve->buildResponseCurves (plot(), curve->getSampleRateOrDefault(), 0)), 700.0f);
    const auto area = juce::Rectangle<int> (static_cast<int> (point.x) - 2, static_cast<int> (point.y) - 2, 4, 4);
    const auto centre = [&] { return snapshot (4.0f, area).getPixelAt (8, juce::roundToInt ((point.y - static_cast<float> (area.getY())) * 4.0f)); };

    EXPECT_GT (centre().getBrightness(), 0.8f);

    // Reading the curves in between (as a test or another caller may) must not hide the change.
    set (0, "Gain", 0.0f);
    juce::ignoreUnused (curve->buildResponseCurves (plot(), rate, -1));
    EXPECT_LT (centre().getBrightness(), 0.3f);

    set (0, "Gain", 5.0f);
    EXPECT_GT (centre().getBrightness(), 0.8f);
}
