/*
 * Keeps the editor window's position in the UI settings file and tests positions against the
 * desktop's user areas. isPositionOnScreen decides whether a position is saved or restored, and
 * positionWithTitleBarOnScreen pulls a window back until its title bar is reachable.
 * WindowPositionKeeper holds the last position and a restore flag: restorePosition must run once
 * before savePosition writes anything, and both update the last position, so an unmoved window is
 * not written again.
 */
#include "editor/settings/WindowPosition.h"

#include "editor/settings/UiSettingsFile.h"
#include "engine/SupportLog.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace kestrelwave::settings
{
namespace
{
// The tag under which rejected positions and the skipped host restore are logged.
constexpr const char* logTag = "WindowPos";

// In 64 bits, so that a corner near the int limits plus half a window cannot overflow.
bool contains (const juce::Rectangle<int>& area, juce::int64 x, juce::int64 y) noexcept
{
    return x >= area.getX() && y >= area.getY()
        && x < juce::int64 (area.getX()) + area.getWidth()
        && y < juce::int64 (area.getY()) + area.getHeight();
}

juce::String describe (const juce::String& what, int x, int y, int width, int height)
{
    return "Rejected off-screen " + what + ": x=" + juce::String (x) + " y=" + juce::String (y)
         + " w=" + juce::String (width) + " h=" + juce::String (height);
}
} // namespace

bool isPositionOnScreen (int x, int y, int width, int height, const juce::Array<juce::Rectangle<int>>& userAreas) noexcept
{
    // With no displays reported there is nothing to test against, so any position passes.
    if (userAreas.isEmpty())
        return true;

    // Example: with a 0..1920 area, a 1200 x 820 window at (-1000, 100) fails at its corner and at
    // its centre (-400, 510). At (-500, 100) its centre (100, 510) lies inside, so it passes.
    const juce::int64 centreX = juce::int64 (x) + (width < 2 ? 0 : width / 2);
    const juce::int64 centreY = juce::int64 (y) + (height < 2 ? 0 : height / 2);

    for (const auto& area : userAreas)
        if (contains (area, x, y) || contains (area, centreX, centreY))
            return true;

    return false;
}

juce::Array<juce::Rectangle<int>> getDesktopUserAreas()
{
    juce::Array<juce::Rectangle<int>> areas;

    for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
        areas.add (display.userArea);

    return areas;
}

juce::Point<int> positionWithTitleBarOnScreen (juce::Rectangle<int> outerBounds, int titleBarHeight,
                                               const juce::Array<juce::Rectangle<int>>& userAreas) noexcept
{
    if (userAreas.isEmpty())
        return outerBounds.getPosition();

    // The first area is kept when the window overlaps none, since only a positive overlap replaces
    // it.
    auto area = userAreas.getFirst();
    juce::int64 largestOverlap = 0;

    for (const auto& candidate : userAreas)
    {
        const auto overlap = candidate.getIntersection (outerBounds);
        const auto size = juce::int64 (overlap.getWidth()) * overlap.getHeight();

        if (size > largestOverlap)
        {
            largestOverlap = size;
            area = candidate;
        }
    }

    // A window wider than the area keeps covering all of it; a narrower one stays wholly inside.
    const auto widthLimit = area.getRight() - outerBounds.getWidth();
    // Example: in a 0..1920 area, a 1000-wide window at x = 1500 gets widthLimit 920 and moves to
    // 920. A 2000-wide window gets widthLimit -80, so its x is held between -80 and 0.
    const auto x = juce::jlimit (juce::jmin (area.getX(), widthLimit), juce::jmax (area.getX(), widthLimit), outerBounds.getX());
    // y stays between the area's top and the lowest row at which the whole title bar still fits. A
    // negative bar height counts as 0, and an area shorter than the bar pins y to its top.
    const auto y = juce::jlimit (area.getY(), juce::jmax (area.getY(), area.getBottom() - juce::jmax (titleBarHeight, 0)), outerBounds.getY());
    return { x, y };
}

// settingsFile defaults to the real UI settings file, which is looked up again on each save and
// restore.
WindowPositionKeeper::WindowPositionKeeper()
    : settingsFile (getUiSettingsFile)
{
}

void WindowPositionKeeper::savePosition (juce::Point<int> topLeft, int width, int height)
{
    // The equality test also skips a window that sits exactly where the restore just placed it.
    if (awaitingRestore || topLeft == lastPosition)
        return;

    // Remembered before the screen test, so a rejected position is reported once, not every second.
    lastPosition = topLeft;

    // The file is read and rewritten on each accepted move; an off-screen position leaves the
    // stored one untouched.
    if (isPositionOnScreen (topLeft.x, topLeft.y, width, height, userAreas()))
        writeUiSettings (settingsFile(), { { windowXAttribute, juce::String (topLeft.x) },
                                           { windowYAttribute, juce::String (topLeft.y) } });
    else
        logInfo (logTag, describe ("save", topLeft.x, topLeft.y, width, height));
}

std::optional<juce::Point<int>> WindowPositionKeeper::restorePosition (TopLevelWindow window, int width, int height)
{
    // Cleared before any of the early returns below, so each of them still ends the wait.
    awaitingRestore = false;

    if (window == TopLevelWindow::notOnDesktop)
        return std::nullopt;

    if (window == TopLevelWindow::hostWindow)
    {
        logInfo (logTag, juce::String (juce::CharPointer_UTF8 ("Restore skipped: top-level is host-owned \xe2\x80\x94 not repositioning.")));
        return std::nullopt;
    }

    const auto root = readUiSettings (settingsFile());

    if (root == nullptr || ! root->hasAttribute (windowXAttribute) || ! root->hasAttribute (windowYAttribute))
        return std::nullopt;

    const auto x = parseWindowCoordinate (root->getStringAttribute (windowXAttribute));
    const auto y = parseWindowCoordinate (root->getStringAttribute (windowYAttribute));

    // A coordinate beyond the int range, or equal to the int minimum, yields nothing, and the
    // stored position is then ignored.
    if (! x.has_value() || ! y.has_value())
        return std::nullopt;

    if (! isPositionOnScreen (*x, *y, width, height, userAreas()))
    {
        logInfo (logTag, describe ("restore", *x, *y, width, height));
        return std::nullopt;
    }

    // Recorded so that the first save at this same position writes nothing.
    lastPosition = { *x, *y };
    return lastPosition;
}
} // namespace kestrelwave::settings
