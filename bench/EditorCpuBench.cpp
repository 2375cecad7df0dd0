// What an open editor costs while the user is not touching it: the CPU time of the message thread
// (JUCE's message loop, where every view ticks and paints) per second of wall time, with the
// editor in a real window on the X display. Idle, with the processor fed pink noise at -12 dBFS
// RMS in real time (48 kHz, 512-sample blocks, from a thread of its own as an audio device would,
// so the analyser and the meters move), and with the window unmapped, as a host leaves a closed
// plug-in window; at 100 % and 125 %.
//
// Needs an X display (run under `xvfb-run -a -s "-screen 0 1920x1200x24"`); without one the cases
// are skipped. The counters are percentages of one core: msg_thread_pct (the figure that matters),
// audio_thread_pct (processBlock), other_pct (the rest of the process: JUCE's timer thread and
// the like) and process_pct (everything).
#include "bench/BenchXWindows.h"
#include "editor/KestrelwaveAudioProcessorEditor.h"
#include "engine/KestrelwaveAudioProcessor.h"
#include "tests/support/ScratchHome.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <dlfcn.h>
#include <pthread.h>
#include <thread>
#include <vector>

namespace juce
{
// One turn of JUCE's own message loop (what runDispatchLoop repeats), blocking until an event or
// a message arrives. runDispatchLoopUntil cannot stand in for it: with nothing to do it sleeps a
// millisecond and polls again, a thousand wake-ups a second that would swamp the figures.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
using kestrelwave::KestrelwaveAudioProcessor;
using kestrelwave::KestrelwaveAudioProcessorEditor;

const kestrelwave::testsupport::ScratchHome scratchHome ("kestrelwave-bench-editor-cpu");

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int settleMs = 3000;
constexpr int measureMs = 10000;

enum class Load
{
    idle,
    pinkNoise,
    hidden,
    emptyWindow // a plain JUCE component of the editor's size: what any JUCE window costs here
};

// Runs the message loop as an application does for a while.
void runMessageLoopFor (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;

    // Something must wake the loop at the end even if the window asks for nothing.
    std::thread waker ([milliseconds]
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (milliseconds));
        juce::MessageManager::callAsync ([] {});
    });

    while (juce::Time::getMillisecondCounterHiRes() < end)
        juce::dispatchNextMessageOnSystemQueue (false);

    waker.join();
}

double secondsOf (clockid_t clock)
{
    timespec t {};
    clock_gettime (clock, &t);
    return static_cast<double> (t.tv_sec) + 1.0e-9 * static_cast<double> (t.tv_nsec);
}

// Without a window manager, X errors about window-manager properties would end the process.
void installLenientXErrorHandler()
{
    using ErrorHandler = int (*) (void*, void*);
    using SetErrorHandler = ErrorHandler (*) (ErrorHandler);

    if (void* xlib = dlopen ("libX11.so.6", RTLD_LAZY))
        if (auto* setHandler = reinterpret_cast<SetErrorHandler> (dlsym (xlib, "XSetErrorHandler")))
            setHandler ([] (void*, void*) { return 0; });
}

// Ten seconds of pink noise (Paul Kellet's economy filter) at -12 dBFS RMS, played in a loop.
std::vector<float> makePinkNoise()
{
    std::vector<float> samples (static_cast<size_t> (10.0 * sampleRate));
    juce::Random random (2024);
    float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f;
    double sumOfSquares = 0.0;

    for (auto& sample : samples)
    {
        const auto white = random.nextFloat() * 2.0f - 1.0f;
        b0 = 0.99765f * b0 + white * 0.0990460f;
        b1 = 0.96300f * b1 + white * 0.2965164f;
        b2 = 0.57000f * b2 + white * 1.0526913f;
        sample = b0 + b1 + b2 + white * 0.1848f;
        sumOfSquares += static_cast<double> (sample) * sample;
    }

    const auto gain = static_cast<float> (std::pow (10.0, -12.0 / 20.0) / std::sqrt (sumOfSquares / static_cast<double> (samples.size())));

    for (auto& sample : samples)
        sample *= gain;

    return samples;
}

// Calls processBlock in real time, block after block, as an audio device's thread would.
class RealTimeFeeder
{
public:
    explicit RealTimeFeeder (KestrelwaveAudioProcessor& p) : processor (p), noise (makePinkNoise())
    {
        thread = std::thread ([this] { run(); });
        pthread_getcpuclockid (thread.native_handle(), &clock);
    }

    ~RealTimeFeeder()
    {
        running = false;
        thread.join();
    }

    double cpuSeconds() const { return secondsOf (clock); }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        size_t position = 0;
        const auto blockDuration = std::chrono::duration<double> (blockSize / sampleRate);
        auto next = std::chrono::steady_clock::now();

        while (running)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                const auto sample = noise[position];
                position = (position + 1) % noise.size();
                buffer.setSample (0, i, sample);
                buffer.setSample (1, i, sample);
            }

            processor.processBlock (buffer, midi);
            next += std::chrono::duration_cast<std::chrono::steady_clock::duration> (blockDuration);
            std::this_thread::sleep_until (next);
        }
    }

    KestrelwaveAudioProcessor& processor;
    std::vector<float> noise;
    std::atomic<bool> running { true };
    std::thread thread;
    clockid_t clock {};
};

void runEditorCpu (benchmark::State& state, Load load, float guiScale)
{
    if (! kestrelwave::bench::haveXDisplay())
    {
        state.SkipWithError ("needs an X display (run under xvfb-run)");
        return;
    }

    installLenientXErrorHandler();

    KestrelwaveAudioProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);
    std::unique_ptr<juce::Component> editor;

    if (load == Load::emptyWindow)
    {
        editor = std::make_unique<juce::Component>();
        editor->setSize (juce::roundToInt (1200.0f * guiScale), juce::roundToInt (820.0f * guiScale));
    }
    else
    {
        editor.reset (processor.createEditorIfNeeded());

        if (auto* ours = dynamic_cast<KestrelwaveAudioProcessorEditor*> (editor.get()))
            ours->setGuiScale (guiScale, false);
    }

    editor->addToDesktop (0);
    editor->setVisible (true);

    std::unique_ptr<RealTimeFeeder> feeder;

    if (load == Load::pinkNoise)
        feeder = std::make_unique<RealTimeFeeder> (processor);

    runMessageLoopFor (settleMs);

    if (load == Load::hidden)
    {
        kestrelwave::bench::unmapWindow (*editor);
        runMessageLoopFor (1000);
    }

    for (auto _ : state)
    {
        const auto wall0 = secondsOf (CLOCK_MONOTONIC);
        const auto thread0 = secondsOf (CLOCK_THREAD_CPUTIME_ID);
        const auto process0 = secondsOf (CLOCK_PROCESS_CPUTIME_ID);
        const auto audio0 = feeder != nullptr ? feeder->cpuSeconds() : 0.0;

        runMessageLoopFor (measureMs);

        const auto wall = secondsOf (CLOCK_MONOTONIC) - wall0;
        const auto thread = secondsOf (CLOCK_THREAD_CPUTIME_ID) - thread0;
        const auto process = secondsOf (CLOCK_PROCESS_CPUTIME_ID) - process0;
        const auto audio = feeder != nullptr ? feeder->cpuSeconds() - audio0 : 0.0;

        state.SetIterationTime (wall);
        state.counters["msg_thread_pct"] = 100.0 * thread / wall;
        state.counters["audio_thread_pct"] = 100.0 * audio / wall;
        state.counters["other_pct"] = 100.0 * (process - thread - audio) / wall;
        state.counters["process_pct"] = 100.0 * process / wall;
    }

    feeder.reset();

    if (auto* ours = dynamic_cast<juce::AudioProcessorEditor*> (editor.get()))
        processor.editorBeingDeleted (ours);

    editor.reset();
    runMessageLoopFor (20);
}

void registerCase (const char* name, Load load, float guiScale)
{
    benchmark::RegisterBenchmark (name, [load, guiScale] (benchmark::State& state) { runEditorCpu (state, load, guiScale); })
        ->Iterations (1)
        ->UseManualTime()
        ->Unit (benchmark::kSecond);
}

const bool registered = []
{
    registerCase ("BM_EditorCpu_Idle/100", Load::idle, 1.0f);
    registerCase ("BM_EditorCpu_Idle/125", Load::idle, 1.25f);
    registerCase ("BM_EditorCpu_PinkNoise/100", Load::pinkNoise, 1.0f);
    registerCase ("BM_EditorCpu_PinkNoise/125", Load::pinkNoise, 1.25f);
    registerCase ("BM_EditorCpu_Hidden/125", Load::hidden, 1.25f);
    registerCase ("BM_EditorCpu_EmptyJuceWindow/125", Load::emptyWindow, 1.25f);
    return true;
}();
} // namespace
