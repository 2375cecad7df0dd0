#pragma once

// The host's side of X11 for the editor tests, kept behind plain types so that Xlib's macros
// stay out of the test sources.

#include <memory>
#include <vector>

namespace kestrelwave::claptest
{
// The host's own X session for the whole test process, set up like a real host does before
// any other Xlib call: thread support and an error handler that tolerates the errors a server
// without a window manager produces. It keeps a connection open, as a running host does: an X
// server resets when its last client leaves, and a connection tried during that reset (between
// two tests, when the plug-in has closed its own) is refused.
class XlibSession
{
public:
    XlibSession();
    ~XlibSession();

    XlibSession (const XlibSession&) = delete;
    XlibSession& operator= (const XlibSession&) = delete;

private:
    void* display = nullptr;
};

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
