#pragma once

// The host's side of X11 for the editor tests, kept behind plain types so that Xlib's macros
// stay out of the test sources.

#include <memory>
#include <vector>

namespace kestrelwave::claptest
{
// Like a real host, before any other Xlib call: thread support and an error handler that
// tolerates the errors a server without a window manager produces.
void prepareXlib();

// A top-level window of the host's own, into which the plug-in embeds its editor.
class X11Parent
{
public:
    X11Parent();
    ~X11Parent();

    X11Parent (const X11Parent&) = delete;
    X11Parent& operator= (const X11Parent&) = delete;

    bool isOpen() const noexcept;
    unsigned long window() const noexcept;

    struct Child
    {
        unsigned long window = 0;
        int width = 0;
        int height = 0;
        bool viewable = false;
    };

    std::vector<Child> children() const;

    // True when something other than black has been drawn into the window: a sign that the
    // plug-in's message loop ran its paint.
    bool showsPaintedContent (unsigned long childWindow) const;

private:
    struct Connection;
    std::unique_ptr<Connection> connection;
};
} // namespace kestrelwave::claptest
