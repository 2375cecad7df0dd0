#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>
#include <functional>
#include <optional>

namespace kestrelwave::testing
{
// A mouse event for a component, at a position in its own coordinates.
inline juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position,
                                      int clicks = 1, std::optional<juce::Point<float>> downPosition = {},
                                      juce::ModifierKeys modifiers = {})
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, now,
                             downPosition.value_or (position), now, clicks, false);
}

// Without a window manager, putting a window on the X display draws harmless X errors (such as
// BadAtom for window-manager properties) whose default handler ends the process. JUCE installs
// its own lenient handler only in applications, so tests with real windows install one.
inline bool installLenientXErrorHandler()
{
    using ErrorHandler = int (*) (void*, void*);
    using SetErrorHandler = ErrorHandler (*) (ErrorHandler);

    void* xlib = dlopen ("libX11.so.6", RTLD_LAZY);

    if (xlib == nullptr)
        return false;

    auto* setHandler = reinterpret_cast<SetErrorHandler> (dlsym (xlib, "XSetErrorHandler"));

    if (setHandler == nullptr)
        return false;

    setHandler ([] (void*, void*) { return 0; });
    return true;
}

inline void pumpMessages (int milliseconds = 30)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// Paints into an opaque image of width x height logical pixels, magnified by `scale` so that thin
// strokes have fully covered interior pixels.
inline juce::Image paintToImage (int width, int height, float scale, juce::Colour background,
                                 const std::function<void (juce::Graphics&)>& draw)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt (static_cast<float> (width) * scale),
                       juce::roundToInt (static_cast<float> (height) * scale), true);
    juce::Graphics g (image);
    g.fillAll (background);
    g.addTransform (juce::AffineTransform::scale (scale));
    draw (g);
    return image;
}

// The pixel under a logical point of an image painted by paintToImage.
inline juce::Colour pixelAt (const juce::Image& image, float scale, float x, float y)
{
    return image.getPixelAt (static_cast<int> (x * scale), static_cast<int> (y * scale));
}

inline ::testing::AssertionResult coloursMatch (juce::Colour actual, juce::Colour expected, int tolerance = 2)
{
    const auto near = [tolerance] (int a, int b) { return std::abs (a - b) <= tolerance; };

    if (near (actual.getAlpha(), expected.getAlpha()) && near (actual.getRed(), expected.getRed())
        && near (actual.getGreen(), expected.getGreen()) && near (actual.getBlue(), expected.getBlue()))
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "colour " << actual.toDisplayString (true) << " expected "
                                         << expected.toDisplayString (true);
}

// Whether every pixel of a logical rectangle still has the background colour.
inline bool regionIsBlank (const juce::Image& image, float scale, juce::Rectangle<int> area, juce::Colour background)
{
    const auto scaledArea = area.toFloat().transformedBy (juce::AffineTransform::scale (scale)).getSmallestIntegerContainer()
                                .getIntersection (image.getBounds());

    for (int y = scaledArea.getY(); y < scaledArea.getBottom(); ++y)
        for (int x = scaledArea.getX(); x < scaledArea.getRight(); ++x)
            if (image.getPixelAt (x, y) != background)
                return false;

    return true;
}
} // namespace kestrelwave::testing
