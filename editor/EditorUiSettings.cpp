// Interface scale and window position, kept in "ui_settings.xml".
#include "editor/KestrelwaveAudioProcessorEditor.h"

#include "editor/settings/GuiScale.h"
#include "editor/settings/UiSettingsFile.h"
#include "editor/settings/WindowPosition.h"

namespace kestrelwave
{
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
    const auto startup = settings::chooseStartupGuiScale (getUiSettingsFile(), getRecommendedGuiScale());
    setGuiScale (startup.scale, startup.save);
}
} // namespace kestrelwave
