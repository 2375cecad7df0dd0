/*
 * Turns a JUCE AudioProcessor into a CLAP plug-in object: the host calls C function pointers, and
 * each one finds the instance through plugin_data and forwards to a member. The extension tables
 * returned by extensionFor are function-local statics shared by every instance, and they reach the
 * right instance through the self pointer they are passed. init gathers the host's extensions,
 * builds the processor on JUCE's message thread, and then builds the parameter table and reporter
 * from it. activate prepares the processor and buffers for the announced rate and block size, and
 * deactivate undoes this once no audio call is inside. Shared state includes the port layout in
 * ports, which can only change while inactive, the atomic flags active, processing and
 * audioCallInside, and markDirtyPending, which joins several edits into one dirty mark sent from
 * whichever main-thread callback the host delivers next.
 */
#include "ClapPluginInstance.h"

#include "engine/ExternalXml.h"
#include "engine/KestrelwaveAudioProcessor.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace kestrelwave::clapbridge
{
namespace
{
// Blocks above this are processed in slices; it bounds what activate() allocates whatever
// maximum a host announces.
constexpr uint32_t largestPreparedBlock = 16384;
// Used by activate when the host announces a maximum of zero frames.
constexpr uint32_t blockSizeWhenUnannounced = 1024;

// A state stream longer than this is not a state of ours: the block's magic, length field, text
// of the largest size the state load accepts, and its NUL.
constexpr std::size_t largestStateBytes = 8 + external::largestStateText + 1;

// Any count other than 1 is reported as stereo; configurePorts only admits 1 or 2.
const char* portTypeFor (uint32_t channels) noexcept
{
    return channels == 1 ? clapabi::ids::portMono : clapabi::ids::portStereo;
}

// Same rule as portTypeFor, for the JUCE side: 1 gives mono and anything else gives stereo.
juce::AudioChannelSet channelSetFor (uint32_t channels)
{
    return channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
}

// copyToUTF8 writes at most capacity bytes including the terminator, so a long name is cut short
// instead of overrunning the host's fixed array.
void copyName (const juce::String& name, char* destination, std::size_t capacity)
{
    name.copyToUTF8 (destination, capacity);
}

// A null on either side counts as unequal, so a null extension id, port type or window api never
// matches and never reaches strcmp.
bool equals (const char* a, const char* b) noexcept
{
    return a != nullptr && b != nullptr && std::strcmp (a, b) == 0;
}
} // namespace

//==============================================================================
ClapPluginInstance::ClapPluginInstance (const clap_host_t& hostToUse, const clap_plugin_descriptor_t& descriptor)
    : host (hostToUse)
{
    // Only the pointer is stored, so the descriptor must outlive the instance.
    plugin.desc = &descriptor;
    // Every callback recovers the instance from this pointer through from().
    plugin.plugin_data = this;
    fillPluginCallbacks (plugin);
}

// The editor goes before deactivation because it is built on the processor, and deactivate is a
// no-op if the host already deactivated.
ClapPluginInstance::~ClapPluginInstance()
{
    // A host should have closed the editor and deactivated already; do it if it did not.
    guiDestroy();
    deactivate();

    // Like its construction, the processor's end must not overlap its own timers and async
    // callbacks on JUCE's message thread.
    if (runtime != nullptr)
    {
        // The follow-up of a host's change reaches the reporter (and through it the host): it ends
        // before anything it reaches goes.
        if (ours != nullptr)
            ours->stopHostFollowUps();

        // The reporter and table were built from *processor, so they are released before it. The
        // play head pointer is cleared before the processor is destroyed.
        JuceRuntime::onMessageThread ([this]
        {
            reporter.reset();
            parameters.reset();

            if (processor != nullptr)
                processor->setPlayHead (nullptr);

            processor.reset();
        });
    }

    // The runtime is released last, after the processor has been destroyed on the message thread
    // that it provides.
    runtime.reset();
}

// A null plugin gives null, and every forwarding lambda checks for that before calling a member.
ClapPluginInstance* ClapPluginInstance::from (const clap_plugin_t* clapPlugin) noexcept
{
    return clapPlugin != nullptr ? static_cast<ClapPluginInstance*> (clapPlugin->plugin_data) : nullptr;
}

// The result is cast to the requested type without a check, so the extensionId passed must name
// that very type.
template <typename Extension>
const Extension* ClapPluginInstance::hostExtension (const char* extensionId) const noexcept
{
    // A host without get_extension offers no extensions, and each host pointer in init stays null.
    if (host.get_extension == nullptr)
        return nullptr;

    return static_cast<const Extension*> (host.get_extension (&host, extensionId));
}

// Messages are dropped when the host offers no log extension.
void ClapPluginInstance::logToHost (int32_t severity, const char* message) const noexcept
{
    if (hostLog != nullptr && hostLog->log != nullptr)
        hostLog->log (&host, severity, message);
}

//==============================================================================
// The function tables handed to the host. Each entry finds the instance and forwards.

void ClapPluginInstance::fillPluginCallbacks (clap_plugin_t& p)
{
    // A failed or missing instance reports failure, and the host then destroys the plug-in.
    p.init = [] (const clap_plugin_t* self) { auto* instance = from (self); return instance != nullptr && instance->init(); };

    // The unique_ptr deletes the instance at the end of this lambda and runs the destructor. A
    // null self gives an empty pointer, so nothing is deleted.
    p.destroy = [] (const clap_plugin_t* self)
    {
        // Created by the factory with make_unique and released to the host; owned again here.
        std::unique_ptr<ClapPluginInstance> owned (from (self));
    };

    // The minimum frame count is passed through, but activate ignores it.
    p.activate = [] (const clap_plugin_t* self, double rate, uint32_t minFrames, uint32_t maxFrames)
    {
        auto* instance = from (self);
        return instance != nullptr && instance->activate (rate, minFrames, maxFrames);
    };

    p.deactivate = [] (const clap_plugin_t* self) { if (auto* instance = from (self)) instance->deactivate(); };
    p.start_processing = [] (const clap_plugin_t* self) { auto* instance = from (self); return instance != nullptr && instance->startProcessing(); };
    p.stop_processing = [] (const clap_plugin_t* self) { if (auto* instance = from (self)) instance->stopProcessing(); };
    p.reset = [] (const clap_plugin_t* self) { if (auto* instance = from (self)) instance->reset(); };

    // A missing instance or process data gives processError instead of a call into the instance.
    p.process = [] (const clap_plugin_t* self, const clap_process_t* processData)
    {
        auto* instance = from (self);
        return instance != nullptr && processData != nullptr ? instance->process (*processData) : clapabi::processError;
    };

    // self is ignored: the tables are the same for every instance.
    p.get_extension = [] (const clap_plugin_t*, const char* extensionId) { return extensionFor (extensionId); };
    p.on_main_thread = [] (const clap_plugin_t* self) { if (auto* instance = from (self)) instance->onMainThread(); };
}

// The static tables are built once on the first call, and the lookup is a linear scan in which the
// first matching id wins. An unknown or null id gives null, which tells the host the extension is
// absent.
const void* ClapPluginInstance::extensionFor (const char* extensionId) noexcept
{
    using namespace clapabi;

    static const clap_plugin_audio_ports_t audioPorts {
        [] (const clap_plugin_t* self, bool isInput) { auto* i = from (self); return i != nullptr ? i->audioPortCount (isInput) : 0u; },
        [] (const clap_plugin_t* self, uint32_t index, bool isInput, clap_audio_port_info_t* info)
        {
            auto* i = from (self);
            return i != nullptr && info != nullptr && i->audioPortInfo (index, isInput, *info);
        },
    };

    static const clap_plugin_audio_ports_config_t audioPortsConfig {
        [] (const clap_plugin_t* self) { auto* i = from (self); return i != nullptr ? i->audioPortsConfigCount() : 0u; },
        [] (const clap_plugin_t* self, uint32_t index, clap_audio_ports_config_t* config)
        {
            auto* i = from (self);
            return i != nullptr && config != nullptr && i->audioPortsConfig (index, *config);
        },
        [] (const clap_plugin_t* self, clap_id configId) { auto* i = from (self); return i != nullptr && i->selectAudioPortsConfig (configId); },
    };

    // The first entry only checks whether a request could be applied, and the second applies it;
    // both end in configurePorts, and only the last argument differs.
    static const clap_plugin_configurable_audio_ports_t configurableAudioPorts {
        [] (const clap_plugin_t* self, const clap_audio_port_configuration_request_t* requests, uint32_t count)
        {
            auto* i = from (self);
            return i != nullptr && i->configurePorts (requests, count, false);
        },
        [] (const clap_plugin_t* self, const clap_audio_port_configuration_request_t* requests, uint32_t count)
        {
            auto* i = from (self);
            return i != nullptr && i->configurePorts (requests, count, true);
        },
    };

    // Each entry fails or returns zero when the instance or an out-pointer is null. flush passes
    // the event lists on as received.
    static const clap_plugin_params_t params {
        [] (const clap_plugin_t* self) { auto* i = from (self); return i != nullptr ? i->parameterCount() : 0u; },
        [] (const clap_plugin_t* self, uint32_t index, clap_param_info_t* info)
        {
            auto* i = from (self);
            return i != nullptr && info != nullptr && i->parameterInfo (index, *info);
        },
        [] (const clap_plugin_t* self, clap_id id, double* value)
        {
            auto* i = from (self);
            return i != nullptr && value != nullptr && i->parameterValue (id, *value);
        },
        [] (const clap_plugin_t* self, clap_id id, double value, char* buffer, uint32_t capacity)
        {
            auto* i = from (self);
            return i != nullptr && i->parameterValueToText (id, value, buffer, capacity);
        },
        [] (const clap_plugin_t* self, clap_id id, const char* text, double* value)
        {
            auto* i = from (self);
            return i != nullptr && value != nullptr && i->parameterTextToValue (id, text, *value);
        },
        [] (const clap_plugin_t* self, const clap_input_events_t* in, const clap_output_events_t* out)
        {
            if (auto* i = from (self))
                i->flushParameters (in, out);
        },
    };

    static const clap_plugin_state_t state {
        [] (const clap_plugin_t* self, const clap_ostream_t* stream) { auto* i = from (self); return i != nullptr && stream != nullptr && i->saveState (*stream); },
        [] (const clap_plugin_t* self, const clap_istream_t* stream) { auto* i = from (self); return i != nullptr && stream != nullptr && i->loadState (*stream); },
    };

    static const clap_plugin_latency_t latency {
        [] (const clap_plugin_t* self) { auto* i = from (self); return i != nullptr ? i->latencySamples() : 0u; },
    };

    static const clap_plugin_tail_t tail {
        [] (const clap_plugin_t* self) { auto* i = from (self); return i != nullptr ? i->tailSamples() : 0u; },
    };

    // The preferred-api entry needs no instance: it always answers embedded X11.
    static const clap_plugin_gui_t gui {
        [] (const clap_plugin_t* self, const char* api, bool isFloating) { auto* i = from (self); return i != nullptr && i->guiIsApiSupported (api, isFloating); },
        [] (const clap_plugin_t*, const char** api, bool* isFloating)
        {
            // The host's out-pointers are checked before they are written.
            if (api == nullptr || isFloating == nullptr)
                return false;

            *api = clapabi::ids::windowApiX11;
            *isFloating = false;
            return true;
        },
        [] (const clap_plugin_t* self, const char* api, bool isFloating) { auto* i = from (self); return i != nullptr && i->guiCreate (api, isFloating); },
        [] (const clap_plugin_t* self) { if (auto* i = from (self)) i->guiDestroy(); },
        [] (const clap_plugin_t* self, double scale) { auto* i = from (self); return i != nullptr && i->guiSetScale (scale); },
        [] (const clap_plugin_t* self, uint32_t* width, uint32_t* height)
        {
            auto* i = from (self);
            return i != nullptr && width != nullptr && height != nullptr && i->guiGetSize (*width, *height);
        },
        [] (const clap_plugin_t* self) { auto* i = from (self); return i != nullptr && i->guiCanResize(); },
        [] (const clap_plugin_t* self, clap_gui_resize_hints_t* hints) { auto* i = from (self); return i != nullptr && hints != nullptr && i->guiGetResizeHints (*hints); },
        [] (const clap_plugin_t* self, uint32_t* width, uint32_t* height)
        {
            auto* i = from (self);
            return i != nullptr && width != nullptr && height != nullptr && i->guiAdjustSize (*width, *height);
        },
        [] (const clap_plugin_t* self, uint32_t width, uint32_t height) { auto* i = from (self); return i != nullptr && i->guiSetSize (width, height); },
        [] (const clap_plugin_t* self, const clap_window_t* window) { auto* i = from (self); return i != nullptr && i->guiSetParent (window); },
        [] (const clap_plugin_t*, const clap_window_t*) { return false; }, // no floating windows
        [] (const clap_plugin_t*, const char*) {},
        [] (const clap_plugin_t* self) { auto* i = from (self); return i != nullptr && i->guiShow(); },
        [] (const clap_plugin_t* self) { auto* i = from (self); return i != nullptr && i->guiHide(); },
    };

    static const clap_plugin_timer_support_t timerSupport {
        [] (const clap_plugin_t* self, clap_id timerId) { if (auto* i = from (self)) i->onTimer (timerId); },
    };

    static const clap_plugin_posix_fd_support_t posixFdSupport {
        [] (const clap_plugin_t* self, int fd, uint32_t flags) { if (auto* i = from (self)) i->onFd (fd, flags); },
    };

    if (extensionId == nullptr)
        return nullptr;

    // Both configurable-ports ids map to the same table, so a host asking by either id gets the
    // same functions.
    const std::array<std::pair<const char*, const void*>, 11> table { {
        { clapabi::ids::audioPorts, &audioPorts },
        { clapabi::ids::audioPortsConfig, &audioPortsConfig },
        { clapabi::ids::configurableAudioPorts, &configurableAudioPorts },
        { clapabi::ids::configurableAudioPortsCompat, &configurableAudioPorts },
        { clapabi::ids::params, &params },
        { clapabi::ids::state, &state },
        { clapabi::ids::latency, &latency },
        { clapabi::ids::tail, &tail },
        { clapabi::ids::gui, &gui },
        { clapabi::ids::timerSupport, &timerSupport },
        { clapabi::ids::posixFdSupport, &posixFdSupport },
    } };

    for (const auto& [id, extension] : table)
        if (equals (id, extensionId))
            return extension;

    return nullptr;
}

//==============================================================================
// Lifecycle

bool ClapPluginInstance::init()
{
    // A second init leaves everything as it is and reports success, without fetching the host
    // extensions again.
    if (processor != nullptr)
        return true;

    // Each host extension may be null, and every later use checks for that before calling through
    // it.
    hostParams = hostExtension<clap_host_params_t> (clapabi::ids::params);
    hostState = hostExtension<clap_host_state_t> (clapabi::ids::state);
    hostGui = hostExtension<clap_host_gui_t> (clapabi::ids::gui);
    hostTimers = hostExtension<clap_host_timer_support_t> (clapabi::ids::timerSupport);
    hostFds = hostExtension<clap_host_posix_fd_support_t> (clapabi::ids::posixFdSupport);
    hostLog = hostExtension<clap_host_log_t> (clapabi::ids::log);

    // The runtime must exist before onMessageThread is used to build the processor.
    runtime = JuceRuntime::acquire();

    // The wrapper type is left as it is (undefined): no JUCE wrapper creates this instance.
    // The processor starts timers while it is built; holding JUCE's message thread meanwhile
    // keeps their first callbacks from running into a half-built object.
    JuceRuntime::onMessageThread ([this] { processor.reset (createPluginFilter()); });

    // If the factory built some other processor type, init fails. The processor stays in place,
    // and the destructor releases it.
    ours = dynamic_cast<KestrelwaveAudioProcessor*> (processor.get());

    if (ours == nullptr)
        return false;

    // The table is built from the processor's parameters, and an id clash makes init fail before
    // the reporter or play head are set up.
    parameters = std::make_unique<ClapParameterTable> (*processor);

    if (! parameters->idsAreUsable())
    {
        logToHost (clapabi::logError, "Kestrelwave: two parameters share a CLAP id");
        return false;
    }

    ClapParameterReporter::Callbacks callbacks;
    // This lets the reporter ask the host to call flush; without the host params extension the
    // request does nothing.
    callbacks.requestFlush = [this]
    {
        if (hostParams != nullptr && hostParams->request_flush != nullptr)
            hostParams->request_flush (&host);
    };
    // A host need not infer a change of its project from parameter events (some never do), so
    // every change of the plug-in's own is marked dirty as well, from the host's main thread;
    // edits in a row share one request.
    const auto markDirtyOnMainThread = [this]
    {
        // Only the first edit after a report sets the flag and asks for a callback. For example,
        // three edits before the main thread runs give one request_callback and one mark_dirty. If
        // the host has no request_callback, the flag stays set until a timer or fd callback
        // reports it.
        if (! markDirtyPending.exchange (true) && host.request_callback != nullptr)
            host.request_callback (&host);
    };
    callbacks.nonParameterStateChanged = markDirtyOnMainThread;
    callbacks.parameterEdited = markDirtyOnMainThread;
    // This keeps a pointer into ours. The destructor releases the reporter before the processor,
    // so the pointer never outlives its target.
    callbacks.changeFollowsHost = [follower = &ours->getRootFollower()] { return follower->changesFollowHost(); };

    reporter = std::make_unique<ClapParameterReporter> (*processor, *parameters, std::move (callbacks));
    // The processor reads the transport from this member, which outlives it.
    processor->setPlayHead (&playHead);
    // The result is ignored here; activate applies the layout again and fails if it is refused.
    processor->setBusesLayout (busesLayoutFor (ports));
    return true;
}

bool ClapPluginInstance::activate (double newSampleRate, uint32_t, uint32_t maxFrames)
{
    // This rejects a second activate while active, a missing processor, and a rate that is NaN,
    // infinite, zero or negative.
    if (processor == nullptr || active || ! std::isfinite (newSampleRate) || newSampleRate <= 0.0)
        return false;

    if (! processor->setBusesLayout (busesLayoutFor (ports)))
        return false;

    // For example, a maximum of 4096 is kept as 4096, 65536 becomes 16384 so that longer blocks go
    // in slices, and 0 becomes 1024.
    maxSliceFrames = maxFrames > 0 ? juce::jmin (maxFrames, largestPreparedBlock) : blockSizeWhenUnannounced;
    sampleRate = newSampleRate;

    const auto blockSize = static_cast<int> (maxSliceFrames);
    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);

    // There is one channel for each main channel and each sidechain channel. The arguments say: do
    // not keep old content, clear extra space, and reallocation is allowed.
    workBuffer.setSize (static_cast<int> (ports.mainChannels + ports.sidechainChannels), blockSize, false, true, false);
    workBuffer.clear();
    midiBuffer.clear();

    // This is set only after the processor and buffers have been prepared. A failed activate
    // leaves the instance inactive.
    active = true;
    return true;
}

void ClapPluginInstance::deactivate()
{
    // The exchange lets only one caller tear down. A repeated deactivate, or one without an
    // activate, returns here, and so does the destructor's call.
    if (! active.exchange (false))
        return;

    processing = false;

    // A process() or reset() that a careless host runs meanwhile finishes before the buffers go.
    while (audioCallInside.load())
        std::this_thread::yield();

    // The processor exists here, because active is only set once a processor has been prepared.
    processor->releaseResources();
}

bool ClapPluginInstance::startProcessing() noexcept
{
    // Processing can only start between activate and deactivate.
    if (! active)
        return false;

    processing = true;
    return true;
}

void ClapPluginInstance::stopProcessing() noexcept
{
    processing = false;
}

void ClapPluginInstance::reset() noexcept
{
    // If another audio call is inside, this reset is skipped rather than waited for. While the
    // flag is held, deactivate waits.
    if (audioCallInside.exchange (true))
        return;

    if (processor != nullptr && active)
        processor->reset();

    audioCallInside = false;
}

void ClapPluginInstance::onMainThread()
{
    // hostLoop only exists while an editor is open and the host drives JUCE's loop.
    if (hostLoop != nullptr)
        hostLoop->onMainThread();

    reportPendingEdits();
}

void ClapPluginInstance::reportPendingEdits()
{
    // The flag is cleared even when the host cannot mark dirty, so requests do not pile up.
    if (markDirtyPending.exchange (false) && hostState != nullptr && hostState->mark_dirty != nullptr)
        hostState->mark_dirty (&host);
}

//==============================================================================
// Audio ports

uint32_t ClapPluginInstance::audioPortCount (bool isInput) const noexcept
{
    // There are always two inputs (main and sidechain) and one output, whatever their channel
    // counts.
    return isInput ? 2u : 1u;
}

bool ClapPluginInstance::audioPortInfo (uint32_t index, bool isInput, clap_audio_port_info_t& info) const
{
    // An out-of-range index fails before the host's struct is touched.
    if (index >= audioPortCount (isInput))
        return false;

    // The bus name comes from the processor when it has that bus, and the fixed fallback is used
    // otherwise, for instance before init.
    const auto busName = [this] (bool input, int bus, const char* fallback)
    {
        if (processor != nullptr)
            if (auto* b = processor->getBus (input, bus))
                return b->getName();

        return juce::String (fallback);
    };

    std::memset (&info, 0, sizeof (info));

    // The sidechain is port 1. It has no main flag and no in-place partner.
    if (isInput && index == 1)
    {
        info.id = 1;
        copyName (busName (true, 1, "Sidechain"), info.name, sizeof (info.name));
        info.flags = 0;
        info.channel_count = ports.sidechainChannels;
        info.port_type = portTypeFor (ports.sidechainChannels);
        info.in_place_pair = clapabi::invalidId;
        return true;
    }

    // The main input and output both use id 0, and in_place_pair 0 pairs each with the other.
    info.id = 0;
    copyName (isInput ? busName (true, 0, "Input") : busName (false, 0, "Output"), info.name, sizeof (info.name));
    info.flags = clapabi::audioPortIsMain;
    info.channel_count = ports.mainChannels;
    info.port_type = portTypeFor (ports.mainChannels);
    info.in_place_pair = 0;
    return true;
}

uint32_t ClapPluginInstance::audioPortsConfigCount() const noexcept
{
    return 2;
}

bool ClapPluginInstance::audioPortsConfig (uint32_t index, clap_audio_ports_config_t& config) const
{
    if (index >= audioPortsConfigCount())
        return false;

    // Config 0 is stereo and config 1 is mono. The id equals the index, so selectAudioPortsConfig
    // can map an id straight back.
    const uint32_t channels = index == 0 ? 2u : 1u;

    std::memset (&config, 0, sizeof (config));
    config.id = index;
    copyName (index == 0 ? "Stereo" : "Mono", config.name, sizeof (config.name));
    config.input_port_count = audioPortCount (true);
    config.output_port_count = audioPortCount (false);
    config.has_main_input = true;
    config.main_input_channel_count = channels;
    config.main_input_port_type = portTypeFor (channels);
    config.has_main_output = true;
    config.main_output_channel_count = channels;
    config.main_output_port_type = portTypeFor (channels);
    return true;
}

// Only the main input is requested, and configurePorts copies its count to the main output while
// the sidechain keeps its count. For example, id 1 gives a mono main input and output.
bool ClapPluginInstance::selectAudioPortsConfig (clap_id configId)
{
    if (configId >= audioPortsConfigCount())
        return false;

    const clap_audio_port_configuration_request_t mainInput { true, 0, configId == 0 ? 2u : 1u, nullptr, nullptr };
    return configurePorts (&mainInput, 1, true);
}

bool ClapPluginInstance::configurePorts (const clap_audio_port_configuration_request_t* requests, uint32_t count, bool apply)
{
    // Layout changes are refused while active. A null list with a count of zero asks only whether
    // the current layout is acceptable.
    if (active || (requests == nullptr && count > 0))
        return false;

    // The search starts from the current layout, so ports that no request names keep their channel
    // counts.
    PortLayout wanted = ports;
    uint32_t mainInput = 0, mainOutput = 0;

    for (uint32_t i = 0; i < count; ++i)
    {
        const auto& request = requests[i];
        const auto channels = request.channel_count;

        // Only mono and stereo are supported on any port.
        if (channels != 1 && channels != 2)
            return false;

        // A null port type is accepted. Otherwise it must match the count, so a 2-channel request
        // typed mono fails.
        if (request.port_type != nullptr && ! equals (request.port_type, portTypeFor (channels)))
            return false;

        // If a port is requested twice, the later request wins. Any port index past those
        // published makes the whole request fail.
        if (request.is_input && request.port_index == 0)
            mainInput = channels;
        else if (request.is_input && request.port_index == 1)
            wanted.sidechainChannels = channels;
        else if (! request.is_input && request.port_index == 0)
            mainOutput = channels;
        else
            return false;
    }

    // The main output always has the main input's layout.
    if (mainInput != 0 && mainOutput != 0 && mainInput != mainOutput)
        return false;

    // A request naming only the main output, for example stereo, sets the main channels to 2 for
    // both input and output.
    if (mainInput != 0 || mainOutput != 0)
        wanted.mainChannels = mainInput != 0 ? mainInput : mainOutput;

    // Before init there is no processor to ask, so only the checks above apply.
    if (processor != nullptr && ! processor->checkBusesLayoutSupported (busesLayoutFor (wanted)))
        return false;

    if (! apply)
        return true;

    // If the processor refuses the layout, ports is left as it was.
    if (processor != nullptr && ! processor->setBusesLayout (busesLayoutFor (wanted)))
        return false;

    ports = wanted;
    return true;
}

// The result always has three buses: the main input, the sidechain input, and an output that
// copies the main input.
juce::AudioProcessor::BusesLayout ClapPluginInstance::busesLayoutFor (const PortLayout& layout) const
{
    juce::AudioProcessor::BusesLayout buses;
    buses.inputBuses.add (channelSetFor (layout.mainChannels));
    buses.inputBuses.add (channelSetFor (layout.sidechainChannels));
    buses.outputBuses.add (channelSetFor (layout.mainChannels));
    return buses;
}

//==============================================================================
// Parameters

uint32_t ClapPluginInstance::parameterCount() const noexcept
{
    return parameters != nullptr ? parameters->size() : 0u;
}

bool ClapPluginInstance::parameterInfo (uint32_t index, clap_param_info_t& info) const
{
    // entryAt and find give null for an index or id the table lacks, and the call then fails.
    const auto* entry = parameters != nullptr ? parameters->entryAt (index) : nullptr;

    if (entry == nullptr)
        return false;

    parameters->fillInfo (*entry, info);
    return true;
}

bool ClapPluginInstance::parameterValue (clap_id id, double& value) const
{
    const auto* entry = parameters != nullptr ? parameters->find (id) : nullptr;

    if (entry == nullptr)
        return false;

    value = ClapParameterTable::currentPlainValue (*entry);
    return true;
}

bool ClapPluginInstance::parameterValueToText (clap_id id, double value, char* buffer, uint32_t capacity) const
{
    const auto* entry = parameters != nullptr ? parameters->find (id) : nullptr;
    return entry != nullptr && ClapParameterTable::valueToText (*entry, value, buffer, capacity);
}

bool ClapPluginInstance::parameterTextToValue (clap_id id, const char* text, double& value) const
{
    const auto* entry = parameters != nullptr ? parameters->find (id) : nullptr;
    return entry != nullptr && ClapParameterTable::textToValue (*entry, text, value);
}

//==============================================================================
// State

bool ClapPluginInstance::saveState (const clap_ostream_t& stream)
{
    // A missing processor or write function fails before any state is gathered.
    if (processor == nullptr || stream.write == nullptr)
        return false;

    // State calls come from the host's main thread; the editor and the processor's timers work
    // on JUCE's message thread. Holding it keeps the two from meeting inside the state tree.
    juce::MemoryBlock block;
    JuceRuntime::onMessageThread ([&] { processor->getStateInformation (block); });

    // The block is read straight after onMessageThread returns, so its filling must be done by
    // then.
    const auto* data = static_cast<const char*> (block.getData());
    uint64_t remaining = block.getSize();

    // A host stream may take fewer bytes than offered; keep writing until all is taken.
    while (remaining > 0)
    {
        // Each call is offered all that remains. For example, with 10000 bytes and a host that
        // takes 4096, the pointer moves 4096, 5904 remain, and the loop goes on.
        const int64_t written = stream.write (&stream, data, remaining);

        // A write of zero or less, or one claiming more than was offered, ends the save as a
        // failure and avoids a loop that makes no progress.
        if (written <= 0 || static_cast<uint64_t> (written) > remaining)
            return false;

        data += written;
        remaining -= static_cast<uint64_t> (written);
    }

    return true;
}

bool ClapPluginInstance::loadState (const clap_istream_t& stream)
{
    if (processor == nullptr || stream.read == nullptr)
        return false;

    // The whole stream is gathered before anything is handed to the processor, so a failed read
    // changes nothing.
    std::vector<char> block;
    std::array<char, 4096> chunk {};

    // A host stream may hand out the bytes in pieces of any size, down to one byte a call; read to
    // its end. The vector grows geometrically, so small pieces cost no copy of all read so far.
    for (;;)
    {
        // A return of zero marks the end of the stream, and a negative one marks an error.
        const int64_t got = stream.read (&stream, chunk.data(), chunk.size());

        if (got == 0)
            break;

        // A count larger than the buffer cannot be true and is treated as a failure.
        if (got < 0 || static_cast<uint64_t> (got) > chunk.size())
            return false;

        block.insert (block.end(), chunk.data(), chunk.data() + got);

        // The size is checked after each append, so at most one chunk past the limit is held
        // before the load is refused.
        if (block.size() > largestStateBytes)
            return false;
    }

    // The processor refuses a block that is not one of its own, changing nothing; the host is
    // told it failed.
    bool loaded = false;

    // The load is the host's own doing: its changes are neither reported one by one nor announced
    // with a rescan of the values, which some hosts (Qtractor) take for an edit of the project;
    // the host reads the values it needs after the load it asked for.
    JuceRuntime::onMessageThread ([&]
    {
        // Reporting is silenced for this scope only, which covers the whole load.
        const ClapParameterReporter::ScopedSilence silence (*processor);
        // The size fits in int because reading stops above largestStateBytes.
        loaded = ours->loadStateBlock (block.data(), static_cast<int> (block.size()));
    });

    return loaded;
}

//==============================================================================
// Latency and tail

uint32_t ClapPluginInstance::latencySamples() const noexcept
{
    // A negative latency from the processor is reported as zero.
    return processor != nullptr ? static_cast<uint32_t> (juce::jmax (0, processor->getLatencySamples())) : 0u;
}

uint32_t ClapPluginInstance::tailSamples() const noexcept
{
    // The tail is counted in samples, so it is zero before the first activate has set a rate.
    if (processor == nullptr || sampleRate <= 0.0)
        return 0;

    const double seconds = processor->getTailLengthSeconds();

    // The negated comparison also catches NaN, as well as zero and negative lengths.
    if (! (seconds > 0.0))
        return 0;

    // The tail is rounded up and clamped to the 32-bit maximum. For example, 1.5 s at 48000 Hz
    // gives 72000 samples, and 0.00001 s at 44100 Hz gives 0.441, rounded up to 1.
    const double samples = std::ceil (seconds * sampleRate);
    return samples >= static_cast<double> (UINT32_MAX) ? UINT32_MAX : static_cast<uint32_t> (samples);
}

//==============================================================================
// GUI

bool ClapPluginInstance::guiIsApiSupported (const char* api, bool isFloating) const noexcept
{
    // Only embedded X11 is supported, and only when the processor has an editor.
    return equals (api, clapabi::ids::windowApiX11) && ! isFloating && processor != nullptr && processor->hasEditor();
}

bool ClapPluginInstance::guiCreate (const char* api, bool isFloating)
{
    // Only one editor may exist at a time.
    if (! guiIsApiSupported (api, isFloating) || editor != nullptr)
        return false;

    // Embedding needs an X server; without one there is no editor to show.
    const char* display = std::getenv ("DISPLAY");

    if (display == nullptr || *display == 0)
        return false;

    // The host loop needs both timer functions; fd support is optional and may be null.
    if (hostTimers != nullptr && hostTimers->register_timer != nullptr && hostTimers->unregister_timer != nullptr)
    {
        hostLoop = std::make_unique<HostEventLoop> (*runtime, host, *hostTimers, hostFds, [this]
        {
            if (host.request_callback != nullptr)
                host.request_callback (&host);
        });

        // If the host cannot drive JUCE's loop, the editor is still created, but without hostLoop.
        if (! hostLoop->isDrivenByHost())
            hostLoop.reset();
    }

    // The editor's own resize wishes go to the host when the host's gui extension can take them.
    editor = std::make_unique<ClapEditorHost> (*processor, [this] (uint32_t width, uint32_t height)
    {
        if (hostGui != nullptr && hostGui->request_resize != nullptr)
            hostGui->request_resize (&host, width, height);
    });

    if (! editor->hasEditor())
    {
        // This also drops the host loop that was just created.
        guiDestroy();
        return false;
    }

    return true;
}

void ClapPluginInstance::guiDestroy()
{
    // The editor goes first, while the loop it may depend on still exists.
    editor.reset();
    hostLoop.reset();
}

bool ClapPluginInstance::guiSetScale (double scale)
{
    return editor != nullptr && editor->setHostScale (scale);
}

bool ClapPluginInstance::guiGetSize (uint32_t& width, uint32_t& height) const
{
    return editor != nullptr && editor->getSize (width, height);
}

bool ClapPluginInstance::guiCanResize() const
{
    return editor != nullptr && editor->canResize();
}

bool ClapPluginInstance::guiGetResizeHints (clap_gui_resize_hints_t& hints) const
{
    return editor != nullptr && editor->getResizeHints (hints);
}

bool ClapPluginInstance::guiAdjustSize (uint32_t& width, uint32_t& height) const
{
    return editor != nullptr && editor->adjustSize (width, height);
}

bool ClapPluginInstance::guiSetSize (uint32_t width, uint32_t height)
{
    return editor != nullptr && editor->setSize (width, height);
}

bool ClapPluginInstance::guiSetParent (const clap_window_t* window)
{
    // Only an X11 window is accepted, since x11 is the only member of the window union read here.
    if (editor == nullptr || window == nullptr || ! equals (window->api, clapabi::ids::windowApiX11))
        return false;

    return editor->setParent (window->x11);
}

bool ClapPluginInstance::guiShow()
{
    return editor != nullptr && editor->setVisible (true);
}

bool ClapPluginInstance::guiHide()
{
    return editor != nullptr && editor->setVisible (false);
}

// Some hosts never call on_main_thread (Qtractor 0.9.31 ignores request_callback); the editor's
// timer and fds come from the main thread as well, so edits are reported from there too.
void ClapPluginInstance::onTimer (clap_id timerId)
{
    // Each timer id is passed to the host loop while it exists, and pending edits are reported
    // whether it exists or not.
    if (hostLoop != nullptr)
        hostLoop->onTimer (timerId);

    reportPendingEdits();
}

// The flags are ignored: the host loop is told only which fd is ready.
void ClapPluginInstance::onFd (int fd, uint32_t)
{
    if (hostLoop != nullptr)
        hostLoop->onFd (fd);

    reportPendingEdits();
}
} // namespace kestrelwave::clapbridge
