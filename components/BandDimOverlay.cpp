/*
 * Dimmed, the overlay claims every click and paints a dark wash; clear, it does neither.
 */
#include "components/BandDimOverlay.h"

namespace kestrelwave
{
bool BandDimOverlay::hitTest (int, int)
{
    return dimmed;
}

void BandDimOverlay::paint (juce::Graphics& g)
{
    if (dimmed)
        g.fillAll (juce::Colour (0xB2000000));
}
} // namespace kestrelwave
