#include "engine/SupportLog.h"

namespace kestrelwave
{
void logLoadBanner (const juce::String&)
{
}
} // namespace kestrelwave
