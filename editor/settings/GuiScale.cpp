/*
 * Picks an interface scale from the size of a display's user area. The recommended scale is one of
 * 1.5, 1.25 and 1.0, and the fitting scale drops to 0.75 when even the base layout does not fit.
 * The two public getters first choose a display for the editor's screen bounds through
 * displayForEditor, then apply the per-area functions to that display's user area. At start,
 * chooseStartupGuiScale prefers a scale stored in the UI settings file and otherwise falls back to
 * the fitting one, which it flags for writing through writeGuiScale.
 */
#include "editor/settings/GuiScale.h"

#include "components/look/Scaling.h"
#include "editor/settings/UiSettingsFile.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>

namespace kestrelwave::settings
{
namespace
{
// Room left around the editor for a window's title bar and borders.
constexpr int heightAllowance = 80;
constexpr int widthAllowance = 32;
// Absorbs rounding, so a fit a hair below an offered scale still earns that scale.
constexpr double scaleTolerance = 0.001;
} // namespace

std::vector<DisplayAreas> getDesktopDisplays()
{
    std::vector<DisplayAreas> result;

    for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
        result.push_back ({ display.totalArea, display.userArea });

    return result;
}

float recommendedGuiScaleForUserArea (int width, int height) noexcept
{
    // Zero or negative sizes fall back to the base size, whose fit is exactly 1.0, so the result
    // is then 1.0.
    if (width <= 0 || height <= 0)
    {
        width = baseEditorWidth;
        height = baseEditorHeight;
    }

    // The max with the base size keeps each fit at 1.0 or more. Example: a 2560 x 1400 area gives
    // (1400 - 80) / 820 = 1.61 and (2560 - 32) / 1200 = 2.11, so the fit is 1.61 and 1.5 is
    // returned. A 1920 x 1040 area gives 960 / 820 = 1.17, which is below 1.25, so the result is
    // 1.0.
    const double fitHeight = static_cast<double> (std::max (height - heightAllowance, baseEditorHeight)) / baseEditorHeight;
    const double fitWidth = static_cast<double> (std::max (width - widthAllowance, baseEditorWidth)) / baseEditorWidth;
    const double fit = std::min (fitHeight, fitWidth);

    for (const float scale : { 1.5f, 1.25f })
        if (fit + scaleTolerance >= scale)
            return scale;

    return 1.0f;
}

float fittingGuiScaleForUserArea (int width, int height) noexcept
{
    const auto recommended = recommendedGuiScaleForUserArea (width, height);

    // For a missing size, recommended has already used the base size, so 1.0 is returned.
    if (width <= 0 || height <= 0)
        return recommended;

    // The recommended scale is the largest that fits whenever 1.0 does; below that only 0.75 is
    // offered.
    const double fitHeight = static_cast<double> (height - heightAllowance) / baseEditorHeight;
    // Unlike the recommended fit, this one has no floor. Example: a 1366 x 728 area gives 648 /
    // 820 = 0.79, which is below 1.0, so the result is 0.75.
    const double fitWidth = static_cast<double> (width - widthAllowance) / baseEditorWidth;

    return std::min (fitHeight, fitWidth) + scaleTolerance >= 1.0 ? recommended : minimumGuiScale;
}

namespace
{
// The display the editor is on (the one it overlaps most), or, when the editor has no area yet
// or overlaps none, the one with the largest user area; null without displays.
const DisplayAreas* displayForEditor (juce::Rectangle<int> editorScreenBounds, const std::vector<DisplayAreas>& displays)
{
    const DisplayAreas* chosen = nullptr;

    if (editorScreenBounds.getWidth() > 0 && editorScreenBounds.getHeight() > 0)
    {
        // As the desktop assigns a display to a rectangle: the largest overlap, the last of equals.
        juce::int64 largestOverlap = -1;

        for (const auto& display : displays)
        {
            const auto overlap = display.totalArea.getIntersection (editorScreenBounds);
            const auto area = juce::int64 (overlap.getWidth()) * overlap.getHeight();

            if (area >= largestOverlap)
            {
                largestOverlap = area;
                chosen = &display;
            }
        }
    }

    // Here strict > keeps the first of several equal user areas; with no displays at all, chosen
    // stays null.
    if (chosen == nullptr)
    {
        juce::int64 largestArea = -1;

        for (const auto& display : displays)
        {
            const auto area = juce::int64 (display.userArea.getWidth()) * display.userArea.getHeight();

            if (area > largestArea)
            {
                largestArea = area;
                chosen = &display;
            }
        }
    }

    return chosen;
}
} // namespace

float getRecommendedGuiScale (juce::Rectangle<int> editorScreenBounds, const std::vector<DisplayAreas>& displays)
{
    const auto* chosen = displayForEditor (editorScreenBounds, displays);

    // With no display to measure, the base size is used, which gives 1.0.
    if (chosen == nullptr)
        return recommendedGuiScaleForUserArea (0, 0);

    return recommendedGuiScaleForUserArea (chosen->userArea.getWidth(), chosen->userArea.getHeight());
}

float getFittingGuiScale (juce::Rectangle<int> editorScreenBounds, const std::vector<DisplayAreas>& displays)
{
    const auto* chosen = displayForEditor (editorScreenBounds, displays);

    // As above, no display gives the base size's fitting scale, 1.0.
    if (chosen == nullptr)
        return fittingGuiScaleForUserArea (0, 0);

    return fittingGuiScaleForUserArea (chosen->userArea.getWidth(), chosen->userArea.getHeight());
}

float clampGuiScale (float requested, float recommended) noexcept
{
    // Anything below 0.75 becomes 0.75, and above that the recommended scale is the ceiling.
    // Example: requested 1.5 with recommended 1.25 gives 1.25.
    return requested < minimumGuiScale ? minimumGuiScale : std::min (requested, recommended);
}

juce::Point<int> scaledEditorSize (float scale) noexcept
{
    return { scaled (baseEditorWidth, scale), scaled (baseEditorHeight, scale) };
}

StartupGuiScale chooseStartupGuiScale (const juce::File& settingsFile, float recommended, float fitting)
{
    // With no settings file (an empty path or nothing on disk), the editor opens at the fitting
    // scale and writes it.
    if (settingsFile == juce::File() || ! settingsFile.existsAsFile())
        return { fitting, true };

    // The value stays -1 when the root or the attribute is missing, and parseLeadingNumber gives 0
    // for text with no number; both fail the positive test below.
    double stored = -1.0;

    if (const auto root = readUiSettings (settingsFile); root != nullptr && root->hasAttribute (guiScaleAttribute))
        stored = parseLeadingNumber (root->getStringAttribute (guiScaleAttribute));

    // The tolerance lets a stored "1.25" pass against a recommended 1.25. A stored 1.5 on a
    // display that recommends 1.25 is refused and replaced by the fitting scale, which is then
    // written.
    if (stored > 0.0 && stored <= recommended + scaleTolerance)
        return { static_cast<float> (stored), false };

    return { fitting, true };
}

void writeGuiScale (const juce::File& settingsFile, float scale)
{
    // writeUiSettings keeps the file's other attributes, such as the window position.
    writeUiSettings (settingsFile, { { guiScaleAttribute, formatGuiScale (scale) } });
}
} // namespace kestrelwave::settings
