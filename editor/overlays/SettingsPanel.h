#pragma once

#include "engine/ProductVersion.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace kestrelwave
{
// The settings card laid over the editor: interface scale, skins, version, the maker's links, the
// support log and the way to the quick guide. It knows nothing of the editor; everything it
// changes goes out through the callbacks below, which the editor sets when it creates the panel.
//
// onClose and onOpenQuickGuide may destroy the panel: the handlers return straight after calling them.
class SettingsPanel : public juce::Component
{
public:
    SettingsPanel();
    ~SettingsPanel() override;

    std::function<void (float)> onScaleChanged; // 0.75, 1.0, 1.25 or 1.5
    std::function<void (int)> onSkinChanged;    // 0..5
    std::function<float()> getMaxScale;         // the largest scale to offer; 1.5 when unset
    std::function<juce::File()> getDataFolder;  // the product's data folder (not used by the panel)
    std::function<void()> onClose;
    std::function<void()> onOpenQuickGuide;

    // Links and the support log leave the panel here, so the editor can route them through its
    // replaceable desktop hook. Unset: nothing is opened.
    std::function<void (const juce::URL&)> onOpenUrl;
    std::function<void (const juce::File&)> onRevealFile;

    juce::String versionText { juce::String ("v") + productVersion };
    float selectedScale = 1.0f;
    int selectedSkinIndex = 0;

    static constexpr std::array<float, 4> scaleChoices { 0.75f, 1.0f, 1.25f, 1.5f };
    static constexpr int numSkinButtons = 6;

    // Marks the selected scale and skin and enables the scales up to getMaxScale.
    void refreshButtons();

    // One titled card of the panel.
    void drawCard (juce::Graphics&, const juce::String& title, juce::Rectangle<int> area) const;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;

    // The card's rectangle in panel coordinates (fixed size, centred).
    juce::Rectangle<int> getCardBounds() const;

    juce::TextButton& getCloseButton() noexcept { return closeButton; }
    juce::TextButton& getScaleButton (int index) { return scaleButtons.at (static_cast<size_t> (index)); }
    juce::TextButton& getSkinButton (int index) { return skinButtons.at (static_cast<size_t> (index)); }
    juce::TextButton& getWebsiteButton() noexcept { return websiteButton; }
    juce::TextButton& getEmailButton() noexcept { return emailButton; }
    juce::TextButton& getLogFolderButton() noexcept { return logFolderButton; }
    juce::TextButton& getQuickGuideButton() noexcept { return quickGuideButton; }

private:
    void chooseScale (int index);
    void chooseSkin (int index);
    void openLogFolder();

    juce::TextButton closeButton { "X" };
    std::array<juce::TextButton, 4> scaleButtons;
    juce::TextButton websiteButton;
    juce::TextButton emailButton;
    std::array<juce::TextButton, numSkinButtons> skinButtons;
    juce::TextButton logFolderButton { "Open Log Folder" };
    juce::TextButton quickGuideButton { "Open Quick Guide" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsPanel)
};
} // namespace kestrelwave
