#pragma once

namespace kestrelwave
{
// The version that state blocks, presets, the support log and the editor show.
inline constexpr const char* productVersion = "6.0.8.1";
} // namespace kestrelwave
