/*
 * Draws a view's content once into an image aligned to the device's pixel grid, then places it
 * with pure integer translations so the software renderer copies pixels instead of resampling
 * them. deviceMappingOf reads scale and offset from the software renderer's transform. render
 * redraws the cached image only when invalidated or when the scale, origin phase or area changed,
 * and paint places the result strip by strip, clipped to the area being repainted. When
 * transparent areas are skipped, findOpaqueParts cuts each fresh render into trimmed columns, and
 * paint places those instead. The parts share the image's pixels, so they are tied to the last
 * render.
 */
#include "components/DevicePixelLayer.h"

#include "components/juceinternals/JuceRendererTransform.h"

#include <cmath>

namespace kestrelwave
{
namespace
{
// Image placements land this far past a whole device pixel, so that float rounding of the
// transforms never leaves them a hair short of it, where the renderer would resample.
constexpr float placementBias = 1.0f / 256.0f;
} // namespace

juce::Point<float> DeviceMapping::phase() const noexcept
{
    // Always in [0, 1): an offset of 10.4 gives 0.4, and -0.25 gives 0.75 because floor rounds
    // down to -1.
    return { offset.x - std::floor (offset.x), offset.y - std::floor (offset.y) };
}

std::optional<DeviceMapping> deviceMappingOf (juce::Graphics& g)
{
    const auto transform = softwareRendererTransform (g);

    if (! transform.has_value())
        return {};

    const auto& t = *transform;

    // Only positive, axis-aligned scales qualify; the negated comparisons also turn away NaN, so
    // mirrored, rotated or broken transforms draw directly.
    if (t.mat01 != 0.0f || t.mat10 != 0.0f || ! (t.mat00 > 0.0f) || ! (t.mat11 > 0.0f))
        return {};

    DeviceMapping mapping;
    mapping.scaleX = t.mat00;
    mapping.scaleY = t.mat11;
    mapping.offset = { t.mat02, t.mat12 };
    return mapping;
}

// Example: scale 1.5, offset 10.4, device pixel 20 gives (9.6 + 1/256) / 1.5 in component space,
// which the context maps back to 20 + 1/256.
juce::AffineTransform devicePixelPlacement (const DeviceMapping& mapping, juce::Point<int> devicePixel)
{
    // Pixel q of the image on device pixel q + devicePixel: an integer translation, which the
    // renderer copies.
    return juce::AffineTransform::translation (static_cast<float> (devicePixel.x) - mapping.offset.x + placementBias,
                                               static_cast<float> (devicePixel.y) - mapping.offset.y + placementBias)
        .scaled (1.0f / mapping.scaleX, 1.0f / mapping.scaleY);
}

void drawAtDevicePixel (juce::Graphics& g, const DeviceMapping& mapping, const juce::Image& image, juce::Point<int> devicePixel)
{
    g.drawImageTransformed (image, devicePixelPlacement (mapping, devicePixel));
}

const juce::Image& DevicePixelLayer::render (const DeviceMapping& mapping, juce::Rectangle<float> area,
                                             const std::function<void (juce::Graphics&)>& draw)
{
    const auto phase = mapping.phase();

    // The scale is compared exactly, so any change to it forces a new render.
    if (valid && renderedScaleX == mapping.scaleX && renderedScaleY == mapping.scaleY && renderedPhase == phase && coveredArea == area)
        return image;

    valid = true;
    renderedScaleX = mapping.scaleX;
    renderedScaleY = mapping.scaleY;
    renderedPhase = phase;
    coveredArea = area;

    // The device pixels the area touches, counted from the whole pixel under the origin.
    deviceArea = juce::Rectangle<float> (area.getX() * mapping.scaleX + phase.x, area.getY() * mapping.scaleY + phase.y,
                                         area.getWidth() * mapping.scaleX, area.getHeight() * mapping.scaleY)
                     .getSmallestIntegerContainer();

    // With area x 0, width 100, scale 1.25 and phase 0.5, the area spans device x 0.5 to 125.5, so
    // deviceArea is x 0, width 126. When it is empty, the invalid image tells paint there is
    // nothing to place, and valid stays true so identical inputs don't retry.
    if (deviceArea.isEmpty())
    {
        image = {};
        return image;
    }

    // A reused image must be cleared, because draw paints over whatever is already there.
    if (image.getWidth() != deviceArea.getWidth() || image.getHeight() != deviceArea.getHeight())
        image = juce::Image (juce::Image::ARGB, deviceArea.getWidth(), deviceArea.getHeight(), true);
    else
        image.clear (image.getBounds());

    {
        // The scope ends this context before findOpaqueParts reads the pixels. Its transform maps
        // device x = deviceArea.x onto image column 0.
        juce::Graphics layer (image);
        layer.addTransform (juce::AffineTransform::scale (mapping.scaleX, mapping.scaleY)
                                .translated (phase.x - static_cast<float> (deviceArea.getX()),
                                             phase.y - static_cast<float> (deviceArea.getY())));
        draw (layer);
    }

    if (skipTransparentAreas)
        findOpaqueParts();

    return image;
}

// deviceArea is counted from the whole pixel under the origin, so adding floor(offset) gives
// absolute device pixels. With offset 10.4 and deviceArea.x 0, that is pixel 10.
juce::Point<int> DevicePixelLayer::getDeviceOrigin (const DeviceMapping& mapping) const noexcept
{
    return deviceArea.getPosition() + juce::Point<int> (static_cast<int> (std::floor (mapping.offset.x)),
                                                        static_cast<int> (std::floor (mapping.offset.y)));
}

namespace
{
// Places an image as strips of columns, each cut to the part of the clip within it. A repaint of
// many small areas clips every drawing to all of them, line by line; a strip meets only a few.
void drawClippedToPaintedArea (juce::Graphics& g, const DeviceMapping& mapping, const juce::Image& image, juce::Point<int> devicePixel)
{
    // Same width as the columns in findOpaqueParts.
    constexpr int stripWidth = 96;

    for (int left = 0; left < image.getWidth(); left += stripWidth)
    {
        const juce::Rectangle<int> strip (devicePixel.x + left, devicePixel.y, juce::jmin (stripWidth, image.getWidth() - left), image.getHeight());
        // The strip converted back to component coordinates and rounded outward, to test against
        // the clip.
        const auto inView = juce::Rectangle<float>::leftTopRightBottom ((static_cast<float> (strip.getX()) - mapping.offset.x) / mapping.scaleX,
                                                                        (static_cast<float> (strip.getY()) - mapping.offset.y) / mapping.scaleY,
                                                                        (static_cast<float> (strip.getRight()) - mapping.offset.x) / mapping.scaleX,
                                                                        (static_cast<float> (strip.getBottom()) - mapping.offset.y) / mapping.scaleY)
                                .getSmallestIntegerContainer();

        if (! g.clipRegionIntersects (inView))
            continue;

        juce::Rectangle<int> painted;

        {
            // The reduced clip is only needed to find the painted part, so it is undone before
            // drawing.
            const juce::Graphics::ScopedSaveState state (g);
            g.reduceClipRegion (inView);
            const auto clip = g.getClipBounds();
            // Clip bounds taken back to device pixels and cut to the strip, so only the repainted
            // piece of the image is copied.
            painted = juce::Rectangle<float>::leftTopRightBottom (static_cast<float> (clip.getX()) * mapping.scaleX + mapping.offset.x,
                                                                  static_cast<float> (clip.getY()) * mapping.scaleY + mapping.offset.y,
                                                                  static_cast<float> (clip.getRight()) * mapping.scaleX + mapping.offset.x,
                                                                  static_cast<float> (clip.getBottom()) * mapping.scaleY + mapping.offset.y)
                          .getSmallestIntegerContainer()
                          .getIntersection (strip);
        }

        if (! painted.isEmpty())
            drawAtDevicePixel (g, mapping, image.getClippedImage (painted - devicePixel), painted.getPosition());
    }
}
} // namespace

void DevicePixelLayer::paint (juce::Graphics& g, const DeviceMapping& mapping, juce::Rectangle<float> area,
                              const std::function<void (juce::Graphics&)>& draw)
{
    // An empty area renders an invalid image: there is nothing to place.
    if (! render (mapping, area, draw).isValid())
        return;

    const juce::Graphics::ScopedSaveState state (g);
    // The layer's pixels go down at full strength, whatever opacity the caller set; the saved
    // state restores it afterwards.
    g.setOpacity (1.0f);
    const auto origin = getDeviceOrigin (mapping);

    if (! skipTransparentAreas)
    {
        drawClippedToPaintedArea (g, mapping, image, origin);
        return;
    }

    // Part positions are relative to the image, so they are offset from the image's device origin.
    for (const auto& part : parts)
        drawClippedToPaintedArea (g, mapping, part.pixels, origin + part.position);
}

void DevicePixelLayer::findOpaqueParts()
{
    // Columns this wide keep the number of placements small and the trimmed area close.
    constexpr int columnWidth = 96;
    // Rebuilt after every render, because the old parts point into the old pixels.
    parts.clear();

    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);

    for (int left = 0; left < image.getWidth(); left += columnWidth)
    {
        const auto right = juce::jmin (left + columnWidth, image.getWidth());
        const auto rowHasPixels = [&] (int y)
        {
            // Safe to read as ARGB because render creates the image only in that format.
            const auto* line = reinterpret_cast<const juce::PixelARGB*> (pixels.getLinePointer (y));

            for (int x = left; x < right; ++x)
                if (line[x].getAlpha() != 0)
                    return true;

            return false;
        };

        // Rows are trimmed from both ends; a fully transparent column leaves top equal to bottom
        // and adds no part.
        int top = 0, bottom = image.getHeight();

        while (top < bottom && ! rowHasPixels (top))
            ++top;

        while (bottom > top && ! rowHasPixels (bottom - 1))
            --bottom;

        if (top < bottom)
        {
            const juce::Rectangle<int> area (left, top, right - left, bottom - top);
            parts.push_back ({ image.getClippedImage (area), area.getPosition() });
        }
    }
}

void DevicePixelLayer::release()
{
    // Clearing valid makes the next render allocate the image again, even with unchanged inputs.
    image = {};
    valid = false;
}
} // namespace kestrelwave
