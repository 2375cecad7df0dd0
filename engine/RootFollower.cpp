#include "engine/RootFollower.h"

#include "engine/AntiKeyManager.h"
#include "engine/KestrelwaveAudioProcessor.h"
#include "engine/RootNote.h"

#include <bit>
#include <cmath>

namespace kestrelwave
{
namespace
{
// How long after a report a VST3 controller's hand-back of it is still expected.
constexpr std::uint32_t handBackWindowMs = 1000;

bool sameValue (float a, float b) noexcept
{
    return std::bit_cast<std::uint32_t> (a) == std::bit_cast<std::uint32_t> (b) || (std::isnan (a) && std::isnan (b));
}

float defaultBandFrequency (int band) noexcept
{
    return static_cast<float> (noteToFrequency (0, band + 1));
}
} // namespace

//==============================================================================
RootFollower::Declaration::Declaration (RootFollower& followerToTell, unsigned kinds) noexcept
    : follower (followerToTell),
      previousThread (follower.declaringThread.load()),
      previousKinds (follower.declaredKinds.load())
{
    const auto thisThread = std::this_thread::get_id();
    const auto inherited = previousThread == thisThread ? previousKinds : 0u;

    // The kinds first: a reader on this thread sees the thread and its kinds together, a reader on
    // another thread never sees its own id here.
    follower.declaredKinds.store (inherited | kinds);
    follower.declaringThread.store (thisThread);
}

RootFollower::Declaration::~Declaration()
{
    follower.declaringThread.store (previousThread);
    follower.declaredKinds.store (previousKinds);
}

unsigned RootFollower::declaredOnThisThread() const noexcept
{
    return declaringThread.load() == std::this_thread::get_id() ? declaredKinds.load() : 0u;
}

//==============================================================================
RootFollower::RootFollower (KestrelwaveAudioProcessor& owner)
    : processor (owner),
      triggerIds { ids::rootNote, ids::antiKeyEnabled, ids::antiKeyMinorMode },
      reportsThroughVst3Controller (owner.wrapperType == juce::AudioProcessor::wrapperType_VST3),
      followUpWatch (followUpDue, [this] { runFollowUp(); })
{
    for (int band = 0; band < numBands; ++band)
    {
        const auto index = static_cast<size_t> (band);
        bandIds[index] = bandParameterId (band, "FreqHz");
        bandParameters[index] = processor.apvts.getParameter (bandIds[index]);
        bandParameterIndices[index] = bandParameters[index] != nullptr ? bandParameters[index]->getParameterIndex() : -1;

        // As the parameter holds it now; its normalised value reproduces it.
        const auto* raw = processor.bandParams[index].freqHz;
        const auto hz = raw != nullptr ? raw->load() : defaultBandFrequency (band);
        const auto normalised = bandParameters[index] != nullptr ? bandParameters[index]->getValue() : 0.0f;
        writes[index].store (pack (Write { normalised, hz }));
        anchors[index].store (pack (Anchor { hz, 0 }));

        if (bandParameters[index] != nullptr)
            bandParameters[index]->addListener (this);
    }
}

RootFollower::~RootFollower()
{
    stopFollowUps();

    for (auto* parameter : bandParameters)
        if (parameter != nullptr)
            parameter->removeListener (this);
}

//==============================================================================
std::uint64_t RootFollower::pack (Anchor anchor) noexcept
{
    return (static_cast<std::uint64_t> (std::bit_cast<std::uint32_t> (anchor.hz)) << 32) | static_cast<std::uint32_t> (anchor.root & 0xff);
}

RootFollower::Anchor RootFollower::unpackAnchor (std::uint64_t word) noexcept
{
    return { std::bit_cast<float> (static_cast<std::uint32_t> (word >> 32)), static_cast<int> (word & 0xff) };
}

std::uint64_t RootFollower::pack (Write write) noexcept
{
    return (static_cast<std::uint64_t> (std::bit_cast<std::uint32_t> (write.normalised)) << 32) | std::bit_cast<std::uint32_t> (write.hz);
}

RootFollower::Write RootFollower::unpackWrite (std::uint64_t word) noexcept
{
    return { std::bit_cast<float> (static_cast<std::uint32_t> (word >> 32)), std::bit_cast<float> (static_cast<std::uint32_t> (word)) };
}

const char* RootFollower::stepName (Move move) noexcept
{
    switch (move)
    {
        case Move::rootChange: return "Root Note Change";
        case Move::antiKeyApply: return "Anti-Key: apply intervals";
        case Move::antiKeyRestore: return "Anti-Key: restore";
        case Move::none: break;
    }

    return "";
}

float RootFollower::heldFrequency (int band, float normalised) const noexcept
{
    // The parameter stores the value of the normalised one it is given; the tree state's raw value
    // is that value's normalised form turned back.
    const auto* parameter = bandParameters[static_cast<size_t> (band)];
    return parameter->convertFrom0to1 (parameter->convertTo0to1 (parameter->convertFrom0to1 (normalised)));
}

float RootFollower::heldFrequencyNow (int band) const noexcept
{
    // From the parameter's own value, which it takes before it tells anyone: the tree state's raw
    // value may still be on its way on another thread.
    const auto* parameter = bandParameters[static_cast<size_t> (band)];
    return parameter->convertFrom0to1 (parameter->getValue());
}

float RootFollower::normalisedFor (int band, double hz) const noexcept
{
    return bandParameters[static_cast<size_t> (band)]->convertTo0to1 (static_cast<float> (hz));
}

float RootFollower::movedNormalised (int band, Anchor anchor, int root) const noexcept
{
    return normalisedFor (band, transposeBandFrequency (anchor.hz, anchor.root, root, band + 1));
}

void RootFollower::setAnchor (int band, float normalised, int root, Move why) noexcept
{
    const auto index = static_cast<size_t> (band);
    const auto hz = heldFrequency (band, normalised);

    // The write first: whoever reads the anchor finds the way to reach it.
    writes[index].store (pack (Write { normalised, hz }));
    anchors[index].store (pack (Anchor { hz, root }));
    whyBandMoved[index].store (static_cast<int> (why));
}

int RootFollower::currentRoot() const noexcept
{
    return processor.rootNoteParam != nullptr ? rootNoteFromValue (processor.rootNoteParam->load()) : 0;
}

bool RootFollower::switchIsOn (const std::atomic<float>* value) const noexcept
{
    return value != nullptr && value->load() > 0.5f;
}

float RootFollower::bandFrequency (int band, int root) const noexcept
{
    if (band < 0 || band >= numBands || bandParameters[static_cast<size_t> (band)] == nullptr)
        return defaultBandFrequency (juce::jlimit (0, numBands - 1, band));

    const auto anchor = unpackAnchor (anchors[static_cast<size_t> (band)].load());
    auto hz = anchor.hz;

    // Written on another thread at the root it saw, while this root came in: it moves as it would
    // have moved.
    if (anchor.root != root)
        hz = heldFrequency (band, movedNormalised (band, anchor, root));

    // A value that is no number (which a clamp lets through) counts as a missing one.
    if (! std::isfinite (hz))
        return defaultBandFrequency (band);

    return juce::jlimit (20.0f, 20000.0f, hz);
}

//==============================================================================
void RootFollower::triggerChanged (Trigger trigger, float newValue) noexcept
{
    const auto declared = declaredOnThisThread();

    if (trigger == Trigger::rootNote)
    {
        const int newRoot = rootNoteFromValue (newValue);

        if (processor.lastRootNote.exchange (newRoot) == newRoot)
            return;
    }

    // A load, undo and redo bring the bands along with the root and the switches.
    if (processor.isLoadingState.load() || (declared & restoringHistory) != 0)
        return;

    const auto move = resolve (trigger, newValue);

    if (move == Move::none)
        return;

    if ((declared & userStep) != 0)
    {
        // Part of the product's own step: the parameters follow there and then.
        processor.nameUndoStep (stepName (move));
        writeParametersFromAnchors (false);
        return;
    }

    unrecordedTriggers[static_cast<size_t> (trigger)].store (static_cast<int> (move));
    scheduleFollowUpOfAHostChange();
}

RootFollower::Move RootFollower::resolve (Trigger trigger, float newValue) noexcept
{
    const bool attached = placementAttached.load();

    switch (trigger)
    {
        case Trigger::rootNote:
        {
            const int newRoot = rootNoteFromValue (newValue);

            if (attached && switchIsOn (processor.antiKeyEnabledParam))
            {
                // A placement that starts now saves the bands as the root moves them.
                if (! active.load())
                    saveFrequencies (newRoot);

                placeAnchors (newRoot, switchIsOn (processor.antiKeyMinorModeParam), Move::rootChange);
            }
            else
            {
                transposeAnchors (newRoot);
            }

            return Move::rootChange;
        }

        case Trigger::antiKeyEnabled:
        {
            if (! attached)
                return Move::none;

            const int root = currentRoot();

            if (newValue > 0.5f)
            {
                if (! active.load())
                    saveFrequencies (root);

                placeAnchors (root, switchIsOn (processor.antiKeyMinorModeParam), Move::antiKeyApply);
                return Move::antiKeyApply;
            }

            if (! active.load())
                return Move::none;

            restoreAnchors (root);
            return Move::antiKeyRestore;
        }

        case Trigger::antiKeyMinorMode:
        {
            if (! attached || ! switchIsOn (processor.antiKeyEnabledParam))
                return Move::none;

            const int root = currentRoot();

            if (! active.load())
                saveFrequencies (root);

            placeAnchors (root, newValue > 0.5f, Move::antiKeyApply);
            return Move::antiKeyApply;
        }
    }

    return Move::none;
}

void RootFollower::transposeAnchors (int newRoot) noexcept
{
    for (int band = 0; band < numBands; ++band)
    {
        const auto index = static_cast<size_t> (band);

        if (bandParameters[index] == nullptr)
            continue;

        // From the root the band's value belongs to, which a write on another thread may have set.
        const auto anchor = unpackAnchor (anchors[index].load());

        if (anchor.root != newRoot)
            setAnchor (band, movedNormalised (band, anchor, newRoot), newRoot, Move::rootChange);
    }
}

void RootFollower::placeAnchors (int root, bool minor, Move why) noexcept
{
    for (int band = 0; band < numBands; ++band)
        if (bandParameters[static_cast<size_t> (band)] != nullptr)
            setAnchor (band, normalisedFor (band, antiKeyBandFrequency (band, root, minor)), root, why);

    active.store (true);
}

void RootFollower::restoreAnchors (int root) noexcept
{
    // The saved values when the root is still the one they were saved with; otherwise the root's
    // own pitch in each band's octave.
    const bool sameRoot = root == savedRoot.load();

    for (int band = 0; band < numBands; ++band)
    {
        const auto index = static_cast<size_t> (band);

        if (bandParameters[index] != nullptr)
            setAnchor (band, sameRoot ? savedFrequencies[index].load() : normalisedFor (band, noteToFrequency (root, band + 1)), root, Move::antiKeyRestore);
    }

    active.store (false);
}

void RootFollower::saveFrequencies (int root) noexcept
{
    for (int band = 0; band < numBands; ++band)
    {
        const auto index = static_cast<size_t> (band);

        if (bandParameters[index] == nullptr)
            continue;

        // Each band as it stands at that root: moved there when it belongs to another.
        const auto anchor = unpackAnchor (anchors[index].load());
        savedFrequencies[index].store (anchor.root == root ? normalisedOfAnchor (band, anchor)
                                                           : movedNormalised (band, anchor, root));
    }

    savedRoot.store (root);
}

float RootFollower::normalisedOfAnchor (int band, Anchor anchor) const noexcept
{
    const auto write = unpackWrite (writes[static_cast<size_t> (band)].load());
    return sameValue (write.hz, anchor.hz) ? write.normalised : normalisedFor (band, anchor.hz);
}

//==============================================================================
void RootFollower::setBand (int band, double hz)
{
    if (band < 0 || band >= numBands || bandParameters[static_cast<size_t> (band)] == nullptr)
        return;

    setAnchor (band, normalisedFor (band, hz), currentRoot(), Move::none);

    const Declaration declaration (*this, followerWrite);
    bandParameters[static_cast<size_t> (band)]->setValueNotifyingHost (unpackWrite (writes[static_cast<size_t> (band)].load()).normalised);
}

void RootFollower::writeParametersFromAnchors (bool asFollowUp)
{
    const Declaration declaration (*this, followerWrite | (asFollowUp ? hostFollowUp : 0u));

    for (int band = 0; band < numBands; ++band)
    {
        const auto index = static_cast<size_t> (band);
        auto* parameter = bandParameters[index];

        if (parameter == nullptr)
            continue;

        // A few rounds at most: a host's write on another thread meanwhile is the band's value,
        // and the next round sets the parameter to it.
        for (int round = 0; round < 4; ++round)
        {
            auto word = anchors[index].load();
            const auto anchor = unpackAnchor (word);
            const int root = currentRoot();

            if (anchor.root != root)
            {
                const auto normalised = movedNormalised (band, anchor, root);
                const auto hz = heldFrequency (band, normalised);

                if (anchors[index].compare_exchange_strong (word, pack (Anchor { hz, root })))
                {
                    writes[index].store (pack (Write { normalised, hz }));
                    whyBandMoved[index].store (static_cast<int> (Move::rootChange));
                }

                continue;
            }

            if (sameValue (heldFrequencyNow (band), anchor.hz))
                break;

            const auto normalised = normalisedOfAnchor (band, anchor);

            if (asFollowUp)
            {
                const auto why = static_cast<Move> (whyBandMoved[index].load());
                unrecordedBandMoves[index].store (static_cast<int> (why == Move::none ? Move::rootChange : why));
                noteReportedValue (band, normalised);
            }

            parameter->setValueNotifyingHost (normalised);

            if (anchors[index].load() == word)
                break;
        }
    }
}

//==============================================================================
void RootFollower::takeLoadedState()
{
    takeParameterValues();

    // A placement that is on goes on from the loaded bands; one that is off has nothing to restore.
    if (! placementAttached.load())
        return;

    if (! switchIsOn (processor.antiKeyEnabledParam))
    {
        active.store (false);
    }
    else if (! active.load())
    {
        saveFrequencies (currentRoot());
        active.store (true);
    }
}

void RootFollower::takeRestoredState()
{
    takeParameterValues();

    // Undo and redo bring the bands with the switches: what was saved when Anti-Key went on stays
    // saved, so undoing a restore and switching off again brings back the same frequencies.
    if (placementAttached.load())
        active.store (switchIsOn (processor.antiKeyEnabledParam) && savedRoot.load() >= 0);
}

void RootFollower::takeParameterValues()
{
    const int root = currentRoot();
    forgetUnrecordedChanges();

    for (int band = 0; band < numBands; ++band)
    {
        const auto index = static_cast<size_t> (band);

        if (bandParameters[index] == nullptr)
            continue;

        // The value last written to the band reproduces it when it gave what the band holds.
        const auto hz = heldFrequencyNow (band);
        const auto write = unpackWrite (writes[index].load());

        if (! sameValue (write.hz, hz))
            writes[index].store (pack (Write { bandParameters[index]->getValue(), hz }));

        anchors[index].store (pack (Anchor { hz, root }));
        whyBandMoved[index].store (static_cast<int> (Move::none));
    }
}

//==============================================================================
void RootFollower::attachAntiKeyPlacement()
{
    const KestrelwaveAudioProcessor::ScopedStateLock lock (processor);
    active.store (false);
    savedRoot.store (-1);
    placementAttached.store (true);
}

void RootFollower::detachAntiKeyPlacement()
{
    const KestrelwaveAudioProcessor::ScopedStateLock lock (processor);
    placementAttached.store (false);
    active.store (false);
    savedRoot.store (-1);
}

void RootFollower::placeAsTheSwitchesSay()
{
    const KestrelwaveAudioProcessor::ScopedStateLock lock (processor);

    if (! placementAttached.load())
        return;

    const int root = currentRoot();
    Move move = Move::none;

    if (switchIsOn (processor.antiKeyEnabledParam))
    {
        if (! active.load())
            saveFrequencies (root);

        placeAnchors (root, switchIsOn (processor.antiKeyMinorModeParam), Move::antiKeyApply);
        move = Move::antiKeyApply;
    }
    else if (active.load())
    {
        restoreAnchors (root);
        move = Move::antiKeyRestore;
    }

    if (move == Move::none)
        return;

    processor.nameUndoStep (stepName (move));
    writeParametersFromAnchors (false);
}

//==============================================================================
void RootFollower::scheduleFollowUp() noexcept
{
    followUpDue.store (true);
    followUpWatch.wakeWatcher();
}

RootFollower::ScopedHostBatch::ScopedHostBatch (RootFollower& followerToTell) noexcept
    : follower (followerToTell)
{
    const auto thisThread = std::this_thread::get_id();

    for (auto& candidate : follower.hostBatchThreads)
    {
        // Nested on this thread: the outer batch holds.
        if (candidate.load() == thisThread)
            return;
    }

    for (auto& candidate : follower.hostBatchThreads)
    {
        auto free = std::thread::id();

        if (candidate.compare_exchange_strong (free, thisThread))
        {
            slot = &candidate;
            return;
        }
    }
}

RootFollower::ScopedHostBatch::~ScopedHostBatch()
{
    if (slot == nullptr)
        return;

    slot->store (std::thread::id());

    if (follower.followUpAfterBatch.exchange (false))
        follower.scheduleFollowUp();
}

void RootFollower::scheduleFollowUpOfAHostChange() noexcept
{
    const auto thisThread = std::this_thread::get_id();

    for (const auto& batchThread : hostBatchThreads)
    {
        if (batchThread.load() == thisThread)
        {
            followUpAfterBatch.store (true);
            return;
        }
    }

    scheduleFollowUp();
}

void RootFollower::holdFollowUps()
{
    // Taken while no follow-up runs: one that starts later finds the hold.
    const KestrelwaveAudioProcessor::ScopedStateLock lock (processor);
    followUpsHeld.store (true);
}

void RootFollower::releaseFollowUps()
{
    followUpsHeld.store (false);

    if (followUpWaiting.exchange (false))
        scheduleFollowUp();
}

void RootFollower::stopFollowUps()
{
    followUpsStopped.store (true);

    // Waits for a follow-up that runs (it holds the state lock); any later one finds the stop.
    const KestrelwaveAudioProcessor::ScopedStateLock lock (processor);
}

void RootFollower::runFollowUp()
{
    const KestrelwaveAudioProcessor::ScopedStateLock lock (processor);

    // Cleared before the anchors are read: a change meanwhile asks again.
    followUpDue.store (false);

    if (followUpsStopped.load())
        return;

    if (followUpsHeld.load())
    {
        followUpWaiting.store (true);
        return;
    }


    const Declaration declaration (*this, hostFollowUp);

    // What came before is recorded first, so the host's change and the moves that follow it make
    // a step of their own; then the moves, into that step.
    processor.commitParameterChanges();
    writeParametersFromAnchors (true);
    processor.commitParameterChanges();
    forgetUnrecordedMoves();
}

//==============================================================================
juce::String RootFollower::hostStepOfRecordedChange (const juce::String& parameterID, bool& isTrigger)
{
    isTrigger = false;

    for (size_t trigger = 0; trigger < triggerIds.size(); ++trigger)
    {
        if (parameterID == triggerIds[trigger])
        {
            isTrigger = true;
            return stepName (static_cast<Move> (unrecordedTriggers[trigger].exchange (static_cast<int> (Move::none))));
        }
    }

    for (size_t band = 0; band < bandIds.size(); ++band)
        if (parameterID == bandIds[band])
            return stepName (static_cast<Move> (unrecordedBandMoves[band].exchange (static_cast<int> (Move::none))));

    return {};
}

void RootFollower::forgetUnrecordedMoves() noexcept
{
    for (auto& move : unrecordedBandMoves)
        move.store (static_cast<int> (Move::none));
}

void RootFollower::forgetUnrecordedChanges() noexcept
{
    forgetUnrecordedMoves();

    for (auto& trigger : unrecordedTriggers)
        trigger.store (static_cast<int> (Move::none));
}

//==============================================================================
int RootFollower::bandOfParameterIndex (int parameterIndex) const noexcept
{
    for (int band = 0; band < numBands; ++band)
        if (bandParameterIndices[static_cast<size_t> (band)] == parameterIndex && parameterIndex >= 0)
            return band;

    return -1;
}

// Every write of a band's parameter comes through here, on the writing thread, possibly the audio
// thread: nothing here locks, allocates or waits.
void RootFollower::parameterValueChanged (int parameterIndex, float newValue)
{
    const int band = bandOfParameterIndex (parameterIndex);

    if (band < 0)
        return;

    const auto declared = declaredOnThisThread();

    // The follower's own writes are its anchors already.
    if ((declared & followerWrite) != 0)
        return;

    // A load, undo and redo are taken up once they are done; what they wrote is kept, as the
    // value that reproduces the band exactly.
    if (processor.isLoadingState.load() || (declared & restoringHistory) != 0)
    {
        writes[static_cast<size_t> (band)].store (pack (Write { newValue, heldFrequency (band, newValue) }));
        return;
    }

    if (isHandBackOfAReportedValue (band, newValue))
    {
        // The band keeps its anchor; the follow-up sets the parameter back to it.
        scheduleFollowUpOfAHostChange();
        return;
    }

    setAnchor (band, newValue, currentRoot(), Move::none);
}

//==============================================================================
void RootFollower::noteReportedValue (int band, float normalised) noexcept
{
    if (! reportsThroughVst3Controller)
        return;

    auto& reports = reportedValues[static_cast<size_t> (band)];
    const auto stamp = (static_cast<std::uint64_t> (std::bit_cast<std::uint32_t> (normalised)) << 32)
                       | juce::jmax<std::uint32_t> (1, juce::Time::getMillisecondCounter());

    // The oldest report makes room.
    for (size_t slot = reports.size() - 1; slot > 0; --slot)
        reports[slot].store (reports[slot - 1].load());

    reports[0].store (stamp);
}

bool RootFollower::isHandBackOfAReportedValue (int band, float normalised) noexcept
{
    if (! reportsThroughVst3Controller)
        return false;

    auto& reports = reportedValues[static_cast<size_t> (band)];
    const auto bits = std::bit_cast<std::uint32_t> (normalised);
    const auto now = juce::Time::getMillisecondCounter();
    const auto current = unpackWrite (writes[static_cast<size_t> (band)].load());

    // JUCE's controller sets the processor only while the host does not play, and only to a value
    // that differs from what it holds; a value the band still has would change nothing anyway.
    const bool couldBeHandBack = ! hostPlaying.load() && ! sameValue (current.normalised, normalised);

    for (size_t slot = 0; slot < reports.size(); ++slot)
    {
        const auto report = reports[slot].load();
        const auto reportedAt = static_cast<std::uint32_t> (report);

        if (report == 0 || now - reportedAt > handBackWindowMs || static_cast<std::uint32_t> (report >> 32) != bits)
            continue;

        if (! couldBeHandBack)
            break;

        // Consumed once, with every older report: they come back in the order they went out.
        for (size_t older = slot; older < reports.size(); ++older)
            reports[older].store (0);

        return true;
    }

    // A write of the host's own: the host knows the band's value from now on.
    for (auto& report : reports)
        report.store (0);

    return false;
}
} // namespace kestrelwave
