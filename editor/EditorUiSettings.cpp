// Interface scale and window position. For now the scale is applied but not stored, and the
// window position is neither saved nor restored.
#include "editor/KestrelwaveAudioProcessorEditor.h"

#include "editor/settings/GuiScale.h"

#include "engine/Platform.h"

namespace kestrelwave
{
juce::File KestrelwaveAudioProcessorEditor::getUiSettingsFile() const
{
    const auto folder = platform::getProductDataFolder();
    return folder == juce::File() ? juce::File() : folder.getChildFile ("ui_settings.xml");
}

void KestrelwaveAudioProcessorEditor::saveWindowPosition() {}

void KestrelwaveAudioProcessorEditor::saveWindowPositionAsync()
{
    juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<KestrelwaveAudioProcessorEditor> (this)]
    {
        if (safeThis != nullptr)
            safeThis->saveWindowPosition();
    });
}

void KestrelwaveAudioProcessorEditor::restoreWindowPosition() {}

bool KestrelwaveAudioProcessorEditor::isPositionOnScreen (int, int, int, int) const { return true; }

float KestrelwaveAudioProcessorEditor::getRecommendedGuiScale() const
{
    return settings::getRecommendedGuiScale (getScreenBounds(), settings::getDesktopDisplays());
}

void KestrelwaveAudioProcessorEditor::setGuiScale (float scale, bool)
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
    saveWindowPositionAsync();
}

void KestrelwaveAudioProcessorEditor::loadGuiScale()
{
    setGuiScale (1.0f, false);
}
} // namespace kestrelwave
