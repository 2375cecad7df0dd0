#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

// The interface scale: what the display allows, how a stored or asked-for scale is limited, and
// the editor size that follows.
namespace kestrelwave::settings
{
inline constexpr float minimumGuiScale = 0.75f;
inline constexpr int baseEditorWidth = 1200;
inline constexpr int baseEditorHeight = 820;

// One display as the desktop reports it: its whole area and the part left to windows.
struct DisplayAreas
{
    juce::Rectangle<int> totalArea;
    juce::Rectangle<int> userArea;
};

// The desktop's displays, in its order.
std::vector<DisplayAreas> getDesktopDisplays();

// 1.5, 1.25 or 1.0: the largest that fits the base layout (plus room for a title bar and borders)
// into a user area; never below 1.0. A size of 0 or less stands for "no display" (1200 x 820).
float recommendedGuiScaleForUserArea (int width, int height) noexcept;

// The recommended scale for the display the editor is on (the one it overlaps most), or, when the
// editor has no area yet, for the display with the largest user area.
float getRecommendedGuiScale (juce::Rectangle<int> editorScreenBounds, const std::vector<DisplayAreas>& displays);

// The scale to open at when none is stored: the largest offered scale (0.75, 1.0, 1.25, 1.5) up to
// the recommended one whose editor, with the same room for a title bar and borders, fits the user
// area; 0.75 when none does. It differs from the recommended scale only on a display smaller than
// the base layout, where a window at 1.0 would reach past the screen's edges.
float fittingGuiScaleForUserArea (int width, int height) noexcept;
float getFittingGuiScale (juce::Rectangle<int> editorScreenBounds, const std::vector<DisplayAreas>& displays);

// A scale limited to 0.75 .. recommended.
float clampGuiScale (float requested, float recommended) noexcept;

// The editor's size at a scale: 1200 x 820 scaled in single precision, halves rounded to even.
juce::Point<int> scaledEditorSize (float scale) noexcept;

// What the editor applies at start, and whether it writes it back: the stored scale when it is a
// positive number not above the recommended one, else the fitting scale, written.
struct StartupGuiScale
{
    float scale;
    bool save;
};

StartupGuiScale chooseStartupGuiScale (const juce::File& settingsFile, float recommended, float fitting);

// Writes "guiScale" into the settings file, keeping its other attributes.
void writeGuiScale (const juce::File& settingsFile, float scale);
} // namespace kestrelwave::settings
