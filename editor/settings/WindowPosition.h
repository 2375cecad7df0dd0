#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <optional>

// Where the window that holds the editor sits, kept in the UI settings file: saved while it moves,
// restored at start in the standalone application's own window.
namespace kestrelwave::settings
{
// True when the top-left corner, or else the centre, of a w x h window at (x, y) lies in some
// user area (left and top edges inside, right and bottom outside). A window less than 2 pixels
// wide or high is tested at its corner on that axis. No displays at all counts as on screen.
bool isPositionOnScreen (int x, int y, int width, int height, const juce::Array<juce::Rectangle<int>>& userAreas) noexcept;

// The desktop's user areas (displays less task bars), in its order.
juce::Array<juce::Rectangle<int>> getDesktopUserAreas();

// Where a window with these outer bounds (frame included) goes so that its title bar, its top
// `titleBarHeight` pixels, lies inside the user area it overlaps most (the first one when it
// overlaps none): moved down or up just far enough, and sideways so that it spans the area's
// width as far as it can. A window whose title bar is already there stays; without user areas too.
juce::Point<int> positionWithTitleBarOnScreen (juce::Rectangle<int> outerBounds, int titleBarHeight,
                                               const juce::Array<juce::Rectangle<int>>& userAreas) noexcept;

// The window that holds the editor, as the restore sees it.
enum class TopLevelWindow
{
    notOnDesktop,      // no native window (yet)
    standaloneWindow,  // a JUCE DocumentWindow, DialogWindow or ResizableWindow: ours to move
    hostWindow         // anything else: the host's, left where it is
};

// The editor's memory of the window position: the last position saved or restored, and whether
// the restore at start has run. Until it has, nothing is saved, so the restore reads the position
// of the last run and not the one the new window happens to open at.
class WindowPositionKeeper
{
public:
    static constexpr int noPosition = -32768;

    // Saves the window's screen position when it moved since the last save or restore and lies on
    // screen; a rejected position is logged once. Nothing happens before the restore has run.
    void savePosition (juce::Point<int> topLeft, int width, int height);

    // The restore at start: for the standalone window, the stored position to move the window to
    // (when there is one and it lies on screen); a host window is left alone and that is logged.
    // Saving is allowed from then on, whatever the outcome.
    std::optional<juce::Point<int>> restorePosition (TopLevelWindow window, int width, int height);

    bool isAwaitingRestore() const noexcept { return awaitingRestore; }
    juce::Point<int> getLastPosition() const noexcept { return lastPosition; }

    // Where the screen and the file come from; tests replace them.
    std::function<juce::Array<juce::Rectangle<int>>()> userAreas = getDesktopUserAreas;
    std::function<juce::File()> settingsFile;

    WindowPositionKeeper();

private:
    juce::Point<int> lastPosition { noPosition, noPosition };
    bool awaitingRestore = true;
};
} // namespace kestrelwave::settings
