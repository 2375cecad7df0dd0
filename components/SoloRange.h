#pragma once

// A soloed band's listening range: how far it reaches below and above the band frequency. The
// band strip's slider shows it with the band frequency at the centre (0.5) and one octave per
// eighth of the slider on each side; "SoloWidth" is the mean reach of the two sides. The strip's
// handles, the edges it hands to the audio band-pass, the region the EQ curve draws and the edges
// the curve lets the user drag all come from these few functions.
namespace kestrelwave::solorange
{
// Reach of a side in octaves, from a handle position; 0.25 .. 4.
float octavesBelow (float lowPosition) noexcept;
float octavesAbove (float highPosition) noexcept;

// Handle positions for a reach in octaves, kept within the slider's own drag limits.
float lowPositionFor (double octavesBelow) noexcept;
float highPositionFor (double octavesAbove) noexcept;

// The handles for a "SoloWidth": that many octaves on each side.
float lowPositionForWidth (float soloWidth) noexcept;
float highPositionForWidth (float soloWidth) noexcept;

// "SoloWidth" for a pair of handles: the mean reach, 0.5 .. 4.
float soloWidthFor (float lowPosition, float highPosition) noexcept;

// The range's edges in Hz around a band frequency.
struct Edges
{
    double lowHz = 0.0;
    double highHz = 0.0;
};

Edges edgesFor (double bandHz, float lowPosition, float highPosition) noexcept;
} // namespace kestrelwave::solorange
