/*
 * Embeds a plugin's editor in a window the host provides and converts between the host's physical
 * pixels and the editor's logical sizes. A private Window component owns the editor and always
 * takes the editor's scaled bounds. Each ClapEditorHost call runs its work through
 * JuceRuntime::onMessageThread. The host scale is split into the display's own platform scale and
 * an extra factor set on the editor. Resizes the editor makes itself are reported back to the host
 * through the callback given at construction.
 */
#include "ClapEditorHost.h"

#include "JuceRuntime.h"
#include "X11Sync.h"

#include <cmath>

namespace kestrelwave::clapbridge
{
namespace
{
// Rounds to the nearest pixel and clamps negatives to 0, so 400 logical at scale 1.5 gives 600.
uint32_t toPhysical (int logical, double scale)
{
    return static_cast<uint32_t> (juce::jmax (0, juce::roundToInt (logical * scale)));
}

int toLogical (uint32_t physical, double scale)
{
    return juce::roundToInt (static_cast<double> (physical) / juce::jmax (0.01, scale));
}
} // namespace

// The desktop component that the host's window holds: the editor is its only child, and it
// always has the editor's (scaled) size.
class ClapEditorHost::Window : public juce::Component
{
public:
    Window (juce::AudioProcessor& processorToEdit, std::function<void (uint32_t, uint32_t)> onEditorResized)
        : processor (processorToEdit),
          requestHostResize (std::move (onEditorResized))
    {
        setOpaque (true);
        // Can return null; the window then has no child and the owning host discards it.
        editor.reset (processor.createEditorIfNeeded());

        if (editor != nullptr)
        {
            addAndMakeVisible (*editor);
            fitToEditor();
        }
    }

    ~Window() override
    {
        if (editor != nullptr)
        {
            // Tells the processor its editor is going away before the editor is destroyed.
            processor.editorBeingDeleted (editor.get());
            editor.reset();
        }
    }

    bool hasEditor() const noexcept { return editor != nullptr; }
    juce::AudioProcessorEditor& getEditor() const noexcept { return *editor; }

    // Physical pixels per JUCE pixel on the display the window is (or will be) on.
    double platformScale() const
    {
        // Once the window is on a display its peer's scale is used; before that the primary
        // display stands in.
        if (auto* peer = getPeer())
            return peer->getPlatformScaleFactor();

        if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
            return display->scale;

        return 1.0;
    }

    void setHostScale (double scale)
    {
        hostScale = scale;
        applyHostScale();
    }

    void applyHostScale()
    {
        // A hostScale of 0 means the host never set one, so the editor keeps its own scale.
        if (hostScale <= 0.0 || editor == nullptr)
            return;

        // Makes childBoundsChanged skip the resize callback while the host itself is changing the
        // size.
        const juce::ScopedValueSetter<bool> hostDriven (hostIsResizing, true);
        // The display already supplies platformScale, so the editor supplies the rest: host 2.0 on
        // a platform 2.0 display gives 1.0, and on a 1.0 display gives 2.0.
        appliedEditorScale = hostScale / platformScale();
        editor->setScaleFactor (static_cast<float> (appliedEditorScale));
        fitToEditor();
    }

    double editorScale() const noexcept { return appliedEditorScale; }

    void setSizeFromHost (int logicalWidth, int logicalHeight)
    {
        // Requires an editor; the caller only calls this for a resizable one.
        const juce::ScopedValueSetter<bool> hostDriven (hostIsResizing, true);
        // The editor's size is in unscaled units, so the window's logical size is divided by the
        // editor scale: 800 at scale 2.0 sets the editor to 400.
        const double scale = juce::jmax (0.01, editorScale());
        editor->setSize (juce::roundToInt (logicalWidth / scale), juce::roundToInt (logicalHeight / scale));
        fitToEditor();
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colours::black);
    }

    void childBoundsChanged (juce::Component* child) override
    {
        if (child != editor.get())
            return;

        fitToEditor();

        // The editor changed its own size (its interface scale): ask the host to follow.
        if (! hostIsResizing && requestHostResize != nullptr)
        {
            const double scale = platformScale();
            requestHostResize (toPhysical (getWidth(), scale), toPhysical (getHeight(), scale));
        }
    }

private:
    void fitToEditor()
    {
        if (editor == nullptr)
            return;

        const auto bounds = editor->getBoundsInParent();
        // Uses the editor's bottom-right corner in the window's coordinates, so any offset of the
        // editor is included in the window's size.
        setSize (bounds.getRight(), bounds.getBottom());
    }

    juce::AudioProcessor& processor;
    std::function<void (uint32_t, uint32_t)> requestHostResize;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    double hostScale = 0.0;
    double appliedEditorScale = 1.0;
    bool hostIsResizing = false;

    JUCE_DECLARE_NON_COPYABLE (Window)
};

//==============================================================================
ClapEditorHost::ClapEditorHost (juce::AudioProcessor& processor, std::function<void (uint32_t, uint32_t)> requestHostResize)
{
    JuceRuntime::onMessageThread ([&]
    {
        window = std::make_unique<Window> (processor, std::move (requestHostResize));

        // Without an editor no window is kept, so every later call returns false.
        if (! window->hasEditor())
            window.reset();
    });
}

ClapEditorHost::~ClapEditorHost()
{
    JuceRuntime::onMessageThread ([this] { window.reset(); });
}

bool ClapEditorHost::setParent (unsigned long x11Window)
{
    // An X11 window id of 0 cannot serve as a parent.
    if (window == nullptr || x11Window == 0)
        return false;

    return JuceRuntime::onMessageThread ([&]
    {
        // The X11 id is passed as the native parent handle, so the window becomes a child of the
        // host's window.
        window->addToDesktop (0, reinterpret_cast<void*> (static_cast<uintptr_t> (x11Window)));
        window->setVisible (true);

        // The window's own display decides JUCE's scale from now on.
        window->applyHostScale();
        sendPendingWindowRequests();
        // Succeeds only if a native peer was actually created.
        return window->getPeer() != nullptr;
    });
}

bool ClapEditorHost::setVisible (bool shouldBeVisible)
{
    if (window == nullptr)
        return false;

    JuceRuntime::onMessageThread ([&]
    {
        window->setVisible (shouldBeVisible);
        sendPendingWindowRequests();
    });

    return true;
}

bool ClapEditorHost::setHostScale (double scale)
{
    // Beyond these no display is, and the editor's pixel sizes would overflow; the host is told
    // the scale cannot be applied.
    constexpr double smallestHostScale = 0.25, largestHostScale = 8.0;

    if (window == nullptr || ! (scale >= smallestHostScale && scale <= largestHostScale))
        return false;

    JuceRuntime::onMessageThread ([&] { window->setHostScale (scale); });
    return true;
}

bool ClapEditorHost::getSize (uint32_t& width, uint32_t& height) const
{
    if (window == nullptr)
        return false;

    JuceRuntime::onMessageThread ([&]
    {
        const double scale = window->platformScale();
        // Reports the window's logical size in physical pixels using the display's scale alone.
        width = toPhysical (window->getWidth(), scale);
        height = toPhysical (window->getHeight(), scale);
    });

    return true;
}

bool ClapEditorHost::canResize() const
{
    return window != nullptr && JuceRuntime::onMessageThread ([this] { return window->getEditor().isResizable(); });
}

bool ClapEditorHost::getResizeHints (clap_gui_resize_hints_t& hints) const
{
    if (window == nullptr)
        return false;

    JuceRuntime::onMessageThread ([&]
    {
        // Zeroed first so a fixed-size editor reports no resizable direction and no aspect ratio.
        hints = {};

        // A fixed-size editor says so: neither direction can be dragged.
        if (! window->getEditor().isResizable())
            return;

        hints.can_resize_horizontally = true;
        hints.can_resize_vertically = true;

        if (auto* constrainer = window->getEditor().getConstrainer())
        {
            const double ratio = constrainer->getFixedAspectRatio();

            if (ratio > 0.0)
            {
                hints.preserve_aspect_ratio = true;
                // The ratio is sent as a fraction over 1000: a ratio of 1.5 becomes 1500:1000.
                hints.aspect_ratio_width = static_cast<uint32_t> (juce::roundToInt (ratio * 1000.0));
                hints.aspect_ratio_height = 1000;
            }
        }
    });

    return true;
}

bool ClapEditorHost::adjustSize (uint32_t& width, uint32_t& height) const
{
    if (! canResize())
        return false;

    JuceRuntime::onMessageThread ([&]
    {
        auto& editor = window->getEditor();
        // Host pixels are mapped straight to the editor's unscaled units, so clamps use the
        // constrainer's own limits: platform 2.0 times editor scale 1.5 gives 3.0, and a width of
        // 1200 becomes 400.
        const double scale = window->platformScale() * juce::jmax (0.01, window->editorScale());
        auto w = toLogical (width, scale);
        auto h = toLogical (height, scale);

        if (auto* constrainer = editor.getConstrainer())
        {
            w = juce::jlimit (constrainer->getMinimumWidth(), constrainer->getMaximumWidth(), w);
            h = juce::jlimit (constrainer->getMinimumHeight(), constrainer->getMaximumHeight(), h);

            const double ratio = constrainer->getFixedAspectRatio();

            if (ratio > 0.0)
                h = juce::roundToInt (w / ratio);
        }

        width = toPhysical (w, scale);
        height = toPhysical (h, scale);
    });

    return true;
}

bool ClapEditorHost::setSize (uint32_t width, uint32_t height)
{
    if (window == nullptr)
        return false;

    return JuceRuntime::onMessageThread ([&]
    {
        // Only the platform scale is taken off here; setSizeFromHost removes the editor scale.
        const double scale = window->platformScale();
        const int logicalWidth = toLogical (width, scale);
        const int logicalHeight = toLogical (height, scale);

        if (window->getEditor().isResizable())
            window->setSizeFromHost (logicalWidth, logicalHeight);

        // A fixed-size editor accepts only its own size.
        return std::abs (window->getWidth() - logicalWidth) <= 1 && std::abs (window->getHeight() - logicalHeight) <= 1;
    });
}
} // namespace kestrelwave::clapbridge
