#include "StateTestHelpers.h"

#include "editor/presets/PresetActions.h"
#include "engine/AntiKeyManager.h"
#include "engine/RootNote.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace statetest;
using kestrelwave::bandParameterId;
using kestrelwave::noteToFrequency;

namespace
{
const double semitone = std::pow (2.0, 1.0 / 12.0);

// A host automating "rootNote" from its audio thread.
void setRootFromAnotherThread (KestrelwaveAudioProcessor& p, float root)
{
    std::thread automation ([&p, root] { setRaw (p, "rootNote", root); });
    automation.join();
}

void expectBandsNear (const KestrelwaveAudioProcessor& p, const std::array<double, 5>& expected, double tolerance = 1.0e-2)
{
    for (int band = 0; band < 5; ++band)
        EXPECT_NEAR (bandFreq (p, band), expected[static_cast<size_t> (band)], tolerance) << "band " << band;
}
} // namespace

TEST (RootNote, NoteToFrequency)
{
    EXPECT_DOUBLE_EQ (noteToFrequency (9, 4), 440.0);
    EXPECT_NEAR (noteToFrequency (0, 1), 32.703, 1.0e-3);
    EXPECT_NEAR (noteToFrequency (11, 9), 15804.27, 1.0e-2);
    EXPECT_DOUBLE_EQ (noteToFrequency (0, 12), noteToFrequency (0, 9));
    EXPECT_DOUBLE_EQ (noteToFrequency (-3, 4), noteToFrequency (0, 4));
    EXPECT_DOUBLE_EQ (noteToFrequency (14, -1), noteToFrequency (11, 0));
}

TEST (RootNote, BandFrequencyAndWidthReadOuts)
{
    KestrelwaveAudioProcessor p;
    const std::array<double, 5> defaults { 32.70, 65.41, 130.81, 261.63, 523.25 };
    for (int band = 0; band < 5; ++band)
    {
        EXPECT_NEAR (p.getBandFrequency (band), defaults[static_cast<size_t> (band)], 1.0e-2);
        EXPECT_DOUBLE_EQ (p.getBandWidthOctaves (band), 0.5);
    }

    setRaw (p, "band2FreqHz", 19999.0f);
    setRaw (p, "band2SoloWidth", 3.0f);
    EXPECT_NEAR (p.getBandFrequency (2), 19999.0, 1.0e-2);
    EXPECT_NEAR (p.getBandWidthOctaves (2), 3.0, 1.0e-6);
}

TEST (RootNote, SnapBandsToRoot)
{
    KestrelwaveAudioProcessor p;
    setRaw (p, "rootNote", 9.0f);
    ASSERT_TRUE (waitForHostFollowUps (p));
    p.snapBandsToRoot();
    expectBandsNear (p, { 55.0, 110.0, 220.0, 440.0, 880.0 });
}

TEST (RootNote, TransposeFigures)
{
    struct Case { double hz; int from, to; double expected; };
    const Case cases[] {
        { 40.0, 0, 2, 40.0 * 1.122462 },   // C to D
        { 40.0, 0, 11, 40.0 * 1.887749 }, // C to B rises 11 semitones, the way of the numbers
        { 75.5, 11, 0, 75.5 / 1.887749 }, // and B to C falls 11
        { 19000.0, 0, 11, 20000.0 },      // clamped at the top
        { 21.0, 5, 2, 20.0 },             // and at the bottom
        { 440.0, 9, 9, 440.0 },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (kestrelwave::transposeBandFrequency (c.hz, c.from, c.to, 3), c.expected, 1.0e-3) << c.hz << " " << c.from << "->" << c.to;
}

TEST (RootNote, RootChangeMovesEveryBandAsOneNamedStep)
{
    KestrelwaveAudioProcessor p;
    setRaw (p, "band0FreqHz", 40.0f);
    p.commitParameterChanges();
    const std::array<double, 5> before { 40.0, bandFreq (p, 1), bandFreq (p, 2), bandFreq (p, 3), bandFreq (p, 4) };

    std::array<double, 5> moved {};
    for (size_t band = 0; band < 5; ++band)
        moved[band] = before[band] * semitone * semitone;

    // As a note button does it: inside a step of its own, where the bands move there and then.
    p.performUndoStep ({}, [&p, &moved]
    {
        setRaw (p, "rootNote", 2.0f);
        EXPECT_EQ (p.lastRootNote.load(), 2);
        EXPECT_FALSE (p.hasHostFollowUpsWaiting());
        expectBandsNear (p, moved);
    });
    pumpMessages();

    expectBandsNear (p, moved);
    EXPECT_NEAR (bandFreq (p, 0), 44.90, 1.0e-2);
    EXPECT_EQ (p.undoManager.getUndoDescription(), "Root Note Change");

    // Undo and redo restore the recorded values; the root change they replay moves nothing again.
    ASSERT_TRUE (p.undo());
    pumpMessages();
    EXPECT_FLOAT_EQ (raw (p, "rootNote"), 0.0f);
    expectBandsNear (p, before);

    ASSERT_TRUE (p.redo());
    pumpMessages();
    EXPECT_FLOAT_EQ (raw (p, "rootNote"), 2.0f);
    expectBandsNear (p, moved);
    EXPECT_EQ (p.lastRootNote.load(), 2);
}

// Inside a named step (Init) the move is recorded in that step, not in one of its own.
TEST (RootNote, InsideANamedStepTheMoveIsPartOfIt)
{
    KestrelwaveAudioProcessor p;
    const auto notesOf = [] (int root) -> std::array<double, 5>
    {
        return { noteToFrequency (root, 1), noteToFrequency (root, 2), noteToFrequency (root, 3), noteToFrequency (root, 4), noteToFrequency (root, 5) };
    };

    p.performUndoStep ({}, [&p] { setRaw (p, "rootNote", 2.0f); });
    EXPECT_EQ (p.undoManager.getUndoDescription(), "Root Note Change");

    p.performUndoStep ("Init Preset", [&p] { setRaw (p, "rootNote", 7.0f); });
    expectBandsNear (p, notesOf (7));
    EXPECT_EQ (p.undoManager.getUndoDescription(), "Init Preset");
    pumpMessages();

    ASSERT_TRUE (p.undo());
    EXPECT_FLOAT_EQ (raw (p, "rootNote"), 2.0f);
    expectBandsNear (p, notesOf (2));
    ASSERT_TRUE (p.undo());
    EXPECT_FLOAT_EQ (raw (p, "rootNote"), 0.0f);
    expectBandsNear (p, notesOf (0));
    EXPECT_FALSE (p.undoManager.canUndo());
}

TEST (RootNote, ClampedBandLosesItsOffsetOnTheWayBack)
{
    KestrelwaveAudioProcessor p;
    setRaw (p, "band4FreqHz", 19000.0f);

    setRaw (p, "rootNote", 11.0f);
    ASSERT_TRUE (waitForHostFollowUps (p));
    EXPECT_NEAR (bandFreq (p, 4), 20000.0, 1.0e-2);

    setRaw (p, "rootNote", 0.0f);
    ASSERT_TRUE (waitForHostFollowUps (p));
    EXPECT_NEAR (bandFreq (p, 4), 20000.0 / 1.887749, 1.0e-1);
}

TEST (RootNote, SameNoteAgainMovesNothing)
{
    KestrelwaveAudioProcessor p;
    setRaw (p, "rootNote", 4.0f);
    ASSERT_TRUE (waitForHostFollowUps (p));
    const auto values = allRawValues (p);
    const auto undoSteps = p.undoManager.getUndoDescriptions();

    p.parameterChanged ("rootNote", 4.0f);
    p.parameterChanged ("rootNote", 4.9f); // truncated: still E
    EXPECT_FALSE (p.hasHostFollowUpsWaiting());
    pumpMessages();

    EXPECT_EQ (allRawValues (p), values);
    EXPECT_EQ (p.undoManager.getUndoDescriptions(), undoSteps);
}

// Band changes as a host sees them come in: on which thread, and whether as the host's doing.
class BandChangeLog : private juce::AudioProcessorListener
{
public:
    explicit BandChangeLog (KestrelwaveAudioProcessor& processorToWatch) : processor (processorToWatch) { processor.addListener (this); }
    ~BandChangeLog() override { processor.removeListener (this); }

    int onMessageThread = 0, asTheUsersEdit = 0, total = 0;

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        const auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index]);

        if (ranged == nullptr || ! ranged->paramID.endsWith ("FreqHz"))
            return;

        const std::scoped_lock lock (mutex);
        ++total;
        onMessageThread += juce::MessageManager::existsAndIsCurrentThread() ? 1 : 0;
        asTheUsersEdit += processor.getRootFollower().changesFollowHost() ? 0 : 1;
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    KestrelwaveAudioProcessor& processor;
    std::mutex mutex;
};

// A host's root change (its automation on the audio thread, its controls on another) is heard at
// once; the parameters follow off the message thread and as the host's doing, so that a VST3 host
// is not told of an edit; quick changes fold into one move from the root the bands belong to, and
// one step "Root Note Change".
TEST (RootNote, AHostsRootChangeIsHeardAtOnceAndTheParametersFollowAsTheHostsDoing)
{
    KestrelwaveAudioProcessor p;
    const float band1Before = bandFreq (p, 1);
    BandChangeLog log (p);

    p.withStateLock ([&]
    {
        setRootFromAnotherThread (p, 2.0f);
        EXPECT_EQ (p.lastRootNote.load(), 2);
        EXPECT_TRUE (p.hasHostFollowUpsWaiting());
        setRootFromAnotherThread (p, 7.0f);
        EXPECT_NEAR (p.bandFrequencyAsHeard (1), band1Before * std::pow (semitone, 7.0), 1.0e-2) << "heard from the next block";
        pumpMessages (50);
        EXPECT_FLOAT_EQ (bandFreq (p, 1), band1Before) << "the parameters wait for the state lock";
    });

    EXPECT_TRUE (waitForHostFollowUps (p));
    EXPECT_NEAR (bandFreq (p, 1), band1Before * std::pow (semitone, 7.0), 1.0e-2);
    EXPECT_EQ (bandFreq (p, 1), static_cast<float> (p.bandFrequencyAsHeard (1)));
    EXPECT_EQ (log.total, 5);
    EXPECT_EQ (log.onMessageThread, 0);
    EXPECT_EQ (log.asTheUsersEdit, 0);
    EXPECT_EQ (p.undoManager.getUndoDescriptions(), juce::StringArray { "Root Note Change" });
}

// The tree state records parameter changes on its own timer, which may come before the follow-up
// moves the parameters: the host's change then begins the step "Root Note Change" of its own, the
// moves join it, and one Undo takes back the root and the moved bands together.
TEST (RootNote, AHostsRootChangeIsOneStepWhenTheTreeRecordedItFirst)
{
    KestrelwaveAudioProcessor p;
    p.undoManager.clearUndoHistory();
    const auto before = allRawValues (p);

    p.withStateLock ([&]
    {
        setRootFromAnotherThread (p, 7.0f);
        p.commitParameterChanges(); // as the tree state's timer does, before the follow-up
        EXPECT_EQ (p.undoManager.getUndoDescription(), "Root Note Change");
    });

    ASSERT_TRUE (waitForHostFollowUps (p));
    ASSERT_NE (bandFreq (p, 1), before.at ("band1FreqHz"));
    pumpMessages (50);
    EXPECT_EQ (p.undoManager.getUndoDescriptions(), juce::StringArray { "Root Note Change" });

    p.undo();
    EXPECT_EQ (allRawValues (p), before);
}

// A user's knob move, then a host's root change: the root change is a step of its own, and Undo
// takes it back alone, leaving the knob where the user put it; a second Undo takes back the knob.
// Whether the tree state recorded the knob move before the root change came or not.
TEST (RootNote, UndoAfterAKnobMoveAndAHostsRootChangeTakesBackTheRootChangeAlone)
{
    for (const bool knobRecordedFirst : { true, false })
    {
        SCOPED_TRACE (knobRecordedFirst ? "knob move recorded first" : "knob move still waiting");
        KestrelwaveAudioProcessor p;
        p.undoManager.clearUndoHistory();
        const auto atStart = allRawValues (p);

        // As a knob's attachment sets it: on the message thread, outside any step of the product's.
        setRaw (p, "band1Gain", 4.5f);
        if (knobRecordedFirst)
            p.commitParameterChanges();
        const auto afterKnob = allRawValues (p);

        setRootFromAnotherThread (p, 7.0f);
        ASSERT_TRUE (waitForHostFollowUps (p));
        ASSERT_NE (bandFreq (p, 0), afterKnob.at ("band0FreqHz"));
        p.commitParameterChanges();

        EXPECT_EQ (p.undoManager.getUndoDescription(), "Root Note Change");
        ASSERT_TRUE (p.undo());
        EXPECT_EQ (allRawValues (p), afterKnob);
        EXPECT_EQ (p.bandFrequencyAsHeard (0), afterKnob.at ("band0FreqHz")) << "heard as restored";

        ASSERT_TRUE (p.undo());
        EXPECT_EQ (allRawValues (p), atStart);
        EXPECT_FALSE (p.undoManager.canUndo());
    }
}

// A band value the host sends after its root change, on the same thread in the same turn or
// before the same block, is kept as sent; one sent before the root change is moved with it. The
// audio hears it so from then on, before the parameters follow.
TEST (RootNote, AHostsChangesApplyInTheOrderItSendsThem)
{
    const double fAtE = 100.0 * std::pow (semitone, 4.0); // 100 Hz at C, moved to E

    struct Sequence
    {
        const char* what;
        bool bandFirst;
        double expectedBand0;
    };

    const std::array<Sequence, 2> sequences { {
        { "root, then band", false, 100.0 },
        { "band, then root", true, fAtE },
    } };

    // Each way a host's changes arrive: a function that makes the two changes in one go.
    using Sender = std::function<void (KestrelwaveAudioProcessor&, const std::function<void()>&)>;
    const std::vector<std::pair<const char*, Sender>> senders {
        { "a thread of the host's", [] (KestrelwaveAudioProcessor&, const std::function<void()>& changes)
          {
              std::thread host (changes);
              host.join();
          } },
        { "the message thread, in one turn", [] (KestrelwaveAudioProcessor&, const std::function<void()>& changes) { changes(); } },
        { "the audio thread, before the block", [] (KestrelwaveAudioProcessor& p, const std::function<void()>& changes)
          {
              std::thread audio ([&]
              {
                  juce::AudioBuffer<float> buffer (2, 64);
                  juce::MidiBuffer midi;
                  buffer.clear();
                  p.processBlock (buffer, midi);
                  changes();
                  p.processBlock (buffer, midi);
              });
              audio.join();
          } },
    };

    for (const auto& [how, send] : senders)
    {
        for (const auto& sequence : sequences)
        {
            SCOPED_TRACE (std::string (how) + ": " + sequence.what);
            KestrelwaveAudioProcessor p;
            p.prepareToPlay (48000.0, 64);
            const float band2Before = bandFreq (p, 2);

            send (p, [&]
            {
                if (sequence.bandFirst)
                    setRaw (p, "band0FreqHz", 100.0f);

                setRaw (p, "rootNote", 4.0f);

                if (! sequence.bandFirst)
                    setRaw (p, "band0FreqHz", 100.0f);
            });

            EXPECT_NEAR (p.bandFrequencyAsHeard (0), sequence.expectedBand0, 1.0e-2) << "heard at once";
            EXPECT_TRUE (waitForHostFollowUps (p));
            EXPECT_NEAR (bandFreq (p, 0), sequence.expectedBand0, 1.0e-2);
            EXPECT_NEAR (bandFreq (p, 2), band2Before * std::pow (semitone, 4.0), 1.0e-2);

            // A save stores what the live bands hold (to the few last bits that going through a
            // skewed range's normalised form may change).
            KestrelwaveAudioProcessor fresh;
            ASSERT_TRUE (load (fresh, saveState (p)));
            for (int band = 0; band < 5; ++band)
                EXPECT_NEAR (bandFreq (fresh, band), bandFreq (p, band), 1.0e-6 * bandFreq (p, band)) << "band " << band;
        }
    }
}

TEST (RootNote, LoadCancelsAMoveThatIsStillWaiting)
{
    KestrelwaveAudioProcessor source;
    setRaw (source, "rootNote", 5.0f);
    ASSERT_TRUE (waitForHostFollowUps (source));
    setRaw (source, "band2FreqHz", 150.0f);
    const auto block = saveState (source);

    KestrelwaveAudioProcessor p;

    p.withStateLock ([&]
    {
        setRootFromAnotherThread (p, 3.0f);
        ASSERT_TRUE (p.hasHostFollowUpsWaiting());
        ASSERT_TRUE (load (p, block));
        EXPECT_FLOAT_EQ (static_cast<float> (p.bandFrequencyAsHeard (2)), 150.0f);
    });

    ASSERT_TRUE (waitForHostFollowUps (p));
    pumpMessages (50);

    EXPECT_FLOAT_EQ (bandFreq (p, 2), 150.0f);
    EXPECT_EQ (p.lastRootNote.load(), 5);
    EXPECT_FALSE (p.undoManager.canUndo());
}

TEST (RootNote, OtherParametersAreIgnored)
{
    KestrelwaveAudioProcessor p;
    p.parameterChanged ("band0Gain", 7.0f);
    EXPECT_FALSE (p.hasHostFollowUpsWaiting());
    EXPECT_EQ (p.lastRootNote.load(), 0);
}

// Whatever value a host writes to a band, from whatever thread, the band takes it: also one that a
// root move gave the band earlier, and the default after Init.
TEST (RootNote, AHostsBandWriteIsTakenWhateverItsValue)
{
    const auto fromHostThread = [] (KestrelwaveAudioProcessor& p, const char* id, float value)
    {
        std::thread host ([&p, id, value] { setRaw (p, id, value); });
        host.join();
    };

    const auto onMessageThread = [] (KestrelwaveAudioProcessor& p, const char* id, float value) { setRaw (p, id, value); };

    using Write = std::function<void (KestrelwaveAudioProcessor&, const char*, float)>;

    for (const auto& [where, write] : { std::pair<const char*, Write> { "a host's thread", fromHostThread },
                                        std::pair<const char*, Write> { "the message thread", onMessageThread } })
    {
        SCOPED_TRACE (where);

        {
            KestrelwaveAudioProcessor p;
            write (p, "rootNote", 7.0f);
            ASSERT_TRUE (waitForHostFollowUps (p));
            const float atG = bandFreq (p, 0);
            ASSERT_NEAR (atG, 48.9994, 1.0e-3);

            write (p, "band0FreqHz", 50.0f);
            ASSERT_TRUE (waitForHostFollowUps (p));
            EXPECT_NEAR (bandFreq (p, 0), 50.0, 1.0e-3);

            write (p, "band0FreqHz", atG);
            ASSERT_TRUE (waitForHostFollowUps (p));
            EXPECT_EQ (bandFreq (p, 0), atG);
            EXPECT_EQ (static_cast<float> (p.bandFrequencyAsHeard (0)), atG);
        }

        {
            KestrelwaveAudioProcessor p;
            write (p, "band0FreqHz", 40.0f);
            kestrelwave::presets::initialisePreset (p);
            const float atDefault = bandFreq (p, 0);
            write (p, "band0FreqHz", 70.0f);
            write (p, "band0FreqHz", atDefault);
            ASSERT_TRUE (waitForHostFollowUps (p));
            EXPECT_EQ (bandFreq (p, 0), atDefault);
            EXPECT_EQ (static_cast<float> (p.bandFrequencyAsHeard (0)), atDefault);
        }
    }
}

// JUCE's VST3 controller sets the processor to the values the host tells it, and a host tells it
// the values the module reported, later: while the host does not play, a value the follow-up
// reported can come back after the band moved on. That hand-back is recognised once, soon after
// the report; the same value written again after it is the host's own and holds.
TEST (RootNote, AVst3ControllersLateHandBackIsRecognisedOnceAndOnlyThen)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
    KestrelwaveAudioProcessor p;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    p.prepareToPlay (48000.0, 64);

    // What the module reports for Body Freq, as JUCE's controller takes it: the normalised value.
    struct Reports final : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
        {
            if (index == bodyFreqIndex)
                last = value;
        }

        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

        int bodyFreqIndex = -1;
        std::atomic<float> last { -1.0f };
    } reports;

    auto* bodyFreq = p.apvts.getParameter ("band0FreqHz");
    reports.bodyFreqIndex = bodyFreq->getParameterIndex();
    p.addListener (&reports);

    const auto fromHost = [&p] (const char* id, float value)
    {
        std::thread host ([&p, id, value] { setRaw (p, id, value); });
        host.join();
        ASSERT_TRUE (waitForHostFollowUps (p));
    };

    const auto handBack = [&p, bodyFreq] (float normalised)
    {
        std::thread host ([bodyFreq, normalised] { bodyFreq->setValueNotifyingHost (normalised); });
        host.join();
        ASSERT_TRUE (waitForHostFollowUps (p));
    };

    fromHost ("rootNote", 2.0f);
    const float atD = bandFreq (p, 0);
    const float reportedAtD = reports.last;
    fromHost ("rootNote", 7.0f);
    const float atG = bandFreq (p, 0);
    ASSERT_NEAR (atG, noteToFrequency (7, 1), 1.0e-2);

    // The value reported for D comes back while the root is G.
    handBack (reportedAtD);
    EXPECT_EQ (bandFreq (p, 0), atG);
    EXPECT_EQ (static_cast<float> (p.bandFrequencyAsHeard (0)), atG);

    // Written again, it is the host's own.
    handBack (reportedAtD);
    EXPECT_EQ (bandFreq (p, 0), atD);

    // While the host plays, the controller hands nothing back: a reported value written then holds.
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    struct PlayingHead final : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setIsPlaying (true);
            return info;
        }
    } playing;

    fromHost ("rootNote", 9.0f);
    const float atA = bandFreq (p, 0);
    const float reportedAtA = reports.last;
    fromHost ("rootNote", 4.0f);
    p.setPlayHead (&playing);
    p.processBlock (buffer, midi);
    handBack (reportedAtA);
    EXPECT_EQ (bandFreq (p, 0), atA);
    p.setPlayHead (nullptr);
    p.removeListener (&reports);
}

// A save while the parameters have still to follow a host's root change stores the bands as the
// audio plays them, and changes nothing itself: no parameter moves. Loaded into a fresh
// instance, it gives to the last bit what the follow-up gives the live bands. With Anti-Key on and a
// window open, that is the placement for the new root.
TEST (RootNote, ASaveWhileTheParametersHaveToFollowStoresWhatIsHeardAndChangesNothing)
{
    struct Case
    {
        int root;
        bool antiKeyWindow;
    };

    for (const auto& c : { Case { 2, false }, Case { 5, false }, Case { 9, false }, Case { 11, false }, Case { 2, true }, Case { 9, true } })
    {
        SCOPED_TRACE ("root " + std::to_string (c.root) + (c.antiKeyWindow ? ", Anti-Key on in an open window" : ""));
        KestrelwaveAudioProcessor p;
        std::unique_ptr<kestrelwave::AntiKeyManager> window;
        setRaw (p, "band2FreqHz", 150.0f);
        setRaw (p, "band4FreqHz", 19000.0f); // clamped on the way up

        if (c.antiKeyWindow)
        {
            window = std::make_unique<kestrelwave::AntiKeyManager> (p);
            window->setEnabled (true);
        }

        p.commitParameterChanges();
        const auto historyBefore = p.undoManager.getUndoDescriptions();
        juce::MemoryBlock fromHostThread, fromMessageThread;
        std::array<float, 5> heard {};
        std::thread host;

        // Held, so that the parameters wait until both saves are made.
        p.withStateLock ([&]
        {
            setRootFromAnotherThread (p, static_cast<float> (c.root));
            ASSERT_TRUE (p.hasHostFollowUpsWaiting());
            const float band2 = bandFreq (p, 2);

            for (int band = 0; band < 5; ++band)
                heard[static_cast<size_t> (band)] = static_cast<float> (p.bandFrequencyAsHeard (band));

            const auto valuesBefore = allRawValues (p);
            fromMessageThread = saveState (p);
            EXPECT_EQ (bandFreq (p, 2), band2);
            EXPECT_EQ (allRawValues (p), valuesBefore);

            // The host's save waits for the lock, ahead of the follow-up.
            host = std::thread ([&] { fromHostThread = saveState (p); });
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
        });

        host.join();
        EXPECT_TRUE (waitForHostFollowUps (p));

        // The host's change is one step, whenever a save recorded it.
        auto history = historyBefore;
        history.insert (0, "Root Note Change"); // newest first
        EXPECT_EQ (p.undoManager.getUndoDescriptions(), history);

        if (c.antiKeyWindow)
        {
            for (int band = 0; band < 5; ++band)
                EXPECT_NEAR (heard[static_cast<size_t> (band)], kestrelwave::antiKeyBandFrequency (band, c.root, false), 2.0e-2) << "band " << band;
        }

        for (const auto* block : std::array<const juce::MemoryBlock*, 2> { &fromHostThread, &fromMessageThread })
        {
            KestrelwaveAudioProcessor fresh;
            ASSERT_TRUE (load (fresh, *block));
            EXPECT_EQ (fresh.lastRootNote.load(), c.root);

            for (int band = 0; band < 5; ++band)
            {
                EXPECT_EQ (bandFreq (fresh, band), bandFreq (p, band)) << "band " << band;
                EXPECT_EQ (bandFreq (fresh, band), heard[static_cast<size_t> (band)]) << "band " << band;
            }

            EXPECT_EQ (allRawValues (fresh), allRawValues (p));
        }

        pumpMessages (20);
    }
}

// A host's own change on the message thread while its state call holds the state lock on another
// thread: the listener does not wait for the lock (that host's load would wait for the listener's
// parameter lock), the host's save stores the moved bands, and the parameters follow right after.
TEST (RootNote, AChangeWhileAHostHoldsTheStateLockMovesRightAfter)
{
    KestrelwaveAudioProcessor p;
    juce::WaitableEvent locked, changed;
    juce::MemoryBlock saved;

    std::thread host ([&]
    {
        p.withStateLock ([&]
        {
            locked.signal();
            changed.wait (10000);
            saved = saveState (p);
        });
    });

    ASSERT_TRUE (locked.wait (10000));
    setRaw (p, "rootNote", 7.0f);
    EXPECT_TRUE (p.hasHostFollowUpsWaiting());
    changed.signal();
    host.join();

    ASSERT_TRUE (waitForHostFollowUps (p));
    expectBandsNear (p, { noteToFrequency (7, 1), noteToFrequency (7, 2), noteToFrequency (7, 3), noteToFrequency (7, 4), noteToFrequency (7, 5) });
    EXPECT_EQ (p.undoManager.getUndoDescription(), "Root Note Change");

    KestrelwaveAudioProcessor fresh;
    ASSERT_TRUE (load (fresh, saved));
    EXPECT_EQ (allRawValues (fresh), allRawValues (p));
}

// The audio follows a host's root change from the block that carries it, whenever the parameters
// follow: rendered with the follow-up free to run, with it held off for the whole render, and at
// real-time pace, the samples are the same, and differ from the render without the change from
// that block on.
TEST (RootNote, TheAudioFollowsARootChangeFromItsBlockWhateverTheFollowUpsTiming)
{
    constexpr int blockSize = 256, blocks = 24, changeAt = 9;

    enum class Pace { backToBack, followUpsHeldOff, realTime, noChange };

    const auto render = [&] (Pace pace)
    {
        KestrelwaveAudioProcessor p;
        p.prepareToPlay (48000.0, blockSize);
        setRaw (p, "band0Gain", 12.0f);
        std::vector<float> out;

        std::thread audio ([&]
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            double phase = 0.0;

            for (int block = 0; block < blocks; ++block)
            {
                if (block == changeAt && pace != Pace::noChange)
                    setRaw (p, "rootNote", 7.0f);

                for (int i = 0; i < blockSize; ++i, phase += 55.0 / 48000.0)
                    for (int channel = 0; channel < 2; ++channel)
                        buffer.setSample (channel, i, static_cast<float> (0.25 * std::sin (2.0 * juce::MathConstants<double>::pi * phase)));

                p.processBlock (buffer, midi);
                out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);

                if (pace == Pace::realTime)
                    std::this_thread::sleep_for (std::chrono::microseconds (blockSize * 1000000 / 48000));
            }
        });

        if (pace == Pace::followUpsHeldOff)
            p.withStateLock ([&] { audio.join(); });
        else
            audio.join();

        waitForHostFollowUps (p);
        return out;
    };

    const auto plain = render (Pace::noChange);
    const auto reference = render (Pace::backToBack);

    for (const auto pace : { Pace::backToBack, Pace::followUpsHeldOff, Pace::realTime })
        EXPECT_EQ (render (pace), reference) << static_cast<int> (pace);

    const auto firstDifference = std::mismatch (plain.begin(), plain.end(), reference.begin()).first - plain.begin();
    EXPECT_EQ (firstDifference / blockSize, changeAt);
}
