#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

namespace kestrelwave
{
// The transform through which JUCE's software renderer behind `g` puts the context's coordinates
// onto the pixels of its image; empty for any other kind of context. JUCE keeps it to the
// renderer (see JuceRendererTransform.cpp for what this relies on).
std::optional<juce::AffineTransform> softwareRendererTransform (juce::Graphics& g);
} // namespace kestrelwave
