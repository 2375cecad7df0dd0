#include "engine/Platform.h"

#include <cstdlib>

namespace kestrelwave::platform
{
namespace
{
juce::File absoluteFolderFromEnvironment (const char* variable, const char* childPath)
{
    const char* value = std::getenv (variable);

    if (value == nullptr || value[0] != '/')
        return {};

    const juce::File base (juce::String::fromUTF8 (value));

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

std::tm getLocalTimeNow()
{
    const std::time_t now = std::time (nullptr);
    std::tm local {};
    localtime_r (&now, &local);
    return local;
}
} // namespace kestrelwave::platform
