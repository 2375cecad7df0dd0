#pragma once

// A plug-in host's window as toolkit hosts make them, and a user's mouse and keyboard sent
// through the X server, for the tests that type into the editor embedded in a host. Plain types
// only here, so that Xlib's macros stay out of the test sources.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace kestrelwave::testsupport
{
struct ScreenPoint
{
    int x = 0;
    int y = 0;
};

struct ScreenArea
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// True when the test runs on an X display of its own (tests/support/with_own_display.sh, with
// KESTRELWAVE_OWN_X_DISPLAY=1 set by the test's definition).
// Tests that move the real pointer and type never run on a display that others use.
bool hasOwnXDisplay();

// A top-level window with a toolbar strip of the host's own on top and, below it, the child
// window that the plug-in embeds its editor into. Like a toolkit host under a window manager it
// keeps the keyboard focus on its top-level and forwards no keys: it takes the focus when it is
// shown and when its own area is clicked, and takes it back on every click into the plug-in's
// window, which then goes on to the plug-in. Its events are handled on a thread of its own, as
// they would be in another process.
class ToolkitHostWindow
{
public:
    static constexpr int toolbarHeight = 40;

    // When the focus goes back to the top-level after a click into the plug-in's window.
    enum class FocusReturn
    {
        beforeTheClick, // as a window manager's click-to-focus does: focus, then pass the click on
        afterTheClick   // once the plug-in has handled the press, as a host reacting late does
    };

    // The size of the area the editor is embedded into.
    ToolkitHostWindow (int editorWidth, int editorHeight, FocusReturn focusReturn = FocusReturn::beforeTheClick);
    ~ToolkitHostWindow();

    ToolkitHostWindow (const ToolkitHostWindow&) = delete;
    ToolkitHostWindow& operator= (const ToolkitHostWindow&) = delete;

    bool isOpen() const noexcept;
    bool isShown() const noexcept;

    unsigned long topLevel() const noexcept;
    unsigned long embeddingWindow() const noexcept;

    // A point of the embedded editor (in its own pixels), and one in the host's toolbar, on screen.
    ScreenPoint editorPoint (int x, int y) const noexcept;
    ScreenArea editorArea (int x, int y, int width, int height) const noexcept;
    ScreenPoint toolbarPoint() const noexcept;

    // Key presses that reached the host's own windows.
    int keysReceived() const noexcept;

private:
    struct State;
    std::unique_ptr<State> state;
};

// The user: pointer and keys through the XTEST extension (as xdotool sends them), and what the
// screen and the X server show. Between two steps `wait` runs the host's loops for a while.
class XTestUser
{
public:
    explicit XTestUser (std::function<void (int milliseconds)> wait);
    ~XTestUser();

    XTestUser (const XTestUser&) = delete;
    XTestUser& operator= (const XTestUser&) = delete;

    bool isAvailable() const noexcept;

    void moveTo (ScreenPoint);
    void click (ScreenPoint);
    void doubleClick (ScreenPoint);

    // Types the characters of `text` (digits, '.', '-') one key at a time. The X server plays
    // the events of each step with a user's timing, whatever this process is busy with.
    void type (const std::string& text);

    // Presses and releases one key, by its X keysym name ("Return", "Escape", "space"), while
    // holding another if one is named ("Control_L" for Ctrl+Z).
    void key (const std::string& keysymName, const std::string& heldKeysymName = {});

    // The window that holds the keyboard focus, and whether it is `window` or inside it.
    unsigned long focusHolder() const;
    bool focusIsInside (unsigned long window) const;

    // How many pixels of an area of the screen show the colour 0xRRGGBB, and whether anything
    // but black shows there.
    int countPixels (ScreenArea area, uint32_t rgb) const;
    bool showsContent (ScreenArea area) const;

    // The colour 0xRRGGBB the screen shows at a point.
    uint32_t colourAt (ScreenPoint point) const;

private:
    struct State;
    std::unique_ptr<State> state;
};
} // namespace kestrelwave::testsupport
