#pragma once

// A fresh, empty configuration folder for one test, with the previous environment put back
// afterwards, so that tests of files under the data folder never see each other's files.
#include <juce_core/juce_core.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace kestrelwave::testsupport
{
class ScratchConfig
{
public:
    ScratchConfig()
        : previousConfig (read ("XDG_CONFIG_HOME")), previousHome (read ("HOME"))
    {
        root.createDirectory();
        setenv ("XDG_CONFIG_HOME", config().getFullPathName().toRawUTF8(), 1);
        setenv ("HOME", root.getChildFile ("home").getFullPathName().toRawUTF8(), 1);
        config().createDirectory();
    }

    ~ScratchConfig()
    {
        restore ("XDG_CONFIG_HOME", previousConfig);
        restore ("HOME", previousHome);
        root.deleteRecursively();
    }

    juce::File config() const { return root.getChildFile ("config"); }
    juce::File productFolder() const { return config().getChildFile ("Fenwarp Audio").getChildFile ("Kestrelwave"); }
    juce::File presetFolder() const { return productFolder().getChildFile ("Presets"); }
    juce::File antiKeyFolder() const { return presetFolder().getChildFile ("Anti-Key Presets"); }
    juce::File scratch (const juce::String& name) const { return root.getChildFile (name); }

    // No usable data folder: no XDG_CONFIG_HOME and a HOME that is not an absolute path.
    void removeDataFolder()
    {
        unsetenv ("XDG_CONFIG_HOME");
        setenv ("HOME", "relative-home", 1);
    }

    ScratchConfig (const ScratchConfig&) = delete;
    ScratchConfig& operator= (const ScratchConfig&) = delete;

private:
    static std::optional<std::string> read (const char* name)
    {
        const char* value = std::getenv (name);
        return value != nullptr ? std::optional<std::string> (value) : std::nullopt;
    }

    static void restore (const char* name, const std::optional<std::string>& value)
    {
        if (value.has_value())
            setenv (name, value->c_str(), 1);
        else
            unsetenv (name);
    }

    juce::File root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("kestrelwave-config", "", false);
    std::optional<std::string> previousConfig, previousHome;
};
} // namespace kestrelwave::testsupport
