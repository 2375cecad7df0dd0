#pragma once

// A stand-in for the editor: it owns the three overlays the way the editor does (one
// std::unique_ptr each, reset from inside the overlay's own callbacks) and records what the
// overlays ask of it. Real clicks and keys reach the overlays through the window's peer, so
// JUCE's own mouse and key dispatch runs around every handler.
#include "components/look/KestrelwaveLookAndFeel.h"
#include "editor/overlays/QuickGuide.h"
#include "editor/overlays/SettingsPanel.h"
#include "editor/overlays/TutorialOverlay.h"
#include "tests/gui/GuiTestSupport.h"

#include <memory>
#include <string>
#include <vector>

namespace kestrelwave::testing
{
class OverlayTestHost : public juce::Component
{
public:
    OverlayTestHost (int width, int height)
    {
        setLookAndFeel (&lookAndFeel);
        setSize (width, height);
    }

    ~OverlayTestHost() override
    {
        tutorial.reset();
        settings.reset();
        guide.reset();
        setLookAndFeel (nullptr);
    }

    // Something to dim: a plain face with a few lighter blocks where the editor's areas would be.
    void paint (juce::Graphics& g) override
    {
        g.fillAll (backdrop);
        g.setColour (juce::Colour (0xFF2A4060));

        for (const auto& block : blocks)
            g.fillRect (block);
    }

    void resized() override
    {
        for (juce::Component* overlay : { static_cast<juce::Component*> (tutorial.get()),
                                          static_cast<juce::Component*> (settings.get()),
                                          static_cast<juce::Component*> (guide.get()) })
            if (overlay != nullptr)
                overlay->setBounds (getLocalBounds());

        if (tutorial != nullptr)
        {
            tutorial->scale = scale;
            tutorial->setSteps (steps, tutorial->getCurrentStep());
        }
    }

    void setSkin (int index)
    {
        skinIndex = index;
        lookAndFeel.currentSkin = &skinAt (index);
        lookAndFeel.applySkinColours();
        sendLookAndFeelChange();
    }

    // ---- tutorial, as the editor's toggleTutorial / onTutorialDismissed do it
    void openTutorial (int startIndex = 0)
    {
        tutorial = std::make_unique<TutorialOverlay>();
        tutorial->scale = scale;
        tutorial->setSteps (steps, startIndex);
        tutorial->onStepChanged = [this] (int step) { events.push_back ("step " + std::to_string (step)); };
        tutorial->onDismiss = [this] { tutorialDismissed(); };
        showOverlay (*tutorial);
    }

    void tutorialDismissed()
    {
        // Called from the overlay's callback, which dies with the overlay: only this object's own
        // members are used from here on.
        tutorial.reset();
        repaint();
        events.push_back ("tutorial dismissed");
    }

    // ---- settings panel, as toggleSettingsPanel and its callbacks do it
    void openSettings()
    {
        settings = std::make_unique<SettingsPanel>();
        settings->selectedScale = scale;
        settings->selectedSkinIndex = skinIndex;
        settings->onOpenQuickGuide = [this] { toggleQuickGuide(); };
        settings->onScaleChanged = [this] (float chosen) { scaleChosen (chosen); };
        settings->onSkinChanged = [this] (int index)
        {
            events.push_back ("skin " + std::to_string (index));
            setSkin (index);
        };
        settings->getMaxScale = [this] { return maxScale; };
        settings->getDataFolder = [] { return juce::File(); };
        settings->onClose = [this] { closeSettings(); };
        settings->onOpenUrl = [this] (const juce::URL& url) { openedUrls.push_back (url.toString (true)); };
        settings->onRevealFile = [this] (const juce::File& file) { revealedFiles.push_back (file); };
        showOverlay (*settings);
        settings->refreshButtons();
    }

    void scaleChosen (float chosen)
    {
        events.push_back ("scale " + juce::String (chosen, 2).toStdString());
        scale = juce::jlimit (0.75f, maxScale, chosen); // the display may allow less than was offered

        if (settings != nullptr)
            settings->selectedScale = scale;
    }

    void closeSettings()
    {
        settings.reset();
        repaint();
        events.push_back ("settings closed");
    }

    // ---- quick guide, opened from inside the settings panel's own button
    void toggleQuickGuide()
    {
        settings.reset(); // destroys the button whose click brought us here

        if (guide != nullptr)
        {
            guide.reset();
            return;
        }

        guide = std::make_unique<QuickGuide>();
        guide->onClose = [this] { closeGuide(); };
        showOverlay (*guide);
        events.push_back ("guide opened");
    }

    void closeGuide()
    {
        guide.reset();
        repaint();
        events.push_back ("guide closed");
    }

    // ---- a real window and real input
    bool putOnDesktop()
    {
        if (! installLenientXErrorHandler())
            return false;

        setTopLeftPosition (40, 40);
        addToDesktop (0);
        setVisible (true);
        pumpMessages (100);
        return isShowing() && getPeer() != nullptr;
    }

    void click (juce::Point<int> position, juce::ModifierKeys extraMods = {})
    {
        auto* peer = getPeer();
        ASSERT_NE (peer, nullptr);

        const auto where = position.toFloat();
        const auto pressed = extraMods.withFlags (juce::ModifierKeys::leftButtonModifier);
        lastEventTime += 500; // far enough apart that no two clicks make a double-click

        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, where, extraMods,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, lastEventTime);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, where, pressed,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, lastEventTime + 1);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, where, extraMods,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, lastEventTime + 2);
    }

    void clickCentreOf (juce::Component& child)
    {
        click (getLocalPoint (&child, child.getLocalBounds().getCentre()));
    }

    // Returns whether anything along the focus chain used the key.
    bool pressKey (const juce::KeyPress& key)
    {
        auto* peer = getPeer();
        return peer != nullptr && peer->handleKeyPress (key);
    }

    bool keyPressed (const juce::KeyPress& key) override
    {
        keysReachingHost.push_back (key);
        return false;
    }

    KestrelwaveLookAndFeel lookAndFeel;
    juce::Colour backdrop { 0xFF203040 };
    std::vector<juce::Rectangle<int>> blocks;

    float scale = 1.0f;
    float maxScale = 1.5f;
    int skinIndex = 0;
    std::vector<TutorialStep> steps;

    std::unique_ptr<TutorialOverlay> tutorial;
    std::unique_ptr<SettingsPanel> settings;
    std::unique_ptr<QuickGuide> guide;

    std::vector<std::string> events;
    std::vector<juce::String> openedUrls;
    std::vector<juce::File> revealedFiles;
    std::vector<juce::KeyPress> keysReachingHost;

private:
    void showOverlay (juce::Component& overlay)
    {
        addAndMakeVisible (overlay);
        overlay.setBounds (getLocalBounds());
        overlay.toFront (false);
        overlay.grabKeyboardFocus();
    }

    juce::int64 lastEventTime = juce::Time::currentTimeMillis();
};

// Paints a component with its children onto an opaque image, magnified by `magnify`.
inline juce::Image snapshotOf (juce::Component& component, float magnify = 1.0f)
{
    return paintToImage (component.getWidth(), component.getHeight(), magnify, juce::Colours::black,
                         [&component] (juce::Graphics& g) { component.paintEntireComponent (g, false); });
}

// What a colour looks like over another after painting it.
inline juce::Colour over (juce::Colour top, juce::Colour below)
{
    return below.overlaidWith (top);
}

// Writes a picture for a person to look at, into the folder the test run names (never committed).
inline void writeSnapshot (const juce::Image& image, const juce::String& name)
{
    const char* folder = std::getenv ("KESTRELWAVE_SNAPSHOT_DIR");

    if (folder == nullptr || *folder != '/')
        return;

    const auto file = juce::File (juce::String::fromUTF8 (folder)).getChildFile (name + ".png");
    file.getParentDirectory().createDirectory();
    file.deleteFile();

    if (juce::FileOutputStream out (file); out.openedOk())
        juce::PNGImageFormat().writeImageToStream (image, out);
}
} // namespace kestrelwave::testing
