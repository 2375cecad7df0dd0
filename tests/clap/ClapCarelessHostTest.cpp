// A careless host: calls the CLAP rules forbid or values no host should send. The module must
// refuse them or fail safe, never crash, hang or corrupt memory (the sanitizer build checks the
// latter).
#include "ClapTestHost.h"

#include "support/HostileXml.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace kestrelwave::claptest;
using namespace std::chrono_literals;

namespace
{
clap_id idOf (const std::string& stringId) { return fnv1a (stringId); }

bool hasDisplay()
{
    const char* display = std::getenv ("DISPLAY");
    return display != nullptr && *display != 0;
}

double valueOf (const PluginInstance& instance, const std::string& stringId)
{
    double value = std::nan ("");
    EXPECT_TRUE (instance.extension<clap_plugin_params_t> (ids::params)->get_value (instance.plugin, idOf (stringId), &value));
    return value;
}

void setByFlush (const PluginInstance& instance, const std::string& stringId, double value, OutputEventList& out)
{
    InputEventList in;
    in.addParamValue (0, idOf (stringId), value);
    instance.extension<clap_plugin_params_t> (ids::params)->flush (instance.plugin, in.events(), out.events());
}

// The state container around an XML text: magic, length, text, NUL.
std::vector<uint8_t> stateBlockOf (const std::string& text)
{
    std::vector<uint8_t> bytes { 'V', 'C', '2', '!' };
    const auto length = static_cast<uint32_t> (text.size());
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back (static_cast<uint8_t> (length >> shift));
    bytes.insert (bytes.end(), text.begin(), text.end());
    bytes.push_back (0);
    return bytes;
}

class ClapCarelessHostTest : public testing::Test
{
protected:
    void SetUp() override
    {
        module = std::make_unique<ClapModule> (modulePath());
        ASSERT_TRUE (module->isLoaded()) << module->failure();
    }

    std::unique_ptr<ClapModule> module;
    TestHost host;
};
} // namespace

//==============================================================================
TEST_F (ClapCarelessHostTest, ScalesBeyondAnyDisplayAreRefusedAndChangeNothing)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no X display";

    PluginInstance instance (*module, host);
    ASSERT_TRUE (instance.isValid());
    const auto* gui = instance.extension<clap_plugin_gui_t> (ids::gui);
    ASSERT_TRUE (gui->create (instance.plugin, "x11", false));

    ASSERT_TRUE (gui->set_scale (instance.plugin, 1.0));
    uint32_t width = 0, height = 0;
    ASSERT_TRUE (gui->get_size (instance.plugin, &width, &height));

    const double inf = std::numeric_limits<double>::infinity();

    for (const double scale : { 1e12, 1e300, 1e9, 8.01, 0.24, 1e-300, 0.0, -1.0, inf, std::nan ("") })
    {
        EXPECT_FALSE (gui->set_scale (instance.plugin, scale)) << scale;

        uint32_t w = 0, h = 0;
        ASSERT_TRUE (gui->get_size (instance.plugin, &w, &h));
        EXPECT_EQ (w, width) << scale;
        EXPECT_EQ (h, height) << scale;
    }

    // The ends of the range are real scales.
    for (const double scale : { 0.25, 8.0 })
    {
        EXPECT_TRUE (gui->set_scale (instance.plugin, scale)) << scale;
        uint32_t w = 0, h = 0;
        ASSERT_TRUE (gui->get_size (instance.plugin, &w, &h));
        EXPECT_NEAR (w, scale * width, 2.0) << scale;
        EXPECT_NEAR (h, scale * height, 2.0) << scale;
    }

    gui->destroy (instance.plugin);
}

//==============================================================================
TEST_F (ClapCarelessHostTest, TextThatIsNoNumberOrNoUtf8IsRefused)
{
    PluginInstance instance (*module, host);
    ASSERT_TRUE (instance.isValid());
    const auto* params = instance.extension<clap_plugin_params_t> (ids::params);

    const auto refused = [&] (const char* stringId, const char* text)
    {
        double value = -12345.0;
        EXPECT_FALSE (params->text_to_value (instance.plugin, idOf (stringId), text, &value)) << stringId << " '" << text << "'";
        EXPECT_EQ (value, -12345.0);
    };

    // Continuous and choice parameters: nothing that reads as NaN. (A whole number or a switch
    // reads text it does not know as 0 or Off, never as NaN.)
    for (const char* stringId : { "masterMakeup", "band0FreqHz", "band2Q", "band4LimCeiling", "rootNote" })
        for (const char* text : { "nan", "NaN", "-nan" })
            refused (stringId, text);

    // Every parameter: nothing that is not UTF-8.
    for (const char* stringId : { "masterMakeup", "band0FreqHz", "rootNote", "globalBypass" })
        for (const char* text : { "\xff\xfe", "1\xc3", "\xed\xa0\x80", "6\xf0\x9f", "On\x80" })
            refused (stringId, text);

    double value = 0.0;
    EXPECT_TRUE (params->text_to_value (instance.plugin, idOf ("masterMakeup"), "3.5", &value));
    EXPECT_DOUBLE_EQ (value, 3.5);
}

//==============================================================================
TEST_F (ClapCarelessHostTest, AStateStreamThatNeverEndsIsCutOffAtTheLargestState)
{
    PluginInstance instance (*module, host);
    ASSERT_TRUE (instance.isValid());
    OutputEventList out;
    setByFlush (instance, "masterMakeup", 4.0, out);

    // One byte a call, for ever: a block header announcing a huge text, then spaces.
    struct Endless
    {
        uint64_t calls = 0;
    } endless;

    clap_istream_t stream {};
    stream.ctx = &endless;
    stream.read = [] (const clap_istream_t* s, void* buffer, uint64_t size) -> int64_t
    {
        auto& self = *static_cast<Endless*> (s->ctx);

        if (size == 0)
            return 0;

        static const char header[] = { 'V', 'C', '2', '!', '\xff', '\xff', '\xff', '\x7f' };
        const auto call = self.calls++;
        *static_cast<char*> (buffer) = call < sizeof (header) ? header[call] : ' ';
        return 1;
    };

    EXPECT_FALSE (instance.extension<clap_plugin_state_t> (ids::state)->load (instance.plugin, &stream));
    EXPECT_LT (endless.calls, 2u * 1024u * 1024u) << "the stream is read no further than a real state can reach";
    EXPECT_DOUBLE_EQ (valueOf (instance, "masterMakeup"), 4.0);

    // A real state read one byte a call still loads.
    MemoryOutputStream saved;
    ASSERT_TRUE (instance.extension<clap_plugin_state_t> (ids::state)->save (instance.plugin, saved.stream()));
    setByFlush (instance, "masterMakeup", -2.0, out);
    MemoryInputStream bytewise (saved.bytes, 1);
    EXPECT_TRUE (instance.extension<clap_plugin_state_t> (ids::state)->load (instance.plugin, bytewise.stream()));
    EXPECT_DOUBLE_EQ (valueOf (instance, "masterMakeup"), 4.0);
}

//==============================================================================
TEST_F (ClapCarelessHostTest, CraftedStatesAreRefusedAndChangeNothing)
{
    PluginInstance instance (*module, host);
    ASSERT_TRUE (instance.isValid());
    OutputEventList out;
    setByFlush (instance, "masterMakeup", 4.0, out);

    auto cases = kestrelwave::testsupport::hostileStateTexts();
    cases.push_back ({ "50,000 nested elements", kestrelwave::testsupport::deeplyNested ("KestrelwaveV5", 50000) });

    for (const auto& [what, text] : cases)
    {
        MemoryInputStream stream (stateBlockOf (text));
        EXPECT_FALSE (instance.extension<clap_plugin_state_t> (ids::state)->load (instance.plugin, stream.stream())) << what;
        EXPECT_DOUBLE_EQ (valueOf (instance, "masterMakeup"), 4.0) << what;
    }
}

namespace
{
std::vector<uint8_t> savedState (const PluginInstance& instance)
{
    MemoryOutputStream stream;
    EXPECT_TRUE (instance.extension<clap_plugin_state_t> (ids::state)->save (instance.plugin, stream.stream()));
    return stream.bytes;
}

bool loadState (const PluginInstance& instance, std::vector<uint8_t> bytes)
{
    MemoryInputStream stream (std::move (bytes));
    return instance.extension<clap_plugin_state_t> (ids::state)->load (instance.plugin, stream.stream());
}

// Every parameter's value as the module reports it, in its order.
std::vector<double> reportedValues (const PluginInstance& instance)
{
    const auto* params = instance.extension<clap_plugin_params_t> (ids::params);
    std::vector<double> values;

    for (uint32_t i = 0; i < params->count (instance.plugin); ++i)
    {
        clap_param_info_t info {};
        EXPECT_TRUE (params->get_info (instance.plugin, i, &info));
        double value = std::nan ("");
        EXPECT_TRUE (params->get_value (instance.plugin, info.id, &value));
        values.push_back (value);
    }

    return values;
}
} // namespace

// States that got past the reader to harm: through the host's state calls each either loads
// harmlessly (every value finite, nothing moved) or is refused, and what loads saves into a small
// block that loads again with the same values.
TEST_F (ClapCarelessHostTest, CraftedStatesLoadHarmlesslyOrAreRefused)
{
    for (const auto& crafted : kestrelwave::testsupport::craftedStateTexts())
    {
        SCOPED_TRACE (crafted.what);
        PluginInstance instance (*module, host);
        ASSERT_TRUE (instance.isValid());
        OutputEventList out;
        setByFlush (instance, "masterMakeup", 4.0, out);
        const auto band0Before = valueOf (instance, "band0FreqHz");

        EXPECT_EQ (loadState (instance, stateBlockOf (crafted.text)), crafted.accepted);
        EXPECT_DOUBLE_EQ (valueOf (instance, "masterMakeup"), 4.0);
        EXPECT_NEAR (valueOf (instance, "band0FreqHz"), band0Before, 1.0e-3);

        const auto values = reportedValues (instance);
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_TRUE (std::isfinite (values[i])) << "parameter " << i;

        const auto saved = savedState (instance);
        EXPECT_LT (saved.size(), 64u * 1024u);

        PluginInstance next (*module, host);
        ASSERT_TRUE (next.isValid());
        EXPECT_TRUE (loadState (next, saved));
        EXPECT_EQ (reportedValues (next), values);
    }
}

namespace
{
// Waits until the moves that follow a host's root change have run.
bool waitUntil (const std::function<bool()>& condition)
{
    for (int wait = 0; wait < 500; ++wait)
    {
        if (condition())
            return true;
        std::this_thread::sleep_for (10ms);
    }

    return condition();
}
} // namespace

// States as users meet them, loaded twice through the host's state calls into a module that holds
// other values: each leaves the promised values and the bands where they were, and after five
// knobs move the saved state loads into a fresh module with the same values.
TEST_F (ClapCarelessHostTest, UsedStatesKeepLoadingAfterFiveKnobsMove)
{
    for (const auto& used : kestrelwave::testsupport::usedStateTexts())
    {
        SCOPED_TRACE (used.what);
        PluginInstance instance (*module, host);
        ASSERT_TRUE (instance.isValid());
        OutputEventList out;

        for (const auto& [id, value] : used.before)
            setByFlush (instance, id, value, out);

        if (! used.before.empty() && used.before.front().first == "rootNote")
        {
            const auto target = 440.0 * std::pow (2.0, (24 + used.before.front().second - 69) / 12.0); // Body on the new root
            EXPECT_TRUE (waitUntil ([&] { return std::abs (valueOf (instance, "band0FreqHz") - target) < 1.0e-2; }));
        }

        std::vector<double> bandsBefore;
        for (int band = 0; band < 5; ++band)
            bandsBefore.push_back (valueOf (instance, "band" + std::to_string (band) + "FreqHz"));

        for (int load = 0; load < 2; ++load)
            EXPECT_TRUE (loadState (instance, stateBlockOf (used.text)));

        for (const auto& [id, value] : used.after)
            EXPECT_NEAR (valueOf (instance, id), value, 1.0e-3) << id;
        for (int band = 0; band < 5; ++band)
            EXPECT_NEAR (valueOf (instance, "band" + std::to_string (band) + "FreqHz"), bandsBefore[static_cast<size_t> (band)], 1.0e-3) << band;

        for (const auto& [id, value] : kestrelwave::testsupport::fiveKnobMoves())
            setByFlush (instance, id, value, out);

        const auto values = reportedValues (instance);
        PluginInstance next (*module, host);
        ASSERT_TRUE (next.isValid());
        EXPECT_TRUE (loadState (next, savedState (instance)));

        const auto reloaded = reportedValues (next);
        ASSERT_EQ (reloaded.size(), values.size());
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_NEAR (reloaded[i], values[i], 1.0e-6 * std::max (1.0, std::abs (values[i]))) << "parameter " << i;

        // The root the bands belong to is saved with them.
        for (int band = 0; band < 5; ++band)
            EXPECT_NEAR (valueOf (next, "band" + std::to_string (band) + "FreqHz"), bandsBefore[static_cast<size_t> (band)], 1.0e-3) << band;
    }
}

//==============================================================================
// The work buffer is reallocated by every activation with another block size; a process() that
// ran on under deactivate() would write into freed memory.
TEST_F (ClapCarelessHostTest, ActivateAndDeactivateWhileProcessingNeverPullTheBuffersAway)
{
    PluginInstance instance (*module, host);
    ASSERT_TRUE (instance.isValid());
    ASSERT_TRUE (instance.plugin->activate (instance.plugin, 48000.0, 1, 64));

    std::atomic<bool> stop { false };
    std::atomic<int> processed { 0 }, refused { 0 }, other { 0 };
    std::atomic<bool> allFinite { true };

    std::thread audioThread ([&]
    {
        instance.plugin->start_processing (instance.plugin);
        AudioBlock block (2, 2048);
        InputEventList in;
        OutputEventList out;

        for (uint32_t i = 0; i < block.frames; ++i)
            block.input[0][i] = block.input[1][i] = static_cast<float> (0.25 * std::sin (0.05 * i));

        while (! stop)
        {
            auto process = block.process (in.events(), out.events());
            const auto status = instance.plugin->process (instance.plugin, &process);
            (status == processContinue ? processed : status == processError ? refused : other)++;
            instance.plugin->reset (instance.plugin);

            for (const float y : block.output[0])
                if (! std::isfinite (y))
                    allFinite = false;
        }
    });

    for (int round = 0; round < 200; ++round)
    {
        instance.plugin->deactivate (instance.plugin);
        ASSERT_TRUE (instance.plugin->activate (instance.plugin, round % 2 == 0 ? 44100.0 : 48000.0, 1, round % 2 == 0 ? 4096u : 32u));

        if (round % 50 == 0)
            std::this_thread::sleep_for (2ms);
    }

    std::this_thread::sleep_for (20ms);
    stop = true;
    audioThread.join();
    instance.plugin->deactivate (instance.plugin);

    EXPECT_GT (processed.load(), 0);
    EXPECT_EQ (other.load(), 0);
    EXPECT_TRUE (allFinite);

    // Inactive, process() refuses.
    AudioBlock block (2, 64);
    InputEventList in;
    OutputEventList out;
    auto process = block.process (in.events(), out.events());
    EXPECT_EQ (instance.plugin->process (instance.plugin, &process), processError);
}

//==============================================================================
// params.flush from the main thread while process() is pushing its own events: the gesture state
// and the pending values belong to one consumer at a time, so the flush pushes nothing and the
// changes go out with the next process().
TEST_F (ClapCarelessHostTest, AFlushDuringProcessLeavesTheEventsToProcess)
{
    PluginInstance instance (*module, host);
    ASSERT_TRUE (instance.isValid());
    ASSERT_TRUE (instance.plugin->activate (instance.plugin, 48000.0, 1, 256));

    // A root-note change moves the band parameters on the engine's watcher thread; the moves are
    // changes the host did not make, so they wait for a consumer and the host is asked to flush.
    const auto changeRootAndWait = [&] (double note)
    {
        const int before = host.flushRequests;
        OutputEventList ignored;
        setByFlush (instance, "rootNote", note, ignored);

        for (int i = 0; i < 1000 && host.flushRequests == before; ++i)
            std::this_thread::sleep_for (5ms);

        return host.flushRequests > before;
    };

    ASSERT_TRUE (changeRootAndWait (4.0));

    // process() stops inside its first push until the main thread has flushed.
    std::mutex mutex;
    std::condition_variable changed;
    bool audioInsidePush = false, mainFlushed = false;

    struct BlockingList
    {
        OutputEventList recorder;
        std::function<void()> onFirstPush;
        bool first = true;
    } blocking;

    blocking.onFirstPush = [&]
    {
        std::unique_lock lock (mutex);
        audioInsidePush = true;
        changed.notify_all();
        changed.wait_for (lock, 10s, [&] { return mainFlushed; });
    };

    clap_output_events_t blockingEvents {};
    blockingEvents.ctx = &blocking;
    blockingEvents.try_push = [] (const clap_output_events_t* list, const clap_event_header_t* header)
    {
        auto& self = *static_cast<BlockingList*> (list->ctx);

        if (std::exchange (self.first, false))
            self.onFirstPush();

        return self.recorder.events()->try_push (self.recorder.events(), header);
    };

    std::thread audioThread ([&]
    {
        instance.plugin->start_processing (instance.plugin);
        AudioBlock block (2, 256);
        InputEventList in;
        auto process = block.process (in.events(), &blockingEvents);
        instance.plugin->process (instance.plugin, &process);
    });

    {
        std::unique_lock lock (mutex);
        ASSERT_TRUE (changed.wait_for (lock, 10s, [&] { return audioInsidePush; }));
    }

    const bool secondChangePending = changeRootAndWait (9.0);

    OutputEventList flushed;
    InputEventList none;
    instance.extension<clap_plugin_params_t> (ids::params)->flush (instance.plugin, none.events(), flushed.events());

    {
        const std::lock_guard lock (mutex);
        mainFlushed = true;
        changed.notify_all();
    }

    audioThread.join();

    EXPECT_TRUE (secondChangePending);
    EXPECT_TRUE (flushed.recorded.empty()) << flushed.recorded.size() << " events pushed by a flush during process";
    EXPECT_FALSE (blocking.recorder.recorded.empty());

    // The next process() sends what the refused flush left.
    std::thread nextBlock ([&]
    {
        AudioBlock block (2, 256);
        InputEventList in;
        OutputEventList out;
        auto process = block.process (in.events(), out.events());
        instance.plugin->process (instance.plugin, &process);
        instance.plugin->stop_processing (instance.plugin);
        EXPECT_FALSE (out.recorded.empty());
    });

    nextBlock.join();
    instance.plugin->deactivate (instance.plugin);
}

//==============================================================================
// A careless host flushes from its main thread, with a transport among the values, while the
// audio thread processes. The values still apply; the transport is the audio thread's own (every
// block brings one), so the flush leaves it alone rather than write it under a running process()
// (the ThreadSanitizer build checks this).
TEST_F (ClapCarelessHostTest, AFlushDuringProcessingAppliesItsValuesAndLeavesTheTransport)
{
    PluginInstance instance (*module, host);
    ASSERT_TRUE (instance.isValid());
    ASSERT_TRUE (instance.plugin->activate (instance.plugin, 48000.0, 1, 256));

    std::atomic<bool> stop { false };
    std::atomic<int> processed { 0 };

    std::thread audioThread ([&]
    {
        instance.plugin->start_processing (instance.plugin);
        AudioBlock block (2, 256);
        InputEventList in;
        OutputEventList out;

        clap_event_transport_t transport {};
        transport.header = { sizeof (transport), 0, coreEventSpaceId, eventTransport, 0 };
        transport.flags = transportHasTempo | transportIsPlaying;
        transport.tempo = 120.0;

        while (! stop)
        {
            out.recorded.clear();
            auto process = block.process (in.events(), out.events(), &transport);

            if (instance.plugin->process (instance.plugin, &process) == processContinue)
                ++processed;
        }

        instance.plugin->stop_processing (instance.plugin);
    });

    const auto* params = instance.extension<clap_plugin_params_t> (ids::params);
    double lastMakeup = 0.0;

    for (int round = 0; round < 200 || processed.load() < 10; ++round)
    {
        lastMakeup = round % 2 == 0 ? 3.0 : -3.0;
        InputEventList in;
        in.addTransport (0, 90.0 + round % 7, round % 3 == 0);
        in.addParamValue (0, idOf ("masterMakeup"), lastMakeup);
        OutputEventList out;
        params->flush (instance.plugin, in.events(), out.events());
        std::this_thread::yield();
    }

    stop = true;
    audioThread.join();
    instance.plugin->deactivate (instance.plugin);

    EXPECT_GE (processed.load(), 10);
    EXPECT_DOUBLE_EQ (valueOf (instance, "masterMakeup"), lastMakeup);
}
