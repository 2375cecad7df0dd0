// Loads the built Kestrelwave.clap into our own small CLAP host and drives it as hosts do:
// main-thread calls on the test's thread, processing on a thread of its own.
#include "ClapTestHost.h"
#include "X11Parent.h"
#include "support/RenderPace.h"

#include "engine/ParameterLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <type_traits>
#include <typeinfo>

using namespace kestrelwave::claptest;
using namespace std::chrono_literals;

namespace
{
//==============================================================================
// What the host should see for each parameter, from the engine's own parameter table.
struct ExpectedParameter
{
    // Dotted parameter id as the plug-in names it; the CLAP id the host sees is its fnv1a hash
    // (see idOf), so this string decides the numeric id.
    std::string stringId;
    std::string name;
    // The range and default the host must read from get_info; for booleans and choices these are
    // rewritten by add rather than copied from the table row.
    double minimum, maximum, defaultValue;
    // Expected states of the stepped and enum flags: booleans and choices set both, integers set
    // only stepped, floating rows set neither.
    bool stepped, isEnum;
};

// Builds the list in the exact order the plug-in must index its parameters: all global rows, then
// for band 0 every band row, then band 1, and so on. ParametersMatchTheParameterTable compares
// entry i with get_info(i), so reordering the engine's tables or these loops moves every
// comparison.
std::vector<ExpectedParameter> expectedParameters()
{
    using kestrelwave::ParameterKind;
    std::vector<ExpectedParameter> expected;

    // Starts from the row's own minimum and maximum with both flags off; only the kind switch
    // below changes the range, the flags or the default.
    const auto add = [&expected] (const kestrelwave::ParameterDefinition& row, std::string stringId, std::string name, double defaultValue)
    {
        ExpectedParameter p { std::move (stringId), std::move (name), row.minimum, row.maximum, defaultValue, false, false };

        switch (row.kind)
        {
            // A boolean is reported as 0..1 whatever the row holds, and its default is thresholded
            // at 0.5, so a stored default of 0.7 is expected as 1.0.
            case ParameterKind::boolean: p = { p.stringId, p.name, 0.0, 1.0, defaultValue > 0.5 ? 1.0 : 0.0, true, true }; break;
            // A choice spans 0 to the count minus one: a row with four choices is expected as
            // 0..3, stepped and enum, with the row's default unchanged.
            case ParameterKind::choice:  p = { p.stringId, p.name, 0.0, row.choices.size() - 1.0, defaultValue, true, true }; break;
            // An integer keeps the row's range and default and is only stepped, not an enum.
            case ParameterKind::integer: p.stepped = true; break;
            // For a continuous value with a positive interval the default is rounded to the
            // nearest step from the minimum: minimum 0, interval 0.01 and default 0.707 give
            // floor(70.7 + 0.5) = 71 steps, so 0.71. An interval of zero or less leaves the
            // default as written.
            case ParameterKind::floating:
                // JUCE keeps continuous values on their interval, defaults included (0.707 -> 0.71).
                if (row.interval > 0.0f)
                    p.defaultValue = row.minimum + row.interval * std::floor ((defaultValue - row.minimum) / row.interval + 0.5);
                break;
        }

        // The copy, not the reference, is stored, since p may have been replaced wholesale in the
        // boolean and choice cases.
        expected.push_back (p);
    };

    // Global rows keep their own id and name; only band rows get a prefix.
    for (const auto& row : kestrelwave::globalParameterDefinitions())
        add (row, row.id, row.name, row.defaultValue);

    // Band ids are "band" + index + row id (band 2 with row id "FreqHz" gives "band2FreqHz") and
    // names are the band's name followed by the row's name. The frequency default comes per band
    // from bandDefaultFrequency, since the table's single default cannot differ between bands.
    for (int band = 0; band < kestrelwave::numBands; ++band)
        for (const auto& row : kestrelwave::bandParameterDefinitions())
            add (row,
                 "band" + std::to_string (band) + row.id,
                 std::string (kestrelwave::bandNames[static_cast<size_t> (band)]) + row.name,
                 std::string (row.id) == "FreqHz" ? static_cast<double> (kestrelwave::bandDefaultFrequency (band)) : row.defaultValue);

    return expected;
}

// The same hash the plug-in must apply to its string ids: every lookup in these tests goes through
// it, so a mismatch shows up as get_value failing or as an id mismatch in the parameter test.
clap_id idOf (const std::string& stringId) { return fnv1a (stringId); }

//==============================================================================
struct SineRun
{
    // Sums of squares over channel 0 only, from measureFromBlock on; gain() turns them into an RMS
    // ratio.
    double inputEnergy = 0.0;
    double outputEnergy = 0.0;
    // Cleared by any non-finite output sample on any channel, in any block, measured or not.
    bool allFinite = true;
    // Stays true only if every output sample on every channel equals its input exactly, so a
    // single changed sample clears it; used to show an event really changed the sound.
    bool outputIsInput = true;
    // Cleared when start_processing fails or any process call returns something other than
    // continue.
    bool allProcessed = true;
    // Whatever the output event list recorded over the whole run, copied once after the last
    // block.
    std::vector<RecordedEvent> outputEvents;

    // Output RMS over input RMS, e.g. output energy 4 times the input's gives 2.0 (+6 dB). With no
    // input energy, as in a run of empty blocks, it returns 0 rather than dividing by zero.
    double gain() const { return inputEnergy > 0.0 ? std::sqrt (outputEnergy / inputEnergy) : 0.0; }
};

// Plays a 1 kHz sine at 0.25 through an active plug-in, from a thread of its own as a host's
// audio thread does; events(block, list) may add events to each block.
SineRun runSine (const clap_plugin_t* plugin, double sampleRate, uint32_t blockSize, int blocks, uint32_t channels = 2,
                 std::function<void (int, InputEventList&)> events = {}, int measureFromBlock = 0)
{
    // Filled on the audio thread and read only after join, so no lock is needed around it.
    SineRun run;

    std::thread audioThread ([&]
    {
        // If processing cannot start no block is sent and the run reports failure through
        // allProcessed alone; the energies stay zero and gain() returns 0.
        if (! plugin->start_processing (plugin))
        {
            run.allProcessed = false;
            return;
        }

        AudioBlock block (channels, blockSize);
        InputEventList in;
        OutputEventList out;
        // Counts frames across blocks so the sine continues without a phase jump at each block
        // boundary; restarting it per block would add clicks that change the measured gain.
        uint64_t sample = 0;

        for (int b = 0; b < blocks; ++b)
        {
            for (uint32_t i = 0; i < blockSize; ++i, ++sample)
            {
                // Every channel gets the same sample, so a stereo run feeds identical left and
                // right inputs.
                const auto x = static_cast<float> (0.25 * std::sin (2.0 * M_PI * 1000.0 * static_cast<double> (sample) / sampleRate));

                for (auto& channel : block.input)
                    channel[i] = x;
            }

            // Output is zeroed before each call so that frames the plug-in leaves unwritten read
            // as silence instead of the previous block's audio.
            for (auto& channel : block.output)
                std::fill (channel.begin(), channel.end(), 0.0f);

            // Events are per block: the list is emptied before the callback may add this block's
            // events.
            in.clear();

            if (events)
                events (b, in);

            auto process = block.process (in.events(), out.events());

            // Every block is still checked afterwards even when this call fails, so allFinite and
            // outputIsInput cover the whole run.
            if (plugin->process (plugin, &process) != processContinue)
                run.allProcessed = false;

            for (uint32_t ch = 0; ch < channels; ++ch)
            {
                for (uint32_t i = 0; i < blockSize; ++i)
                {
                    const float x = block.input[ch][i];
                    const float y = block.output[ch][i];
                    run.allFinite = run.allFinite && std::isfinite (y);
                    run.outputIsInput = run.outputIsInput && x == y;

                    // Earlier blocks are left out of the energies so that smoothing and filter
                    // settling after an event or activation do not pull the gain away from the
                    // steady state.
                    if (b >= measureFromBlock && ch == 0)
                    {
                        run.inputEnergy += static_cast<double> (x) * x;
                        run.outputEnergy += static_cast<double> (y) * y;
                    }
                }
            }
        }

        // The output list is never cleared inside the loop, so this holds what the plug-in pushed
        // in every block, not just the last.
        run.outputEvents = out.recorded;
        plugin->stop_processing (plugin);
    });

    audioThread.join();
    return run;
}

// Starts from NaN so that a get_value that fails without writing yields a value no comparison will
// accept, on top of the failed expectation.
double valueOf (const PluginInstance& instance, clap_id id)
{
    const auto* params = instance.extension<clap_plugin_params_t> (ids::params);
    double value = std::nan ("");
    EXPECT_TRUE (params->get_value (instance.plugin, id, &value));
    return value;
}

// Sends every value at time 0 through params->flush on the calling thread, which the tests use as
// the host's main thread; this suits an instance that is not active.
void setByFlush (const PluginInstance& instance, std::initializer_list<std::pair<std::string, double>> values)
{
    InputEventList in;
    OutputEventList out;

    for (const auto& [stringId, value] : values)
        in.addParamValue (0, idOf (stringId), value);

    instance.extension<clap_plugin_params_t> (ids::params)->flush (instance.plugin, in.events(), out.events());
}

// piece limits how many bytes the stream takes per write; SIZE_MAX lets the plug-in write its
// state in a single call.
std::vector<uint8_t> saveState (const PluginInstance& instance, size_t piece = SIZE_MAX)
{
    MemoryOutputStream stream (piece);
    EXPECT_TRUE (instance.extension<clap_plugin_state_t> (ids::state)->save (instance.plugin, stream.stream()));
    return stream.bytes;
}

// Takes the bytes by value because the stream owns them; piece limits how many bytes each read
// returns, so a value of 7 makes the plug-in loop over short reads.
bool loadState (const PluginInstance& instance, std::vector<uint8_t> bytes, size_t piece = SIZE_MAX)
{
    MemoryInputStream stream (std::move (bytes), piece);
    return instance.extension<clap_plugin_state_t> (ids::state)->load (instance.plugin, stream.stream());
}

// Zero-initialised so that a failed get leaves empty fields, with the failure also raised as an
// expectation.
clap_audio_port_info_t portInfo (const PluginInstance& instance, uint32_t index, bool isInput)
{
    clap_audio_port_info_t info {};
    EXPECT_TRUE (instance.extension<clap_plugin_audio_ports_t> (ids::audioPorts)->get (instance.plugin, index, isInput, &info));
    return info;
}

// The editor tests need an X server; an unset or empty DISPLAY means they skip rather than fail.
bool hasDisplay()
{
    const char* display = std::getenv ("DISPLAY");
    return display != nullptr && *display != 0;
}

//==============================================================================
class ClapHostTest : public testing::Test
{
protected:
    // A fresh load of the module per test; ParameterIdsAreTheSameInEveryLoad and
    // ModuleUnloadsCompletelyAfterUse reset it themselves.
    void SetUp() override
    {
        module = std::make_unique<ClapModule> (modulePath());
        // The message names the environment variable and the path it resolved to, so a wrong
        // module path is visible in the failure output.
        ASSERT_TRUE (module->isLoaded()) << module->failure() << " (KESTRELWAVE_CLAP_MODULE=" << modulePath() << ")";
    }

    std::unique_ptr<ClapModule> module;
    // One host for every instance a test creates; counters such as markDirtyCalls and valueRescans
    // therefore accumulate across instances, which is why tests record a value before and compare
    // after.
    TestHost host;
};
} // namespace

//==============================================================================
// A function type is known by the mangled names of the types in its signature; UBSan's function
// check compares exactly these between a caller and the function it calls. Hosts compile the
// ABI's C structs, whose names mangle as their bare tags at global scope, so ours must too, or
// every call between such a host and the module is a call through the wrong function type.
TEST (ClapAbiTypes, MangleAsTheAbisOwnCTypes)
{
    // Each pair is the runtime's name for an ABI struct and the bare tag it must mangle as, with
    // no namespace around it.
    const std::pair<const char*, const char*> structs[] {
        { typeid (clap_version_t).name(), "clap_version" },
        { typeid (clap_plugin_descriptor_t).name(), "clap_plugin_descriptor" },
        { typeid (clap_host_t).name(), "clap_host" },
        { typeid (clap_plugin_t).name(), "clap_plugin" },
        { typeid (clap_plugin_factory_t).name(), "clap_plugin_factory" },
        { typeid (clap_plugin_entry_t).name(), "clap_plugin_entry" },
        { typeid (clap_event_header_t).name(), "clap_event_header" },
        { typeid (clap_event_param_value_t).name(), "clap_event_param_value" },
        { typeid (clap_event_param_mod_t).name(), "clap_event_param_mod" },
        { typeid (clap_event_param_gesture_t).name(), "clap_event_param_gesture" },
        { typeid (clap_event_transport_t).name(), "clap_event_transport" },
        { typeid (clap_input_events_t).name(), "clap_input_events" },
        { typeid (clap_output_events_t).name(), "clap_output_events" },
        { typeid (clap_audio_buffer_t).name(), "clap_audio_buffer" },
        { typeid (clap_process_t).name(), "clap_process" },
        { typeid (clap_istream_t).name(), "clap_istream" },
        { typeid (clap_ostream_t).name(), "clap_ostream" },
        { typeid (clap_audio_port_info_t).name(), "clap_audio_port_info" },
        { typeid (clap_plugin_audio_ports_t).name(), "clap_plugin_audio_ports" },
        { typeid (clap_host_audio_ports_t).name(), "clap_host_audio_ports" },
        { typeid (clap_audio_ports_config_t).name(), "clap_audio_ports_config" },
        { typeid (clap_plugin_audio_ports_config_t).name(), "clap_plugin_audio_ports_config" },
        { typeid (clap_audio_port_configuration_request_t).name(), "clap_audio_port_configuration_request" },
        { typeid (clap_plugin_configurable_audio_ports_t).name(), "clap_plugin_configurable_audio_ports" },
        { typeid (clap_param_info_t).name(), "clap_param_info" },
        { typeid (clap_plugin_params_t).name(), "clap_plugin_params" },
        { typeid (clap_host_params_t).name(), "clap_host_params" },
        { typeid (clap_plugin_state_t).name(), "clap_plugin_state" },
        { typeid (clap_host_state_t).name(), "clap_host_state" },
        { typeid (clap_plugin_latency_t).name(), "clap_plugin_latency" },
        { typeid (clap_host_latency_t).name(), "clap_host_latency" },
        { typeid (clap_plugin_tail_t).name(), "clap_plugin_tail" },
        { typeid (clap_host_tail_t).name(), "clap_host_tail" },
        { typeid (clap_window_t).name(), "clap_window" },
        { typeid (clap_gui_resize_hints_t).name(), "clap_gui_resize_hints" },
        { typeid (clap_plugin_gui_t).name(), "clap_plugin_gui" },
        { typeid (clap_host_gui_t).name(), "clap_host_gui" },
        { typeid (clap_plugin_timer_support_t).name(), "clap_plugin_timer_support" },
        { typeid (clap_host_timer_support_t).name(), "clap_host_timer_support" },
        { typeid (clap_plugin_posix_fd_support_t).name(), "clap_plugin_posix_fd_support" },
        { typeid (clap_host_posix_fd_support_t).name(), "clap_host_posix_fd_support" },
        { typeid (clap_host_log_t).name(), "clap_host_log" },
        { typeid (clap_host_thread_check_t).name(), "clap_host_thread_check" },
    };

    // In the Itanium scheme a global-scope name mangles as its length followed by the name, so
    // "clap_plugin" must read "11clap_plugin"; a namespaced type would carry an N…E wrapper and
    // fail here.
    for (const auto& [mangled, tag] : structs)
        EXPECT_EQ (std::string (mangled), std::to_string (std::strlen (tag)) + tag);

    // Whole signatures, the scalar typedefs included (clap_id is uint32_t, the process status int32_t).
    const auto functionType = [] (const auto member) { return std::string (typeid (std::remove_pointer_t<decltype (member)>).name()); };
    // F…E encloses a function type, b is bool and PK a pointer to const, so this reads bool(const
    // clap_plugin*).
    EXPECT_EQ (functionType (clap_plugin_t {}.init), "FbPK11clap_pluginE");
    // i is int, the process status type, taking a const clap_plugin* and a const clap_process*.
    EXPECT_EQ (functionType (clap_plugin_t {}.process), "FiPK11clap_pluginPK12clap_processE");
    EXPECT_EQ (functionType (clap_plugin_factory_t {}.create_plugin), "FPK11clap_pluginPK19clap_plugin_factoryPK9clap_hostPKcE");
    EXPECT_EQ (functionType (clap_plugin_entry_t {}.get_factory), "FPKvPKcE");
    EXPECT_EQ (functionType (clap_plugin_params_t {}.flush), "FvPK11clap_pluginPK17clap_input_eventsPK18clap_output_eventsE");
    // j is unsigned int (clap_id and the buffer size) and d is double, with Pc a plain char* for
    // the output text.
    EXPECT_EQ (functionType (clap_plugin_params_t {}.value_to_text), "FbPK11clap_pluginjdPcjE");
    EXPECT_EQ (functionType (clap_plugin_gui_t {}.set_parent), "FbPK11clap_pluginPK11clap_windowE");
    EXPECT_EQ (functionType (clap_plugin_state_t {}.load), "FbPK11clap_pluginPK12clap_istreamE");
    // The timer period and the returned id pointer both mangle as unsigned int, j and Pj.
    EXPECT_EQ (functionType (clap_host_timer_support_t {}.register_timer), "FbPK9clap_hostjPjE");
    // The severity level mangles as a plain int, i, between the host pointer and the const char*
    // message.
    EXPECT_EQ (functionType (clap_host_log_t {}.log), "FvPK9clap_hostiPKcE");
}

TEST_F (ClapHostTest, EntryAndFactoryOfferExactlyTheProduct)
{
    // Major 1 with minor at least 2; the descriptor's own version is checked separately with
    // isCompatible.
    EXPECT_EQ (module->entry->clap_version.major, 1u);
    EXPECT_GE (module->entry->clap_version.minor, 2u);
    // Only the plug-in factory is offered: an unknown factory id and a null id both return null.
    EXPECT_EQ (module->entry->get_factory ("clap.preset-discovery-factory/2"), nullptr);
    EXPECT_EQ (module->entry->get_factory (nullptr), nullptr);

    const auto* factory = module->factory;
    // Exactly one plug-in; index 1 is already out of range and must give null, not a stale
    // descriptor.
    ASSERT_EQ (factory->get_plugin_count (factory), 1u);
    EXPECT_EQ (factory->get_plugin_descriptor (factory, 1), nullptr);

    const auto* descriptor = factory->get_plugin_descriptor (factory, 0);
    ASSERT_NE (descriptor, nullptr);
    EXPECT_TRUE (isCompatible (descriptor->clap_version));
    EXPECT_STREQ (descriptor->id, "com.fenwarp-audio.kestrelwave");
    EXPECT_STREQ (descriptor->name, "Kestrelwave");
    EXPECT_STREQ (descriptor->vendor, "Fenwarp Audio LLC");
    EXPECT_STREQ (descriptor->version, "6.0.8.1");

    std::vector<std::string> features;
    // The features array is null-terminated; the loop also tolerates a null array by collecting
    // nothing.
    for (auto* const* feature = descriptor->features; feature != nullptr && *feature != nullptr; ++feature)
        features.emplace_back (*feature);

    EXPECT_EQ (features, (std::vector<std::string> { "audio-effect", "equalizer", "compressor", "stereo" }));

    // An unknown plug-in id and a null host are both refused with null rather than an instance.
    EXPECT_EQ (factory->create_plugin (factory, host.clapHost(), "com.fenwarp-audio.other"), nullptr);
    EXPECT_EQ (factory->create_plugin (factory, nullptr, descriptor->id), nullptr);

    // Nothing but clap_entry leaves the module.
    EXPECT_EQ (module->symbol ("_Z18createPluginFilterv"), nullptr);
    EXPECT_EQ (module->symbol ("createPluginFilter"), nullptr);
}

TEST_F (ClapHostTest, OffersItsExtensionsWithNoLatencyAndNoTail)
{
    PluginInstance instance (*module, host);
    ASSERT_TRUE (instance.isValid());

    // Both the current and the compatibility id of configurable audio ports are required, along
    // with every other extension listed.
    for (const char* id : { ids::audioPorts, ids::audioPortsConfig, ids::configurableAudioPorts, ids::configurableAudioPortsCompat,
                            ids::params, ids::state, ids::latency, ids::tail, ids::gui, ids::timerSupport, ids::posixFdSupport })
        EXPECT_NE (instance.plugin->get_extension (instance.plugin, id), nullptr) << id;

    // An extension that is not implemented and a null id both answer null.
    EXPECT_EQ (instance.plugin->get_extension (instance.plugin, "clap.note-ports"), nullptr);
    EXPECT_EQ (instance.plugin->get_extension (instance.plugin, nullptr), nullptr);

    const auto* latency = instance.extension<clap_plugin_latency_t> (ids::latency);
    const auto* tail = instance.extension<clap_plugin_tail_t> (ids::tail);

    // Latency is queried both before activate and after it, since a host may ask at either point;
    // both must read zero.
    EXPECT_EQ (latency->get (instance.plugin), 0u);
    ASSERT_TRUE (instance.plugin->activate (instance.plugin, 48000.0, 1, 512));
    EXPECT_EQ (latency->get (instance.plugin), 0u);
    EXPECT_EQ (tail->get (instance.plugin), 0u);
    instance.plugin->deactivate (instance.plugin);
}

TEST_F (ClapHostTest, AudioPortsAreAStereoPairAndAStereoSidechain)
{
    PluginInstance instance (*module, host);
    ASSERT_TRUE (instance.isValid());

    const auto* ports = instance.extension<clap_plugin_audio_ports_t> (ids::audioPorts);
    // Two inputs (main and sidechain) against one output, with the first index past each count
    // refused.
    ASSERT_EQ (ports->count (instance.plugin, true), 2u);
    ASSERT_EQ (ports->count (instance.plugin, false), 1u);

    clap_audio_port_info_t unused {};
    EXPECT_FALSE (ports->get (instance.plugin, 2, true, &unused));
    EXPECT_FALSE (ports->get (instance.plugin, 1, false, &unused));

    const auto input = portInfo (instance, 0, true);
    const auto sidechain = portInfo (instance, 1, true);
    const auto output = portInfo (instance, 0, false);

    EXPECT_STREQ (input.name, "Input");
    EXPECT_EQ (input.flags & audioPortIsMain, audioPortIsMain);
    EXPECT_EQ (input.channel_count, 2u);
    EXPECT_STREQ (input.port_type, "stereo");
    // The main input is declared in-place with the output, by the output's id.
    EXPECT_EQ (input.in_place_pair, output.id);

    EXPECT_STREQ (sidechain.name, "Sidechain");
    // The sidechain must not carry the main flag, or a host could route the track's audio into it.
    EXPECT_EQ (sidechain.flags & audioPortIsMain, 0u);
    EXPECT_EQ (sidechain.channel_count, 2u);
    EXPECT_STREQ (sidechain.port_type, "stereo");
    EXPECT_NE (sidechain.id, input.id);

    EXPECT_STREQ (output.name, "Output");
    EXPECT_EQ (output.flags & audioPortIsMain, audioPortIsMain);
    EXPECT_EQ (output.channel_count, 2u);
    // No 64-bit support is announced, so hosts send 32-bit float buffers as AudioBlock does.
    EXPECT_EQ ((output.flags & audioPortSupports64Bits), 0u);
}

TEST_F (ClapHostTest, HostCanAskForMonoThroughConfigurableAudioPorts)
{
    PluginInstance instance (*module, host);
    ASSERT_TRUE (instance.isValid());

    const auto* configurable = instance.extension<clap_plugin_configurable_audio_ports_t> (ids::configurableAudioPorts);
    // Both extension ids must resolve to one and the same table.
    ASSERT_EQ (configurable, instance.extension<clap_plugin_configurable_audio_ports_t> (ids::configurableAudioPortsCompat));

    struct Case
    {
        const char* what;
        std::vector<clap_audio_port_configuration_request_t> requests;
        bool accepted;
    };

    // Each request is {is input, port index, channel count, port type, details}. The four refused
    // cases precede the accepted ones, so any partial change a refusal left behind would show in
    // the port checks that follow.
    const std::vector<Case> cases {
        { "main input and output differ", { { true, 0, 1, ids::portMono, nullptr }, { false, 0, 2, ids::portStereo, nullptr } }, false },
        { "six channels", { { true, 0, 6, nullptr, nullptr } }, false },
        { "type does not match the count", { { true, 0, 1, ids::portStereo, nullptr } }, false },
        { "no such port", { { true, 2, 2, nullptr, nullptr } }, false },
        { "mono sidechain", { { true, 1, 1, ids::portMono, nullptr } }, true },
        { "mono main input", { { true, 0, 1, ids::portMono, nullptr } }, true },
    };

    // can_apply and apply must agree: a request that can be applied is applied, and a refused one
    // changes nothing.
    for (const auto& c : cases)
    {
        const auto count = static_cast<uint32_t> (c.requests.size());
        EXPECT_EQ (configurable->can_apply_configuration (instance.plugin, c.requests.data(), count), c.accepted) << c.what;
        EXPECT_EQ (configurable->apply_configuration (instance.plugin, c.requests.data(), count), c.accepted) << c.what;
    }

    // The output follows the main input; the sidechain keeps its own setting.
    EXPECT_EQ (portInfo (instance, 0, true).channel_count, 1u);
    EXPECT_STREQ (portInfo (instance, 0, true).port_type, "mono");
    EXPECT_EQ (portInfo (instance, 0, false).channel_count, 1u);
    EXPECT_EQ (portInfo (instance, 1, true).channel_count, 1u);

    ASSERT_TRUE (instance.plugin->activate (instance.plugin, 48000.0, 1, 256));

    const clap_audio_port_configuration_request_t stereo { true, 0, 2, nullptr, nullptr };
    // Configuration changes are refused while the instance is active, and the mono layout stays in
    // place for the run below.
    EXPECT_FALSE (configurable->apply_configuration (instance.plugin, &stereo, 1)) << "no changes while active";

    // Twenty 256-frame blocks on one channel, measured from block 4, check the mono layout still
    // passes a 1 kHz tone at unity gain.
    const auto run = runSine (instance.plugin, 48000.0, 256, 20, 1, {}, 4);
    EXPECT_TRUE (run.allProcessed);
    EXPECT_TRUE (run.allFinite);
    EXPECT_NEAR (run.gain(), 1.0, 0.02);
    instance.plugin->deactivate (instance.plugin);
}

TEST_F (ClapHostTest, HostCanSelectMonoOrStereoFromThePortConfigurations)
{
    PluginInstance instance (*module, host);
    ASSERT_TRUE (instance.isValid());

    const auto* configs = instance.extension<clap_plugin_audio_ports_config_t> (ids::audioPortsConfig);
    // Two fixed configurations, stereo at index 0 and mono at index 1, with index 2 out of range.
    ASSERT_EQ (configs->count (instance.plugin), 2u);

    clap_audio_ports_config_t stereo {}, mono {};
    ASSERT_TRUE (configs->get (instance.plugin, 0, &stereo));
    ASSERT_TRUE (configs->get (instance.plugin, 1, &mono));
    EXPECT_FALSE (configs->get (instance.plugin, 2, &mono));

    EXPECT_STREQ (stereo.name, "Stereo");
    EXPECT_EQ (stereo.main_input_channel_count, 2u);
    EXPECT_EQ (stereo.main_output_channel_count, 2u);
    // The stereo configuration counts the sidechain among its inputs, hence two input ports.
    EXPECT_EQ (stereo.input_port_count, 2u);
    EXPECT_STREQ (mono.name, "Mono");
    EXPECT_EQ (mono.main_input_channel_count, 1u);
    EXPECT_STREQ (mono.main_output_port_type, "mono");

    // Selecting by the configuration's id, not its index, switches both the main input and the
    // output to one channel.
    ASSERT_TRUE (configs->select (instance.plugin, mono.id));
    EXPECT_EQ (portInfo (instance, 0, true).channel_count, 1u);
    EXPECT_EQ (portInfo (instance, 0, false).channel_count, 1u);

    ASSERT_TRUE (configs->select (instance.plugin, stereo.id));
    EXPECT_EQ (portInfo (instance, 0, false).channel_count, 2u);
    // An id that names no configuration is refused.
    EXPECT_FALSE (configs->select (instance.plugin, 7));
}

//==============================================================================
TEST_F (ClapHostTest, ParametersMatchTheParameterTable)
{
    PluginInstance instance (*module, host);
    ASSERT_TRUE (instance.isValid());

    const auto* params = instance.extension<clap_plugin_params_t> (ids::params);
    const auto expected = expectedParameters();
    // Both the table and the plug-in must have 184 entries, which also fixes the loop bound below.
    ASSERT_EQ (expected.size(), 184u);
    ASSERT_EQ (params->count (instance.plugin), 184u);

    std::set<clap_id> seen;

    for (uint32_t i = 0; i < 184; ++i)
    {
        const auto& want = expected[i];
        clap_param_info_t info {};
        ASSERT_TRUE (params->get_info (instance.plugin, i, &info)) << i;

        EXPECT_EQ (info.id, idOf (want.stringId)) << want.stringId;
        // The hash must not collide between any two string ids; insert reports a repeat through
        // its second member.
        EXPECT_TRUE (seen.insert (info.id).second) << "duplicate id for " << want.stringId;
        EXPECT_NE (info.id, invalidId);
        EXPECT_EQ (info.name, want.name);
        EXPECT_STREQ (info.module, "");
        EXPECT_DOUBLE_EQ (info.min_value, want.minimum) << want.stringId;
        EXPECT_DOUBLE_EQ (info.max_value, want.maximum) << want.stringId;
        // Relative tolerance of 1e-4 with a floor of 1: a default of 1000 allows ±0.1, one of 0.5
        // allows ±0.0001.
        EXPECT_NEAR (info.default_value, want.defaultValue, 1.0e-4 * std::max (1.0, std::abs (want.defaultValue))) << want.stringId;

        EXPECT_NE (info.flags & paramIsAutomatable, 0u) << want.stringId;
        EXPECT_EQ ((info.flags & paramIsStepped) != 0, want.stepped) << want.stringId;
        EXPECT_EQ ((info.flags & paramIsEnum) != 0, want.isEnum) << want.stringId;
        // None of these flags may be set on any parameter, so hosts neither hide nor lock any,
        // none acts as the host's bypass, and none accepts per-voice or per-note modulation.
        EXPECT_EQ (info.flags & (paramIsHidden | paramIsReadonly | paramIsBypass | paramIsModulatable), 0u);

        // Before any change the current value must equal the announced default under the same
        // tolerance.
        EXPECT_NEAR (valueOf (instance, info.id), info.default_value, 1.0e-4 * std::max (1.0, std::abs (info.default_value))) << want.stringId;
    }

    clap_param_info_t unused {};
    // The first index past the count is refused, as is get_value for an id no parameter hashes to.
    EXPECT_FALSE (params->get_info (instance.plugin, 184, &unused));

    double unusedValue = 0.0;
    EXPECT_FALSE (params->get_value (instance.plugin, 12345u, &unusedValue));
}

TEST_F (ClapHostTest, ParameterIdsAreTheSameInEveryLoad)
{
    // Creates a new instance from whatever module is loaded at the time, so the second call reads
    // the freshly loaded module.
    const auto collect = [this]
    {
        std::vector<clap_id> result;
        PluginInstance instance (*module, host);
        const auto* params = instance.extension<clap_plugin_params_t> (ids::params);

        for (uint32_t i = 0; i < params->count (instance.plugin); ++i)
        {
            clap_param_info_t info {};
            params->get_info (instance.plugin, i, &info);
            result.push_back (info.id);
        }

        return result;
    };

    const auto first = collect();
    // A full unload and reload, so ids computed at load time would show any dependence on state
    // kept between loads.
    module.reset();
    module = std::make_unique<ClapModule> (modulePath());
    ASSERT_TRUE (module->isLoaded());
    const auto second = collect();

    // Checked before comparing so that the fixed indices below, the last being 183, are in range.
    ASSERT_EQ (first.size(), 184u);
    EXPECT_EQ (first, second);

    // Saved projects refer to these numbers: they never change.
    EXPECT_EQ (first[0], 0x43d7b9ddu);   // rootNote
    EXPECT_EQ (first[2], 0x992e80c4u);   // masterMakeup
    EXPECT_EQ (first[183], 0x11516744u); // band4DynEQRelease
}

TEST_F (ClapHostTest, ValuesConvertToAndFromTextThroughTheParameters)
{
    PluginInstance instance (*module, host);
    ASSERT_TRUE (instance.isValid());
    const auto* params = instance.extension<clap_plugin_params_t> (ids::params);

    struct Case
    {
        const char* stringId;
        double value;
        const char* text;
    };

    // The value, the text the plug-in must produce for it, and back again: choices name their
    // entry, booleans read On or Off, decibels show one decimal and integers read as plain
    // numbers.
    const std::vector<Case> cases {
        { "rootNote", 0.0, "C" },
        { "rootNote", 11.0, "B" },
        { "rootNote", 6.0, "F#" },
        { "antiKeyIntervalMode", 2.0, "Min 2nd + Tritone" },
        { "globalBypass", 1.0, "On" },
        { "globalBypass", 0.0, "Off" },
        { "masterMakeup", 6.0, "6.0" },
        { "masterMakeup", -12.0, "-12.0" },
        { "band0Mode", 0.0, "HPF" },
        { "band3FilterSlope", 6.0, "128" },
        { "antiKeyCustomMask", 17.0, "17" },
    };

    // Each case goes value to text and text back to value, so text_to_value must accept exactly
    // what value_to_text produced.
    for (const auto& c : cases)
    {
        char text[64] {};
        ASSERT_TRUE (params->value_to_text (instance.plugin, idOf (c.stringId), c.value, text, sizeof (text))) << c.stringId;
        EXPECT_STREQ (text, c.text) << c.stringId << " " << c.value;

        double back = -999.0;
        ASSERT_TRUE (params->text_to_value (instance.plugin, idOf (c.stringId), c.text, &back)) << c.stringId;
        EXPECT_NEAR (back, c.value, 1.0e-5) << c.stringId << " '" << c.text << "'";
    }

    // Text that names no choice is refused rather than read as the first choice.
    double unchanged = -1.0;
    // Failure must leave the output untouched; the check after the second call shows neither wrote
    // to it.
    EXPECT_FALSE (params->text_to_value (instance.plugin, idOf ("rootNote"), "H", &unchanged));
    EXPECT_FALSE (params->text_to_value (instance.plugin, idOf ("band0Mode"), "", &unchanged));
    EXPECT_EQ (unchanged, -1.0);

    // A short buffer is filled, terminated and never overrun.
    char small[8];
    // Fill with a marker so any byte written past the given size would show.
    std::memset (small, 'x', sizeof (small));
    // With a size of 5 the plug-in may write four characters and the terminator; strlen 4 shows
    // truncation, and small[5], just past the stated size, must still hold the marker.
    ASSERT_TRUE (params->value_to_text (instance.plugin, idOf ("antiKeyIntervalMode"), 0.0, small, 5));
    EXPECT_EQ (std::strlen (small), 4u);
    EXPECT_EQ (small[5], 'x');

    char unused[16];
    // An unknown id and a null buffer are refused rather than written through.
    EXPECT_FALSE (params->value_to_text (instance.plugin, 0x1234u, 0.0, unused, sizeof (unused)));
    EXPECT_FALSE (params->value_to_text (instance.plugin, idOf ("rootNote"), 0.0, nullptr, 0));
}

//==============================================================================
TEST_F (ClapHostTest, ProcessesAtBothRatesWithAnyBlockSize)
{
    PluginInstance instance (*module, host);
    ASSERT_TRUE (instance.isValid());

    for (const double rate : { 44100.0, 48000.0 })
    {
        // Activated once per rate with a 32..4096 frame range; every block size below is sent to
        // the same activation.
        ASSERT_TRUE (instance.plugin->activate (instance.plugin, rate, 32, 4096));

        // 500 is deliberately not a power of two, to catch code that assumes block sizes are.
        for (const uint32_t block : { 32u, 64u, 128u, 256u, 500u, 512u, 1024u, 2048u, 4096u })
        {
            // About 16384 frames per size with at least four blocks: 32 frames give 512 blocks,
            // 500 give 32, 4096 give 4. Measuring from a quarter of the way skips settling.
            const int blocks = static_cast<int> (juce::jmax (4u, 16384u / block));
            const auto run = runSine (instance.plugin, rate, block, blocks, 2, {}, blocks / 4);
            EXPECT_TRUE (run.allProcessed) << rate << " Hz, " << block;
            EXPECT_TRUE (run.allFinite) << rate << " Hz, " << block;
            EXPECT_NEAR (run.gain(), 1.0, 0.02) << rate << " Hz, " << block << " frames: the default patch keeps a 1 kHz tone's level";
        }

        // An empty block is valid too.
        const auto empty = runSine (instance.plugin, rate, 0, 2);
        EXPECT_TRUE (empty.allProcessed);

        instance.plugin->deactivate (instance.plugin);
    }
}

TEST_F (ClapHostTest, BlocksLargerThanAnnouncedAreProcessedWhole)
{
    PluginInstance instance (*module, host);
    ASSERT_TRUE (instance.isValid());
    // Activated for at most 64 frames, yet fed 4096-frame blocks below.
    ASSERT_TRUE (instance.plugin->activate (instance.plugin, 48000.0, 1, 64));

    std::thread audioThread ([&]
    {
        ASSERT_TRUE (instance.plugin->start_processing (instance.plugin));
        AudioBlock block (2, 4096);

        for (uint32_t i = 0; i < 4096; ++i)
            block.input[0][i] = block.input[1][i] = static_cast<float> (0.25 * std::sin (2.0 * M_PI * 1000.0 * i / 48000.0));

        InputEventList in;
        OutputEventList out;

        // Three identical rounds on the same buffers; only the last round's output is inspected.
        for (int round = 0; round < 3; ++round)
        {
            auto process = block.process (in.events(), out.events());
            ASSERT_EQ (instance.plugin->process (instance.plugin, &process), processContinue);
        }

        // Every frame was written, the last as well as the first.
        double tailEnergy = 0.0;
        // The last quarter of channel 1: a plug-in that processed only the announced 64 frames, or
        // stopped early on either channel, would leave it near zero. A 0.25 sine at unity gives
        // about 1024 × 0.03125 = 32, well above the threshold.
        for (uint32_t i = 3072; i < 4096; ++i)
            tailEnergy += static_cast<double> (block.output[1][i]) * block.output[1][i];

        EXPECT_GT (tailEnergy, 1.0);
        instance.plugin->stop_processing (instance.plugin);
    });

    audioThread.join();
    instance.plugin->deactivate (instance.plugin);
}

TEST_F (ClapHostTest, MasterMakeupEventRaisesTheLevelBySixDecibels)
{
    // Each measurement uses a fresh instance so the plain run is not affected by the raised one.
    const auto measure = [this] (bool withMakeup)
    {
        PluginInstance instance (*module, host);
        EXPECT_TRUE (instance.plugin->activate (instance.plugin, 48000.0, 1, 512));

        // Sixty 512-frame blocks, the event at sample 100 of block 2, the energies from block 30
        // on so the level has settled after the change.
        auto run = runSine (instance.plugin, 48000.0, 512, 60, 2, [withMakeup] (int block, InputEventList& events)
        {
            if (withMakeup && block == 2)
                events.addParamValue (100, idOf ("masterMakeup"), 6.0);
        }, 30);

        // The event must also show up in the parameter's value, and the plain run must leave it at
        // 0.
        EXPECT_DOUBLE_EQ (valueOf (instance, idOf ("masterMakeup")), withMakeup ? 6.0 : 0.0);
        instance.plugin->deactivate (instance.plugin);
        return run;
    };

    const auto plain = measure (false);
    const auto raised = measure (true);
    ASSERT_TRUE (plain.allProcessed && raised.allProcessed);
    ASSERT_TRUE (raised.allFinite);

    // The host's own change is not sent back to it.
    for (const auto& event : raised.outputEvents)
        EXPECT_FALSE (event.type == eventParamValue && event.paramId == idOf ("masterMakeup"));

    // The raised run must differ from its input somewhere, or the level comparison would be
    // against an untouched signal.
    EXPECT_FALSE (raised.outputIsInput);

    // +6 dB is a factor of 10^(6/20) ≈ 1.995 on the amplitude ratio.
    EXPECT_NEAR (raised.gain() / plain.gain(), std::pow (10.0, 6.0 / 20.0), 0.01);
    EXPECT_NEAR (raised.gain(), 1.995, 0.04);
}

TEST_F (ClapHostTest, ParameterEventsApplyInFlushAndInProcess)
{
    PluginInstance instance (*module, host);
    ASSERT_TRUE (instance.isValid());
    const auto* params = instance.extension<clap_plugin_params_t> (ids::params);

    struct Case
    {
        const char* stringId;
        double sent;
        double expected;
    };

    // Each case pairs a sent value with what the plug-in must hold after it.
    const std::vector<Case> cases {
        { "band0Gain", 3.5, 3.5 },
        { "rootNote", 4.9, 4.0 },        // stepped: truncated
        { "masterMakeup", 100.0, 12.0 }, // clamped into the range
        { "globalBypass", 1.0, 1.0 },
        { "band2FreqHz", 2500.0, 2500.0 },
    };

    // Not active: the host flushes on its main thread.
    {
        InputEventList in;
        OutputEventList out;

        for (const auto& c : cases)
            in.addParamValue (0, idOf (c.stringId), c.sent);

        // An id no parameter hashes to is placed among the real events; it must not stop the
        // events after it or any before it.
        in.addParamValue (0, 0xdeadbeefu, 1.0); // unknown ids are ignored
        params->flush (instance.plugin, in.events(), out.events());

        for (const auto& c : cases)
            EXPECT_NEAR (valueOf (instance, idOf (c.stringId)), c.expected, 1.0e-3) << c.stringId;

        // Changes the host made itself must not come back as value events for the same parameters.
        for (const auto& event : out.recorded)
            for (const auto& c : cases)
                EXPECT_FALSE (event.type == eventParamValue && event.paramId == idOf (c.stringId)) << "echoed " << c.stringId;
    }

    // Active but not processing: the flush comes from the audio thread.
    ASSERT_TRUE (instance.plugin->activate (instance.plugin, 48000.0, 1, 256));

    // While active, a flush outside processing comes from the audio thread, as hosts do between
    // process calls.
    std::thread audioThread ([&]
    {
        InputEventList in;
        OutputEventList out;
        in.addParamValue (0, idOf ("band0Gain"), -6.0);
        params->flush (instance.plugin, in.events(), out.events());
    });

    audioThread.join();
    EXPECT_DOUBLE_EQ (valueOf (instance, idOf ("band0Gain")), -6.0);

    // In process, events anywhere in the block (the last one wins).
    const auto run = runSine (instance.plugin, 48000.0, 256, 3, 2, [] (int block, InputEventList& events)
    {
        if (block == 1)
        {
            events.addParamValue (0, idOf ("band1Q"), 2.0);
            events.addParamValue (128, idOf ("band1Q"), 3.0);
            events.addParamValue (255, idOf ("band1Q"), 4.0);
            events.addTransport (17, 128.0, true);
        }
    });

    EXPECT_TRUE (run.allProcessed);
    // The value read after the run is the last one sent in the block, at frame 255.
    EXPECT_NEAR (valueOf (instance, idOf ("band1Q")), 4.0, 1.0e-4);
    instance.plugin->deactivate (instance.plugin);
}

//==============================================================================
namespace
{
// Equal-tempered frequency from the note number (octave + 1) × 12 + pitch class with A4 = 69 = 440
// Hz: noteHz(5, 5) is note 77, 8 semitones above A4, about 698.46 Hz; noteHz(7, 1) is note 31,
// about 49.0 Hz.
double noteHz (int pitchClass, int octave)
{
    return 440.0 * std::pow (2.0, ((octave + 1) * 12 + pitchClass - 69) / 12.0);
}

// What the plug-in has left to report, from a flush on an audio thread as an active plug-in needs.
std::vector<RecordedEvent> flushOnAnAudioThread (const PluginInstance& instance, const InputEventList& in = {})
{
    OutputEventList out;
    // The list of events defaults to empty, so a bare call only collects what the plug-in still
    // has queued for the host.
    std::thread audio ([&] { instance.extension<clap_plugin_params_t> (ids::params)->flush (instance.plugin, in.events(), out.events()); });
    audio.join();
    return out.recorded;
}
} // namespace

// A root note that the host sends moves the bands it did not send after it, in the same block
// or flush; the moves are the host's doing: the host is told of them with events it must not
// record, and its project is not marked modified.
TEST_F (ClapHostTest, AHostsRootChangeMovesOnlyTheBandsItDidNotSendAfterIt)
{
    struct Event
    {
        uint32_t time;
        const char* stringId;
        double value;
    };

    struct Case
    {
        const char* what;
        std::vector<Event> events;
        bool inFlush;
        double expectedBand0;
    };

    // Band 0 at 100 Hz when the root moves 5 semitones from C to F shifts by 2^(5/12), to about
    // 133.48 Hz.
    const double band0MovedToF = 100.0 * std::pow (2.0, 5.0 / 12.0);
    // Each case: a label, the events, whether they go through a flush or a block, and where band 0
    // must end. Only when the band event precedes the root event does band 0 follow the root; a
    // band value sent at or after the root's time wins.
    const std::vector<Case> cases {
        { "process: root, then band at the same time", { { 0, "rootNote", 5.0 }, { 0, "band0FreqHz", 100.0 } }, false, 100.0 },
        { "process: root, then band later in the block", { { 0, "rootNote", 5.0 }, { 128, "band0FreqHz", 100.0 } }, false, 100.0 },
        { "process: band, then root later in the block", { { 0, "band0FreqHz", 100.0 }, { 128, "rootNote", 5.0 } }, false, band0MovedToF },
        { "flush: root, then band", { { 0, "rootNote", 5.0 }, { 0, "band0FreqHz", 100.0 } }, true, 100.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PluginInstance instance (*module, host);
        ASSERT_TRUE (instance.isValid());
        ASSERT_TRUE (instance.plugin->activate (instance.plugin, 48000.0, 1, 256));
        // Recorded per case because the host and its counter are shared by every instance in the
        // test.
        const int dirtyBefore = host.markDirtyCalls;

        const auto addEvents = [&c] (InputEventList& list)
        {
            for (const auto& event : c.events)
                list.addParamValue (event.time, idOf (event.stringId), event.value);
        };

        std::vector<RecordedEvent> reported;

        if (c.inFlush)
        {
            InputEventList in;
            addEvents (in);
            reported = flushOnAnAudioThread (instance, in);
        }
        else
        {
            // Two blocks, the events only in the first; the second gives the plug-in a block in
            // which to report.
            const auto run = runSine (instance.plugin, 48000.0, 256, 2, 2, [&] (int block, InputEventList& in)
            {
                if (block == 0)
                    addEvents (in);
            });
            EXPECT_TRUE (run.allProcessed);
            reported = run.outputEvents;
        }

        // The bands move one after the other; the last one ends the move.
        EXPECT_TRUE (host.pumpUntil (instance.plugin, [&] { return std::abs (valueOf (instance, idOf ("band4FreqHz")) - noteHz (5, 5)) < 1.0e-2; }));
        EXPECT_NEAR (valueOf (instance, idOf ("band0FreqHz")), c.expectedBand0, 1.0e-2);

        // Bands 2 to 4 land on F in octaves 3 to 5; band 0 is checked against the case's
        // expectation and band 1 is not checked.
        for (int band = 2; band < 5; ++band)
            EXPECT_NEAR (valueOf (instance, idOf ("band" + std::to_string (band) + "FreqHz")), noteHz (5, band + 1), 1.0e-2) << "band " << band;

        // The moves reach the host with the next flush or block, none to be recorded.
        EXPECT_TRUE (host.pumpUntil (instance.plugin, [&]
        {
            const auto more = flushOnAnAudioThread (instance);
            reported.insert (reported.end(), more.begin(), more.end());
            return std::count_if (reported.begin(), reported.end(), [] (const RecordedEvent& e) { return e.type == eventParamValue; }) >= 4;
        }));

        for (const auto& event : reported)
        {
            if (event.type == eventParamValue)
            {
                // Every value event, whichever parameter it is for, must carry the don't-record
                // flag, so a host's automation stays as the host wrote it.
                EXPECT_NE (event.flags & eventDontRecord, 0u) << "value event of parameter " << event.paramId << " may be recorded";
            }
        }

        // Lets any delayed notification run for 300 ms before checking the host was not asked to
        // mark its project modified.
        host.pump (instance.plugin, 300ms);
        EXPECT_EQ (host.markDirtyCalls.load(), dirtyBefore) << "the host's own change marked the project modified";
        instance.plugin->deactivate (instance.plugin);
    }
}

// A host's root change in a block is heard from that block on, whatever the pace of the render:
// blocks back to back on one thread (an export), one thread per block, or at real-time pace, and
// however often it is repeated. Body's gain is raised so that where Body sits is heard; the
// host's view of Body's frequency then follows to what is heard.
TEST_F (ClapHostTest, ARootChangeIsHeardFromItsBlockWhateverThePaceOfTheRender)
{
    // 120 blocks of 512 frames at 48 kHz, the root changing at block 40, so the first difference
    // must fall in frames 20480 to 20991.
    constexpr uint32_t blockSize = 512;
    constexpr int blocks = 120, changeAt = 40;
    constexpr double rate = 48000.0;

    using Pace = kestrelwave::testing::RenderPace;
    using kestrelwave::testing::renderBlocksAtPace;

    // One rendering on a fresh instance: a 55 Hz sine, band 0's gain raised by 12 dB in block 0
    // and, if asked, the root moved to G in block changeAt. Returns channel 0 of every block,
    // concatenated.
    const auto render = [&] (Pace pace, bool changeRoot)
    {
        PluginInstance instance (*module, host);
        EXPECT_TRUE (instance.plugin->activate (instance.plugin, rate, 1, blockSize));
        const auto* plugin = instance.plugin;
        std::vector<float> rendered;
        AudioBlock block (2, blockSize);
        InputEventList in;
        OutputEventList out;
        uint64_t sample = 0;

        // Called by renderBlocksAtPace for each index in order; sample, in and out are shared
        // between calls, so blocks must not run concurrently.
        const auto processBlock = [&] (int index)
        {
            for (uint32_t i = 0; i < blockSize; ++i, ++sample)
                for (auto& channel : block.input)
                    channel[i] = static_cast<float> (0.25 * std::sin (2.0 * M_PI * 55.0 * static_cast<double> (sample) / rate));

            in.clear();

            if (index == 0)
                in.addParamValue (0, idOf ("band0Gain"), 12.0);

            if (changeRoot && index == changeAt)
                in.addParamValue (0, idOf ("rootNote"), 7.0);

            auto process = block.process (in.events(), out.events());
            EXPECT_EQ (plugin->process (plugin, &process), processContinue);
            rendered.insert (rendered.end(), block.output[0].begin(), block.output[0].end());
        };

        // One block's duration in whole microseconds: 1e6 × 512 / 48000 = 10666.67, truncated to
        // 10666.
        const auto blockDuration = std::chrono::microseconds (static_cast<int> (1.0e6 * blockSize / rate));
        plugin->start_processing (plugin);
        renderBlocksAtPace (pace, blocks, blockDuration, processBlock);
        plugin->stop_processing (plugin);

        // Only after processing has stopped does the test wait for band0FreqHz to reach G1, about
        // 49.0 Hz, so the parameter's value can follow after the audio has already changed.
        if (changeRoot)
        {
            EXPECT_TRUE (host.pumpUntil (plugin, [&] { return std::abs (valueOf (instance, idOf ("band0FreqHz")) - noteHz (7, 1)) < 1.0e-3; }));
        }

        plugin->deactivate (plugin);
        return rendered;
    };

    // The unchanged render gives the baseline for locating where the change is first heard.
    const auto withoutChange = render (Pace::backToBack, false);
    const auto reference = render (Pace::backToBack, true);

    // Comparison is by exact float equality over all samples, so any difference in timing of the
    // change shows.
    for (int again = 0; again < 2; ++again)
        EXPECT_TRUE (render (Pace::backToBack, true) == reference) << "back to back, again";

    EXPECT_TRUE (render (Pace::threadPerBlock, true) == reference) << "a thread per block";
    EXPECT_TRUE (render (Pace::realTime, true) == reference) << "at real-time pace";

    // std::mismatch gives the first sample that differs; divided by the block size that is the
    // block index. Identical renders would give 61440 / 512 = 120, not 40, so this also requires a
    // difference.
    const auto firstDifference = std::mismatch (withoutChange.begin(), withoutChange.end(), reference.begin()).first - withoutChange.begin();
    EXPECT_EQ (firstDifference / static_cast<std::ptrdiff_t> (blockSize), changeAt);
}

// An instance destroyed right after a root change: the follow-up that moves the parameters and
// reports them to the host ends before anything it reaches goes (the sanitizer builds check it).
TEST_F (ClapHostTest, AnInstanceDestroyedRightAfterARootChangeEndsCleanly)
{
    // Forty short lives; even rounds activate and process one 128-frame block carrying the root,
    // odd rounds flush it while inactive. The root is round % 12, so some rounds send 0. No
    // instance is deactivated here: each is torn down by its destructor right after the change.
    for (int round = 0; round < 40; ++round)
    {
        PluginInstance instance (*module, host);
        ASSERT_TRUE (instance.isValid());

        if (round % 2 == 0)
        {
            ASSERT_TRUE (instance.plugin->activate (instance.plugin, 48000.0, 1, 128));
            runSine (instance.plugin, 48000.0, 128, 1, 2, [round] (int, InputEventList& in) { in.addParamValue (0, idOf ("rootNote"), static_cast<double> (round % 12)); });
        }
        else
        {
            setByFlush (instance, { { "rootNote", static_cast<double> (round % 12) } });
        }
    }
}

// A host restoring its project (the plug-in's state, then its own list of every parameter's
// value, root first) leaves the project unmodified and the bands as restored.
TEST_F (ClapHostTest, RestoringAProjectMarksNothingModified)
{
    PluginInstance source (*module, host);
    ASSERT_TRUE (source.isValid());
    // Sets the root to G with band 0 and the makeup also set in the same flush.
    setByFlush (source, { { "rootNote", 7.0 }, { "band0FreqHz", 45.0 }, { "masterMakeup", 2.0 } });

    // The project was saved well after the root change: the bands that follow it have moved.
    ASSERT_TRUE (host.pumpUntil (source.plugin, [&] { return std::abs (valueOf (source, idOf ("band1FreqHz")) - noteHz (7, 2)) < 1.0e-2; }));
    const auto saved = saveState (source);

    const auto* params = source.extension<clap_plugin_params_t> (ids::params);
    InputEventList everyValue;

    // Every parameter's current value in table order, so rootNote at index 0 leads the list and
    // the band values follow it, as a host restoring its automation would send them.
    for (uint32_t i = 0; i < params->count (source.plugin); ++i)
    {
        clap_param_info_t info {};
        ASSERT_TRUE (params->get_info (source.plugin, i, &info));
        everyValue.addParamValue (0, info.id, valueOf (source, info.id));
    }

    PluginInstance restored (*module, host);
    ASSERT_TRUE (restored.isValid());
    const int dirtyBefore = host.markDirtyCalls;

    const int rescansBefore = host.valueRescans;
    // Loading must not ask the host to rescan values, and later the host must not be told the
    // project changed.
    ASSERT_TRUE (loadState (restored, saved));
    EXPECT_EQ (host.valueRescans.load(), rescansBefore);
    ASSERT_TRUE (restored.plugin->activate (restored.plugin, 48000.0, 1, 256));
    // The full list arrives as one flush on an audio thread after activate, then four blocks of
    // processing and 300 ms of the host's loop give any follow-up a chance to run.
    flushOnAnAudioThread (restored, everyValue);
    runSine (restored.plugin, 48000.0, 256, 4);
    host.pump (restored.plugin, 300ms);

    EXPECT_EQ (host.markDirtyCalls.load(), dirtyBefore);
    // Band 0 keeps its restored 45 Hz even though the root arrives before it in the same flush;
    // band 1 matches the source.
    EXPECT_NEAR (valueOf (restored, idOf ("band0FreqHz")), 45.0, 1.0e-2);
    EXPECT_NEAR (valueOf (restored, idOf ("band1FreqHz")), valueOf (source, idOf ("band1FreqHz")), 1.0e-2);
    restored.plugin->deactivate (restored.plugin);
}

//==============================================================================
TEST_F (ClapHostTest, StateSavesAndLoadsThroughTheHostStreams)
{
    PluginInstance instance (*module, host);
    ASSERT_TRUE (instance.isValid());

    // Three values of different kinds, a float, a choice and a band parameter, so the state covers
    // each.
    setByFlush (instance, { { "masterMakeup", 6.0 }, { "rootNote", 7.0 }, { "band4LimCeiling", -15.0 } });

    const auto whole = saveState (instance);
    ASSERT_GT (whole.size(), 100u);
    // The bytes must not depend on how much the stream accepts per write.
    EXPECT_EQ (saveState (instance, 7), whole) << "a stream taking 7 bytes per write receives the same block";

    const auto expectSaved = [&] (const PluginInstance& target, const char* how)
    {
        EXPECT_DOUBLE_EQ (valueOf (target, idOf ("masterMakeup")), 6.0) << how;
        EXPECT_DOUBLE_EQ (valueOf (target, idOf ("rootNote")), 7.0) << how;
        EXPECT_NEAR (valueOf (target, idOf ("band4LimCeiling")), -15.0, 1.0e-4) << how;
    };

    // Moves all three values away from the saved ones so each load visibly restores them.
    const auto change = [&] { setByFlush (instance, { { "masterMakeup", -3.0 }, { "rootNote", 2.0 }, { "band4LimCeiling", -1.0 } }); };

    change();
    const int rescansBefore = host.valueRescans;
    EXPECT_TRUE (loadState (instance, whole));
    expectSaved (instance, "read in one go");
    EXPECT_EQ (host.valueRescans.load(), rescansBefore) << "the host's own load is announced back to it (Qtractor takes that for an edit)";

    change();
    // Loading through 7-byte reads must give the same result as one read.
    EXPECT_TRUE (loadState (instance, whole, 7));
    expectSaved (instance, "read 7 bytes at a time");

    {
        // A fresh instance gets the state in its own scope and is destroyed before the refusal
        // checks.
        PluginInstance fresh (*module, host);
        ASSERT_TRUE (fresh.isValid());
        EXPECT_TRUE (loadState (fresh, whole));
        expectSaved (fresh, "into a fresh instance");
    }

    // What is not a Kestrelwave state is refused, and nothing changes.
    change();
    EXPECT_FALSE (loadState (instance, {}));
    EXPECT_FALSE (loadState (instance, { 'n', 'o', 't', ' ', 'a', ' ', 's', 't', 'a', 't', 'e' }));

    auto truncated = whole;
    truncated.resize (whole.size() / 2);
    EXPECT_FALSE (loadState (instance, truncated));

    // A stream over the whole valid state, 64 bytes per read, that fails part of the way through.
    MemoryInputStream failing (whole, 64);
    failing.failMidway = true;
    EXPECT_FALSE (instance.extension<clap_plugin_state_t> (ids::state)->load (instance.plugin, failing.stream()));
    EXPECT_DOUBLE_EQ (valueOf (instance, idOf ("masterMakeup")), -3.0);

    // A stream that takes 16 bytes once and then fails: save must report the failure.
    MemoryOutputStream refusing (16);
    refusing.failAfterFirstWrite = true;
    EXPECT_FALSE (instance.extension<clap_plugin_state_t> (ids::state)->save (instance.plugin, refusing.stream()));
}

TEST_F (ClapHostTest, SidechainPortTakesAKeyOrFallsBackToTheMainInput)
{
    // none: the host sends no sidechain buffer; copyOfMain: the sidechain repeats the main input;
    // square: a ±0.8 square wave with a 64-frame period, 750 Hz at 48 kHz.
    enum class Key { none, copyOfMain, square };

    // Each run: a fresh instance, the first band keyed externally, eight blocks of a tone.
    const auto run = [this] (Key key)
    {
        PluginInstance instance (*module, host);
        EXPECT_TRUE (instance.plugin->activate (instance.plugin, 48000.0, 1, 512));
        std::vector<float> result;

        std::thread audioThread ([&]
        {
            EXPECT_TRUE (instance.plugin->start_processing (instance.plugin));
            InputEventList in;
            OutputEventList out;
            // Band 0 keyed by an external signal with its compressor at -40 dB, sent with the
            // first block only because in is cleared after each process call.
            in.addParamValue (0, idOf ("band0ScEnabled"), 1.0);
            in.addParamValue (0, idOf ("band0ScType"), 1.0);
            in.addParamValue (0, idOf ("band0CompEnabled"), 1.0);
            in.addParamValue (0, idOf ("band0CompThreshold"), -40.0);

            // The third argument decides whether the block carries sidechain buffers; without them
            // sidechain.size() is 0 and the fill loop below writes nothing.
            AudioBlock block (2, 512, key != Key::none);

            for (int round = 0; round < 8; ++round)
            {
                for (uint32_t i = 0; i < 512; ++i)
                {
                    // t counts frames from the start of the run, so the 100 Hz tone is continuous
                    // across the eight blocks.
                    const auto t = static_cast<double> (round * 512 + i);
                    block.input[0][i] = block.input[1][i] = static_cast<float> (0.5 * std::sin (2.0 * M_PI * 100.0 * t / 48000.0));

                    for (uint32_t ch = 0; ch < block.sidechain.size(); ++ch)
                        block.sidechain[ch][i] = key == Key::copyOfMain ? block.input[ch][i] : ((i % 64) < 32 ? 0.8f : -0.8f);
                }

                auto process = block.process (in.events(), out.events());
                EXPECT_EQ (instance.plugin->process (instance.plugin, &process), processContinue);
                in.clear();

                // Output is gathered as whole channels block by block, left then right, which is
                // enough for comparing runs.
                for (const auto& channel : block.output)
                    result.insert (result.end(), channel.begin(), channel.end());
            }

            instance.plugin->stop_processing (instance.plugin);
        });

        audioThread.join();
        instance.plugin->deactivate (instance.plugin);
        return result;
    };

    const auto withoutSidechain = run (Key::none);
    const auto keyedByMain = run (Key::copyOfMain);
    const auto keyedBySquare = run (Key::square);

    // The square key is checked only for finite output; the equality below is the real claim.
    for (const auto* output : { &withoutSidechain, &keyedByMain, &keyedBySquare })
        for (const float y : *output)
            ASSERT_TRUE (std::isfinite (y));

    // No sidechain buffer from the host: the key is the main input, as without a sidechain bus.
    EXPECT_EQ (withoutSidechain, keyedByMain);
}

//==============================================================================
namespace
{
// Opens the editor in the host's window and checks it is there, at the size the plug-in reports.
void openEditorAndCheck (TestHost& host, const PluginInstance& instance, X11Parent& parent, uint32_t& width, uint32_t& height)
{
    // width and height are output parameters, filled from get_size before the editor is shown.
    const auto* gui = instance.extension<clap_plugin_gui_t> (ids::gui);

    // Starts from values the call must overwrite: no api and floating true.
    const char* preferred = nullptr;
    bool floating = true;
    ASSERT_TRUE (gui->get_preferred_api (instance.plugin, &preferred, &floating));
    EXPECT_STREQ (preferred, "x11");
    EXPECT_FALSE (floating);
    EXPECT_TRUE (gui->is_api_supported (instance.plugin, "x11", false));
    EXPECT_FALSE (gui->is_api_supported (instance.plugin, "x11", true)) << "no floating windows";
    EXPECT_FALSE (gui->is_api_supported (instance.plugin, "wayland", false));
    // Asking for a floating window is refused before the embedded create below.
    EXPECT_FALSE (gui->create (instance.plugin, "x11", true));

    ASSERT_TRUE (gui->create (instance.plugin, "x11", false));
    EXPECT_FALSE (gui->can_resize (instance.plugin)) << "the editor sizes itself through its interface scale";
    // Hints start all true so the call must clear both resize flags itself.
    clap_gui_resize_hints_t hints { true, true, true, 1, 1 };
    ASSERT_TRUE (gui->get_resize_hints (instance.plugin, &hints));
    EXPECT_FALSE (hints.can_resize_horizontally);
    EXPECT_FALSE (hints.can_resize_vertically);
    // adjust_size is refused for a fixed-size editor.
    uint32_t adjustedWidth = 640, adjustedHeight = 480;
    EXPECT_FALSE (gui->adjust_size (instance.plugin, &adjustedWidth, &adjustedHeight));
    ASSERT_TRUE (gui->get_size (instance.plugin, &width, &height));
    EXPECT_GE (width, 900u);
    EXPECT_GE (height, 600u);

    clap_window_t window {};
    window.api = ids::windowApiX11;
    window.x11 = parent.window();
    ASSERT_TRUE (gui->set_parent (instance.plugin, &window));
    ASSERT_TRUE (gui->show (instance.plugin));

    const auto viewable = [&] { const auto c = parent.children(); return c.size() == 1 && c[0].viewable; };
    // The wait's result is not checked here; the size assertion below reports the failure instead.
    host.pumpUntil (instance.plugin, viewable);

    const auto children = parent.children();
    ASSERT_EQ (children.size(), 1u) << "the editor is one child window of the host's";
    EXPECT_TRUE (children[0].viewable);

    // The editor paints only when JUCE's messages run, from the host's loop or JUCE's own thread.
    host.pumpUntil (instance.plugin, [&] { return parent.showsPaintedContent (children[0].window); });
    EXPECT_TRUE (parent.showsPaintedContent (children[0].window));

    uint32_t nowWidth = 0, nowHeight = 0;
    // The size asked again after showing must equal the child window's actual geometry.
    ASSERT_TRUE (gui->get_size (instance.plugin, &nowWidth, &nowHeight));
    EXPECT_EQ (static_cast<uint32_t> (children[0].width), nowWidth);
    EXPECT_EQ (static_cast<uint32_t> (children[0].height), nowHeight);

    // Hiding and showing take effect before the call returns, whether or not anything runs
    // JUCE's loop afterwards: a hidden window may get no further event that would send them.
    EXPECT_TRUE (gui->hide (instance.plugin));
    EXPECT_FALSE (viewable());
    // 50 ms of the host's loop must not bring the hidden window back.
    host.pump (instance.plugin, 50ms);
    EXPECT_FALSE (viewable());
    EXPECT_TRUE (gui->show (instance.plugin));
    // Checked right away with no pumping between, so show too must act before returning.
    EXPECT_TRUE (viewable());
}
} // namespace

TEST_F (ClapHostTest, EditorEmbedsIntoTheHostWindowDrivenByTheHostLoop)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no X display";

    X11Parent parent;
    ASSERT_TRUE (parent.isOpen());

    PluginInstance instance (*module, host);
    ASSERT_TRUE (instance.isValid());
    const auto* gui = instance.extension<clap_plugin_gui_t> (ids::gui);

    uint32_t width = 0, height = 0;
    openEditorAndCheck (host, instance, parent, width, height);

    // This host offers timers and fds, so the editor registers one timer and at least one fd with
    // it.
    EXPECT_EQ (host.timers.size(), 1u) << "a timer drives JUCE's messages";
    EXPECT_FALSE (host.fds.empty()) << "JUCE's fds are watched by the host";

    // Parameters keep working while the host runs the editor's loop.
    setByFlush (instance, { { "masterMakeup", 4.0 } });
    // Pumps the host's loop so the editor's message handling runs while the value is read back.
    host.pump (instance.plugin, 100ms);
    EXPECT_DOUBLE_EQ (valueOf (instance, idOf ("masterMakeup")), 4.0);

    // Destroying the editor must unregister the timer and every fd it registered with the host.
    gui->destroy (instance.plugin);
    host.pumpUntil (instance.plugin, [&] { return parent.children().empty(); });
    EXPECT_TRUE (parent.children().empty());
    EXPECT_TRUE (host.timers.empty());
    EXPECT_TRUE (host.fds.empty());

    // And again, as a host does when the user reopens the window.
    openEditorAndCheck (host, instance, parent, width, height);
    gui->destroy (instance.plugin);
}

TEST_F (ClapHostTest, EditorWorksInAHostWithoutTimersOrFds)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no X display";

    // A host built with both options off; the editor must still appear and paint with no timer
    // registered.
    TestHost plainHost ({ false, false });
    X11Parent parent;
    ASSERT_TRUE (parent.isOpen());

    PluginInstance instance (*module, plainHost);
    ASSERT_TRUE (instance.isValid());

    uint32_t width = 0, height = 0;
    openEditorAndCheck (plainHost, instance, parent, width, height);
    EXPECT_TRUE (plainHost.timers.empty());

    instance.extension<clap_plugin_gui_t> (ids::gui)->destroy (instance.plugin);
    plainHost.pumpUntil (instance.plugin, [&] { return parent.children().empty(); });
    EXPECT_TRUE (parent.children().empty());
}

TEST_F (ClapHostTest, HostScaleScalesTheEditor)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no X display";

    PluginInstance instance (*module, host);
    ASSERT_TRUE (instance.isValid());
    const auto* gui = instance.extension<clap_plugin_gui_t> (ids::gui);

    // The scale is set after create and before any parent, and get_size must follow it at once.
    ASSERT_TRUE (gui->create (instance.plugin, "x11", false));
    ASSERT_TRUE (gui->set_scale (instance.plugin, 1.0));
    uint32_t width = 0, height = 0;
    ASSERT_TRUE (gui->get_size (instance.plugin, &width, &height));

    ASSERT_TRUE (gui->set_scale (instance.plugin, 2.0));
    uint32_t scaledWidth = 0, scaledHeight = 0;
    ASSERT_TRUE (gui->get_size (instance.plugin, &scaledWidth, &scaledHeight));
    // Doubling the scale doubles the size within 2 pixels of rounding either way.
    EXPECT_NEAR (scaledWidth, 2.0 * width, 2.0);
    EXPECT_NEAR (scaledHeight, 2.0 * height, 2.0);

    // A scale of zero is refused.
    EXPECT_FALSE (gui->set_scale (instance.plugin, 0.0));
    EXPECT_FALSE (gui->set_size (instance.plugin, scaledWidth + 100, scaledHeight)) << "a fixed-size editor keeps its size";
    // A set_size equal to the current size is accepted; any other is refused.
    EXPECT_TRUE (gui->set_size (instance.plugin, scaledWidth, scaledHeight));
    // Sizes and scales the host set must not come back to it as resize requests.
    EXPECT_EQ (host.resizeRequests.load(), 0) << "host-made changes are not requested back";

    gui->destroy (instance.plugin);
}

// The host's automation moves the root now and then, so the bands follow it on the engine's
// watcher thread and the reporter hears of the moves there, while the audio thread processes and
// the main thread reads values, saves and opens the editor (the ThreadSanitizer build checks
// where they meet).
TEST_F (ClapHostTest, MainThreadWorkWhileTheAudioThreadProcesses)
{
    PluginInstance instance (*module, host);
    ASSERT_TRUE (instance.isValid());
    ASSERT_TRUE (instance.plugin->activate (instance.plugin, 48000.0, 1, 256));

    // Shared between the audio thread and the test's thread, hence atomic.
    std::atomic<bool> stop { false };
    std::atomic<bool> allFinite { true };
    std::atomic<int> lastRootSent { 0 };

    std::thread audioThread ([&]
    {
        instance.plugin->start_processing (instance.plugin);
        AudioBlock block (2, 256);
        InputEventList in;
        OutputEventList out;

        // Runs until the main thread has done its three rounds, so the number of blocks is not
        // fixed.
        for (int n = 0; ! stop; ++n)
        {
            for (uint32_t i = 0; i < 256; ++i)
                block.input[0][i] = block.input[1][i] = static_cast<float> (0.25 * std::sin (0.1 * (n * 256 + i)));

            in.clear();
            // band1Gain cycles through -24..23 dB, one event per block, at an offset that walks
            // through the block.
            in.addParamValue (static_cast<uint32_t> (n % 256), idOf ("band1Gain"), (n % 48) - 24.0);

            if (n % 8 == 0)
            {
                // Every eighth block a new root from 1 to 11: n = 8 sends 2 at offset 56, n = 80
                // sends 11 at offset 48.
                lastRootSent = 1 + (n / 8) % 11; // never the default root, C
                in.addParamValue (static_cast<uint32_t> ((n * 7) % 256), idOf ("rootNote"), lastRootSent);
            }

            // Output events are dropped each block, since nothing reads them and the list would
            // otherwise grow for the whole run.
            out.recorded.clear();
            auto process = block.process (in.events(), out.events());
            instance.plugin->process (instance.plugin, &process);

            for (const float y : block.output[0])
                if (! std::isfinite (y))
                    allFinite = false;
        }

        instance.plugin->stop_processing (instance.plugin);
    });

    const auto* params = instance.extension<clap_plugin_params_t> (ids::params);
    X11Parent parent;

    // Three rounds of reading every parameter, saving and, with a display, opening and destroying
    // the editor, all on the test's thread while blocks keep running.
    for (int round = 0; round < 3; ++round)
    {
        for (uint32_t i = 0; i < params->count (instance.plugin); ++i)
        {
            clap_param_info_t info {};
            params->get_info (instance.plugin, i, &info);
            double value = 0.0;
            char text[128];
            params->get_value (instance.plugin, info.id, &value);
            params->value_to_text (instance.plugin, info.id, value, text, sizeof (text));
        }

        EXPECT_GT (saveState (instance).size(), 100u);

        // Without a display or X window the rounds skip the editor and keep the rest.
        if (hasDisplay() && parent.isOpen())
        {
            const auto* gui = instance.extension<clap_plugin_gui_t> (ids::gui);
            ASSERT_TRUE (gui->create (instance.plugin, "x11", false));
            clap_window_t window {};
            window.api = ids::windowApiX11;
            window.x11 = parent.window();
            EXPECT_TRUE (gui->set_parent (instance.plugin, &window));
            EXPECT_TRUE (gui->show (instance.plugin));
            // 150 ms of the host's loop with the editor open, so its messages run alongside the
            // audio thread.
            host.pump (instance.plugin, 150ms);
            gui->destroy (instance.plugin);
        }

        host.pump (instance.plugin, 20ms);
    }

    stop = true;
    audioThread.join();
    EXPECT_TRUE (allFinite);

    // Every band ends at the last root the host sent, none left behind by a move that crossed
    // the main thread's work.
    const int root = lastRootSent;
    // band4 at the root's note in octave 5 marks the move's end; each band then sits in octave
    // band + 1, within 0.1 Hz.
    EXPECT_TRUE (host.pumpUntil (instance.plugin, [&] { return std::abs (valueOf (instance, idOf ("band4FreqHz")) - noteHz (root, 5)) < 0.1; }));

    for (int band = 0; band < 5; ++band)
        EXPECT_NEAR (valueOf (instance, idOf ("band" + std::to_string (band) + "FreqHz")), noteHz (root, band + 1), 0.1) << "band " << band;

    instance.plugin->deactivate (instance.plugin);
}

TEST_F (ClapHostTest, DestroyingAnActiveInstanceWithItsEditorOpenIsClean)
{
    PluginInstance instance (*module, host);
    ASSERT_TRUE (instance.isValid());
    // Active and with an editor parented, the instance is left to its destructor with neither
    // destroyed nor deactivated.
    ASSERT_TRUE (instance.plugin->activate (instance.plugin, 44100.0, 1, 128));

    // Constructed even without a display; isOpen decides whether the editor part runs.
    X11Parent parent;

    if (hasDisplay() && parent.isOpen())
    {
        const auto* gui = instance.extension<clap_plugin_gui_t> (ids::gui);
        ASSERT_TRUE (gui->create (instance.plugin, "x11", false));
        clap_window_t window {};
        window.api = ids::windowApiX11;
        window.x11 = parent.window();
        EXPECT_TRUE (gui->set_parent (instance.plugin, &window));
        host.pump (instance.plugin, 50ms);
    }

    // The instance's destructor (plugin->destroy) has to close and deactivate by itself.
}

TEST_F (ClapHostTest, ModuleUnloadsCompletelyAfterUse)
{
    {
        // One active session with four blocks of processing, destroyed before the module is
        // released.
        PluginInstance instance (*module, host);
        ASSERT_TRUE (instance.isValid());
        ASSERT_TRUE (instance.plugin->activate (instance.plugin, 48000.0, 1, 256));
        EXPECT_TRUE (runSine (instance.plugin, 48000.0, 256, 4).allProcessed);
        instance.plugin->deactivate (instance.plugin);
    }

    module.reset(); // deinit, dlclose

    // No thread, no registration and no pinned symbol keeps the module in memory.
    void* stillThere = dlopen (modulePath().c_str(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_EQ (stillThere, nullptr);

    // A handle from the check holds a reference of its own, released here so the module can still
    // unload.
    if (stillThere != nullptr)
        dlclose (stillThere);
}

TEST_F (ClapHostTest, SupportLogNamesTheWrapperUndefined)
{
    {
        // Creating one instance is what writes the load line checked below.
        PluginInstance instance (*module, host);
        ASSERT_TRUE (instance.isValid());
    }

    // The test environment must set XDG_CONFIG_HOME; the log lies in the vendor and product
    // folders under it.
    const char* config = std::getenv ("XDG_CONFIG_HOME");
    ASSERT_NE (config, nullptr);
    const auto log = std::filesystem::path (config) / "Fenwarp Audio" / "Kestrelwave" / "supportlog";

    ASSERT_TRUE (std::filesystem::exists (log));

    std::ifstream file (log);
    std::string line, lastLoad;

    // Keeps the last line containing "  Load  ", which is the most recent load among all runs the
    // log holds.
    while (std::getline (file, line))
        if (line.find ("  Load  ") != std::string::npos)
            lastLoad = line;

    ASSERT_FALSE (lastLoad.empty());
    // This load, under a CLAP host, must be logged as "[Undefined]".
    EXPECT_NE (lastLoad.find ("[Undefined]"), std::string::npos) << lastLoad;
}
