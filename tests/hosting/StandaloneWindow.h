#pragma once

// The standalone application's main window as the X server shows it to another client, and what a
// user and a window manager do to it. Plain types only here, so that Xlib's macros stay out of
// the test sources.

#include "tests/support/EmbeddingHost.h"

#include <memory>
#include <optional>

namespace kestrelwave::testsupport
{
class StandaloneWindowUser
{
public:
    StandaloneWindowUser();
    ~StandaloneWindowUser();

    StandaloneWindowUser (const StandaloneWindowUser&) = delete;
    StandaloneWindowUser& operator= (const StandaloneWindowUser&) = delete;

    bool isConnected() const noexcept;

    // The screen area of the top-level window named "Kestrelwave" that is `width` pixels wide,
    // when one is shown.
    std::optional<ScreenArea> findMainWindow (int width) const;

    // Turns the mouse wheel away from the user (up) by `notches` over a point.
    void scrollUp (ScreenPoint point, int notches);

    // What a window manager sends when the user closes the window: WM_DELETE_WINDOW. The atoms it
    // needs exist from the moment this user connects, so an application started after that hears it.
    bool askToClose (int width);

private:
    struct State;
    std::unique_ptr<State> state;
};
} // namespace kestrelwave::testsupport
