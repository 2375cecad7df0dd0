// The CLAP bridge's own parts against a real processor, in-process: how changes made outside
// the host reach it as events, the parameter lookup, and the host transport seen as a play head.
#include "ClapParameterReporter.h"
#include "ClapParameterTable.h"
#include "ClapPlayHead.h"
#include "ParameterIds.h"

#include "engine/KestrelwaveAudioProcessor.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace kestrelwave;
using namespace kestrelwave::clapbridge;

namespace
{
// One pushed event as the recorder saw it: type, parameter id, value (for value events only) and
// flags.
struct Pushed
{
    uint16_t type;
    clap_id id;
    double value;
    uint32_t flags;

    // Values match within 1e-4 because a plain value passes through a normalised float and back;
    // gesture events skip the value, which stays 0.
    bool operator== (const Pushed& other) const
    {
        return type == other.type && id == other.id && flags == other.flags
               && (type != clapabi::eventParamValue || std::abs (value - other.value) < 1.0e-4);
    }
};

// Lets gtest print events that do not match in its failure messages.
std::ostream& operator<< (std::ostream& stream, const Pushed& p)
{
    return stream << "{type " << p.type << ", id " << p.id << ", value " << p.value << ", flags " << p.flags << "}";
}

// An output event list that records what is pushed, refusing once it holds `capacity` events.
struct Recorder
{
    Recorder()
    {
        list.ctx = this;
        // A captureless lambda converts to the C function pointer; it finds its Recorder through
        // ctx.
        list.try_push = [] (const clap_output_events_t* l, const clap_event_header_t* header)
        {
            auto& self = *static_cast<Recorder*> (l->ctx);

            // A full recorder returns false and records nothing, as a host queue with no room
            // would.
            if (self.events.size() >= self.capacity)
                return false;

            // The id starts invalid and the value at 0, so gesture events compare on type, id and
            // flags only.
            Pushed p { header->type, clapabi::invalidId, 0.0, header->flags };

            if (header->type == clapabi::eventParamValue)
            {
                const auto& v = reinterpret_cast<const clap_event_param_value_t&> (*header);
                // Every value event must have the exact struct size and note_id -1, which makes it
                // a change of the whole parameter rather than of one note.
                EXPECT_EQ (header->size, sizeof (clap_event_param_value_t));
                EXPECT_EQ (v.note_id, -1);
                p.id = v.param_id;
                p.value = v.value;
            }
            else
            {
                // Any event that is not a value is taken as a gesture begin or end, and its size
                // is checked against that struct.
                EXPECT_EQ (header->size, sizeof (clap_event_param_gesture_t));
                p.id = reinterpret_cast<const clap_event_param_gesture_t&> (*header).param_id;
            }

            self.events.push_back (p);
            return true;
        };
    }

    std::vector<Pushed> events;
    size_t capacity = SIZE_MAX;
    clap_output_events_t list {};
};

// Short names for the three event types used in the expected lists.
constexpr auto begin = clapabi::eventParamGestureBegin;
constexpr auto value = clapabi::eventParamValue;
constexpr auto end = clapabi::eventParamGestureEnd;

class ReporterTest : public testing::Test
{
protected:
    // The reporter's first callback counts flush requests and its third counts edits; the other
    // two slots are left empty.
    ReporterTest()
        : table (processor),
          reporter (processor, table, { [this] { ++flushRequests; }, {}, [this] { ++edits; }, {} })
    {
    }

    // As the plug-in instance does: the follow-up of a host's change reaches the reporter, so it
    // ends before the reporter goes.
    ~ReporterTest() override { processor.stopHostFollowUps(); }

    // Looks the parameter up by string ID and dereferences the result, so the ID must exist.
    juce::RangedAudioParameter& parameter (const char* id) { return *processor.apvts.getParameter (id); }
    // The CLAP id that the reporter gives the parameter: the hash of its string ID.
    static clap_id idOf (const char* id) { return clapParameterId (id); }

    // Drains everything pending into a fresh recorder with no limit; emitPending must return true,
    // which here means everything fit.
    std::vector<Pushed> emit()
    {
        Recorder recorder;
        EXPECT_TRUE (reporter.emitPending (&recorder.list, 0));
        return recorder.events;
    }

    // Declaration order: the table and the reporter are built from the processor, and the counters
    // outlive the reporter that calls into them.
    KestrelwaveAudioProcessor processor;
    ClapParameterTable table;
    std::atomic<int> flushRequests { 0 };
    std::atomic<int> edits { 0 };
    ClapParameterReporter reporter;
};
} // namespace

// A gesture with two values must reach the host as begin, only the latest value (7.5) and end,
// with one flush request.
TEST_F (ReporterTest, AnEditorGestureBecomesBeginValueEnd)
{
    auto& makeup = parameter (ids::masterMakeup);
    makeup.beginChangeGesture();
    makeup.setValueNotifyingHost (makeup.convertTo0to1 (6.0f));
    makeup.setValueNotifyingHost (makeup.convertTo0to1 (7.5f));
    makeup.endChangeGesture();

    EXPECT_EQ (flushRequests.load(), 1) << "one flush request for a batch of changes";
    EXPECT_TRUE (reporter.hasPending());

    const std::vector<Pushed> expected {
        { begin, idOf (ids::masterMakeup), 0.0, 0 },
        { value, idOf (ids::masterMakeup), 7.5, 0 },
        { end, idOf (ids::masterMakeup), 0.0, 0 },
    };
    EXPECT_EQ (emit(), expected);
    // After one drain nothing is left, so a second emit is empty.
    EXPECT_TRUE (emit().empty());
    EXPECT_FALSE (reporter.hasPending());

    // A change without a gesture is a lone value; the next batch asks for a flush again.
    parameter ("band2Mode").setValueNotifyingHost (0.0f);
    // The earlier batch was emitted, so this lone change asks for a flush once more.
    EXPECT_EQ (flushRequests.load(), 2);
    EXPECT_EQ (emit(), (std::vector<Pushed> { { value, idOf ("band2Mode"), 0.0, 0 } }));
}

// Inside ScopedHostChange, the host's own set yields no event, but a change that follows from it
// does, flagged eventDontRecord.
TEST_F (ReporterTest, TheHostsOwnChangeIsNotEchoedAndWhatFollowsIsNotRecorded)
{
    auto& makeup = parameter (ids::masterMakeup);
    auto& frequency = parameter ("band0FreqHz");

    {
        const ClapParameterReporter::ScopedHostChange change (makeup);
        makeup.setValue (0.25f);
        makeup.sendValueChangedMessageToListeners (0.25f);

        // Something the processor changes in response, e.g. a band that follows another value.
        frequency.setValueNotifyingHost (frequency.convertTo0to1 (100.0f));
    }

    // Only the frequency follow-up appears; masterMakeup, set by the host, is absent.
    EXPECT_EQ (emit(), (std::vector<Pushed> { { value, idOf ("band0FreqHz"), 100.0, clapabi::eventDontRecord } }));
}

// Changes under ScopedSilence are dropped entirely, while changes under ScopedConsumer are queued
// without asking for a flush.
TEST_F (ReporterTest, AStateLoadIsSilentAndConsumerChangesNeedNoFlush)
{
    {
        const ClapParameterReporter::ScopedSilence silence (processor);
        parameter (ids::masterMakeup).setValueNotifyingHost (parameter (ids::masterMakeup).convertTo0to1 (5.0f));
    }

    EXPECT_FALSE (reporter.hasPending());
    EXPECT_EQ (flushRequests.load(), 0);

    {
        const ClapParameterReporter::ScopedConsumer consumer;
        parameter (ids::globalBypass).setValueNotifyingHost (1.0f);
    }

    EXPECT_EQ (flushRequests.load(), 0) << "process() or flush() sends it before returning";
    EXPECT_EQ (emit(), (std::vector<Pushed> { { value, idOf (ids::globalBypass), 1.0, 0 } }));
}

// A host that does not infer a changed project from parameter events learns of every change the
// plug-in makes itself, and of nothing the host did or loaded.
TEST_F (ReporterTest, OnlyThePluginsOwnChangesCountAsEdits)
{
    auto& makeup = parameter (ids::masterMakeup);
    auto& frequency = parameter ("band0FreqHz");

    {
        const ClapParameterReporter::ScopedHostChange change (makeup);
        makeup.setValue (0.25f);
        makeup.sendValueChangedMessageToListeners (0.25f);
        frequency.setValueNotifyingHost (frequency.convertTo0to1 (100.0f));
    }

    {
        const ClapParameterReporter::ScopedSilence silence (processor);
        parameter (ids::masterMakeup).setValueNotifyingHost (parameter (ids::masterMakeup).convertTo0to1 (5.0f));
    }

    // The host's change, its follow-up and the silent load all leave the edit count at 0.
    EXPECT_EQ (edits.load(), 0);

    makeup.setValueNotifyingHost (makeup.convertTo0to1 (4.5f));
    // A plain change made by the plug-in counts as one edit.
    EXPECT_EQ (edits.load(), 1);

    // Made on the audio thread while it consumes the host's events, still the plug-in's own.
    {
        const ClapParameterReporter::ScopedConsumer consumer;
        parameter (ids::globalBypass).setValueNotifyingHost (1.0f);
    }
    EXPECT_EQ (edits.load(), 2);
}

TEST_F (ReporterTest, GesturesStayBalancedAcrossFlushesAndRefusals)
{
    auto& gain = parameter ("band1Gain");
    const auto id = idOf ("band1Gain");

    // Released and grabbed again between two flushes: the host sees both gestures.
    gain.beginChangeGesture();
    gain.setValueNotifyingHost (gain.convertTo0to1 (3.0f));
    gain.endChangeGesture();
    gain.beginChangeGesture();
    gain.setValueNotifyingHost (gain.convertTo0to1 (4.0f));

    // Only the latest value (4.0) is pushed, but both begins and the end between them survive, so
    // one gesture stays open into the next flush.
    EXPECT_EQ (emit(), (std::vector<Pushed> { { begin, id, 0, 0 }, { value, id, 4.0, 0 }, { end, id, 0, 0 }, { begin, id, 0, 0 } }));

    gain.setValueNotifyingHost (gain.convertTo0to1 (5.0f));
    gain.endChangeGesture();

    // The host's queue takes one event only: the rest waits for the next call, unduplicated.
    Recorder small;
    small.capacity = 1;
    // A capacity of 1 makes emitPending return false after taking just the value; the closing end
    // stays pending.
    EXPECT_FALSE (reporter.emitPending (&small.list, 0));
    EXPECT_EQ (small.events, (std::vector<Pushed> { { value, id, 5.0, 0 } }));
    EXPECT_TRUE (reporter.hasPending());
    // The next call delivers only the end, without repeating the value.
    EXPECT_EQ (emit(), (std::vector<Pushed> { { end, id, 0, 0 } }));
}

// Four threads each run 200 gestures and then set one plain value of -7, while one consumer thread
// emits concurrently until done.
TEST_F (ReporterTest, ChangesFromManyThreadsReachOneConsumer)
{
    const std::vector<const char*> targets { "band0Gain", "band1Gain", "band2Gain", "band3Gain" };
    std::atomic<bool> done { false };
    std::vector<Pushed> seen;

    std::thread consumer ([&]
    {
        Recorder recorder;

        while (! done)
            reporter.emitPending (&recorder.list, 0);

        // One last emit after the producers have joined picks up whatever the final pass of the
        // loop missed.
        reporter.emitPending (&recorder.list, 0);
        seen = recorder.events;
    });

    std::vector<std::thread> producers;

    for (auto* target : targets)
    {
        producers.emplace_back ([this, target]
        {
            auto& p = parameter (target);

            for (int i = 0; i < 200; ++i)
            {
                p.beginChangeGesture();
                p.setValueNotifyingHost (static_cast<float> (i % 10) / 10.0f);
                p.endChangeGesture();
            }

            p.setValueNotifyingHost (p.convertTo0to1 (-7.0f));
        });
    }

    for (auto& producer : producers)
        producer.join();

    done = true;
    consumer.join();

    for (auto* target : targets)
    {
        int open = 0;
        double last = 0.0;

        for (const auto& event : seen)
        {
            if (event.id != idOf (target))
                continue;

            // For each parameter, a begin is allowed only when no gesture is open and an end only
            // when one is, so gestures must never nest or repeat.
            if (event.type == begin) { EXPECT_EQ (open, 0) << target; ++open; }
            if (event.type == end)   { EXPECT_EQ (open, 1) << target; --open; }
            if (event.type == value) last = event.value;
        }

        EXPECT_EQ (open, 0) << target << ": every gesture was closed";
        // The last value seen must be the final -7, so coalescing never loses the latest change.
        EXPECT_NEAR (last, -7.0, 1.0e-4) << target << ": the last value reached the host";
    }
}

//==============================================================================
TEST (ClapParameterTable, FindsEveryParameterByItsId)
{
    KestrelwaveAudioProcessor processor;
    ClapParameterTable table (processor);

    ASSERT_TRUE (table.idsAreUsable());
    // There is one entry per processor parameter.
    ASSERT_EQ (table.size(), static_cast<uint32_t> (numParameters));

    for (uint32_t i = 0; i < table.size(); ++i)
    {
        const auto* entry = table.entryAt (i);
        EXPECT_EQ (table.find (entry->id), entry);
        // Entries follow processor index order, so entryAt(i) and entryForProcessorIndex(i) give
        // the same entry.
        EXPECT_EQ (entry->index, static_cast<int> (i));
        EXPECT_EQ (table.entryForProcessorIndex (static_cast<int> (i)), entry);
        EXPECT_EQ (entry->id, clapParameterId (entry->parameter->getParameterID().toStdString()));
    }

    // Lookups miss with null: for invalidId, and for an index one past the end.
    EXPECT_EQ (table.find (clapabi::invalidId), nullptr);
    EXPECT_EQ (table.entryAt (table.size()), nullptr);
}

//==============================================================================
namespace
{
// A transport with tempo, both timelines, a 3/4 signature, a loop from beat 4 to beat 12 and bar 2
// starting at beat 6; only the playing flag varies.
clap_event_transport_t transportAt (double beats, double seconds, double tempo, bool playing)
{
    clap_event_transport_t t {};
    t.header = { sizeof (t), 0, clapabi::coreEventSpaceId, clapabi::eventTransport, 0 };
    t.flags = clapabi::transportHasTempo | clapabi::transportHasBeatsTimeline | clapabi::transportHasSecondsTimeline
              | clapabi::transportHasTimeSignature | clapabi::transportIsLoopActive
              | (playing ? clapabi::transportIsPlaying : 0u);
    // Both positions are fixed point, scaled by the ABI's beat and second factors.
    t.song_pos_beats = static_cast<clap_beattime> (beats * clapabi::beatTimeFactor);
    t.song_pos_seconds = static_cast<clap_sectime> (seconds * clapabi::secTimeFactor);
    t.tempo = tempo;
    t.loop_start_beats = 4 * clapabi::beatTimeFactor;
    t.loop_end_beats = 12 * clapabi::beatTimeFactor;
    t.bar_start = 6 * clapabi::beatTimeFactor;
    t.bar_number = 2;
    t.tsig_num = 3;
    t.tsig_denom = 4;
    return t;
}
} // namespace

TEST (ClapPlayHead, ReportsTheHostTransport)
{
    ClapPlayHead playHead;
    // With a null transport the play head reports no position at all.
    playHead.beginBlock (nullptr, 48000.0);
    EXPECT_FALSE (playHead.getPosition().hasValue()) << "no transport: the engine falls back to its own tempo";

    const auto transport = transportAt (8.5, 4.25, 128.0, true);
    playHead.beginBlock (&transport, 48000.0);

    const auto position = playHead.getPosition();
    ASSERT_TRUE (position.hasValue());
    EXPECT_DOUBLE_EQ (*position->getBpm(), 128.0);
    EXPECT_DOUBLE_EQ (*position->getPpqPosition(), 8.5);
    EXPECT_DOUBLE_EQ (*position->getTimeInSeconds(), 4.25);
    // 4.25 s at 48000 Hz is 204000 samples.
    EXPECT_EQ (*position->getTimeInSamples(), 204000);
    EXPECT_DOUBLE_EQ (*position->getPpqPositionOfLastBarStart(), 6.0);
    EXPECT_EQ (*position->getBarCount(), 2);
    EXPECT_EQ (position->getTimeSignature()->numerator, 3);
    EXPECT_EQ (position->getTimeSignature()->denominator, 4);
    EXPECT_TRUE (position->getIsPlaying());
    EXPECT_TRUE (position->getIsLooping());
    EXPECT_DOUBLE_EQ (position->getLoopPoints()->ppqStart, 4.0);
    EXPECT_DOUBLE_EQ (position->getLoopPoints()->ppqEnd, 12.0);

    // A slice later in the block is later in the song, while playing.
    playHead.setSliceStart (4800);
    // 4800 samples at 48 kHz is 0.1 s: at 128 bpm that adds 0.1 × 128 / 60 ≈ 0.2133 beats, and the
    // time becomes 4.35 s.
    EXPECT_NEAR (*playHead.getPosition()->getPpqPosition(), 8.5 + 0.1 * 128.0 / 60.0, 1.0e-9);
    EXPECT_NEAR (*playHead.getPosition()->getTimeInSeconds(), 4.35, 1.0e-9);

    const auto stopped = transportAt (8.5, 4.25, 90.0, false);
    // A stopped transport arriving mid-block replaces the block's transport, and a later slice
    // start no longer advances the position.
    playHead.setTransport (stopped, 100);
    playHead.setSliceStart (4800);
    EXPECT_FALSE (playHead.getPosition()->getIsPlaying());
    EXPECT_DOUBLE_EQ (*playHead.getPosition()->getPpqPosition(), 8.5);
    EXPECT_DOUBLE_EQ (*playHead.getPosition()->getBpm(), 90.0);
}
