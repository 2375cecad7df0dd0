#pragma once

#include "ClapAbi.h"
#include "ClapEditorHost.h"
#include "ClapParameterReporter.h"
#include "ClapParameterTable.h"
#include "ClapPlayHead.h"
#include "HostEventLoop.h"
#include "JuceRuntime.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

namespace kestrelwave::clapbridge
{
// One CLAP plug-in instance: the processor that createPluginFilter makes, driven through the
// CLAP calls. Thread rules are the ABI's: lifecycle, ports, parameters' info and text, state and
// GUI on the host's main thread; process, reset, start/stop processing on the audio thread;
// params.flush on the audio thread while active, else on the main thread.
class ClapPluginInstance
{
public:
    ClapPluginInstance (const clapabi::Host& host, const clapabi::PluginDescriptor& descriptor);
    ~ClapPluginInstance();

    const clapabi::Plugin* clapPlugin() const noexcept { return &plugin; }

    //==============================================================================
    // The CLAP plug-in object and its extensions, as function tables.
    static const void* extensionFor (const char* extensionId) noexcept;

private:
    struct PortLayout
    {
        uint32_t mainChannels = 2;      // input and output alike
        uint32_t sidechainChannels = 2;
    };

    static ClapPluginInstance* from (const clapabi::Plugin* plugin) noexcept;
    static void fillPluginCallbacks (clapabi::Plugin& plugin);

    // Lifecycle
    bool init();
    bool activate (double sampleRate, uint32_t minFrames, uint32_t maxFrames);
    void deactivate();
    bool startProcessing() noexcept;
    void stopProcessing() noexcept;
    void reset() noexcept;
    void onMainThread();

    // Audio (ClapPluginProcess.cpp)
    int32_t process (const clapabi::Process& process) noexcept;
    void handleInputEvent (const clapabi::EventHeader& header, uint32_t sampleInBlock) noexcept;
    void applyParameterValue (const ClapParameterTable::Entry& entry, double plainValue) noexcept;
    void renderSlice (const clapabi::Process& process, uint32_t start, uint32_t frames) noexcept;
    void flushParameters (const clapabi::InputEvents* in, const clapabi::OutputEvents* out) noexcept;

    // Audio ports
    uint32_t audioPortCount (bool isInput) const noexcept;
    bool audioPortInfo (uint32_t index, bool isInput, clapabi::AudioPortInfo& info) const;
    uint32_t audioPortsConfigCount() const noexcept;
    bool audioPortsConfig (uint32_t index, clapabi::AudioPortsConfig& config) const;
    bool selectAudioPortsConfig (clapabi::ClapId configId);
    bool configurePorts (const clapabi::AudioPortConfigurationRequest* requests, uint32_t count, bool apply);
    juce::AudioProcessor::BusesLayout busesLayoutFor (const PortLayout& layout) const;

    // Parameters
    uint32_t parameterCount() const noexcept;
    bool parameterInfo (uint32_t index, clapabi::ParamInfo& info) const;
    bool parameterValue (clapabi::ClapId id, double& value) const;
    bool parameterValueToText (clapabi::ClapId id, double value, char* buffer, uint32_t capacity) const;
    bool parameterTextToValue (clapabi::ClapId id, const char* text, double& value) const;

    // State
    bool saveState (const clapabi::OutputStream& stream);
    bool loadState (const clapabi::InputStream& stream);

    // Latency and tail
    uint32_t latencySamples() const noexcept;
    uint32_t tailSamples() const noexcept;

    // GUI
    bool guiIsApiSupported (const char* api, bool isFloating) const noexcept;
    bool guiCreate (const char* api, bool isFloating);
    void guiDestroy();
    bool guiSetScale (double scale);
    bool guiGetSize (uint32_t& width, uint32_t& height) const;
    bool guiCanResize() const;
    bool guiGetResizeHints (clapabi::GuiResizeHints& hints) const;
    bool guiAdjustSize (uint32_t& width, uint32_t& height) const;
    bool guiSetSize (uint32_t width, uint32_t height);
    bool guiSetParent (const clapabi::Window* window);
    bool guiShow();
    bool guiHide();
    void onTimer (clapabi::ClapId timerId);
    void onFd (int fd, uint32_t flags);

    template <typename Extension>
    const Extension* hostExtension (const char* extensionId) const noexcept;

    void logToHost (int32_t severity, const char* message) const noexcept;

    //==============================================================================
    clapabi::Plugin plugin {};
    const clapabi::Host& host;

    const clapabi::HostParams* hostParams = nullptr;
    const clapabi::HostState* hostState = nullptr;
    const clapabi::HostGui* hostGui = nullptr;
    const clapabi::HostTimerSupport* hostTimers = nullptr;
    const clapabi::HostPosixFdSupport* hostFds = nullptr;
    const clapabi::HostLog* hostLog = nullptr;

    // Declaration order is teardown order in reverse: the editor goes before the processor,
    // the processor before JUCE.
    std::shared_ptr<JuceRuntime> runtime;
    std::unique_ptr<juce::AudioProcessor> processor;
    std::unique_ptr<ClapParameterTable> parameters;
    std::unique_ptr<ClapParameterReporter> reporter;
    ClapPlayHead playHead;

    PortLayout ports;
    bool active = false;
    double sampleRate = 0.0;
    uint32_t maxSliceFrames = 0;
    juce::AudioBuffer<float> workBuffer;
    juce::MidiBuffer midiBuffer;
    std::atomic<bool> processing { false };

    std::atomic<bool> markDirtyPending { false };

    std::unique_ptr<ClapEditorHost> editor;
    std::unique_ptr<HostEventLoop> hostLoop;

    JUCE_DECLARE_NON_COPYABLE (ClapPluginInstance)
};
} // namespace kestrelwave::clapbridge
