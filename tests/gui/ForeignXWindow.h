#pragma once

// A top-level window made with Xlib on JUCE's own display connection, as a host's window is made
// by the host's toolkit: JUCE has no component or peer for it. Plain types only here, so that
// Xlib's macros stay out of the test sources.

namespace kestrelwave::testing
{
class ForeignXWindow
{
public:
    ForeignXWindow (int width, int height);
    ~ForeignXWindow();

    ForeignXWindow (const ForeignXWindow&) = delete;
    ForeignXWindow& operator= (const ForeignXWindow&) = delete;

    // Its id, for addToDesktop's native parent; 0 without an X display.
    void* nativeHandle() const noexcept;

    // Maps or unmaps it, as a host shows and hides its plug-in window.
    void setMapped (bool shouldBeMapped);

private:
    unsigned long window = 0;
};
} // namespace kestrelwave::testing
