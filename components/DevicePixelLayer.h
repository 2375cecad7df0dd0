#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <optional>
#include <vector>

namespace kestrelwave
{
// How a graphics context puts a component's coordinates onto its device pixels: device x =
// x * scaleX + offset.x, and likewise for y. Only contexts that scale without rotating or
// shearing have one.
struct DeviceMapping
{
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    juce::Point<float> offset;

    // The offset's part below one device pixel: where the component's origin falls between pixels.
    juce::Point<float> phase() const noexcept;
};

// The mapping of the software renderer behind `g`; empty for any other context (which then gets
// everything drawn directly).
std::optional<DeviceMapping> deviceMappingOf (juce::Graphics& g);

// Draws `image` with its pixel (0, 0) on device pixel `devicePixel` (counted in the device's own
// pixels, offset included): a plain copy, never a resampling.
void drawAtDevicePixel (juce::Graphics& g, const DeviceMapping& mapping, const juce::Image& image, juce::Point<int> devicePixel);
// The image transform that does so.
juce::AffineTransform devicePixelPlacement (const DeviceMapping& mapping, juce::Point<int> devicePixel);

// Part of a view drawn once into an image at device resolution, aligned to the device's pixel
// grid wherever the view's origin falls (a fractional origin at 125 % or 150 % included), so that
// placing it is a plain copy and never a resampling. The owner decides when the content changed
// and calls invalidate(); a new scale, origin phase or area renders it again by itself.
class DevicePixelLayer
{
public:
    // Draws the layer covering `area` (component coordinates) through `mapping`, rendering it first
    // with `draw` (given a context in component coordinates) when it is out of date.
    void paint (juce::Graphics& g, const DeviceMapping& mapping, juce::Rectangle<float> area,
                const std::function<void (juce::Graphics&)>& draw);

    // Renders the layer as paint would when it is out of date, without drawing it: for an owner
    // that composes its pixels with others. Its pixel (0, 0) lies on device pixel getDeviceOrigin.
    const juce::Image& render (const DeviceMapping& mapping, juce::Rectangle<float> area,
                               const std::function<void (juce::Graphics&)>& draw);
    juce::Point<int> getDeviceOrigin (const DeviceMapping& mapping) const noexcept;

    void invalidate() noexcept { valid = false; }
    bool isValid() const noexcept { return valid; }

    // A layer that is mostly transparent (thin curves) can be placed as the parts that hold
    // something only: columns of the image trimmed to their first and last rows with any pixel.
    void setSkipsTransparentAreas (bool shouldSkip) noexcept { skipTransparentAreas = shouldSkip; valid = false; }

    // Frees the image; the next paint renders it again.
    void release();

private:
    void findOpaqueParts();

    juce::Image image;
    struct Part
    {
        juce::Image pixels; // shares the layer image's pixels
        juce::Point<int> position;
    };

    std::vector<Part> parts; // when skipping transparent areas
    bool skipTransparentAreas = false;
    juce::Rectangle<int> deviceArea; // relative to the whole device pixel under the origin
    juce::Rectangle<float> coveredArea;
    float renderedScaleX = 0.0f;
    float renderedScaleY = 0.0f;
    juce::Point<float> renderedPhase;
    bool valid = false;
};
} // namespace kestrelwave
