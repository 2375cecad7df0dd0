#pragma once

// A small CLAP host for the tests, written on the project's own ABI declarations: it loads a
// module with dlopen, offers the host extensions a real host would (params, state, gui, timers,
// fds, log, thread check) and records what the plug-in asks of it.

#include "ClapAbi.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace kestrelwave::claptest
{
using namespace kestrelwave::clapabi;

//==============================================================================
class ClapModule
{
public:
    explicit ClapModule (const std::string& path);
    ~ClapModule();

    ClapModule (const ClapModule&) = delete;
    ClapModule& operator= (const ClapModule&) = delete;

    bool isLoaded() const noexcept { return factory != nullptr; }
    const std::string& failure() const noexcept { return error; }
    void* symbol (const char* name) const;

    void* handle = nullptr;
    const clap_plugin_entry_t* entry = nullptr;
    const clap_plugin_factory_t* factory = nullptr;

private:
    bool initialised = false;
    std::string error;
};

// The module under test, from the environment (set by CTest).
std::string modulePath();

//==============================================================================
class TestHost
{
public:
    struct Options
    {
        bool offerTimers = true;
        bool offerFds = true;
        bool servesCallbacks = true; // false: request_callback never leads to on_main_thread
    };

    TestHost();
    explicit TestHost (Options options);

    const clap_host_t* clapHost() const noexcept { return &host; }

    // Runs the host's main loop for a while: fds the plug-in registered are polled and handed to
    // on_fd, due timers call on_timer, and requested main-thread callbacks are made.
    void pump (const clap_plugin_t* plugin, std::chrono::milliseconds duration);

    // Runs the loop until the condition holds and says whether it does. The deadline is generous
    // because opening and painting the full editor can take seconds on a busy machine or under
    // the sanitizers; a wait that succeeds ends as soon as the condition holds.
    bool pumpUntil (const clap_plugin_t* plugin, const std::function<bool()>& condition,
                    std::chrono::milliseconds deadline = std::chrono::seconds (20));

    std::map<clap_id, uint32_t> timers;    // id -> period (ms)
    std::map<int, uint32_t> fds;          // fd -> flags
    std::atomic<int> flushRequests { 0 };
    std::atomic<int> callbackRequests { 0 };
    std::atomic<int> restartRequests { 0 };
    std::atomic<int> processRequests { 0 };
    std::atomic<int> valueRescans { 0 };
    std::atomic<int> markDirtyCalls { 0 };
    std::atomic<int> markDirtyCallsOffMainThread { 0 };
    std::atomic<int> resizeRequests { 0 };
    std::atomic<uint32_t> lastRequestedWidth { 0 };
    std::atomic<uint32_t> lastRequestedHeight { 0 };
    std::atomic<int> errorsLogged { 0 };
    std::thread::id mainThread = std::this_thread::get_id();

private:
    static TestHost& from (const clap_host_t* h) { return *static_cast<TestHost*> (h->host_data); }
    static const void* getExtension (const clap_host_t*, const char* id);

    Options options;
    clap_host_t host {};
    clap_id nextTimerId = 1;
    std::atomic<bool> callbackPending { false };
};

//==============================================================================
// One plug-in instance of the module, created and initialised; destroyed with this object.
class PluginInstance
{
public:
    PluginInstance (const ClapModule& module, TestHost& host);
    ~PluginInstance();

    PluginInstance (const PluginInstance&) = delete;
    PluginInstance& operator= (const PluginInstance&) = delete;

    bool isValid() const noexcept { return plugin != nullptr && initialised; }

    template <typename Extension>
    const Extension* extension (const char* id) const
    {
        return plugin != nullptr ? static_cast<const Extension*> (plugin->get_extension (plugin, id)) : nullptr;
    }

    const clap_plugin_t* plugin = nullptr;

private:
    bool initialised = false;
};

//==============================================================================
// Events in: parameter values (and transports) sorted by time, as a host delivers them.
class InputEventList
{
public:
    InputEventList();
    void addParamValue (uint32_t time, clap_id paramId, double value);
    void addTransport (uint32_t time, double tempo, bool playing);
    void clear();
    const clap_input_events_t* events() const noexcept { return &list; }

private:
    std::vector<std::unique_ptr<clap_event_param_value_t>> values;
    std::vector<std::unique_ptr<clap_event_transport_t>> transports;
    std::vector<const clap_event_header_t*> ordered;
    clap_input_events_t list {};
};

struct RecordedEvent
{
    uint16_t type = 0;
    uint32_t time = 0;
    uint32_t flags = 0;
    clap_id paramId = invalidId;
    double value = 0.0;
};

// Events out: copies of what the plug-in pushed; it can refuse after a given number.
class OutputEventList
{
public:
    OutputEventList();
    const clap_output_events_t* events() const noexcept { return &list; }

    std::vector<RecordedEvent> recorded;
    size_t capacity = SIZE_MAX;

private:
    clap_output_events_t list {};
};

//==============================================================================
// Streams that move at most `piece` bytes per call, as some hosts' streams do.
class MemoryOutputStream
{
public:
    explicit MemoryOutputStream (size_t piece = SIZE_MAX);
    const clap_ostream_t* stream() const noexcept { return &s; }

    std::vector<uint8_t> bytes;
    size_t piece;
    bool failAfterFirstWrite = false;

private:
    clap_ostream_t s {};
    int writes = 0;
};

class MemoryInputStream
{
public:
    MemoryInputStream (std::vector<uint8_t> content, size_t piece = SIZE_MAX);
    const clap_istream_t* stream() const noexcept { return &s; }

    std::vector<uint8_t> bytes;
    size_t piece;
    size_t position = 0;
    bool failMidway = false;

private:
    clap_istream_t s {};
};

//==============================================================================
// Audio buffers for one process() call: main in/out and an optional sidechain.
class AudioBlock
{
public:
    AudioBlock (uint32_t channels, uint32_t frames, bool withSidechain = true, uint32_t sidechainChannels = 2);

    clap_process_t process (const clap_input_events_t* in, const clap_output_events_t* out, const clap_event_transport_t* transport = nullptr);

    std::vector<std::vector<float>> input, sidechain, output;
    uint32_t frames;

private:
    std::vector<float*> inputPointers, sidechainPointers, outputPointers;
    clap_audio_buffer_t inputs[2] {};
    clap_audio_buffer_t outputs[1] {};
    uint32_t inputCount;
};

uint32_t fnv1a (const std::string& text);
} // namespace kestrelwave::claptest
