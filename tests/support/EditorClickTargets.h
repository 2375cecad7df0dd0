#pragma once

// Where a user clicks in the editor at interface scale 1.0 (1200 x 820, the scale it opens at on
// a 1280 x 1024 screen), in the editor's own pixels, for the tests that drive the editor through
// the X server from a host's side. tests/gui/EditorClickTargetsTest.cpp holds these to the layout.
namespace kestrelwave::testsupport::clicktargets
{
inline constexpr int editorWidth = 1200;
inline constexpr int editorHeight = 820;

// The centre of band 0's (Body's) GAIN knob, and the text field a double click opens over it.
inline constexpr int bodyGainKnobX = 44;
inline constexpr int bodyGainKnobY = 388;
inline constexpr int bodyGainFieldX = 14;
inline constexpr int bodyGainFieldY = 378;
inline constexpr int bodyGainFieldWidth = 60;
inline constexpr int bodyGainFieldHeight = 21;

// The centre of each band's GAIN knob: the strips stand 240 pixels apart, Body's first.
inline constexpr int bandGainKnobX (int band) { return bodyGainKnobX + 240 * band; }
inline constexpr int bandGainKnobY = bodyGainKnobY;

// The centre of the first root-note button, "C": the note the editor opens with, so a click on it
// changes nothing.
inline constexpr int firstNoteButtonX = 471;
inline constexpr int firstNoteButtonY = 32;

// The centre of the "?" button, which opens the tutorial.
inline constexpr int helpButtonX = 882;
inline constexpr int helpButtonY = 32;

// A spot of the editor's own header background, under the Anti-Key switch: no control is there.
inline constexpr int emptySpotX = 300;
inline constexpr int emptySpotY = 55;

// The field's outline colour; drawn 1 pixel wide while the field does not have the keyboard focus
// and 2 pixels wide while it has.
inline constexpr unsigned int fieldOutlineRgb = 0x00E5CC;

// Outline pixels of the field's rectangle: at least this many with 1 pixel, with 2 pixels.
inline constexpr int outlinePixelsOpen = 140;
inline constexpr int outlinePixelsFocused = 260;
} // namespace kestrelwave::testsupport::clicktargets
