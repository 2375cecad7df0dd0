#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace kestrelwave
{
// The maker's web site and support address, shown and opened by the editor.
inline constexpr const char* makerWebSite = "https://fenwarp-audio.example";
inline constexpr const char* supportAddress = "support@fenwarp-audio.example";

// Everything the editor hands to the desktop: links (web and mailto) and showing a file in the
// system's file browser. One object per editor; tests replace the functions to record the
// requests instead of starting a browser or a file manager.
struct ExternalLinks
{
    std::function<void (const juce::URL&)> openUrl = [] (const juce::URL& url) { url.launchInDefaultBrowser(); };

    // On Linux JUCE opens the folder that holds the file; it cannot select the file itself.
    std::function<void (const juce::File&)> revealFile = [] (const juce::File& file) { file.revealToUser(); };
};
} // namespace kestrelwave
