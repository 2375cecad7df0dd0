#pragma once

#include <array>
#include <utility>

namespace kestrelwave
{
// The analyser's transform: the magnitudes of bins 0 .. N/2 - 1 of a real frame of N = 2048
// samples, unscaled, as a full complex transform of the frame would give them. It runs a complex
// transform of half the size on the frame's even and odd samples and splits the result, and it
// works the magnitudes out only for the bins that are handed on. Fixed-size members, no
// allocation and no lock: safe on the audio thread.
class AnalyserTransform
{
public:
    static constexpr int order = 11;
    static constexpr int size = 1 << order;      // 2048 real samples
    static constexpr int binCount = size / 2;    // 1024 magnitudes

    AnalyserTransform() noexcept;

    // Reads frame[0 .. size - 1] and writes magnitudes[0 .. binCount - 1]; the two may overlap.
    void computeMagnitudes (const float* frame, float* magnitudes) noexcept;

private:
    static constexpr int half = size / 2;        // points of the complex transform
    static constexpr int quarter = half / 4;     // radix-4 butterflies per pass

    std::pair<const float*, const float*> transformHalf (const float* frame) noexcept;

    // Split layout (real and imaginary parts apart), ping-ponged between the passes.
    alignas (16) std::array<float, half> re0 {}, im0 {}, re1 {}, im1 {};

    // Per pass with stride s (4, 16, 64, 256): the twiddles w^(r k) for r = 1..3 and k < s,
    // pass after pass; and the split's twiddles e^(-2 pi i k / size).
    alignas (16) std::array<float, 3 * (4 + 16 + 64 + 256)> passTwiddleRe {}, passTwiddleIm {};
    alignas (16) std::array<float, half> splitRe {}, splitIm {};
};
} // namespace kestrelwave
