#pragma once

#include <juce_core/juce_core.h>

namespace kestrelwave
{
// One "Load" line per constructed processor, naming the wrapper that created it.
void logLoadBanner (const juce::String& wrapperTypeName);
} // namespace kestrelwave
