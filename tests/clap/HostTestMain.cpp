// Entry point of the CLAP host tests: like a real host it initialises Xlib for threads before
// anything else, tolerates X errors (there is no window manager under Xvfb), and gives the
// plug-in an empty home and configuration folder.
#include "X11Parent.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

int main (int argc, char** argv)
{
    kestrelwave::claptest::prepareXlib();

    std::string folderTemplate = (std::filesystem::temp_directory_path() / "kestrelwave-clap-test-XXXXXX").string();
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
    const int result = RUN_ALL_TESTS();

    std::error_code ignored;
    std::filesystem::remove_all (scratch, ignored);
    return result;
}
