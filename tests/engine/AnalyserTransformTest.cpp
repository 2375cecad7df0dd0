// The analyser's own real-input transform hands on what JUCE's frequency-only transform of the
// full frame gave for bins 0..1023.
#include "AudioTestSupport.h"

#include "engine/AnalyserTransform.h"

#include <gtest/gtest.h>

#include <complex>
#include <functional>

using namespace kestrelwave;

namespace
{
constexpr int size = AnalyserTransform::size;
constexpr int bins = AnalyserTransform::binCount;

using Frame = std::array<float, size>;

// The analyser's window, as the processor applies it before the transform.
Frame windowed (const std::function<float (int)>& signal)
{
    // Each sample is scaled by a Hann window whose denominator is size - 1, so the first and last
    // samples get weight 0 and the middle sample gets weight 1.
    Frame frame {};
    for (int j = 0; j < size; ++j)
        frame[(size_t) j] = signal (j) * 0.5f * (1.0f - std::cos (juce::MathConstants<float>::twoPi * (float) j / (float) (size - 1)));
    return frame;
}

// Reference magnitudes come from a direct DFT in double precision, independent of both FFTs.
// Reducing k * n modulo size is exact because the exponential repeats every size steps, and it
// keeps the angle small so it stays accurate. The product is formed in long.
std::array<double, bins> exactMagnitudes (const Frame& frame)
{
    std::array<double, bins> result {};
    for (int k = 0; k < bins; ++k)
    {
        // A default std::complex starts at 0 + 0i, so each bin's sum starts empty.
        std::complex<double> sum;
        for (int n = 0; n < size; ++n)
            sum += (double) frame[(size_t) n] * std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * (double) ((long) k * n % size) / size);
        result[(size_t) k] = std::abs (sum);
    }
    return result;
}
} // namespace

TEST (AnalyserTransform, MatchesJuceFrequencyOnlyTransform)
{
    // The seed is fixed so the noise cases repeat from run to run. Both noise lambdas share this
    // generator, so "loud noise" continues the sequence where "noise" left off.
    juce::Random random (31);
    struct Case { const char* name; std::function<float (int)> signal; };
    const Case cases[] {
        { "noise", [&random] (int) { return 0.7f * (random.nextFloat() * 2.0f - 1.0f); } },
        { "full-scale sine on a bin", [] (int j) { return (float) std::sin (2.0 * juce::MathConstants<double>::pi * 100.0 * j / size); } },
        { "quiet sine between bins", [] (int j) { return 1.0e-3f * (float) std::sin (0.3 + 2.0 * juce::MathConstants<double>::pi * 333.3 * j / size); } },
        { "DC", [] (int) { return 0.5f; } },
        { "impulse", [] (int j) { return j == 700 ? 1.0f : 0.0f; } },
        { "silence", [] (int) { return 0.0f; } },
        { "loud noise", [&random] (int) { return 40.0f * (random.nextFloat() * 2.0f - 1.0f); } },
    };

    // JUCE's frequency-only transform works in a buffer of 2 * size floats, which is why both
    // working arrays below are twice the frame length.
    juce::dsp::FFT juceTransform (AnalyserTransform::order);
    AnalyserTransform ours;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto frame = windowed (c.signal);
        std::array<float, 2 * size> theirs {};
        std::copy (frame.begin(), frame.end(), theirs.begin());
        // Passing false asks for the full spectrum rather than only the non-negative half; only
        // bins 0..bins-1 are compared.
        juceTransform.performFrequencyOnlyForwardTransform (theirs.data(), false);

        // In place, as the processor calls it.
        std::array<float, 2 * size> result {};
        std::copy (frame.begin(), frame.end(), result.begin());
        // The same pointer is passed as input and output, so computeMagnitudes must work when they
        // alias.
        ours.computeMagnitudes (result.data(), result.data());

        const auto exact = exactMagnitudes (frame);
        auto largest = 0.0;
        for (auto m : exact)
            largest = std::max (largest, m);

        // 1e-4 of the bin, or a floor far below anything drawn: 1e-7 of the frame's largest bin.
        for (int k = 0; k < bins; ++k)
        {
            // Example: a JUCE bin of 100 in a frame whose largest bin is 512 allows 0.01 + 5.12e-5
            // + 1e-9. The last term keeps the tolerance above zero for silence, where every bin
            // and the largest are 0.
            const auto tolerance = 1.0e-4 * std::abs ((double) theirs[(size_t) k]) + 1.0e-7 * largest + 1.0e-9;
            // ASSERT leaves the whole test at the first failing bin, so later cases go unchecked
            // after a failure.
            ASSERT_NEAR (result[(size_t) k], theirs[(size_t) k], tolerance) << "bin " << k;
            ASSERT_NEAR (result[(size_t) k], exact[(size_t) k], tolerance) << "bin " << k;
        }
    }
}
