// Test entry point: every test binary runs with JUCE initialised and with its own empty
// configuration folder, so nothing ever reads or writes the real home.
#include <juce_events/juce_events.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

int main (int argc, char** argv)
{
    std::string folderTemplate = (std::filesystem::temp_directory_path() / "kestrelwave-test-XXXXXX").string();
    const char* scratch = mkdtemp (folderTemplate.data());

    if (scratch == nullptr)
        return 2;

    const std::filesystem::path home = std::filesystem::path (scratch) / "home";
    const std::filesystem::path config = std::filesystem::path (scratch) / "config";
    std::filesystem::create_directories (home);
    std::filesystem::create_directories (config);
    setenv ("HOME", home.c_str(), 1);
    setenv ("XDG_CONFIG_HOME", config.c_str(), 1);

    testing::InitGoogleTest (&argc, argv);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }

    std::error_code ignored;
    std::filesystem::remove_all (scratch, ignored);
    return result;
}
