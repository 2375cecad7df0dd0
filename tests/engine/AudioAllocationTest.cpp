// The audio thread must never allocate. This test binary replaces the global allocation
// functions with counting ones; the count runs only on the test's own thread and only while a
// block is being processed.
#include "AudioTestSupport.h"

#include "engine/AntiKeyManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <new>

namespace
{
// The flag is thread_local, so allocations made by other threads while a block runs never reach
// the count. Only the thread that sets the flag is counted.
thread_local bool countingOnThisThread = false;
// Relaxed increments are enough because the test only reads the total after processBlock returns
// on the same thread.
std::atomic<long> allocationCount { 0 };

// Every replaced allocation function calls this, including malloc, so it must not allocate itself.
void noteAllocation() noexcept
{
    if (countingOnThisThread)
        allocationCount.fetch_add (1, std::memory_order_relaxed);
}

// A zero-byte request is turned into one byte so that a distinct non-null pointer comes back.
// Failure throws std::bad_alloc, as the throwing forms of new require.
void* allocateOrThrow (std::size_t size)
{
    noteAllocation();

    if (auto* memory = std::malloc (size == 0 ? 1 : size))
        return memory;

    throw std::bad_alloc();
}

void* allocateAlignedOrThrow (std::size_t size, std::align_val_t alignment)
{
    noteAllocation();
    // std::aligned_alloc wants a size that is a whole multiple of the alignment, so the size is
    // rounded up. Example: 100 bytes at alignment 64 gives (100 + 63) / 64 * 64 = 128, and 0 bytes
    // is treated as 1 and gives 64.
    const auto align = static_cast<std::size_t> (alignment);
    const auto rounded = (juce::jmax<std::size_t> (size, 1) + align - 1) / align * align;

    if (auto* memory = std::aligned_alloc (align, rounded))
        return memory;

    throw std::bad_alloc();
}

#if defined(__has_feature)
 #if __has_feature(address_sanitizer)
  // Clang reports AddressSanitizer through __has_feature, while GCC defines __SANITIZE_ADDRESS__.
  // Both paths set the same macro, and being a macro it ignores the anonymous namespace.
  #define KESTRELWAVE_TEST_UNDER_ASAN 1
 #endif
#endif
#if defined(__SANITIZE_ADDRESS__)
 #define KESTRELWAVE_TEST_UNDER_ASAN 1
#endif
} // namespace

// Every global new form that takes a size lands here or in the aligned variant, and all of them
// count before allocating.
void* operator new (std::size_t size) { return allocateOrThrow (size); }
void* operator new[] (std::size_t size) { return allocateOrThrow (size); }
void* operator new (std::size_t size, std::align_val_t alignment) { return allocateAlignedOrThrow (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return allocateAlignedOrThrow (size, alignment); }

// The nothrow forms count in the same way, but return whatever malloc gives, including null,
// instead of throwing.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return std::malloc (size == 0 ? 1 : size);
}

void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return std::malloc (size == 0 ? 1 : size);
}

// Every delete form goes to std::free. That matches the allocators above, which all use malloc or
// aligned_alloc, and memory from aligned_alloc may be released with free.
void operator delete (void* memory) noexcept { std::free (memory); }
void operator delete[] (void* memory) noexcept { std::free (memory); }
void operator delete (void* memory, std::size_t) noexcept { std::free (memory); }
void operator delete[] (void* memory, std::size_t) noexcept { std::free (memory); }
void operator delete (void* memory, std::align_val_t) noexcept { std::free (memory); }
void operator delete[] (void* memory, std::align_val_t) noexcept { std::free (memory); }
void operator delete (void* memory, std::size_t, std::align_val_t) noexcept { std::free (memory); }
void operator delete[] (void* memory, std::size_t, std::align_val_t) noexcept { std::free (memory); }
void operator delete (void* memory, const std::nothrow_t&) noexcept { std::free (memory); }
void operator delete[] (void* memory, const std::nothrow_t&) noexcept { std::free (memory); }

// JUCE's HeapBlock calls malloc directly, so the C allocation functions are counted too (glibc's
// own entry points do the work). The sanitizer build keeps its own allocator and counts new only.
#if ! defined(KESTRELWAVE_TEST_UNDER_ASAN) && defined(__GLIBC__)
extern "C"
{
// These are glibc's internal allocator entry points. The replaced malloc, calloc and realloc
// forward to them, so they reach the real allocator instead of calling themselves.
void* __libc_malloc (std::size_t) noexcept;
void* __libc_calloc (std::size_t, std::size_t) noexcept;
void* __libc_realloc (void*, std::size_t) noexcept;

// Defining malloc in the test binary overrides the C library's for the whole process. Under glibc
// a new is therefore counted once in noteAllocation and again through its own malloc call, which
// does not matter for the checks for zero and for at least two.
void* malloc (std::size_t size) noexcept
{
    noteAllocation();
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size) noexcept
{
    noteAllocation();
    return __libc_calloc (count, size);
}

// realloc counts on every call, including a null pointer or a shrink.
void* realloc (void* memory, std::size_t size) noexcept
{
    noteAllocation();
    return __libc_realloc (memory, size);
}
}
#endif

using namespace kestrelwave;
using namespace kestrelwave::testing;

namespace
{
constexpr double fs = 48000.0;
constexpr int blockSize = 256;

// Each step is a named set of parameter changes applied before a run of blocks; the name goes into
// SCOPED_TRACE.
struct Step
{
    const char* name;
    std::function<void (KestrelwaveAudioProcessor&)> apply;
};

void setAllBands (KestrelwaveAudioProcessor& p, const char* suffix, float value)
{
    for (int band = 0; band < numBands; ++band)
        setBandParameter (p, band, suffix, value);
}

// The steps are applied one after another to the same processor and never undone, so each builds
// on the settings before it. Example: the compressor switched on in one step is still on when the
// limiter and pump steps run. The first loop alone makes 4 modes times 7 slopes, or 28 steps.
std::vector<Step> makeSteps()
{
    std::vector<Step> steps;

    for (int mode = 0; mode <= 3; ++mode)
        for (int slope = 0; slope <= 6; ++slope)
            steps.push_back ({ "mode and slope", [mode, slope] (auto& p) { setAllBands (p, "Mode", (float) mode); setAllBands (p, "FilterSlope", (float) slope); } });

    for (int msMode = 0; msMode <= 2; ++msMode)
        steps.push_back ({ "mid/side", [msMode] (auto& p) { setAllBands (p, "MSMode", (float) msMode); } });

    steps.push_back ({ "dynamic EQ", [] (auto& p) { setAllBands (p, "DynEQEnabled", 1.0f); setAllBands (p, "DynEQThreshold", -40.0f); } });

    for (int type = 0; type <= 4; ++type)
        steps.push_back ({ "saturation", [type] (auto& p) { setAllBands (p, "Saturation", 0.7f); setAllBands (p, "SatType", (float) type); } });

    steps.push_back ({ "compressor", [] (auto& p) { setAllBands (p, "CompEnabled", 1.0f); setAllBands (p, "CompThreshold", -30.0f); } });
    steps.push_back ({ "compressor settings", [] (auto& p) { setAllBands (p, "CompRatio", 8.0f); setAllBands (p, "CompMakeup", 3.0f); } });
    steps.push_back ({ "limiter", [] (auto& p) { setAllBands (p, "LimEnabled", 1.0f); setAllBands (p, "LimCeiling", -10.0f); } });
    steps.push_back ({ "true peak", [] (auto& p) { setAllBands (p, "LimTruePeak", 1.0f); } });

    for (int rate = 0; rate <= 5; ++rate)
        steps.push_back ({ "pump", [rate] (auto& p) { setAllBands (p, "ScEnabled", 1.0f); setAllBands (p, "ScType", 0.0f); setAllBands (p, "ScRate", (float) rate); } });

    steps.push_back ({ "external key", [] (auto& p) { setAllBands (p, "ScType", 1.0f); } });

    // Each of these steps puts the same module number, 0 to 3, in all four chain slots of every
    // band.
    for (int module = 0; module <= 3; ++module)
        steps.push_back ({ "one module in every slot", [module] (auto& p) {
            for (const char* slot : { "Chain0", "Chain1", "Chain2", "Chain3" })
                setAllBands (p, slot, (float) module);
        } });

    steps.push_back ({ "chain reversed", [] (auto& p) {
        setAllBands (p, "Chain0", 3.0f); setAllBands (p, "Chain1", 2.0f); setAllBands (p, "Chain2", 1.0f); setAllBands (p, "Chain3", 0.0f);
    } });
    steps.push_back ({ "one solo, edges", [] (auto& p) { setBandParameter (p, 2, "Solo", 1.0f); } });
    // This step sets the stored solo edges of band 2 directly to zero, with band 2's solo still on
    // from the step before.
    steps.push_back ({ "one solo, fallback", [] (auto& p) { p.soloLowHz[2].store (0.0f); p.soloHighHz[2].store (0.0f); } });
    steps.push_back ({ "two solos", [] (auto& p) { setBandParameter (p, 4, "Solo", 1.0f); } });
    steps.push_back ({ "no solo", [] (auto& p) { setAllBands (p, "Solo", 0.0f); } });
    steps.push_back ({ "dry/wet and makeup", [] (auto& p) { setParameter (p, "masterDryWet", 0.4f); setParameter (p, "masterMakeup", 4.0f); } });
    steps.push_back ({ "bands off", [] (auto& p) { setBandParameter (p, 1, "Enabled", 0.0f); } });
    steps.push_back ({ "bypass", [] (auto& p) { setParameter (p, "globalBypass", 1.0f); } });
    // Bypass is switched off and mode and slope go back to 0, so the last blocks run the chain
    // again after a bypassed run.
    steps.push_back ({ "bypass off, slope 6 again", [] (auto& p) { setParameter (p, "globalBypass", 0.0f); setAllBands (p, "Mode", 0.0f); setAllBands (p, "FilterSlope", 0.0f); } });
    return steps;
}
} // namespace

TEST (AudioAllocation, ProcessBlockNeverAllocates)
{
    using Set = juce::AudioChannelSet;
    const std::pair<Set, Set> layouts[] {
        { Set::stereo(), Set::disabled() },
        { Set::stereo(), Set::mono() },
        { Set::stereo(), Set::stereo() },
        { Set::mono(), Set::disabled() },
        { Set::mono(), Set::stereo() },
    };

    const auto steps = makeSteps();
    juce::Random random (99);

    // A fresh processor for each layout keeps state from one layout out of the next.
    for (const auto& [main, sidechain] : layouts)
    {
        SCOPED_TRACE ((main.getDescription() + " / " + sidechain.getDescription()).toStdString());
        KestrelwaveAudioProcessor p;
        ASSERT_TRUE (p.setBusesLayout (makeLayout (main, sidechain)));
        FakePlayHead playHead (97.0);
        // The play head stays set for the whole layout and is cleared before playHead and p go out
        // of scope.
        p.setPlayHead (&playHead);
        p.prepareToPlay (fs, blockSize);

        // The main and sidechain channels share one buffer, main first, as a host passes them.
        const auto channels = main.size() + sidechain.size();
        juce::AudioBuffer<float> buffer (channels, blockSize);
        // This buffer is 2 * 256 + 17 = 529 samples, longer than the prepared block size and not a
        // multiple of it. It is used only for the fourth block.
        juce::AudioBuffer<float> longBuffer (channels, blockSize * 2 + 17);
        juce::MidiBuffer midi;

        for (const auto& step : steps)
        {
            SCOPED_TRACE (step.name);
            step.apply (p);

            for (int block = 0; block < 4; ++block)
            {
                // Parameters move between blocks, so the bands retune.
                setAllBands (p, "FreqHz", 40.0f + 300.0f * random.nextFloat());
                setAllBands (p, "Gain", -12.0f + 24.0f * random.nextFloat());
                setAllBands (p, "Q", 0.3f + 2.0f * random.nextFloat());

                auto& target = block == 3 ? longBuffer : buffer;
                fillNoise (target, random, 0.9f);

                allocationCount.store (0);
                // Counting is on only around processBlock. ASSERT_EQ ends the test at the first
                // block that allocates.
                countingOnThisThread = true;
                p.processBlock (target, midi);
                countingOnThisThread = false;
                ASSERT_EQ (allocationCount.load(), 0) << "block " << block;
            }
        }

        p.setPlayHead (nullptr);
    }
}

// A host's root, Anti-Key and band changes on the audio thread move the bands there and then (with
// a window open, onto the clash notes): that allocates nothing either.
TEST (AudioAllocation, AHostsRootAndAntiKeyChangesOnTheAudioThreadNeverAllocate)
{
    KestrelwaveAudioProcessor p;
    // An AntiKeyManager alive for the whole test makes changes to the switches and the root move
    // the bands onto the clash notes.
    AntiKeyManager window (p);
    p.prepareToPlay (fs, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    juce::Random random (7);

    // As a plug-in wrapper applies a host's change on its audio thread.
    const auto hostSets = [&p] (const char* id, float raw)
    {
        auto* parameter = p.apvts.getParameter (id);
        const auto normalised = parameter->convertTo0to1 (raw);
        parameter->setValue (normalised);
        parameter->sendValueChangedMessageToListeners (normalised);
    };

    struct Change
    {
        const char* id;
        float value;
    };

    const Change changes[] { { "rootNote", 7.0f }, { "antiKeyEnabled", 1.0f }, { "rootNote", 2.0f }, { "antiKeyMinorMode", 1.0f },
                             { "band0FreqHz", 300.0f }, { "antiKeyEnabled", 0.0f }, { "rootNote", 11.0f } };

    for (const auto& change : changes)
    {
        fillNoise (buffer, random, 0.5f);
        allocationCount.store (0);
        // Counting covers both the host's change and the block that follows it.
        countingOnThisThread = true;
        hostSets (change.id, change.value);
        p.processBlock (buffer, midi);
        countingOnThisThread = false;
        EXPECT_EQ (allocationCount.load(), 0) << change.id << " = " << change.value;
    }
}

// The counter itself must see allocations, or the test above proves nothing.
TEST (AudioAllocation, CounterSeesAllocations)
{
    allocationCount.store (0);
    countingOnThisThread = true;
    // make_unique allocates the vector object and the vector allocates its 100 ints, which is at
    // least two news. That holds even under the sanitizer, where the malloc behind HeapBlock is
    // not counted.
    auto vector = std::make_unique<std::vector<int>> (100);
    juce::HeapBlock<float> block (64);
    countingOnThisThread = false;
    EXPECT_GE (allocationCount.load(), 2);
}
