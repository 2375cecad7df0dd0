#pragma once

#include "engine/AnalyserTransform.h"
#include "engine/BandDsp.h"
#include "engine/RootFollower.h"
#include "engine/ParameterLayout.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

namespace kestrelwave
{
// The root object of the audio engine: one per plug-in instance, created by every wrapper
// through createPluginFilter.
class KestrelwaveAudioProcessor : public juce::AudioProcessor,
                                  public juce::AudioProcessorValueTreeState::Listener,
                                  private juce::ValueTree::Listener
{
public:
    static constexpr const char* stateType = "KestrelwaveV5";
    static constexpr int analyserFftOrder = 11;
    static constexpr int analyserFftSize = 1 << analyserFftOrder; // 2048
    static constexpr int analyserBinCount = analyserFftSize / 2;  // 1024

    KestrelwaveAudioProcessor();
    ~KestrelwaveAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double newSampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    // The state block as getStateInformation gives it, but carrying presetName as its preset
    // name; the processor's own name and state stay as they are.
    void getStateInformationWithName (juce::MemoryBlock& destData, const juce::String& presetName);

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // The listener of "rootNote" and the Anti-Key switches: hands them to the root follower.
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    // A band's frequency (FreqHz clamped to 20..20000; the C of its octave when missing) and its
    // solo width in octaves (SoloWidth clamped to 0.5..4; 2 when missing). Audio-thread safe.
    double getBandFrequency (int band) const noexcept;
    double getBandWidthOctaves (int band) const noexcept;

    // A band's frequency as the audio plays it from the next block: the parameter's, or where a
    // root change the parameter has still to follow puts it. Audio-thread safe.
    double bandFrequencyAsHeard (int band) const noexcept;

    // The load banner's name for a JUCE wrapper type ("VST3", "Standalone", ...), empty when unknown.
    static juce::String wrapperTypeName (int wrapperTypeValue);

    //==============================================================================
    // State block, preset name and root-note operations.

    // The one state-load path: the host's setStateInformation, preset loads and their undo and
    // redo all come through here. Returns whether the block was accepted; a rejected block
    // changes nothing. Inside the undo manager's own undo or redo the history is kept, so the
    // action that is running survives its own load.
    bool loadStateBlock (const void* data, int sizeInBytes);

    // The current preset name ("Default" when none is set) and its setter (no undo step).
    juce::String getPresetName() const;
    void setPresetName (const juce::String& name);

    // Puts every band on the root note's pitch in its own octave. Message thread.
    void snapBandsToRoot();

    // Sets a band's FreqHz (snapped, normalised, host notified); nothing when it is missing.
    void setBandFrequency (int band, double hz);

    // What keeps the bands tied to the root note (see RootFollower).
    RootFollower& getRootFollower() noexcept { return *rootFollower; }

    // True while the parameters have still to follow a change a host made (the follow-up waits
    // or runs; it holds the state lock while it runs).
    bool hasHostFollowUpsWaiting() const noexcept { return rootFollower->hasFollowUpDue(); }

    // No follow-up of a host's change runs after this returns (a wrapper's teardown, before it
    // frees what the follow-up reaches). Any thread but the audio thread.
    void stopHostFollowUps() { rootFollower->stopFollowUps(); }

    // Records every parameter change not yet written into the state tree as steps of the open undo
    // transaction, so that a transaction named before a group of writes really holds them.
    void commitParameterChanges();

    // Undo and redo of the history, under the state lock; the bands then belong to the root they
    // were restored with. Message thread.
    bool undo();
    bool redo();

    //==============================================================================
    // Undo steps. A user action on the message thread that changes parameters (a note button,
    // Init, a preset load, Reset EQ Points, the Anti-Key switches) runs as one step: under the
    // state lock, changes made before it are recorded first, then the step's own changes; the
    // root follower moves the bands there and then inside it and adds its moves. name is the
    // step's name; an unnamed step takes the first name the follower gives it ("Root Note Change",
    // "Anti-Key: ..."). Steps nest: only the outermost one names, records and closes. Changes
    // made before the step and not yet recorded are recorded before it.
    void performUndoStep (const juce::String& name, const std::function<void()>& step);

    // True on the thread that runs a step, while it runs.
    bool isInsideUndoStep() const noexcept;

    // Names the step under way unless it has a name; only on the thread that runs it.
    void nameUndoStep (const juce::String& name);

    //==============================================================================
    // The state lock: serialises work on the state tree and the undo manager.
    //
    // Hosts save and load the state on threads of their own (a VST3 host on Linux while JUCE runs
    // the plug-in's messages on a thread of its own), and the message thread works on the same
    // tree and undo manager: root-note moves, Anti-Key placement, preset loads, undo and redo.
    // getStateInformation and setStateInformation hold this lock, and so must every message-thread
    // operation that names a transaction, performs, undoes or redoes a step, reads the undo history
    // (canUndo, descriptions), writes or reads the tree, or commits parameter changes. The
    // processor's own operations (band moves, loadStateBlock, commitParameterChanges, the preset
    // name, undo and redo) take it themselves; the editor
    // runs its own steps through performUndoStep, which takes it, for instance a preset load:
    //
    //     processor.performUndoStep ("Load Preset: " + name, [&]
    //     {
    //         processor.undoManager.perform (action.release());
    //     });
    //
    // and undoes and redoes through undo and redo, which take it. The lock is recursive.
    //
    // Lock order: this lock, then the tree state's own lock, then a parameter's listener locks
    // (a host's load on its own thread takes them in that order). Never take it on the audio
    // thread. Hold it for the work itself only: no modal loop, no waiting for another thread and
    // no MessageManagerLock inside it (a host's thread may hold that lock while it waits for this
    // one). Never take it inside a parameter or tree listener, which runs under the parameter's
    // listener locks and may run under the tree state's lock: there act only when this thread
    // already holds it (isInsideUndoStep), otherwise note the change and act afterwards. Nor take
    // the tree state's lock there (no commitParameterChanges, no state copy): the step around the
    // listener records its changes once the listener has returned.
    class ScopedStateLock
    {
    public:
        explicit ScopedStateLock (const KestrelwaveAudioProcessor& processorToLock) : lock (processorToLock.stateLock) {}

    private:
        const juce::ScopedLock lock;

        JUCE_DECLARE_NON_COPYABLE (ScopedStateLock)
    };

    // Runs fn under the state lock and returns what it returns.
    template <typename Fn>
    decltype (auto) withStateLock (Fn&& fn) const
    {
        const ScopedStateLock lock (*this);
        return std::forward<Fn> (fn)();
    }

    //==============================================================================
    // Members shared with the rest of the product, in construction order.
    juce::UndoManager undoManager;
    juce::AudioProcessorValueTreeState apvts;

    std::atomic<int> analyserLock { 0 }; // try-lock: 0 free, 1 taken
    std::array<float, analyserBinCount> analyserMagnitudes {};

    std::array<std::atomic<float>, numBands> soloLowHz {};
    std::array<std::atomic<float>, numBands> soloHighHz {};
    std::atomic<int> currentPresetIndex { -1 };

    std::array<BandDspState, numBands> bandStates;

    std::atomic<double> sampleRate { 0.0 };
    std::atomic<bool> prepared { false };

    std::atomic<float>* rootNoteParam = nullptr;
    std::atomic<float>* antiKeyEnabledParam = nullptr;
    std::atomic<float>* antiKeyMinorModeParam = nullptr;
    std::atomic<float>* globalBypassParam = nullptr;
    std::atomic<float>* masterMakeupParam = nullptr;
    std::atomic<float>* masterDryWetParam = nullptr;
    std::atomic<float>* masterOutputTrimParam = nullptr;
    std::array<BandParameterPointers, numBands> bandParams {};

    std::atomic<int> lastRootNote { 0 };
    std::atomic<bool> isLoadingState { false };

    std::array<BandDspCache, numBands> bandCaches {};

    std::array<std::atomic<float>, numBands> limiterGainReductionDb {};
    std::array<std::atomic<float>, numBands> dynEqGainReductionDb {};

    juce::dsp::Gain<float> masterGain;

    juce::AudioBuffer<float> midSideBuffer;
    juce::AudioBuffer<float> inputCopyBuffer;
    juce::AudioBuffer<float> keyBuffer;
    juce::AudioBuffer<float> dryBuffer;
    juce::AudioBuffer<float> sidechainBuffer;

    std::array<std::atomic<float>, 2> outputPeak {};
    double rmsSumLeft = 0.0;
    double rmsSumRight = 0.0;
    int rmsSampleCount = 0;
    int rmsWindowSamples = 0;
    std::array<std::atomic<float>, 2> outputRmsDb {};

    AnalyserTransform analyserFft;
    std::array<float, analyserFftSize> analyserFifo {};
    std::array<float, analyserFftSize * 2> fftData {};
    int analyserFifoIndex = 0;

private:
    static BusesProperties makeBusesProperties();
    void clearBandParameterPointers() noexcept;
    void cacheParameterPointers();
    void installHostOrderedStateTree();

    //==============================================================================
    // State block and root-note internals.

    // Brings a block's tree into the form the live tree must have after the load, so the next save
    // reproduces it: every parameter has a PARAM entry carrying a finite value, and no property
    // name appears twice on one element.
    void completeLoadedTree (juce::ValueTree& tree) const;

    // A copy of the state tree, with pending parameter changes written into it and the bands as
    // the audio plays them, under the state lock.
    juce::ValueTree copyStateForSaving();

    void replaceStateTree (const juce::ValueTree& tree);

    // The undo history records a host's root or Anti-Key change, and the band moves that follow
    // it, as a step of its own: never in, nor renaming, a step that holds the user's edits.
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void endHostStep() noexcept;

    // Undo or redo (step), said as such to the root follower, which then takes up the bands.
    bool restoreHistory (const std::function<bool()>& step);

    // Whether the open transaction is a step of a host's change (and whether it holds the change
    // itself already); changed while the tree state records, under its lock, or under ours.
    std::atomic<bool> hostStepOpen { false };
    std::atomic<bool> hostStepHoldsTrigger { false };

    // Undo-step bookkeeping, message thread only: how deep performUndoStep calls are nested and
    // whether the step under way has its name.
    int undoStepDepth = 0;
    bool undoStepNamed = false;

    // See ScopedStateLock.
    juce::CriticalSection stateLock;

    // Made once the parameters exist; gone first.
    std::unique_ptr<RootFollower> rootFollower;

    //==============================================================================
    // Audio path internals: band settings, block processing, modules, meters and analyser.
    void updateBandDsp (int band, int root) noexcept;
    void readHostTransport (double& tempo, bool& playing) const noexcept;
    void processPiece (juce::AudioBuffer<float>& buffer, int mainChannels, int startSample, int numSamples, double tempo) noexcept;
    void processBand (int band, const juce::dsp::AudioBlock<float>& mainBlock, bool anySolo, const BandBlockContext& context, BandEqCascade& cascade) noexcept;
    void applySoloBandPass (int band, const juce::dsp::AudioBlock<float>& mainBlock, double fs) noexcept;
    void updateOutputMeters (const juce::AudioBuffer<float>& buffer, int mainChannels) noexcept;
    void pushAnalyserSamples (const juce::AudioBuffer<float>& buffer) noexcept;

    // The analyser's Hann window, worked out once rather than per sample of every frame.
    static std::array<float, analyserFftSize> makeAnalyserWindow() noexcept;
    const std::array<float, analyserFftSize> analyserWindow = makeAnalyserWindow();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KestrelwaveAudioProcessor)
};
} // namespace kestrelwave
