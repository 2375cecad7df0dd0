#pragma once

// The paces at which a host renders blocks: back to back on one thread (an export), each block
// on a thread of its own, or paced at real time on one thread.

#include <chrono>
#include <functional>
#include <thread>

namespace kestrelwave::testing
{
enum class RenderPace
{
    backToBack,
    threadPerBlock,
    realTime
};

// Calls processBlock (index) for blocks 0 .. blocks-1 at the given pace and returns when all ran.
inline void renderBlocksAtPace (RenderPace pace, int blocks, std::chrono::microseconds blockDuration,
                                const std::function<void (int)>& processBlock)
{
    if (pace == RenderPace::threadPerBlock)
    {
        for (int index = 0; index < blocks; ++index)
            std::thread ([&processBlock, index] { processBlock (index); }).join();

        return;
    }

    std::thread ([&]
    {
        const auto start = std::chrono::steady_clock::now();

        for (int index = 0; index < blocks; ++index)
        {
            processBlock (index);

            if (pace == RenderPace::realTime)
                std::this_thread::sleep_until (start + blockDuration * (index + 1));
        }
    }).join();
}
} // namespace kestrelwave::testing
