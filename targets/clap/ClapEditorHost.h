#pragma once

#include "ClapAbi.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace kestrelwave::clapbridge
{
// The processor's editor embedded into a host window on X11. Sizes given to and taken from the
// host are physical pixels; the host's scale replaces the one JUCE would derive from the display.
// Every call may come from the host's main thread: the work runs on JUCE's message thread or
// under its lock.
class ClapEditorHost
{
public:
    // requestHostResize is told the new physical size whenever the editor resizes itself.
    ClapEditorHost (juce::AudioProcessor& processor, std::function<void (uint32_t, uint32_t)> requestHostResize);
    ~ClapEditorHost();

    bool hasEditor() const noexcept { return window != nullptr; }

    bool setParent (unsigned long x11Window);
    bool setVisible (bool shouldBeVisible);
    bool setHostScale (double scale);

    bool getSize (uint32_t& width, uint32_t& height) const;
    bool canResize() const;
    bool getResizeHints (clap_gui_resize_hints_t& hints) const;
    bool adjustSize (uint32_t& width, uint32_t& height) const;
    bool setSize (uint32_t width, uint32_t height);

private:
    class Window;

    std::unique_ptr<Window> window;

    JUCE_DECLARE_NON_COPYABLE (ClapEditorHost)
};
} // namespace kestrelwave::clapbridge
