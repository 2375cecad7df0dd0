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

namespace kestrelwave
{
class KestrelwaveAudioProcessor;
}

namespace kestrelwave::clapbridge
{
// One CLAP plug-in instance: the processor that createPluginFilter makes, driven through the
// CLAP calls. Thread rules are the ABI's: lifecycle, ports, parameters' info and text, state and
// GUI on the host's main thread; process, reset, start/stop processing on the audio thread;
// params.flush on the audio thread while active, else on the main thread.
class ClapPluginInstance
{
public:
    ClapPluginInstance (const clap_host_t& host, const clap_plugin_descriptor_t& descriptor);
    ~ClapPluginInstance();

    const clap_plugin_t* clapPlugin() const noexcept { return &plugin; }

    //==============================================================================
    // The CLAP plug-in object and its extensions, as function tables.
    static const void* extensionFor (const char* extensionId) noexcept;

private:
    struct PortLayout
    {
        uint32_t mainChannels = 2;      // input and output alike
        uint32_t sidechainChannels = 2;
    };

    static ClapPluginInstance* from (const clap_plugin_t* plugin) noexcept;
    static void fillPluginCallbacks (clap_plugin_t& plugin);

    // Lifecycle
    bool init();
    bool activate (double sampleRate, uint32_t minFrames, uint32_t maxFrames);
    void deactivate();
    bool startProcessing() noexcept;
    void stopProcessing() noexcept;
    void reset() noexcept;
    void onMainThread();
    void reportPendingEdits(); // main thread: mark_dirty once for the edits since the last call

    // Audio (ClapPluginProcess.cpp)
    int32_t process (const clap_process_t& process) noexcept;
    void handleInputEvent (const clap_event_header_t& header, uint32_t sampleInBlock) noexcept;
    void applyParameterValue (const ClapParameterTable::Entry& entry, double plainValue) noexcept;
    void renderSlice (const clap_process_t& process, uint32_t start, uint32_t frames) noexcept;
    void flushParameters (const clap_input_events_t* in, const clap_output_events_t* out) noexcept;

    // Audio ports
    uint32_t audioPortCount (bool isInput) const noexcept;
    bool audioPortInfo (uint32_t index, bool isInput, clap_audio_port_info_t& info) const;
    uint32_t audioPortsConfigCount() const noexcept;
    bool audioPortsConfig (uint32_t index, clap_audio_ports_config_t& config) const;
    bool selectAudioPortsConfig (clap_id configId);
    bool configurePorts (const clap_audio_port_configuration_request_t* requests, uint32_t count, bool apply);
    juce::AudioProcessor::BusesLayout busesLayoutFor (const PortLayout& layout) const;

    // Parameters
    uint32_t parameterCount() const noexcept;
    bool parameterInfo (uint32_t index, clap_param_info_t& info) const;
    bool parameterValue (clap_id id, double& value) const;
    bool parameterValueToText (clap_id id, double value, char* buffer, uint32_t capacity) const;
    bool parameterTextToValue (clap_id id, const char* text, double& value) const;

    // State
    bool saveState (const clap_ostream_t& stream);
    bool loadState (const clap_istream_t& stream);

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
    bool guiGetResizeHints (clap_gui_resize_hints_t& hints) const;
    bool guiAdjustSize (uint32_t& width, uint32_t& height) const;
    bool guiSetSize (uint32_t width, uint32_t height);
    bool guiSetParent (const clap_window_t* window);
    bool guiShow();
    bool guiHide();
    void onTimer (clap_id timerId);
    void onFd (int fd, uint32_t flags);

    template <typename Extension>
    const Extension* hostExtension (const char* extensionId) const noexcept;

    void logToHost (int32_t severity, const char* message) const noexcept;

    //==============================================================================
    clap_plugin_t plugin {};
    const clap_host_t& host;

    const clap_host_params_t* hostParams = nullptr;
    const clap_host_state_t* hostState = nullptr;
    const clap_host_gui_t* hostGui = nullptr;
    const clap_host_timer_support_t* hostTimers = nullptr;
    const clap_host_posix_fd_support_t* hostFds = nullptr;
    const clap_host_log_t* hostLog = nullptr;

    // Declaration order is teardown order in reverse: the editor goes before the processor,
    // the processor before JUCE.
    std::shared_ptr<JuceRuntime> runtime;
    std::unique_ptr<juce::AudioProcessor> processor;
    KestrelwaveAudioProcessor* ours = nullptr; // the same processor, as the product's own
    std::unique_ptr<ClapParameterTable> parameters;
    std::unique_ptr<ClapParameterReporter> reporter;
    ClapPlayHead playHead;

    PortLayout ports;

    // Hosts must not activate or deactivate while process() runs, but some do: deactivate() clears
    // `active` and then waits for a process() that is inside (the audio thread never waits; a
    // process() that finds the instance inactive, or another one inside, refuses at once).
    std::atomic<bool> active { false };
    std::atomic<bool> audioCallInside { false };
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
