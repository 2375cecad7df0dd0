#pragma once

#include "ClapAbi.h"
#include "ClapParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>

namespace kestrelwave::clapbridge
{
// Reports parameter changes that the host did not make itself (the editor, presets, values that
// follow other values) back to the host as output events, with the editor's gestures.
//
// Producers are whatever threads change parameters; they only set atomic flags per parameter.
// The consumer is process() or params.flush(), never both at once: it turns the flags into
// gesture-begin, value and gesture-end events, in that order, without locking or allocating.
class ClapParameterReporter : private juce::AudioProcessorListener
{
public:
    struct Callbacks
    {
        std::function<void()> requestFlush;          // thread-safe, never called on the audio thread
        std::function<void()> nonParameterStateChanged;
        // A parameter changed for a reason of the plug-in's own (editor, presets, values that follow
        // them): the host's project has changed. Called on the thread that made the change.
        std::function<void()> parameterEdited;
        // Whether a change made on the calling thread follows one of the host's own (the bands its
        // root note moves): shown, but neither recorded nor an edit. Real-time safe.
        std::function<bool()> changeFollowsHost;
    };

    ClapParameterReporter (juce::AudioProcessor& processorToWatch, const ClapParameterTable& parameterTable, Callbacks callbacks);
    ~ClapParameterReporter() override;

    // Consumer side. Pushes every pending event at the given sample time; returns false when the
    // host's queue refused one (what was not sent stays pending). A call made while another
    // consumer is inside (a host's params.flush during process) pushes nothing and returns false.
    bool emitPending (const clap_output_events_t* out, uint32_t time) noexcept;
    bool hasPending() const noexcept { return anyPending.load (std::memory_order_acquire); }

    // Marks the calling thread as the one applying a host change to this parameter, so that
    // the change is not echoed; changes that follow from it are reported as not to be recorded.
    class ScopedHostChange
    {
    public:
        explicit ScopedHostChange (const juce::AudioProcessorParameter& parameter) noexcept;
        ~ScopedHostChange();

    private:
        const juce::AudioProcessorParameter* previous;
        JUCE_DECLARE_NON_COPYABLE (ScopedHostChange)
    };

    // While it lives, nothing this thread changes on the processor is reported (a state load:
    // the host re-reads every value afterwards).
    class ScopedSilence
    {
    public:
        explicit ScopedSilence (const juce::AudioProcessor& processor) noexcept;
        ~ScopedSilence();

    private:
        const juce::AudioProcessor* previous;
        JUCE_DECLARE_NON_COPYABLE (ScopedSilence)
    };

    // Marks the calling thread as the consumer (inside process or flush): changes made there are
    // emitted by the same call, so no flush is requested for them.
    class ScopedConsumer
    {
    public:
        ScopedConsumer() noexcept;
        ~ScopedConsumer();

    private:
        bool previous;
        JUCE_DECLARE_NON_COPYABLE (ScopedConsumer)
    };

private:
    static constexpr uint32_t valueChanged = 1u << 0;
    static constexpr uint32_t valueRecordable = 1u << 1;
    static constexpr uint32_t gestureBegan = 1u << 2;
    static constexpr uint32_t gestureEnded = 1u << 3;

    struct Slot
    {
        std::atomic<uint32_t> pending { 0 };
        std::atomic<bool> gestureHeld { false };
        bool hostGestureOpen = false; // consumer only
    };

    void audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override;
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex) override;

    void mark (int parameterIndex, uint32_t bits);
    bool isSilenced() const noexcept;

    juce::AudioProcessor& processor;
    const ClapParameterTable& table;
    Callbacks callbacks;
    std::unique_ptr<Slot[]> slots;
    uint32_t slotCount = 0;
    std::atomic<bool> anyPending { false };
    std::atomic<bool> consumerInside { false };

    JUCE_DECLARE_NON_COPYABLE (ClapParameterReporter)
};
} // namespace kestrelwave::clapbridge
