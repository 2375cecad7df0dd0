// Interface scale and window position, kept in "ui_settings.xml".
#include "editor/KestrelwaveAudioProcessorEditor.h"

#include "editor/settings/GuiScale.h"
#include "editor/settings/UiSettingsFile.h"
#include "editor/settings/WindowPosition.h"

namespace kestrelwave
{
namespace
{
void keepTitleBarOnScreen (juce::Component& window)
{
    // The title bar is the only handle to move the window by: a window opened centred on a
    // screen lower than itself, or restored to where such a window was saved, would have it
    // above the screen's top edge. A native frame lies outside the window's own bounds.
    juce::BorderSize<int> frame;

    if (auto* peer = window.getPeer())
        if (const auto frameSize = peer->getFrameSizeIfPresent())
            frame = *frameSize;

    auto titleBarHeight = frame.getTop();

    if (auto* documentWindow = dynamic_cast<juce::DocumentWindow*> (&window);
        documentWindow != nullptr && ! documentWindow->isUsingNativeTitleBar())
        titleBarHeight += documentWindow->getTitleBarHeight();

    const auto outer = frame.addedTo (window.getScreenBounds());
    const auto target = settings::positionWithTitleBarOnScreen (outer, titleBarHeight, settings::getDesktopUserAreas());

    if (target != outer.getPosition())
        window.setTopLeftPosition (window.getPosition() + (target - outer.getPosition()));
}
} // namespace

juce::File KestrelwaveAudioProcessorEditor::getUiSettingsFile() const
{
    return settings::getUiSettingsFile();
}

void KestrelwaveAudioProcessorEditor::saveWindowPosition()
{
    const auto* top = getTopLevelComponent();

    if (! top->isOnDesktop())
        return;

    const auto screenBounds = top->getScreenBounds();
    windowPositions.savePosition (screenBounds.getPosition(), screenBounds.getWidth(), screenBounds.getHeight());
}

void KestrelwaveAudioProcessorEditor::saveWindowPositionAsync()
{
    juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<KestrelwaveAudioProcessorEditor> (this)]
    {
        if (safeThis != nullptr)
            safeThis->saveWindowPosition();
    });
}

void KestrelwaveAudioProcessorEditor::restoreWindowPosition()
{
    auto* top = getTopLevelComponent();

    // Only the standalone application's own window (a DocumentWindow, itself a ResizableWindow)
    // is ours to move; a host's window stays where the host put it.
    const auto kind = ! top->isOnDesktop()                                   ? settings::TopLevelWindow::notOnDesktop
                    : dynamic_cast<juce::ResizableWindow*> (top) != nullptr ? settings::TopLevelWindow::standaloneWindow
                                                                             : settings::TopLevelWindow::hostWindow;

    const auto screenBounds = top->getScreenBounds();

    if (const auto position = windowPositions.restorePosition (kind, screenBounds.getWidth(), screenBounds.getHeight()))
        top->setTopLeftPosition (*position);

    if (kind != settings::TopLevelWindow::standaloneWindow)
        return;

    keepTitleBarOnScreen (*top);

    // A window manager that takes the new window over only now may put it back where it first
    // opened: look again once it has settled.
    for (const int delayMs : { 250, 1000, 3000 })
    {
        juce::Timer::callAfterDelay (delayMs, [safeThis = juce::Component::SafePointer<KestrelwaveAudioProcessorEditor> (this)]
        {
            if (safeThis == nullptr)
                return;

            auto* window = dynamic_cast<juce::ResizableWindow*> (safeThis->getTopLevelComponent());

            if (window != nullptr && window->isOnDesktop())
                keepTitleBarOnScreen (*window);
        });
    }
}

bool KestrelwaveAudioProcessorEditor::isPositionOnScreen (int x, int y, int width, int height) const
{
    return settings::isPositionOnScreen (x, y, width, height, settings::getDesktopUserAreas());
}

float KestrelwaveAudioProcessorEditor::getRecommendedGuiScale() const
{
    return settings::getRecommendedGuiScale (getScreenBounds(), settings::getDesktopDisplays());
}

void KestrelwaveAudioProcessorEditor::setGuiScale (float scale, bool save)
{
    const float s = settings::clampGuiScale (scale, getRecommendedGuiScale());
    guiScale = s;

    for (auto& strip : bandStrips)
        if (strip != nullptr)
            strip->setUIScale (s);

    levelMeter.uiScale = s;
    levelMeter.repaint();

    const auto size = settings::scaledEditorSize (s);
    setSize (size.x, size.y);

    if (save)
        settings::writeGuiScale (getUiSettingsFile(), s);

    saveWindowPositionAsync();
}

void KestrelwaveAudioProcessorEditor::loadGuiScale()
{
    // With no scale stored yet, the window opens at a scale that fits the screen.
    const auto fitting = settings::getFittingGuiScale (getScreenBounds(), settings::getDesktopDisplays());
    const auto startup = settings::chooseStartupGuiScale (getUiSettingsFile(), getRecommendedGuiScale(), fitting);
    setGuiScale (startup.scale, startup.save);
}
} // namespace kestrelwave
