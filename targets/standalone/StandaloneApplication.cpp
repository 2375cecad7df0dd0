// The standalone application: JUCE's standalone wrapper window, started by an application of our
// own (JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP) that does what JUCE's default one does, and first
// checks the settings file the wrapper is about to read. A damaged file would otherwise stop the
// application at every start, before a window or a message: its saved state is decoded by a
// function that sizes the block from the text, and read by JUCE's own XML reader.
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "engine/StandaloneSettings.h"

#include <memory>

namespace kestrelwave
{
class StandaloneApplication final : public juce::JUCEApplication
{
public:
    StandaloneApplication()
    {
        // Where JUCE's own standalone application keeps its settings: ~/.config/Kestrelwave.settings.
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
        options.folderName = "~/.config";
        appProperties.setStorageParameters (options);
    }

    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        // Checked before anything opens the file: the settings are read once, when first asked for.
        const auto check = standalone::checkSettingsFile (options.getDefaultFile());
        auto* settings = check.wrapperMayReadIt ? appProperties.getUserSettings() : nullptr;

        mainWindow = std::make_unique<juce::StandaloneFilterWindow> (
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
            settings, false);

        mainWindow->setVisible (true);
    }

    void shutdown() override
    {
        mainWindow = nullptr;
        appProperties.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        if (mainWindow != nullptr)
            mainWindow->pluginHolder->savePluginState();

        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay (100, []
            {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
        }
        else
        {
            quit();
        }
    }

private:
    juce::PropertiesFile::Options options;
    juce::ApplicationProperties appProperties;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
};
} // namespace kestrelwave

// The wrapper's entry point creates the application through this function; JUCE takes the application it is handed and deletes it at the end.
juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new kestrelwave::StandaloneApplication();
}
