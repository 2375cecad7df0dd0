#pragma once

#include "engine/ParameterLayout.h"
#include "engine/PendingFlagWatch.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <thread>

namespace kestrelwave
{
class KestrelwaveAudioProcessor;

// Keeps the five band frequencies tied to the root note (and, while a window's Anti-Key manager
// is attached, to the clash notes of the root's scale).
//
// Each band's frequency lives twice: in its FreqHz parameter, and here as an anchor, one atomic
// word that holds the frequency as the parameter holds it (or is about to) together with the root
// that frequency belongs to. The audio path reads the anchors. A change of the root or of the
// Anti-Key switches moves the anchors where the change is made, on whatever thread (real-time
// safe: atomics and arithmetic only), so the audio follows it from the block that carries it,
// however fast the host renders. The parameters, the editor, the host's view and the undo history
// follow a moment later, off the audio and message threads (the follow-up), and then agree with
// what was heard; a save stores the anchors, so it holds what the audio plays at that moment.
//
// Whoever writes says what the write is (a Declaration on the writing thread): the product's own
// steps on the message thread, the follower's own writes, the follow-up, undo and redo; a load is
// the processor's isLoadingState. A write nobody declared on its thread is the host's (or the
// user's, through a control bound to the parameter): it is taken as sent, at the root of that
// moment, and never refused for its value. The one exception is JUCE's VST3 controller handing
// back, while the host is not playing, a value the follow-up reported that the band has moved
// on from since: that comes back once, soon, and is recognised only then.
class RootFollower final : private juce::AudioProcessorParameter::Listener
{
public:
    explicit RootFollower (KestrelwaveAudioProcessor& owner);
    ~RootFollower() override;

    // The parameters whose changes move the bands.
    enum class Trigger
    {
        rootNote,
        antiKeyEnabled,
        antiKeyMinorMode
    };

    // What the writes made on the calling thread are, while a Declaration lives there.
    enum Kind : unsigned
    {
        userStep = 1u << 0,         // one of the product's own steps (performUndoStep)
        followerWrite = 1u << 1,    // the follower setting a parameter to its anchor
        hostFollowUp = 1u << 2,     // the follow-up of a host's change
        restoringHistory = 1u << 3, // undo or redo
    };

    // Made under the processor's state lock, so one thread declares at a time; nests on its thread.
    class Declaration
    {
    public:
        Declaration (RootFollower& followerToTell, unsigned kinds) noexcept;
        ~Declaration();

    private:
        RootFollower& follower;
        const std::thread::id previousThread;
        const unsigned previousKinds;

        JUCE_DECLARE_NON_COPYABLE (Declaration)
    };

    // The kinds declared on the calling thread; 0 for a write nobody declared. Real-time safe.
    unsigned declaredOnThisThread() const noexcept;

    // Whether changes made on the calling thread follow a host's change (so a host is told of
    // them as not to be recorded, and not as edits of its project). Real-time safe.
    bool changesFollowHost() const noexcept { return (declaredOnThisThread() & hostFollowUp) != 0; }

    //==============================================================================
    // A change of a trigger, from the processor's listener, on any thread. Real-time safe.
    void triggerChanged (Trigger trigger, float newValue) noexcept;

    // A band's frequency in Hz as heard with `root` (the anchor, moved to that root when it belongs
    // to another); the C of its octave when its parameter is missing or holds no number.
    // Real-time safe.
    float bandFrequency (int band, int root) const noexcept;

    // Sets a band to a frequency of the product's own, snapped as the parameter snaps it and tied
    // to the current root, and its parameter with host notification. Under the state lock.
    void setBand (int band, double hz);

    // After a load or after undo and redo, under the state lock: the bands are the parameters as
    // they stand, at the current root; the Anti-Key placement takes up the switches.
    void takeLoadedState();
    void takeRestoredState();

    //==============================================================================
    // The Anti-Key placement (owned by a window's manager: without one the switches move nothing).
    void attachAntiKeyPlacement();
    void detachAntiKeyPlacement();
    bool isAntiKeyActive() const noexcept { return active.load(); }

    // The placement for the switches as they are, as the manager's update does it: inside a step.
    void placeAsTheSwitchesSay();

    //==============================================================================
    // The follow-up: brings the parameters to the anchors on the shared watcher thread and records
    // a host's change and its moves as an undo step of their own.
    void scheduleFollowUp() noexcept;

    // scheduleFollowUp, or after the host's batch when the calling thread is inside one.
    void scheduleFollowUpOfAHostChange() noexcept;
    bool hasFollowUpDue() const noexcept { return followUpDue.load() || followUpWaiting.load() || followUpAfterBatch.load(); }

    // Marks a host's call that applies a batch of its changes (a CLAP process or flush): the
    // follow-up of a change made in it waits until the whole batch is in, so that it neither
    // reports a band the host sets later in the batch nor lands in the batch's own output. A batch
    // holds back only the changes made on its own thread (a careless host may flush on its main
    // thread while it processes). Real-time safe.
    class ScopedHostBatch
    {
    public:
        explicit ScopedHostBatch (RootFollower& followerToTell) noexcept;
        ~ScopedHostBatch();

    private:
        RootFollower& follower;
        std::atomic<std::thread::id>* slot = nullptr;
        JUCE_DECLARE_NON_COPYABLE (ScopedHostBatch)
    };

    // While held, a follow-up waits for release (a VST3 component that the host deactivated: its
    // controller may be torn down meanwhile). Holding waits for a follow-up that runs.
    void holdFollowUps();
    void releaseFollowUps();

    // No follow-up runs after this returns. Idempotent.
    void stopFollowUps();

    // Whether the host plays (from its play head, each block): a VST3 controller hands reported
    // values back to the processor only while it does not. Real-time safe.
    void setHostPlaying (bool playing) noexcept { hostPlaying.store (playing); }

    //==============================================================================
    // Undo recording. Called for each parameter change the tree state records: the name of the
    // host's step the change belongs to (a host's root or switch change, or a band move that
    // followed one), or an empty name when it is no part of one.
    // isTrigger tells whether it is the host's change itself (not a move that followed it).
    juce::String hostStepOfRecordedChange (const juce::String& parameterID, bool& isTrigger);

    // Forgets which changes wait to be recorded (after a follow-up recorded everything, or a load
    // or undo replaced them).
    void forgetUnrecordedMoves() noexcept;
    void forgetUnrecordedChanges() noexcept;

private:
    enum class Move
    {
        none,
        rootChange,
        antiKeyApply,
        antiKeyRestore
    };

    static const char* stepName (Move move) noexcept;

    // What the audio hears: the frequency as the parameter holds it, and its root.
    struct Anchor
    {
        float hz = 0.0f;
        int root = 0;
    };

    // What to write to reach an anchor: the normalised value, and the frequency it gives.
    struct Write
    {
        float normalised = 0.0f;
        float hz = 0.0f;
    };

    static std::uint64_t pack (Anchor anchor) noexcept;
    static Anchor unpackAnchor (std::uint64_t word) noexcept;
    static std::uint64_t pack (Write write) noexcept;
    static Write unpackWrite (std::uint64_t word) noexcept;

    // The frequency a parameter holds after its normalised value is set to `normalised`.
    float heldFrequency (int band, float normalised) const noexcept;
    // The frequency the parameter holds now.
    float heldFrequencyNow (int band) const noexcept;
    // The normalised value for a frequency, snapped as the parameter snaps it.
    float normalisedFor (int band, double hz) const noexcept;

    // The normalised value of an anchor's frequency moved from its root to another.
    float movedNormalised (int band, Anchor anchor, int root) const noexcept;

    // Moves a band's anchor to a frequency given as the normalised value to write.
    void setAnchor (int band, float normalised, int root, Move why) noexcept;

    int currentRoot() const noexcept;
    bool switchIsOn (const std::atomic<float>* value) const noexcept;

    Move resolve (Trigger trigger, float newValue) noexcept;
    void transposeAnchors (int newRoot) noexcept;
    void placeAnchors (int root, bool minor, Move why) noexcept;
    void restoreAnchors (int root) noexcept;
    void saveFrequencies (int root) noexcept;

    // Anchors from the parameters as they stand, at the current root.
    void takeParameterValues();

    // The normalised value that reproduces a band's anchor: the one written for it when known.
    float normalisedOfAnchor (int band, Anchor anchor) const noexcept;

    // Sets each parameter to its anchor (as the follow-up, or inside a step). Under the state lock.
    void writeParametersFromAnchors (bool asFollowUp);

    void runFollowUp();

    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int, bool) override {}
    int bandOfParameterIndex (int parameterIndex) const noexcept;

    // A VST3 controller's hand-back of a value the follow-up reported.
    void noteReportedValue (int band, float normalised) noexcept;
    bool isHandBackOfAReportedValue (int band, float normalised) noexcept;

    KestrelwaveAudioProcessor& processor;
    std::array<juce::RangedAudioParameter*, numBands> bandParameters {};
    std::array<int, numBands> bandParameterIndices {};

    std::array<std::atomic<std::uint64_t>, numBands> anchors {};
    std::array<std::atomic<std::uint64_t>, numBands> writes {};

    std::atomic<std::thread::id> declaringThread {};
    std::atomic<unsigned> declaredKinds { 0 };
    static_assert (std::atomic<std::thread::id>::is_always_lock_free);

    // The Anti-Key placement's state, while a manager is attached: whether the placement is applied
    // (and the frequencies before it saved), the root at the moment of saving, and the saved values
    // in the parameters' normalised form.
    std::atomic<bool> placementAttached { false };
    std::atomic<bool> active { false };
    std::atomic<int> savedRoot { -1 };
    std::array<std::atomic<float>, numBands> savedFrequencies {};

    // Undo recording of a host's change: for each trigger the step a change not yet recorded
    // belongs to, for each band why its anchor last moved, and the moves the follow-up wrote that
    // are not recorded yet.
    std::array<std::atomic<int>, 3> unrecordedTriggers {};
    std::array<std::atomic<int>, numBands> whyBandMoved {};
    std::array<std::atomic<int>, numBands> unrecordedBandMoves {};
    std::array<juce::String, 3> triggerIds;
    std::array<juce::String, numBands> bandIds;

    // Values the follow-up reported through a VST3 controller, per band: the normalised value's
    // bits and the time in milliseconds, packed; 0 for none.
    static constexpr size_t reportsPerBand = 4;
    std::array<std::array<std::atomic<std::uint64_t>, reportsPerBand>, numBands> reportedValues {};
    const bool reportsThroughVst3Controller;
    std::atomic<bool> hostPlaying { false };

    std::atomic<bool> followUpDue { false };
    std::atomic<bool> followUpWaiting { false }; // due while held
    std::atomic<bool> followUpsHeld { false };
    std::atomic<bool> followUpsStopped { false };
    std::array<std::atomic<std::thread::id>, 2> hostBatchThreads {};
    std::atomic<bool> followUpAfterBatch { false };
    PendingFlagWatch followUpWatch;

    JUCE_DECLARE_NON_COPYABLE (RootFollower)
};
} // namespace kestrelwave
