/*
 * Finds the per-user data folder from XDG_CONFIG_HOME or HOME, and reads outside files through
 * POSIX calls. readRegularFile opens without blocking, checks the type and size of the open
 * descriptor, then reads into a bounded buffer that grows as needed. getLocalTimeNow wraps
 * localtime_r.
 */
#include "engine/Platform.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrelwave::platform
{
namespace
{
juce::File absoluteFolderFromEnvironment (const char* variable, const char* childPath)
{
    const char* value = std::getenv (variable);

    // An unset or relative variable yields an empty File, so getUserApplicationDataFolder falls
    // back to HOME and callers skip their file work.
    if (value == nullptr || value[0] != '/')
        return {};

    const juce::File base (juce::String::fromUTF8 (value));

    // A bare root is refused only as the folder itself: XDG_CONFIG_HOME=/ falls through to HOME,
    // while HOME=/ still gives /.config.
    if (base == juce::File ("/") && childPath == nullptr)
        return {};

    return childPath != nullptr ? base.getChildFile (childPath) : base;
}
} // namespace

juce::File getUserApplicationDataFolder()
{
    if (auto fromXdg = absoluteFolderFromEnvironment ("XDG_CONFIG_HOME", nullptr); fromXdg != juce::File())
        return fromXdg;

    return absoluteFolderFromEnvironment ("HOME", ".config");
}

juce::File getProductDataFolder()
{
    const auto base = getUserApplicationDataFolder();

    if (base == juce::File())
        return {};

    return base.getChildFile (makerFolderName).getChildFile (productFolderName);
}

std::optional<juce::MemoryBlock> readRegularFile (const juce::File& file, std::size_t maximumBytes, juce::String* reason)
{
    const auto refuse = [reason] (const juce::String& why) -> std::optional<juce::MemoryBlock>
    {
        if (reason != nullptr)
            *reason = why;

        return std::nullopt;
    };

    if (file == juce::File())
        return refuse ("No file was given.");

    // Without O_NONBLOCK, opening a named pipe waits for a writer that may never come.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);

    if (fd < 0)
        return refuse (juce::String (std::strerror (errno)) + ".");

    const struct Closer
    {
        int fd;
        ~Closer() { ::close (fd); }
    } closer { fd };

    struct stat info {};

    // The type and size checks use fstat on the open descriptor, so they apply to the very file
    // being read, not to whatever the path names later.
    if (::fstat (fd, &info) != 0)
        return refuse (juce::String (std::strerror (errno)) + ".");

    if (! S_ISREG (info.st_mode))
        return refuse ("It is not a regular file.");

    const auto tooLarge = "It is larger than " + juce::String (static_cast<juce::int64> (maximumBytes)) + " bytes.";

    if (info.st_size < 0 || static_cast<juce::uint64> (info.st_size) > maximumBytes)
        return refuse (tooLarge);

    // Read up to one byte beyond the limit: the file may have grown since fstat.
    juce::MemoryBlock content (static_cast<std::size_t> (info.st_size) + 1);
    std::size_t total = 0;

    for (;;)
    {
        if (total == content.getSize())
        {
            if (total > maximumBytes)
                break;

            // Growth doubles but stops at maximumBytes + 1: with a limit of 100 and a stat size of
            // 0, the buffer goes 1, 2, 4, ..., 64, 101, and filling all 101 bytes ends the loop as
            // too large.
            content.setSize (juce::jmin (maximumBytes + 1, total * 2));
        }

        const auto got = ::read (fd, static_cast<char*> (content.getData()) + total, content.getSize() - total);

        if (got < 0 && errno == EINTR)
            continue;

        if (got < 0)
            return refuse (juce::String (std::strerror (errno)) + ".");

        if (got == 0)
            break;

        total += static_cast<std::size_t> (got);
    }

    if (total > maximumBytes)
        return refuse (tooLarge);

    content.setSize (total);
    return content;
}

std::tm getLocalTimeNow()
{
    const std::time_t now = std::time (nullptr);
    std::tm local {};
    // localtime_r fills the caller's struct instead of a shared static one, so calls from several
    // threads don't overwrite each other.
    localtime_r (&now, &local);
    return local;
}
} // namespace kestrelwave::platform
