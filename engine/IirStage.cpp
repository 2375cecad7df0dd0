/*
 * Filters audio through first- and second-order IIR sections in transposed direct form II, one
 * stage at a time or as a cascade of stages. The setCoefficients overloads normalise a raw JUCE
 * coefficient array by a0 and go through setOrder, which clears the memory only when the order
 * really changes. processSeries walks a list of stages: first-order stages go through
 * processChannel one by one, and each run of consecutive second-order stages goes to
 * processCascade, which uses processPipeline with SSE2 and processInterleaved without it. Every
 * path loads each stage's per-channel memory at the start of a block and writes it back through
 * storeMemory at the end, so the filter state carries over from block to block.
 */
#include "engine/IirStage.h"

#include <cmath>
#include <complex>

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
 // With GCC or Clang targeting SSE2, or MSVC on x64, this switches processCascade to the vector
 // pipeline; otherwise it uses the scalar interleaved groups.
 #define KESTRELWAVE_IIR_SSE 1
#endif

namespace kestrelwave
{
void IirStage::setOrder (int newOrder) noexcept
{
    if (newOrder != order)
    {
        order = newOrder;
        // The memory holds values that belong to one form of the recursion, so it is cleared on a
        // change of order; setting the same order again keeps it.
        reset();
    }
}

void IirStage::setCoefficients (const std::array<float, 4>& firstOrder) noexcept
{
    const auto a0 = firstOrder[2];
    // An a0 of zero gives a factor of 0, so every normalised coefficient becomes 0 instead of the
    // division producing infinities.
    const auto a0Inverse = a0 != 0.0f ? 1.0f / a0 : 0.0f;

    setOrder (1);
    // firstOrder[2] is a0 and is dropped. Example: {b0, b1, a0, a1} = {2, 1, 2, 0.5} is stored as
    // {1, 0.5, 0.25, 0, 0}.
    coefficients = { firstOrder[0] * a0Inverse, firstOrder[1] * a0Inverse, firstOrder[3] * a0Inverse, 0.0f, 0.0f };
}

void IirStage::setCoefficients (const std::array<float, 6>& secondOrder) noexcept
{
    const auto a0 = secondOrder[3];
    const auto a0Inverse = a0 != 0.0f ? 1.0f / a0 : 0.0f;

    setOrder (2);
    // Index 3 is a0 and is skipped; the normalised a1 and a2 land in slots 3 and 4.
    coefficients = { secondOrder[0] * a0Inverse, secondOrder[1] * a0Inverse, secondOrder[2] * a0Inverse,
                     secondOrder[4] * a0Inverse, secondOrder[5] * a0Inverse };
}

void IirStage::copyCoefficientsFrom (const IirStage& other) noexcept
{
    // The order is set first, so the memory follows the same keep-or-clear rule as
    // setCoefficients.
    setOrder (other.order);
    coefficients = other.coefficients;
}

double IirStage::getMagnitudeForFrequency (double frequencyHz, double sampleRate) const noexcept
{
    // A sample rate of zero or less would divide by zero below, so the stage reports unity gain
    // instead.
    if (sampleRate <= 0.0)
        return 1.0;

    const std::complex<double> j (0.0, 1.0);
    // This is e^{-jω}, z^-1 on the unit circle. Example: a frequency of a quarter of the sample
    // rate gives ω = π/2 and jw = -j.
    const auto jw = std::exp (-juce::MathConstants<double>::twoPi * frequencyHz * j / sampleRate);
    const auto b0 = static_cast<double> (coefficients[0]);
    const auto b1 = static_cast<double> (coefficients[1]);

    if (order == 1)
    {
        const auto a1 = static_cast<double> (coefficients[2]);
        // H = (b0 + b1 z^-1) / (1 + a1 z^-1); a fresh stage {1, 0, 0} gives exactly 1.
        return std::abs ((b0 + b1 * jw) / (1.0 + a1 * jw));
    }

    // In second order, slot 2 is b2 and the feedback terms move to slots 3 and 4.
    const auto b2 = static_cast<double> (coefficients[2]);
    const auto a1 = static_cast<double> (coefficients[3]);
    const auto a2 = static_cast<double> (coefficients[4]);
    const auto jw2 = jw * jw;
    return std::abs ((b0 + b1 * jw + b2 * jw2) / (1.0 + a1 * jw + a2 * jw2));
}

void IirStage::reset() noexcept
{
    // Clears both channel slots, whether or not the last block used them.
    for (auto& channel : memory)
        channel = {};
}

void IirStage::process (const juce::dsp::AudioBlock<float>& block) noexcept
{
    // Channels beyond maxChannels are left untouched.
    const auto channels = juce::jmin (static_cast<int> (block.getNumChannels()), maxChannels);
    const auto numSamples = static_cast<int> (block.getNumSamples());

    for (int channel = 0; channel < channels; ++channel)
        processChannel (block.getChannelPointer (static_cast<size_t> (channel)), channel, numSamples);
}

void IirStage::processChannel (float* samples, int channel, int numSamples) noexcept
{
    // The memory is copied into locals so the loop runs in registers; it is written back once, at
    // the end of the block.
    const auto& state = memory[static_cast<size_t> (channel)];
    auto lv1 = state[0];
    auto lv2 = state[1];

    // The same operations in the same order as juce::dsp::IIR::Filter, so results match bit for bit.
    if (order == 1)
    {
        const auto b0 = coefficients[0], b1 = coefficients[1], a1 = coefficients[2];

        for (int i = 0; i < numSamples; ++i)
        {
            const auto input = samples[i];
            const auto output = input * b0 + lv1;
            samples[i] = output;
            // Next sample's state: b1·x − a1·y, with y already holding the memory that was
            // consumed.
            lv1 = (input * b1) - (output * a1);
        }
    }
    else
    {
        const auto b0 = coefficients[0], b1 = coefficients[1], b2 = coefficients[2];
        const auto a1 = coefficients[3], a2 = coefficients[4];

        for (int i = 0; i < numSamples; ++i)
        {
            const auto input = samples[i];
            const auto output = (input * b0) + lv1;
            samples[i] = output;
            // lv1 needs the previous lv2, so this line must come before lv2 is overwritten.
            lv1 = (input * b1) - (output * a1) + lv2;
            lv2 = (input * b2) - (output * a2);
        }
    }

    // Written back through storeMemory so the denormal snapping and the non-finite reset apply on
    // every processing path.
    storeMemory (channel, lv1, lv2);
}

void IirStage::storeMemory (int channel, float v1, float v2) noexcept
{
    // Values below JUCE's tiny threshold become exactly zero, so a decaying tail does not linger
    // as denormals.
    juce::dsp::util::snapToZero (v1);
    juce::dsp::util::snapToZero (v2);

    // Checked after snapping: any NaN or infinity in either value clears both values.
    if (! (std::isfinite (v1) && std::isfinite (v2)))
        v1 = v2 = 0.0f;

    memory[static_cast<size_t> (channel)] = { v1, v2 };
}

template <int numStages, int numChannels>
void IirStage::processInterleaved (IirStage* const* stages, float* const* channels, int numSamples) noexcept
{
    // The group's coefficients and memories are copied into local arrays, so the compiler can keep
    // them in registers across the samples.
    std::array<std::array<float, 5>, numStages> c;
    std::array<std::array<float, numChannels>, numStages> lv1, lv2;

    for (int k = 0; k < numStages; ++k)
    {
        c[(size_t) k] = stages[k]->coefficients;

        for (int ch = 0; ch < numChannels; ++ch)
        {
            lv1[(size_t) k][(size_t) ch] = stages[k]->memory[(size_t) ch][0];
            lv2[(size_t) k][(size_t) ch] = stages[k]->memory[(size_t) ch][1];
        }
    }

    for (int i = 0; i < numSamples; ++i)
    {
        std::array<float, numChannels> value;

        for (int ch = 0; ch < numChannels; ++ch)
            value[(size_t) ch] = channels[ch][i];

        // Each sample goes through every stage of the group before the next sample is read. Only
        // the second-order layout is used here, and processCascade only receives second-order
        // stages.
        for (int k = 0; k < numStages; ++k)
        {
            const auto& kc = c[(size_t) k];

            for (int ch = 0; ch < numChannels; ++ch)
            {
                auto& s1 = lv1[(size_t) k][(size_t) ch];
                auto& s2 = lv2[(size_t) k][(size_t) ch];
                const auto input = value[(size_t) ch];
                // The same three lines as the second-order branch of processChannel, so the result
                // matches running the stages block by block.
                const auto output = (input * kc[0]) + s1;
                s1 = (input * kc[1]) - (output * kc[3]) + s2;
                s2 = (input * kc[2]) - (output * kc[4]);
                value[(size_t) ch] = output;
            }
        }

        for (int ch = 0; ch < numChannels; ++ch)
            channels[ch][i] = value[(size_t) ch];
    }

    for (int k = 0; k < numStages; ++k)
    {
        for (int ch = 0; ch < numChannels; ++ch)
            stages[k]->storeMemory (ch, lv1[(size_t) k][(size_t) ch], lv2[(size_t) k][(size_t) ch]);
    }
}

void IirStage::processSeries (IirStage* const* stages, int count, const juce::dsp::AudioBlock<float>& block) noexcept
{
    // Channels past the second are left unprocessed; unused pointer slots stay null.
    const auto numChannels = juce::jmin (static_cast<int> (block.getNumChannels()), maxChannels);
    std::array<float*, maxChannels> channels {};

    for (int ch = 0; ch < numChannels; ++ch)
        channels[(size_t) ch] = block.getChannelPointer ((size_t) ch);

    processSeries (stages, count, channels.data(), numChannels, static_cast<int> (block.getNumSamples()));
}

void IirStage::processSeries (IirStage* const* stages, int count, float* const* channels, int numChannels, int numSamples) noexcept
{
    numChannels = juce::jmin (numChannels, maxChannels);

    // Nothing to do: the memories stay as they were.
    if (numChannels <= 0 || numSamples <= 0 || count <= 0)
        return;

    auto first = 0;

    while (first < count)
    {
        // Anything that is not second order runs on its own, channel by channel.
        if (stages[first]->order != 2)
        {
            for (int ch = 0; ch < numChannels; ++ch)
                stages[first]->processChannel (channels[ch], ch, numSamples);

            ++first;
            continue;
        }

        // Extends the run over consecutive second-order stages. Example: orders 2, 2, 1, 2 give a
        // cascade of stages 0 and 1, stage 2 alone, then a cascade of stage 3.
        auto runLength = 1;
        while (first + runLength < count && stages[first + runLength]->order == 2)
            ++runLength;

        processCascade (stages + first, runLength, channels, numChannels, numSamples);
        first += runLength;
    }
}

bool IirStage::isIdentity (int numChannels) const noexcept
{
    const auto& c = coefficients;
    // Exact float comparisons: with b0 = 1 and matching b and a terms, numerator and denominator
    // are the same polynomial.
    const auto passes = order == 2 ? (c[0] == 1.0f && c[1] == c[3] && c[2] == c[4])
                                   : (c[0] == 1.0f && c[1] == c[2]);

    if (! passes)
        return false;

    // Only the channels about to be processed must have silent memory.
    for (int ch = 0; ch < juce::jmin (numChannels, maxChannels); ++ch)
        if (memory[(size_t) ch][0] != 0.0f || memory[(size_t) ch][1] != 0.0f)
            return false;

    return true;
}

void IirStage::addIdentityPass (float* const* channels, int numChannels, int numSamples) noexcept
{
    // x * 1 + 0, as such a stage computes it: x + 0 is x except that -0 becomes +0 (and that
    // a denormal input counts as zero while denormals are flushed).
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            channels[ch][i] += 0.0f;
}

#if KESTRELWAVE_IIR_SSE
namespace
{
// Bitwise blend: lanes whose mask bits are all ones take ifSet, the others take otherwise.
inline __m128 select (__m128 mask, __m128 ifSet, __m128 otherwise) noexcept
{
    return _mm_or_ps (_mm_and_ps (mask, ifSet), _mm_andnot_ps (mask, otherwise));
}
} // namespace

// numVectors vectors of four lanes; with one channel a lane is a stage, with two channels a pair
// of lanes is one stage's left and right. At step t the lanes of stage k work on sample t - k:
// each vector's input is the previous step's output of the lane before it, shifted by one stage.
template <int numVectors, int numChannels>
void IirStage::processPipeline (IirStage* const* stages, int count, float* const* channels, int numSamples) noexcept
{
    // Four stages per vector for mono and two for stereo, so a pass holds at most 16 or 8 stages.
    constexpr int stagesPerVector = 4 / numChannels;
    static_assert (numVectors * stagesPerVector <= 16);

    __m128 b0[numVectors], b1[numVectors], b2[numVectors], a1[numVectors], a2[numVectors];
    __m128 s1[numVectors], s2[numVectors], out[numVectors];
    __m128i laneStage[numVectors];

    for (int v = 0; v < numVectors; ++v)
    {
        alignas (16) float c[5][4] {}, m1[4] {}, m2[4] {};
        alignas (16) int k[4] {};

        for (int lane = 0; lane < 4; ++lane)
        {
            // Example, stereo: vector 1, lane 3 is stage 1·2 + 1 = 3, right channel.
            const auto stage = v * stagesPerVector + lane / numChannels;
            const auto channel = lane % numChannels;
            k[lane] = stage;

            // Lanes past the last stage carry zero coefficients and stay silent.
            if (stage < count)
            {
                const auto& source = *stages[stage];

                for (int i = 0; i < 5; ++i)
                    c[i][lane] = source.coefficients[(size_t) i];

                m1[lane] = source.memory[(size_t) channel][0];
                m2[lane] = source.memory[(size_t) channel][1];
            }
        }

        b0[v] = _mm_load_ps (c[0]); b1[v] = _mm_load_ps (c[1]); b2[v] = _mm_load_ps (c[2]);
        a1[v] = _mm_load_ps (c[3]); a2[v] = _mm_load_ps (c[4]);
        s1[v] = _mm_load_ps (m1); s2[v] = _mm_load_ps (m2);
        out[v] = _mm_setzero_ps();
        // Each lane's stage index k; at step t that lane works on sample t − k, which the masked
        // step tests.
        laneStage[v] = _mm_load_si128 (reinterpret_cast<const __m128i*> (k));
    }

    const auto lastStage = count - 1;
    const auto outputVector = lastStage / stagesPerVector;
    const auto outputLane = (lastStage % stagesPerVector) * numChannels;
    // Example: 6 mono stages give lastStage 5, output in vector 1, lane 1, and numSamples + 5
    // steps; 6 stereo stages give vector 2, lanes 2 and 3.
    const auto totalSteps = numSamples + lastStage;
    const auto sampleCount = _mm_set1_epi32 (numSamples);
    const auto allOnes = _mm_set1_epi32 (-1);

    // One step; with `masked`, lanes whose stage has no sample at this step keep their memory.
    const auto step = [&] (int t, bool masked) noexcept
    {
        // The first vector's predecessor holds the new input sample in its last stage's lanes.
        __m128 feed;

        if constexpr (numChannels == 1)
        {
            // Past the block's end the feed is zero; only stage 0 reads it, and it is masked by
            // then, so its memory stays as it was.
            feed = _mm_set1_ps (t < numSamples ? channels[0][t] : 0.0f);
        }
        else
        {
            const auto left = t < numSamples ? channels[0][t] : 0.0f;
            const auto right = t < numSamples ? channels[1][t] : 0.0f;
            feed = _mm_setr_ps (left, right, left, right);
        }

        __m128 input[numVectors];

        for (int v = 0; v < numVectors; ++v)
        {
            const auto previous = v == 0 ? feed : out[v - 1];

            if constexpr (numChannels == 1)
            {
                const auto edge = _mm_shuffle_ps (previous, out[v], _MM_SHUFFLE (0, 0, 3, 3));
                // Shifts the lanes up by one: the result is {previous[3], out[0], out[1], out[2]},
                // so each stage takes the previous step's output of the stage before it.
                input[v] = _mm_shuffle_ps (edge, out[v], _MM_SHUFFLE (2, 1, 2, 0));
            }
            else
            {
                // Stereo shifts by a lane pair: {previous[2], previous[3], out[0], out[1]},
                // matching the feed's left and right in lanes 2 and 3.
                input[v] = _mm_shuffle_ps (previous, out[v], _MM_SHUFFLE (1, 0, 3, 2));
            }
        }

        for (int v = 0; v < numVectors; ++v)
        {
            // The same operations in the same order as processChannel, lane by lane.
            const auto x = input[v];
            const auto y = _mm_add_ps (_mm_mul_ps (x, b0[v]), s1[v]);
            // Both new states are computed from the old s1 and s2 before either is replaced.
            const auto next1 = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (x, b1[v]), _mm_mul_ps (y, a1[v])), s2[v]);
            const auto next2 = _mm_sub_ps (_mm_mul_ps (x, b2[v]), _mm_mul_ps (y, a2[v]));

            if (masked)
            {
                // position = t − k; a lane is active when position > −1 and position < numSamples,
                // that is, when its stage has a real sample at this step.
                const auto position = _mm_sub_epi32 (_mm_set1_epi32 (t), laneStage[v]);
                const auto active = _mm_castsi128_ps (_mm_and_si128 (_mm_cmpgt_epi32 (position, allOnes),
                                                                     _mm_cmplt_epi32 (position, sampleCount)));
                s1[v] = select (active, next1, s1[v]);
                s2[v] = select (active, next2, s2[v]);
            }
            else
            {
                s1[v] = next1;
                s2[v] = next2;
            }

            // Outputs of inactive lanes are passed on too, but the next stage is also inactive at
            // the next step, so they never reach the memory or the block.
            out[v] = y;
        }

        const auto sample = t - lastStage;

        // Writing in place is safe: sample s is read at step s and written at step s + lastStage,
        // never earlier.
        if (sample >= 0 && sample < numSamples)
        {
            alignas (16) float lanes[4];
            _mm_store_ps (lanes, out[outputVector]);

            for (int ch = 0; ch < numChannels; ++ch)
                channels[ch][sample] = lanes[outputLane + ch];
        }
    };

    // Lanes are all busy from the step where the last stage gets its first sample to the step
    // where the first stage takes its last one; the steps before and after fill and drain.
    const auto steadyBegin = juce::jmin (lastStage, totalSteps);
    // Example: 64 samples and 6 stages give masked steps 0–4, unmasked steps 5–63 and masked steps
    // 64–68; with 3 samples every step is masked.
    const auto steadyEnd = juce::jmax (steadyBegin, numSamples);
    auto t = 0;

    for (; t < steadyBegin; ++t)
        step (t, true);
    for (; t < steadyEnd; ++t)
        step (t, false);
    for (; t < totalSteps; ++t)
        step (t, true);

    for (int v = 0; v < numVectors; ++v)
    {
        alignas (16) float m1[4], m2[4];
        _mm_store_ps (m1, s1[v]);
        _mm_store_ps (m2, s2[v]);

        for (int lane = 0; lane < 4; ++lane)
        {
            const auto stage = v * stagesPerVector + lane / numChannels;

            // Padding lanes past the last stage are skipped; their memory is never written back.
            if (stage < count)
                stages[stage]->storeMemory (lane % numChannels, m1[lane], m2[lane]);
        }
    }
}
#endif

void IirStage::processCascade (IirStage* const* stages, int count, float* const* channels, int numChannels, int numSamples) noexcept
{
    numChannels = juce::jmin (numChannels, maxChannels);

    if (numChannels <= 0 || numSamples <= 0 || count <= 0)
        return;

#if KESTRELWAVE_IIR_SSE
    // Four vectors per pass at most: beyond that the memories no longer fit in the registers.
    constexpr int maxVectors = 4;
    // Example, stereo with 10 stages: a first pass of 8 stages in 4 vectors, then a pass of 2
    // stages in 1 vector.
    const auto stagesPerVector = 4 / numChannels;

    for (int first = 0; first < count;)
    {
        const auto passStages = juce::jmin (count - first, maxVectors * stagesPerVector);
        // Rounds up, so a partly filled last vector carries silent padding lanes.
        const auto vectors = (passStages + stagesPerVector - 1) / stagesPerVector;
        auto* const* pass = stages + first;

        if (numChannels == 1)
        {
            if (vectors == 1)      processPipeline<1, 1> (pass, passStages, channels, numSamples);
            else if (vectors == 2) processPipeline<2, 1> (pass, passStages, channels, numSamples);
            else if (vectors == 3) processPipeline<3, 1> (pass, passStages, channels, numSamples);
            else                   processPipeline<4, 1> (pass, passStages, channels, numSamples);
        }
        else
        {
            if (vectors == 1)      processPipeline<1, 2> (pass, passStages, channels, numSamples);
            else if (vectors == 2) processPipeline<2, 2> (pass, passStages, channels, numSamples);
            else if (vectors == 3) processPipeline<3, 2> (pass, passStages, channels, numSamples);
            else                   processPipeline<4, 2> (pass, passStages, channels, numSamples);
        }

        first += passStages;
    }
#else
    // Groups small enough for their memories to stay in registers: up to 4 stages of one
    // channel, or 2 stages of two channels.
    const auto maxGroup = numChannels == 2 ? 2 : 4;

    for (int first = 0; first < count;)
    {
        auto groupSize = juce::jmin (maxGroup, count - first);
        // There is no three-stage instantiation, so three stages run as two, and the one left over
        // joins the next group. Example: 7 mono stages go 4, 2, 1.
        if (groupSize == 3)
            groupSize = 2;

        auto* const* group = stages + first;

        if (numChannels == 2)
        {
            if (groupSize == 2) processInterleaved<2, 2> (group, channels, numSamples);
            else                processInterleaved<1, 2> (group, channels, numSamples);
        }
        else
        {
            if (groupSize == 4)      processInterleaved<4, 1> (group, channels, numSamples);
            else if (groupSize == 2) processInterleaved<2, 1> (group, channels, numSamples);
            else                     processInterleaved<1, 1> (group, channels, numSamples);
        }

        first += groupSize;
    }
#endif
}
} // namespace kestrelwave
