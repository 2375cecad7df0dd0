#include "ClapPluginInstance.h"

#include "engine/KestrelwaveAudioProcessor.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace kestrelwave::clapbridge
{
namespace
{
// Blocks above this are processed in slices; it bounds what activate() allocates whatever
// maximum a host announces.
constexpr uint32_t largestPreparedBlock = 16384;
constexpr uint32_t blockSizeWhenUnannounced = 1024;

// A state stream longer than this is not a state of ours.
constexpr std::size_t largestStateBytes = 64u * 1024u * 1024u;

const char* portTypeFor (uint32_t channels) noexcept
{
    return channels == 1 ? clapabi::ids::portMono : clapabi::ids::portStereo;
}

juce::AudioChannelSet channelSetFor (uint32_t channels)
{
    return channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
}

void copyName (const juce::String& name, char* destination, std::size_t capacity)
{
    name.copyToUTF8 (destination, capacity);
}

bool equals (const char* a, const char* b) noexcept
{
    return a != nullptr && b != nullptr && std::strcmp (a, b) == 0;
}
} // namespace

//==============================================================================
ClapPluginInstance::ClapPluginInstance (const clapabi::Host& hostToUse, const clapabi::PluginDescriptor& descriptor)
    : host (hostToUse)
{
    plugin.desc = &descriptor;
    plugin.pluginData = this;
    fillPluginCallbacks (plugin);
}

ClapPluginInstance::~ClapPluginInstance()
{
    // A host should have closed the editor and deactivated already; do it if it did not.
    guiDestroy();
    deactivate();

    // Like its construction, the processor's end must not overlap its own timers and async
    // callbacks on JUCE's message thread.
    if (runtime != nullptr)
    {
        JuceRuntime::onMessageThread ([this]
        {
            reporter.reset();
            parameters.reset();

            if (processor != nullptr)
                processor->setPlayHead (nullptr);

            processor.reset();
        });
    }

    runtime.reset();
}

ClapPluginInstance* ClapPluginInstance::from (const clapabi::Plugin* clapPlugin) noexcept
{
    return clapPlugin != nullptr ? static_cast<ClapPluginInstance*> (clapPlugin->pluginData) : nullptr;
}

template <typename Extension>
const Extension* ClapPluginInstance::hostExtension (const char* extensionId) const noexcept
{
    if (host.getExtension == nullptr)
        return nullptr;

    return static_cast<const Extension*> (host.getExtension (&host, extensionId));
}

void ClapPluginInstance::logToHost (int32_t severity, const char* message) const noexcept
{
    if (hostLog != nullptr && hostLog->log != nullptr)
        hostLog->log (&host, severity, message);
}

//==============================================================================
// The function tables handed to the host. Each entry finds the instance and forwards.

void ClapPluginInstance::fillPluginCallbacks (clapabi::Plugin& p)
{
    p.init = [] (const clapabi::Plugin* self) { auto* instance = from (self); return instance != nullptr && instance->init(); };

    p.destroy = [] (const clapabi::Plugin* self)
    {
        // Created by the factory with make_unique and released to the host; owned again here.
        std::unique_ptr<ClapPluginInstance> owned (from (self));
    };

    p.activate = [] (const clapabi::Plugin* self, double rate, uint32_t minFrames, uint32_t maxFrames)
    {
        auto* instance = from (self);
        return instance != nullptr && instance->activate (rate, minFrames, maxFrames);
    };

    p.deactivate = [] (const clapabi::Plugin* self) { if (auto* instance = from (self)) instance->deactivate(); };
    p.startProcessing = [] (const clapabi::Plugin* self) { auto* instance = from (self); return instance != nullptr && instance->startProcessing(); };
    p.stopProcessing = [] (const clapabi::Plugin* self) { if (auto* instance = from (self)) instance->stopProcessing(); };
    p.reset = [] (const clapabi::Plugin* self) { if (auto* instance = from (self)) instance->reset(); };

    p.process = [] (const clapabi::Plugin* self, const clapabi::Process* processData)
    {
        auto* instance = from (self);
        return instance != nullptr && processData != nullptr ? instance->process (*processData) : clapabi::processError;
    };

    p.getExtension = [] (const clapabi::Plugin*, const char* extensionId) { return extensionFor (extensionId); };
    p.onMainThread = [] (const clapabi::Plugin* self) { if (auto* instance = from (self)) instance->onMainThread(); };
}

const void* ClapPluginInstance::extensionFor (const char* extensionId) noexcept
{
    using namespace clapabi;

    static const PluginAudioPorts audioPorts {
        [] (const Plugin* self, bool isInput) { auto* i = from (self); return i != nullptr ? i->audioPortCount (isInput) : 0u; },
        [] (const Plugin* self, uint32_t index, bool isInput, AudioPortInfo* info)
        {
            auto* i = from (self);
            return i != nullptr && info != nullptr && i->audioPortInfo (index, isInput, *info);
        },
    };

    static const PluginAudioPortsConfig audioPortsConfig {
        [] (const Plugin* self) { auto* i = from (self); return i != nullptr ? i->audioPortsConfigCount() : 0u; },
        [] (const Plugin* self, uint32_t index, AudioPortsConfig* config)
        {
            auto* i = from (self);
            return i != nullptr && config != nullptr && i->audioPortsConfig (index, *config);
        },
        [] (const Plugin* self, ClapId configId) { auto* i = from (self); return i != nullptr && i->selectAudioPortsConfig (configId); },
    };

    static const PluginConfigurableAudioPorts configurableAudioPorts {
        [] (const Plugin* self, const AudioPortConfigurationRequest* requests, uint32_t count)
        {
            auto* i = from (self);
            return i != nullptr && i->configurePorts (requests, count, false);
        },
        [] (const Plugin* self, const AudioPortConfigurationRequest* requests, uint32_t count)
        {
            auto* i = from (self);
            return i != nullptr && i->configurePorts (requests, count, true);
        },
    };

    static const PluginParams params {
        [] (const Plugin* self) { auto* i = from (self); return i != nullptr ? i->parameterCount() : 0u; },
        [] (const Plugin* self, uint32_t index, ParamInfo* info)
        {
            auto* i = from (self);
            return i != nullptr && info != nullptr && i->parameterInfo (index, *info);
        },
        [] (const Plugin* self, ClapId id, double* value)
        {
            auto* i = from (self);
            return i != nullptr && value != nullptr && i->parameterValue (id, *value);
        },
        [] (const Plugin* self, ClapId id, double value, char* buffer, uint32_t capacity)
        {
            auto* i = from (self);
            return i != nullptr && i->parameterValueToText (id, value, buffer, capacity);
        },
        [] (const Plugin* self, ClapId id, const char* text, double* value)
        {
            auto* i = from (self);
            return i != nullptr && value != nullptr && i->parameterTextToValue (id, text, *value);
        },
        [] (const Plugin* self, const InputEvents* in, const OutputEvents* out)
        {
            if (auto* i = from (self))
                i->flushParameters (in, out);
        },
    };

    static const PluginState state {
        [] (const Plugin* self, const OutputStream* stream) { auto* i = from (self); return i != nullptr && stream != nullptr && i->saveState (*stream); },
        [] (const Plugin* self, const InputStream* stream) { auto* i = from (self); return i != nullptr && stream != nullptr && i->loadState (*stream); },
    };

    static const PluginLatency latency {
        [] (const Plugin* self) { auto* i = from (self); return i != nullptr ? i->latencySamples() : 0u; },
    };

    static const PluginTail tail {
        [] (const Plugin* self) { auto* i = from (self); return i != nullptr ? i->tailSamples() : 0u; },
    };

    static const PluginGui gui {
        [] (const Plugin* self, const char* api, bool isFloating) { auto* i = from (self); return i != nullptr && i->guiIsApiSupported (api, isFloating); },
        [] (const Plugin*, const char** api, bool* isFloating)
        {
            if (api == nullptr || isFloating == nullptr)
                return false;

            *api = clapabi::ids::windowApiX11;
            *isFloating = false;
            return true;
        },
        [] (const Plugin* self, const char* api, bool isFloating) { auto* i = from (self); return i != nullptr && i->guiCreate (api, isFloating); },
        [] (const Plugin* self) { if (auto* i = from (self)) i->guiDestroy(); },
        [] (const Plugin* self, double scale) { auto* i = from (self); return i != nullptr && i->guiSetScale (scale); },
        [] (const Plugin* self, uint32_t* width, uint32_t* height)
        {
            auto* i = from (self);
            return i != nullptr && width != nullptr && height != nullptr && i->guiGetSize (*width, *height);
        },
        [] (const Plugin* self) { auto* i = from (self); return i != nullptr && i->guiCanResize(); },
        [] (const Plugin* self, GuiResizeHints* hints) { auto* i = from (self); return i != nullptr && hints != nullptr && i->guiGetResizeHints (*hints); },
        [] (const Plugin* self, uint32_t* width, uint32_t* height)
        {
            auto* i = from (self);
            return i != nullptr && width != nullptr && height != nullptr && i->guiAdjustSize (*width, *height);
        },
        [] (const Plugin* self, uint32_t width, uint32_t height) { auto* i = from (self); return i != nullptr && i->guiSetSize (width, height); },
        [] (const Plugin* self, const Window* window) { auto* i = from (self); return i != nullptr && i->guiSetParent (window); },
        [] (const Plugin*, const Window*) { return false; }, // no floating windows
        [] (const Plugin*, const char*) {},
        [] (const Plugin* self) { auto* i = from (self); return i != nullptr && i->guiShow(); },
        [] (const Plugin* self) { auto* i = from (self); return i != nullptr && i->guiHide(); },
    };

    static const PluginTimerSupport timerSupport {
        [] (const Plugin* self, ClapId timerId) { if (auto* i = from (self)) i->onTimer (timerId); },
    };

    static const PluginPosixFdSupport posixFdSupport {
        [] (const Plugin* self, int fd, uint32_t flags) { if (auto* i = from (self)) i->onFd (fd, flags); },
    };

    if (extensionId == nullptr)
        return nullptr;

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
    if (processor != nullptr)
        return true;

    hostParams = hostExtension<clapabi::HostParams> (clapabi::ids::params);
    hostState = hostExtension<clapabi::HostState> (clapabi::ids::state);
    hostGui = hostExtension<clapabi::HostGui> (clapabi::ids::gui);
    hostTimers = hostExtension<clapabi::HostTimerSupport> (clapabi::ids::timerSupport);
    hostFds = hostExtension<clapabi::HostPosixFdSupport> (clapabi::ids::posixFdSupport);
    hostLog = hostExtension<clapabi::HostLog> (clapabi::ids::log);

    runtime = JuceRuntime::acquire();

    // The wrapper type is left as it is (undefined): no JUCE wrapper creates this instance.
    // The processor starts timers while it is built; holding JUCE's message thread meanwhile
    // keeps their first callbacks from running into a half-built object.
    JuceRuntime::onMessageThread ([this] { processor.reset (createPluginFilter()); });

    if (processor == nullptr)
        return false;

    parameters = std::make_unique<ClapParameterTable> (*processor);

    if (! parameters->idsAreUsable())
    {
        logToHost (clapabi::logError, "Kestrelwave: two parameters share a CLAP id");
        return false;
    }

    ClapParameterReporter::Callbacks callbacks;
    callbacks.requestFlush = [this]
    {
        if (hostParams != nullptr && hostParams->requestFlush != nullptr)
            hostParams->requestFlush (&host);
    };
    callbacks.nonParameterStateChanged = [this]
    {
        markDirtyPending = true;

        if (host.requestCallback != nullptr)
            host.requestCallback (&host);
    };

    reporter = std::make_unique<ClapParameterReporter> (*processor, *parameters, std::move (callbacks));
    processor->setPlayHead (&playHead);
    processor->setBusesLayout (busesLayoutFor (ports));
    return true;
}

bool ClapPluginInstance::activate (double newSampleRate, uint32_t, uint32_t maxFrames)
{
    if (processor == nullptr || active || ! std::isfinite (newSampleRate) || newSampleRate <= 0.0)
        return false;

    if (! processor->setBusesLayout (busesLayoutFor (ports)))
        return false;

    maxSliceFrames = maxFrames > 0 ? juce::jmin (maxFrames, largestPreparedBlock) : blockSizeWhenUnannounced;
    sampleRate = newSampleRate;

    const auto blockSize = static_cast<int> (maxSliceFrames);
    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);

    workBuffer.setSize (static_cast<int> (ports.mainChannels + ports.sidechainChannels), blockSize, false, true, false);
    workBuffer.clear();
    midiBuffer.clear();

    active = true;
    return true;
}

void ClapPluginInstance::deactivate()
{
    if (! active)
        return;

    processing = false;
    active = false;
    processor->releaseResources();
}

bool ClapPluginInstance::startProcessing() noexcept
{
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
    if (processor != nullptr && active)
        processor->reset();
}

void ClapPluginInstance::onMainThread()
{
    if (hostLoop != nullptr)
        hostLoop->onMainThread();

    if (markDirtyPending.exchange (false) && hostState != nullptr && hostState->markDirty != nullptr)
        hostState->markDirty (&host);
}

//==============================================================================
// Audio ports

uint32_t ClapPluginInstance::audioPortCount (bool isInput) const noexcept
{
    return isInput ? 2u : 1u;
}

bool ClapPluginInstance::audioPortInfo (uint32_t index, bool isInput, clapabi::AudioPortInfo& info) const
{
    if (index >= audioPortCount (isInput))
        return false;

    const auto busName = [this] (bool input, int bus, const char* fallback)
    {
        if (processor != nullptr)
            if (auto* b = processor->getBus (input, bus))
                return b->getName();

        return juce::String (fallback);
    };

    std::memset (&info, 0, sizeof (info));

    if (isInput && index == 1)
    {
        info.id = 1;
        copyName (busName (true, 1, "Sidechain"), info.name, sizeof (info.name));
        info.flags = 0;
        info.channelCount = ports.sidechainChannels;
        info.portType = portTypeFor (ports.sidechainChannels);
        info.inPlacePair = clapabi::invalidId;
        return true;
    }

    info.id = 0;
    copyName (isInput ? busName (true, 0, "Input") : busName (false, 0, "Output"), info.name, sizeof (info.name));
    info.flags = clapabi::audioPortIsMain;
    info.channelCount = ports.mainChannels;
    info.portType = portTypeFor (ports.mainChannels);
    info.inPlacePair = 0;
    return true;
}

uint32_t ClapPluginInstance::audioPortsConfigCount() const noexcept
{
    return 2;
}

bool ClapPluginInstance::audioPortsConfig (uint32_t index, clapabi::AudioPortsConfig& config) const
{
    if (index >= audioPortsConfigCount())
        return false;

    const uint32_t channels = index == 0 ? 2u : 1u;

    std::memset (&config, 0, sizeof (config));
    config.id = index;
    copyName (index == 0 ? "Stereo" : "Mono", config.name, sizeof (config.name));
    config.inputPortCount = audioPortCount (true);
    config.outputPortCount = audioPortCount (false);
    config.hasMainInput = true;
    config.mainInputChannelCount = channels;
    config.mainInputPortType = portTypeFor (channels);
    config.hasMainOutput = true;
    config.mainOutputChannelCount = channels;
    config.mainOutputPortType = portTypeFor (channels);
    return true;
}

bool ClapPluginInstance::selectAudioPortsConfig (clapabi::ClapId configId)
{
    if (configId >= audioPortsConfigCount())
        return false;

    const clapabi::AudioPortConfigurationRequest mainInput { true, 0, configId == 0 ? 2u : 1u, nullptr, nullptr };
    return configurePorts (&mainInput, 1, true);
}

bool ClapPluginInstance::configurePorts (const clapabi::AudioPortConfigurationRequest* requests, uint32_t count, bool apply)
{
    if (active || (requests == nullptr && count > 0))
        return false;

    PortLayout wanted = ports;
    uint32_t mainInput = 0, mainOutput = 0;

    for (uint32_t i = 0; i < count; ++i)
    {
        const auto& request = requests[i];
        const auto channels = request.channelCount;

        if (channels != 1 && channels != 2)
            return false;

        if (request.portType != nullptr && ! equals (request.portType, portTypeFor (channels)))
            return false;

        if (request.isInput && request.portIndex == 0)
            mainInput = channels;
        else if (request.isInput && request.portIndex == 1)
            wanted.sidechainChannels = channels;
        else if (! request.isInput && request.portIndex == 0)
            mainOutput = channels;
        else
            return false;
    }

    // The main output always has the main input's layout.
    if (mainInput != 0 && mainOutput != 0 && mainInput != mainOutput)
        return false;

    if (mainInput != 0 || mainOutput != 0)
        wanted.mainChannels = mainInput != 0 ? mainInput : mainOutput;

    if (processor != nullptr && ! processor->checkBusesLayoutSupported (busesLayoutFor (wanted)))
        return false;

    if (! apply)
        return true;

    if (processor != nullptr && ! processor->setBusesLayout (busesLayoutFor (wanted)))
        return false;

    ports = wanted;
    return true;
}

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

bool ClapPluginInstance::parameterInfo (uint32_t index, clapabi::ParamInfo& info) const
{
    const auto* entry = parameters != nullptr ? parameters->entryAt (index) : nullptr;

    if (entry == nullptr)
        return false;

    parameters->fillInfo (*entry, info);
    return true;
}

bool ClapPluginInstance::parameterValue (clapabi::ClapId id, double& value) const
{
    const auto* entry = parameters != nullptr ? parameters->find (id) : nullptr;

    if (entry == nullptr)
        return false;

    value = ClapParameterTable::currentPlainValue (*entry);
    return true;
}

bool ClapPluginInstance::parameterValueToText (clapabi::ClapId id, double value, char* buffer, uint32_t capacity) const
{
    const auto* entry = parameters != nullptr ? parameters->find (id) : nullptr;
    return entry != nullptr && ClapParameterTable::valueToText (*entry, value, buffer, capacity);
}

bool ClapPluginInstance::parameterTextToValue (clapabi::ClapId id, const char* text, double& value) const
{
    const auto* entry = parameters != nullptr ? parameters->find (id) : nullptr;
    return entry != nullptr && ClapParameterTable::textToValue (*entry, text, value);
}

//==============================================================================
// State

bool ClapPluginInstance::saveState (const clapabi::OutputStream& stream)
{
    if (processor == nullptr || stream.write == nullptr)
        return false;

    // State calls come from the host's main thread; the editor and the processor's timers work
    // on JUCE's message thread. Holding it keeps the two from meeting inside the state tree.
    juce::MemoryBlock block;
    JuceRuntime::onMessageThread ([&] { processor->getStateInformation (block); });

    const auto* data = static_cast<const char*> (block.getData());
    uint64_t remaining = block.getSize();

    // A host stream may take fewer bytes than offered; keep writing until all is taken.
    while (remaining > 0)
    {
        const int64_t written = stream.write (&stream, data, remaining);

        if (written <= 0 || static_cast<uint64_t> (written) > remaining)
            return false;

        data += written;
        remaining -= static_cast<uint64_t> (written);
    }

    return true;
}

bool ClapPluginInstance::loadState (const clapabi::InputStream& stream)
{
    if (processor == nullptr || stream.read == nullptr)
        return false;

    juce::MemoryBlock block;
    std::array<char, 4096> chunk {};

    // A host stream may hand out the bytes in pieces of any size; read to its end.
    for (;;)
    {
        const int64_t got = stream.read (&stream, chunk.data(), chunk.size());

        if (got == 0)
            break;

        if (got < 0 || static_cast<uint64_t> (got) > chunk.size())
            return false;

        block.append (chunk.data(), static_cast<size_t> (got));

        if (block.getSize() > largestStateBytes)
            return false;
    }

    // The processor ignores a block that is not one of its own; the host is told it failed.
    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize()));

    if (xml == nullptr || ! xml->hasTagName (KestrelwaveAudioProcessor::stateType))
        return false;

    JuceRuntime::onMessageThread ([&]
    {
        // The host re-reads every value below; the load's own changes are not reported one by one.
        const ClapParameterReporter::ScopedSilence silence (*processor);
        processor->setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    });

    if (hostParams != nullptr && hostParams->rescan != nullptr)
        hostParams->rescan (&host, clapabi::paramRescanValues);

    return true;
}

//==============================================================================
// Latency and tail

uint32_t ClapPluginInstance::latencySamples() const noexcept
{
    return processor != nullptr ? static_cast<uint32_t> (juce::jmax (0, processor->getLatencySamples())) : 0u;
}

uint32_t ClapPluginInstance::tailSamples() const noexcept
{
    if (processor == nullptr || sampleRate <= 0.0)
        return 0;

    const double seconds = processor->getTailLengthSeconds();

    if (! (seconds > 0.0))
        return 0;

    const double samples = std::ceil (seconds * sampleRate);
    return samples >= static_cast<double> (UINT32_MAX) ? UINT32_MAX : static_cast<uint32_t> (samples);
}

//==============================================================================
// GUI

bool ClapPluginInstance::guiIsApiSupported (const char* api, bool isFloating) const noexcept
{
    return equals (api, clapabi::ids::windowApiX11) && ! isFloating && processor != nullptr && processor->hasEditor();
}

bool ClapPluginInstance::guiCreate (const char* api, bool isFloating)
{
    if (! guiIsApiSupported (api, isFloating) || editor != nullptr)
        return false;

    // Embedding needs an X server; without one there is no editor to show.
    const char* display = std::getenv ("DISPLAY");

    if (display == nullptr || *display == 0)
        return false;

    if (hostTimers != nullptr && hostTimers->registerTimer != nullptr && hostTimers->unregisterTimer != nullptr)
    {
        hostLoop = std::make_unique<HostEventLoop> (*runtime, host, *hostTimers, hostFds, [this]
        {
            if (host.requestCallback != nullptr)
                host.requestCallback (&host);
        });

        if (! hostLoop->isDrivenByHost())
            hostLoop.reset();
    }

    editor = std::make_unique<ClapEditorHost> (*processor, [this] (uint32_t width, uint32_t height)
    {
        if (hostGui != nullptr && hostGui->requestResize != nullptr)
            hostGui->requestResize (&host, width, height);
    });

    if (! editor->hasEditor())
    {
        guiDestroy();
        return false;
    }

    return true;
}

void ClapPluginInstance::guiDestroy()
{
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

bool ClapPluginInstance::guiGetResizeHints (clapabi::GuiResizeHints& hints) const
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

bool ClapPluginInstance::guiSetParent (const clapabi::Window* window)
{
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

void ClapPluginInstance::onTimer (clapabi::ClapId timerId)
{
    if (hostLoop != nullptr)
        hostLoop->onTimer (timerId);
}

void ClapPluginInstance::onFd (int fd, uint32_t)
{
    if (hostLoop != nullptr)
        hostLoop->onFd (fd);
}
} // namespace kestrelwave::clapbridge
