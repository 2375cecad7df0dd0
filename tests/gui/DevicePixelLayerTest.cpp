// A layer is drawn at device resolution and placed on the device's pixel grid through the mapping
// read from JUCE's software renderer. That mapping must be the one the renderer itself paints with
// at fractional scales and origins: a rectangle given for whole device pixels covers exactly those
// pixels, and a layer looks like the same drawing made straight onto the device.
#include "components/DevicePixelLayer.h"
#include "tests/gui/GuiTestSupport.h"

#include <algorithm>
#include <cmath>
#include <string>

using namespace kestrelwave;
using namespace kestrelwave::testing;

namespace
{
// A context as a window or snapshot sets one up (display scale, possibly a fractional offset), then
// moved to a component's origin.
struct Placement
{
    float scale;
    juce::Point<float> offset;
    juce::Point<int> origin;
};

const Placement placements[] {
    { 1.0f, {}, {} },
    { 1.0f, {}, { 3, 13 } },
    { 1.25f, {}, { 0, 13 } },  // the origin falls a quarter into a device pixel
    { 1.5f, {}, { 3, 77 } },
    { 2.0f, { 0.5f, 0.25f }, { 1, 1 } },
    { 1.25f, { 0.3f, 0.7f }, { 5, 9 } },
    { 1.75f, { -0.4f, 2.6f }, { 7, 2 } },
};

std::string describe (const Placement& p)
{
    return "scale " + std::to_string (p.scale) + ", offset " + p.offset.toString().toStdString() + ", origin "
         + p.origin.toString().toStdString();
}

void place (juce::Graphics& g, const Placement& p)
{
    g.addTransform (juce::AffineTransform::scale (p.scale).translated (p.offset));
    g.setOrigin (p.origin);
}

int largestChannelDifference (const juce::Image& a, const juce::Image& b)
{
    int largest = 0;

    for (int y = 0; y < a.getHeight(); ++y)
    {
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            largest = std::max ({ largest, std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                  std::abs (p.getBlue() - q.getBlue()), std::abs (p.getAlpha() - q.getAlpha()) });
        }
    }

    return largest;
}

// Thin antialiased strokes: any placement between device pixels shows at their edges.
void drawStrokes (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xFFE8C547));
    g.drawLine (4.0f, 50.0f, 90.0f, 6.0f, 1.3f);
    g.setColour (juce::Colour (0xC03FA7D6));
    g.drawEllipse (20.5f, 12.25f, 50.0f, 31.0f, 1.0f);
}
} // namespace

TEST (DevicePixelLayer, TheMappingIsTheOneTheRendererPaintsWith)
{
    const juce::Rectangle<int> devicePixels (31, 37, 25, 17);

    for (const auto& placement : placements)
    {
        SCOPED_TRACE (describe (placement));
        juce::Image image (juce::Image::ARGB, 120, 200, true);
        juce::Graphics g (image);
        place (g, placement);

        const auto mapping = deviceMappingOf (g);
        ASSERT_TRUE (mapping.has_value());

        // The device pixels, in the context's coordinates as the mapping gives them.
        g.setColour (juce::Colours::white);
        g.fillRect (juce::Rectangle<float> ((static_cast<float> (devicePixels.getX()) - mapping->offset.x) / mapping->scaleX,
                                            (static_cast<float> (devicePixels.getY()) - mapping->offset.y) / mapping->scaleY,
                                            static_cast<float> (devicePixels.getWidth()) / mapping->scaleX,
                                            static_cast<float> (devicePixels.getHeight()) / mapping->scaleY));

        int wrongPixels = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (const auto alpha = image.getPixelAt (x, y).getAlpha(); devicePixels.contains (x, y) ? alpha < 254 : alpha > 1)
                    ++wrongPixels;

        EXPECT_EQ (wrongPixels, 0);
    }
}

TEST (DevicePixelLayer, LooksLikeTheDrawingMadeStraightOntoTheDevice)
{
    const juce::Rectangle<float> area (0.0f, 0.0f, 96.0f, 60.0f);

    for (const auto skipsTransparentAreas : { false, true })
    {
        for (const auto& placement : placements)
        {
            SCOPED_TRACE (describe (placement) + (skipsTransparentAreas ? ", in parts" : ", whole"));
            const auto paint = [&] (bool throughLayer)
            {
                juce::Image image (juce::Image::ARGB, 220, 260, true);
                juce::Graphics g (image);
                g.fillAll (juce::Colour (0xFF15161C));
                place (g, placement);

                if (! throughLayer)
                {
                    drawStrokes (g);
                    return image;
                }

                DevicePixelLayer layer;
                layer.setSkipsTransparentAreas (skipsTransparentAreas);
                const auto mapping = deviceMappingOf (g);
                EXPECT_TRUE (mapping.has_value());

                if (mapping.has_value())
                    layer.paint (g, *mapping, area, drawStrokes);

                return image;
            };

            EXPECT_LE (largestChannelDifference (paint (true), paint (false)), 3);
        }
    }
}
