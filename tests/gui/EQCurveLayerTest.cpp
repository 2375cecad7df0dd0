// The curve keeps its background, its response curves and its analyser fill as images on the
// device's pixel grid. Wherever the view's origin falls (in Anti-Key mode the curve starts 13 px
// lower, between device pixels at 125 % and 150 %) and at whatever scale, the view must look as
// if drawn straight onto the device: within the rounding of composing a layer first.
#include "tests/gui/EqCurveTestSupport.h"

using namespace kestrelwave;
using namespace kestrelwave::testing;

namespace
{
struct Holder : public juce::Component
{
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xFF15161C)); }
};

struct EqCurveLayers : public EqCurveFixture
{
    void setUpScene()
    {
        setBand (0, 60.0f, 4.0f, 0);
        set (0, "FilterSlope", 3.0f);
        setBand (1, 250.0f, -5.0f);
        set (1, "MSMode", 1.0f);
        setBand (2, 1200.0f, 7.0f);
        set (2, "Solo", 1.0f);
        processor.soloLowHz[2] = 600.0f;
        processor.soloHighHz[2] = 2400.0f;
        setBand (3, 5000.0f, -3.0f, 2);
        set (3, "MSMode", 2.0f);
        makeCurve();
        curve->setAntiKeyMode (true);

        juce::Random random (8);

        for (int tick = 0; tick < 20; ++tick)
        {
            for (size_t bin = 0; bin < processor.analyserMagnitudes.size(); ++bin)
                processor.analyserMagnitudes[bin] = 500.0f / std::sqrt (static_cast<float> (bin) + 1.0f) * (0.4f + random.nextFloat());

            curve->timerCallback();
        }
    }

    // The holder with the curve at `origin`, painted at `scale` as a window or snapshot would.
    juce::Image paintAt (juce::Point<int> origin, float scale)
    {
        Holder holder;
        holder.setSize (width + origin.x + 4, height + origin.y + 4);
        holder.addAndMakeVisible (*curve);
        curve->setTopLeftPosition (origin);

        const auto size = (holder.getLocalBounds().toFloat() * scale).getSmallestIntegerContainer();
        juce::Image image (juce::Image::ARGB, size.getWidth(), size.getHeight(), true);

        {
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (scale));
            holder.paintEntireComponent (g, false);
        }

        holder.removeChildComponent (curve.get());
        return image;
    }
};

int largestChannelDifference (const juce::Image& a, const juce::Image& b, juce::Point<int>& where)
{
    int largest = 0;
    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pb (b, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < a.getHeight(); ++y)
    {
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = pa.getPixelColour (x, y), q = pb.getPixelColour (x, y);
            const auto d = juce::jmax (std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                       std::abs (p.getBlue() - q.getBlue()), std::abs (p.getAlpha() - q.getAlpha()));

            if (d > largest)
            {
                largest = d;
                where = { x, y };
            }
        }
    }

    return largest;
}
} // namespace

TEST_F (EqCurveLayers, MatchADirectDrawingAtEveryOriginAndScale)
{
    setUpScene();

    const juce::Point<int> origins[] { { 0, 0 }, { 0, 77 }, { 0, 96 }, { 3, 13 }, { 1, 1 } };

    for (const auto scale : { 1.0f, 1.25f, 1.5f, 2.0f })
    {
        for (const auto origin : origins)
        {
            curve->setDrawsLayersDirectly (false);
            const auto layered = paintAt (origin, scale);
            curve->setDrawsLayersDirectly (true);
            const auto direct = paintAt (origin, scale);

            juce::Point<int> where;
            EXPECT_LE (largestChannelDifference (layered, direct, where), 3)
                << "scale " << scale << ", origin " << origin.toString() << ", at device pixel " << where.toString();
        }
    }
}

TEST_F (EqCurveLayers, ZeroDecibelLineStaysOnOneDeviceRowAtAFractionalOrigin)
{
    // Flat bands: every routing curve lies on the 0 dB line. At 125 % with the curve 77 px down,
    // the line's rows must carry the same colours as when drawn straight onto the device: a layer
    // placed between pixels would smear it over its neighbours.
    setBand (2, 1000.0f, 0.0f);
    makeCurve();

    const auto scale = 1.25f;
    curve->setDrawsLayersDirectly (false);
    const auto layered = paintAt ({ 0, 77 }, scale);
    curve->setDrawsLayersDirectly (true);
    const auto direct = paintAt ({ 0, 77 }, scale);

    const auto zeroY = static_cast<int> ((77.0f + plotY + plotH / 2.0f) * scale);
    const auto x = static_cast<int> ((plotX + 300.0f) * scale);

    for (int y = zeroY - 4; y <= zeroY + 4; ++y)
        EXPECT_TRUE (coloursMatch (layered.getPixelAt (x, y), direct.getPixelAt (x, y), 3)) << "device row " << y;
}
