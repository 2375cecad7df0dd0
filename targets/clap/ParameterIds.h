#pragma once

#include <cstdint>
#include <string_view>

namespace kestrelwave::clapbridge
{
// A CLAP host keeps automation and modulation by parameter id across sessions, so the id is a
// hash of the parameter's string ID (32-bit FNV-1a) and never depends on its position.
constexpr uint32_t clapParameterId (std::string_view stringId) noexcept
{
    uint32_t hash = 2166136261u;

    for (const char c : stringId)
    {
        hash ^= static_cast<uint8_t> (c);
        hash *= 16777619u;
    }

    return hash;
}

static_assert (clapParameterId ("") == 0x811c9dc5u);
static_assert (clapParameterId ("a") == 0xe40c292cu);
static_assert (clapParameterId ("foobar") == 0xbf9cf968u);
} // namespace kestrelwave::clapbridge
