/*
 * Implements a small CLAP host for tests. ClapModule loads a library and runs its entry,
 * PluginInstance creates the factory's first plug-in against a TestHost, and TestHost answers host
 * callbacks by counting them in public fields. Callbacks find their TestHost through host_data,
 * because the extension tables are statics shared by all hosts. Tests drive the main thread with
 * pump or pumpUntil, which deliver requested callbacks, due timers and ready fds. The event lists,
 * memory streams and AudioBlock wrap plain containers in the CLAP structs that process, flush and
 * state calls take, and the lists and streams set ctx to their owning object.
 */
#include "ClapTestHost.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <poll.h>

namespace kestrelwave::claptest
{
//==============================================================================
ClapModule::ClapModule (const std::string& path)
{
    // RTLD_NOW resolves every symbol at load, so a library with unresolved references fails here
    // rather than mid-test; RTLD_LOCAL keeps its symbols out of later loads.
    handle = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);

    if (handle == nullptr)
    {
        const char* message = dlerror();
        error = message != nullptr ? message : "dlopen failed";
        return;
    }

    entry = static_cast<const clap_plugin_entry_t*> (dlsym (handle, "clap_entry"));

    if (entry == nullptr)
    {
        error = "no clap_entry";
        return;
    }

    // The version is checked before init is called, so an incompatible entry is never initialised.
    if (! isCompatible (entry->clap_version) || entry->init == nullptr || ! entry->init (path.c_str()))
    {
        error = "clap_entry.init failed";
        return;
    }

    // Set before the factory lookup, so deinit still runs in the destructor when the factory is
    // missing, although isLoaded stays false then.
    initialised = true;
    factory = static_cast<const clap_plugin_factory_t*> (entry->get_factory (ids::pluginFactory));

    if (factory == nullptr)
        error = "no plug-in factory";
}

ClapModule::~ClapModule()
{
    // deinit has to run before dlclose because its code lives in the library being unloaded.
    if (initialised && entry->deinit != nullptr)
        entry->deinit();

    if (handle != nullptr)
        dlclose (handle);
}

void* ClapModule::symbol (const char* name) const
{
    return handle != nullptr ? dlsym (handle, name) : nullptr;
}

std::string modulePath()
{
    const char* path = std::getenv ("KESTRELWAVE_CLAP_MODULE");
    return path != nullptr ? path : "";
}

//==============================================================================
TestHost::TestHost() : TestHost (Options {}) {}

TestHost::TestHost (Options optionsToUse)
    : options (optionsToUse)
{
    host.clap_version = bridgeAbiVersion;
    // from() casts host_data back to this object, so this TestHost must stay at this address while
    // a plug-in holds the clap_host_t.
    host.host_data = this;
    host.name = "Kestrelwave test host";
    host.vendor = "Fenwarp Audio LLC";
    host.url = "";
    host.version = "1.0";
    host.get_extension = &TestHost::getExtension;
    host.request_restart = [] (const clap_host_t* h) { ++from (h).restartRequests; };
    host.request_process = [] (const clap_host_t* h) { ++from (h).processRequests; };
    host.request_callback = [] (const clap_host_t* h)
    {
        auto& self = from (h);
        ++self.callbackRequests;

        // With servesCallbacks false the request is only counted, and pump never calls
        // on_main_thread for it.
        if (self.options.servesCallbacks)
            self.callbackPending = true;
    };
}

const void* TestHost::getExtension (const clap_host_t* h, const char* id)
{
    auto& self = from (h);

    // Function-local statics are shared by every TestHost; each lambda finds its own host through
    // from(x), so the tables hold no per-host state.
    static const clap_host_params_t params {
        [] (const clap_host_t* x, uint32_t flags)
        {
            if ((flags & paramRescanValues) != 0)
                ++from (x).valueRescans;
        },
        [] (const clap_host_t*, clap_id, uint32_t) {},
        [] (const clap_host_t* x) { ++from (x).flushRequests; },
    };

    static const clap_host_state_t state {
        [] (const clap_host_t* x)
        {
            auto& self = from (x);
            ++self.markDirtyCalls;

            // mainThread is the thread that constructed this TestHost, so calls from any other
            // thread, such as the audio thread, are counted separately.
            if (std::this_thread::get_id() != self.mainThread)
                ++self.markDirtyCallsOffMainThread;
        },
    };

    static const clap_host_gui_t gui {
        [] (const clap_host_t*) {},
        [] (const clap_host_t* x, uint32_t width, uint32_t height)
        {
            auto& self = from (x);
            ++self.resizeRequests;
            self.lastRequestedWidth = width;
            self.lastRequestedHeight = height;
            return true;
        },
        [] (const clap_host_t*) { return true; },
        [] (const clap_host_t*) { return true; },
        [] (const clap_host_t*, bool) {},
    };

    static const clap_host_timer_support_t timerSupport {
        [] (const clap_host_t* x, uint32_t periodMs, clap_id* timerId)
        {
            auto& self = from (x);

            // Registration is refused off the main thread. Ids start at 1 and are never reused
            // within one host, so a second timer gets 2 even after the first is unregistered.
            if (timerId == nullptr || std::this_thread::get_id() != self.mainThread)
                return false;

            *timerId = self.nextTimerId++;
            self.timers[*timerId] = periodMs;
            return true;
        },
        [] (const clap_host_t* x, clap_id timerId) { return from (x).timers.erase (timerId) == 1; },
    };

    static const clap_host_posix_fd_support_t fdSupport {
        [] (const clap_host_t* x, int fd, uint32_t flags)
        {
            auto& self = from (x);

            // A second registration of an fd that is already registered is refused, as is any
            // registration from another thread; modify and unregister fail for an fd that was
            // never registered.
            if (std::this_thread::get_id() != self.mainThread || self.fds.count (fd) != 0)
                return false;

            self.fds[fd] = flags;
            return true;
        },
        [] (const clap_host_t* x, int fd, uint32_t flags)
        {
            auto& self = from (x);
            const auto found = self.fds.find (fd);

            if (found == self.fds.end())
                return false;

            found->second = flags;
            return true;
        },
        [] (const clap_host_t* x, int fd) { return from (x).fds.erase (fd) == 1; },
    };

    static const clap_host_log_t log {
        [] (const clap_host_t* x, int32_t severity, const char* message)
        {
            if (severity >= logError)
                ++from (x).errorsLogged;

            std::fprintf (stderr, "[plug-in log %d] %s\n", severity, message != nullptr ? message : "");
        },
    };

    static const clap_host_thread_check_t threadCheck {
        [] (const clap_host_t* x) { return std::this_thread::get_id() == from (x).mainThread; },
        [] (const clap_host_t* x) { return std::this_thread::get_id() != from (x).mainThread; },
    };

    if (id == nullptr)
        return nullptr;

    const std::string wanted (id);

    if (wanted == ids::params) return &params;
    if (wanted == ids::state) return &state;
    if (wanted == ids::gui) return &gui;
    if (wanted == ids::log) return &log;
    if (wanted == ids::threadCheck) return &threadCheck;
    // Timer and fd support are withheld when the options say so, which lets tests cover plug-ins
    // that must cope without them.
    if (wanted == ids::timerSupport && self.options.offerTimers) return &timerSupport;
    if (wanted == ids::posixFdSupport && self.options.offerFds) return &fdSupport;
    return nullptr;
}

bool TestHost::pumpUntil (const clap_plugin_t* plugin, const std::function<bool()>& condition, std::chrono::milliseconds deadline)
{
    // The condition is tested before any pumping, so a condition that already holds returns true
    // at once, and a zero deadline never pumps.
    const auto end = std::chrono::steady_clock::now() + deadline;

    while (! condition())
    {
        if (std::chrono::steady_clock::now() >= end)
            return false;

        pump (plugin, std::chrono::milliseconds (20));
    }

    return true;
}

void TestHost::pump (const clap_plugin_t* plugin, std::chrono::milliseconds duration)
{
    using Clock = std::chrono::steady_clock;

    // Looked up on each call; either may be null, and then due timers or ready fds are skipped
    // without a call.
    const auto* timerExtension = static_cast<const clap_plugin_timer_support_t*> (plugin->get_extension (plugin, ids::timerSupport));
    const auto* fdExtension = static_cast<const clap_plugin_posix_fd_support_t*> (plugin->get_extension (plugin, ids::posixFdSupport));

    const auto end = Clock::now() + duration;
    // Due times live only for this call, so each timer first fires one period after it is first
    // seen here. For example, a 100 ms timer in a 300 ms pump fires at about 100 and 200 ms.
    std::map<clap_id, Clock::time_point> nextDue;

    while (Clock::now() < end)
    {
        // exchange clears the flag as it reads it, so several requests made before this point lead
        // to only one on_main_thread call.
        if (callbackPending.exchange (false))
            plugin->on_main_thread (plugin);

        const auto now = Clock::now();

        // Iterates a copy so that on_timer may register or unregister timers without invalidating
        // this loop; a timer added meanwhile is first seen in the next round.
        for (const auto& [id, period] : std::map<clap_id, uint32_t> (timers))
        {
            auto& due = nextDue.try_emplace (id, now + std::chrono::milliseconds (period)).first->second;

            if (now >= due)
            {
                due = now + std::chrono::milliseconds (period);

                if (timerExtension != nullptr)
                    timerExtension->on_timer (plugin, id);
            }
        }

        // The descriptors are rebuilt each round from fds. poll waits at most 4 ms, which also
        // paces the loop when nothing is registered.
        std::vector<pollfd> descriptors;

        for (const auto& [fd, flags] : fds)
            descriptors.push_back ({ fd, static_cast<short> (((flags & posixFdRead) != 0 ? POLLIN : 0) | ((flags & posixFdWrite) != 0 ? POLLOUT : 0)), 0 });

        ::poll (descriptors.data(), descriptors.size(), 4);

        for (const auto& descriptor : descriptors)
        {
            // An fd that an earlier on_fd in this round unregistered is skipped, even if poll
            // reported it.
            if (descriptor.revents == 0 || fdExtension == nullptr || fds.count (descriptor.fd) == 0)
                continue;

            uint32_t flags = 0;
            if ((descriptor.revents & POLLIN) != 0) flags |= posixFdRead;
            if ((descriptor.revents & POLLOUT) != 0) flags |= posixFdWrite;
            // poll reports error, hang-up and invalid-descriptor conditions even when they were
            // not requested, and each of them maps to posixFdError.
            if ((descriptor.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) flags |= posixFdError;
            fdExtension->on_fd (plugin, descriptor.fd, flags);
        }
    }
}

//==============================================================================
PluginInstance::PluginInstance (const ClapModule& module, TestHost& host)
{
    if (! module.isLoaded())
        return;

    // Only the factory's first descriptor is instantiated. With no descriptor, plugin stays null
    // and isValid is false.
    const auto* descriptor = module.factory->get_plugin_descriptor (module.factory, 0);

    if (descriptor == nullptr)
        return;

    plugin = module.factory->create_plugin (module.factory, host.clapHost(), descriptor->id);

    // destroy runs in the destructor whenever creation succeeded, even if init returned false.
    if (plugin != nullptr)
        initialised = plugin->init (plugin);
}

PluginInstance::~PluginInstance()
{
    if (plugin != nullptr)
        plugin->destroy (plugin);
}

//==============================================================================
InputEventList::InputEventList()
{
    list.ctx = this;
    list.size = [] (const clap_input_events_t* l) { return static_cast<uint32_t> (static_cast<InputEventList*> (l->ctx)->ordered.size()); };
    list.get = [] (const clap_input_events_t* l, uint32_t index) -> const clap_event_header_t*
    {
        const auto& ordered = static_cast<InputEventList*> (l->ctx)->ordered;
        return index < ordered.size() ? ordered[index] : nullptr;
    };
}

void InputEventList::addParamValue (uint32_t time, clap_id paramId, double value)
{
    auto event = std::make_unique<clap_event_param_value_t>();
    event->header = { sizeof (clap_event_param_value_t), time, coreEventSpaceId, eventParamValue, 0 };
    event->param_id = paramId;
    event->cookie = nullptr;
    event->note_id = -1;
    event->port_index = -1;
    event->channel = -1;
    event->key = -1;
    event->value = value;
    // The header pointer stays valid as values grows, because each event sits in its own heap
    // allocation owned by its unique_ptr.
    ordered.push_back (&event->header);
    values.push_back (std::move (event));
    // stable_sort keeps insertion order among equal times: a value added at time 0 after a
    // transport at time 0 is delivered after it.
    std::stable_sort (ordered.begin(), ordered.end(), [] (auto* a, auto* b) { return a->time < b->time; });
}

void InputEventList::addTransport (uint32_t time, double tempo, bool playing)
{
    auto event = std::make_unique<clap_event_transport_t>();
    *event = {};
    event->header = { sizeof (clap_event_transport_t), time, coreEventSpaceId, eventTransport, 0 };
    event->flags = transportHasTempo | transportHasBeatsTimeline | (playing ? transportIsPlaying : 0u);
    event->tempo = tempo;
    event->tsig_num = 4;
    event->tsig_denom = 4;
    ordered.push_back (&event->header);
    transports.push_back (std::move (event));
    std::stable_sort (ordered.begin(), ordered.end(), [] (auto* a, auto* b) { return a->time < b->time; });
}

void InputEventList::clear()
{
    ordered.clear();
    values.clear();
    transports.clear();
}

OutputEventList::OutputEventList()
{
    list.ctx = this;
    list.try_push = [] (const clap_output_events_t* l, const clap_event_header_t* header)
    {
        auto& self = *static_cast<OutputEventList*> (l->ctx);

        // Pushes are refused once capacity events are recorded: with capacity 2 the third push
        // returns false, and a capacity of 0 refuses every push.
        if (header == nullptr || self.recorded.size() >= self.capacity)
            return false;

        RecordedEvent event;
        event.type = header->type;
        event.time = header->time;
        event.flags = header->flags;

        // Payload fields are read only when size covers the full struct; otherwise the event keeps
        // invalidId and 0.0.
        if (header->type == eventParamValue && header->size >= sizeof (clap_event_param_value_t))
        {
            const auto* value = reinterpret_cast<const clap_event_param_value_t*> (header);
            event.paramId = value->param_id;
            event.value = value->value;
        }
        else if ((header->type == eventParamGestureBegin || header->type == eventParamGestureEnd)
                 && header->size >= sizeof (clap_event_param_gesture_t))
        {
            event.paramId = reinterpret_cast<const clap_event_param_gesture_t*> (header)->param_id;
        }

        self.recorded.push_back (event);
        return true;
    };
}

//==============================================================================
MemoryOutputStream::MemoryOutputStream (size_t pieceSize)
    : piece (pieceSize)
{
    s.ctx = this;
    s.write = [] (const clap_ostream_t* stream, const void* buffer, uint64_t size) -> int64_t
    {
        auto& self = *static_cast<MemoryOutputStream*> (stream->ctx);

        // With failAfterFirstWrite set, the first write succeeds and every later write returns -1.
        if (self.failAfterFirstWrite && self.writes > 0)
            return -1;

        ++self.writes;
        // At most piece bytes are taken per call: a 10-byte write with piece 4 stores 4 bytes and
        // returns 4, so the caller has to write the rest.
        const auto taken = static_cast<size_t> (std::min<uint64_t> (size, self.piece));
        const auto* bytes = static_cast<const uint8_t*> (buffer);
        self.bytes.insert (self.bytes.end(), bytes, bytes + taken);
        return static_cast<int64_t> (taken);
    };
}

MemoryInputStream::MemoryInputStream (std::vector<uint8_t> content, size_t pieceSize)
    : bytes (std::move (content)), piece (pieceSize)
{
    s.ctx = this;
    s.read = [] (const clap_istream_t* stream, void* buffer, uint64_t size) -> int64_t
    {
        auto& self = *static_cast<MemoryInputStream*> (stream->ctx);

        // Failure starts once half the content has been read. With 10 bytes and piece 4, reads
        // return 4, 4 and then -1, since position 8 is past 5.
        if (self.failMidway && self.position >= self.bytes.size() / 2)
            return -1;

        const auto left = self.bytes.size() - self.position;
        // At the end of the content left is 0, so the read returns 0.
        const auto given = static_cast<size_t> (std::min<uint64_t> ({ size, static_cast<uint64_t> (left), static_cast<uint64_t> (self.piece) }));
        if (given > 0)
            std::memcpy (buffer, self.bytes.data() + self.position, given);
        self.position += given;
        return static_cast<int64_t> (given);
    };
}

//==============================================================================
AudioBlock::AudioBlock (uint32_t channels, uint32_t framesToUse, bool withSidechain, uint32_t sidechainChannels)
    : input (channels, std::vector<float> (framesToUse, 0.0f)),
      sidechain (withSidechain ? sidechainChannels : 0, std::vector<float> (framesToUse, 0.0f)),
      output (channels, std::vector<float> (framesToUse, 0.0f)),
      frames (framesToUse),
      inputCount (withSidechain ? 2u : 1u)
{
    // The buffer structs point at these pointer arrays, which point into the channel vectors, so
    // none of these vectors may be resized after construction.
    for (auto& channel : input) inputPointers.push_back (channel.data());
    for (auto& channel : sidechain) sidechainPointers.push_back (channel.data());
    for (auto& channel : output) outputPointers.push_back (channel.data());

    inputs[0] = { inputPointers.data(), nullptr, channels, 0, 0 };
    // Without a sidechain this entry has no channels, and an inputCount of 1 keeps it out of
    // process().
    inputs[1] = { sidechainPointers.data(), nullptr, static_cast<uint32_t> (sidechainPointers.size()), 0, 0 };
    outputs[0] = { outputPointers.data(), nullptr, channels, 0, 0 };
}

clap_process_t AudioBlock::process (const clap_input_events_t* in, const clap_output_events_t* out, const clap_event_transport_t* transport)
{
    clap_process_t p {};
    // -1 tells the plug-in that no steady time is available.
    p.steady_time = -1;
    p.frames_count = frames;
    p.transport = transport;
    p.audio_inputs = inputs;
    p.audio_outputs = outputs;
    p.audio_inputs_count = inputCount;
    p.audio_outputs_count = 1;
    p.in_events = in;
    p.out_events = out;
    // The returned struct points into this block and into the given lists, so they must outlive
    // the process call that uses it.
    return p;
}

uint32_t fnv1a (const std::string& text)
{
    uint32_t hash = 0x811c9dc5u;

    // Bytes are read as unsigned char, so they are not sign-extended; the multiply wraps modulo
    // 2^32.
    for (const unsigned char c : text)
    {
        hash ^= c;
        hash *= 0x01000193u;
    }

    return hash;
}
} // namespace kestrelwave::claptest
