#pragma once

// A private, empty home and configuration folder for one test process, removed again at the end,
// so that no test reads or writes the real home.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

namespace kestrelwave::testsupport
{
class ScratchHome
{
public:
    explicit ScratchHome (const char* prefix)
    {
        std::string folderTemplate = (std::filesystem::temp_directory_path() / (std::string (prefix) + "-XXXXXX")).string();

        if (mkdtemp (folderTemplate.data()) == nullptr)
            return;

        root = folderTemplate;
        const auto home = root / "home";
        const auto config = root / "config";
        std::filesystem::create_directories (home);
        std::filesystem::create_directories (config);
        setenv ("HOME", home.c_str(), 1);
        setenv ("XDG_CONFIG_HOME", config.c_str(), 1);
    }

    ~ScratchHome()
    {
        std::error_code ignored;
        if (! root.empty())
            std::filesystem::remove_all (root, ignored);
    }

    bool isReady() const { return ! root.empty(); }

    ScratchHome (const ScratchHome&) = delete;
    ScratchHome& operator= (const ScratchHome&) = delete;

private:
    std::filesystem::path root;
};
} // namespace kestrelwave::testsupport
