#pragma once

// The parts of the CLAP 1.2 plug-in C ABI that Kestrelwave's bridge and its test host use,
// declared here from the published ABI. Names are our own; layouts, values and identifiers are
// the ABI's, checked member by member by the static_asserts at the end of this file.
//
// Everything is plain data with C layout; the function pointers use the platform's C calling
// convention, which on Linux x86-64 is the one C++ free and static member functions use.

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace kestrelwave::clapabi
{
//==============================================================================
// Versions, identifiers and string sizes

struct ClapVersion
{
    uint32_t major;
    uint32_t minor;
    uint32_t revision;
};

// The ABI revision this bridge is written against.
inline constexpr ClapVersion bridgeAbiVersion { 1, 2, 0 };

// A host or plug-in can talk to another whose major version is at least 1.
constexpr bool isCompatible (const ClapVersion& version) noexcept { return version.major >= 1; }

using ClapId = uint32_t;
inline constexpr ClapId invalidId = UINT32_MAX;

inline constexpr std::size_t nameSize = 256;
inline constexpr std::size_t pathSize = 1024;

//==============================================================================
// Identifiers of factories, extensions, port types, window APIs and features

namespace ids
{
inline constexpr const char* pluginFactory = "clap.plugin-factory";

inline constexpr const char* audioPorts = "clap.audio-ports";
inline constexpr const char* audioPortsConfig = "clap.audio-ports-config";
inline constexpr const char* configurableAudioPorts = "clap.configurable-audio-ports/1";
inline constexpr const char* configurableAudioPortsCompat = "clap.configurable-audio-ports.draft1";
inline constexpr const char* params = "clap.params";
inline constexpr const char* state = "clap.state";
inline constexpr const char* latency = "clap.latency";
inline constexpr const char* tail = "clap.tail";
inline constexpr const char* gui = "clap.gui";
inline constexpr const char* timerSupport = "clap.timer-support";
inline constexpr const char* posixFdSupport = "clap.posix-fd-support";
inline constexpr const char* log = "clap.log";
inline constexpr const char* threadCheck = "clap.thread-check";

inline constexpr const char* portMono = "mono";
inline constexpr const char* portStereo = "stereo";

inline constexpr const char* windowApiX11 = "x11";

inline constexpr const char* featureAudioEffect = "audio-effect";
inline constexpr const char* featureEqualizer = "equalizer";
inline constexpr const char* featureCompressor = "compressor";
inline constexpr const char* featureStereo = "stereo";
} // namespace ids

//==============================================================================
// Core objects: entry, factory, descriptor, plug-in and host

struct Host;
struct Plugin;
struct Process;

struct PluginDescriptor
{
    ClapVersion clapVersion;
    const char* id;
    const char* name;
    const char* vendor;
    const char* url;
    const char* manualUrl;
    const char* supportUrl;
    const char* version;
    const char* description;
    const char* const* features; // null-terminated array
};

struct Host
{
    ClapVersion clapVersion;
    void* hostData;
    const char* name;
    const char* vendor;
    const char* url;
    const char* version;
    const void* (*getExtension) (const Host*, const char* extensionId);
    void (*requestRestart) (const Host*);
    void (*requestProcess) (const Host*);
    void (*requestCallback) (const Host*);
};

// process() results
inline constexpr int32_t processError = 0;
inline constexpr int32_t processContinue = 1;
inline constexpr int32_t processContinueIfNotQuiet = 2;
inline constexpr int32_t processTail = 3;
inline constexpr int32_t processSleep = 4;

struct Plugin
{
    const PluginDescriptor* desc;
    void* pluginData;
    bool (*init) (const Plugin*);
    void (*destroy) (const Plugin*);
    bool (*activate) (const Plugin*, double sampleRate, uint32_t minFramesCount, uint32_t maxFramesCount);
    void (*deactivate) (const Plugin*);
    bool (*startProcessing) (const Plugin*);
    void (*stopProcessing) (const Plugin*);
    void (*reset) (const Plugin*);
    int32_t (*process) (const Plugin*, const Process*);
    const void* (*getExtension) (const Plugin*, const char* extensionId);
    void (*onMainThread) (const Plugin*);
};

struct PluginFactory
{
    uint32_t (*getPluginCount) (const PluginFactory*);
    const PluginDescriptor* (*getPluginDescriptor) (const PluginFactory*, uint32_t index);
    const Plugin* (*createPlugin) (const PluginFactory*, const Host*, const char* pluginId);
};

struct PluginEntry
{
    ClapVersion clapVersion;
    bool (*init) (const char* pluginPath);
    void (*deinit)();
    const void* (*getFactory) (const char* factoryId);
};

//==============================================================================
// Events

inline constexpr uint16_t coreEventSpaceId = 0;

// Event flags
inline constexpr uint32_t eventIsLive = 1u << 0;
inline constexpr uint32_t eventDontRecord = 1u << 1;

// Event types of the core space
inline constexpr uint16_t eventNoteOn = 0;
inline constexpr uint16_t eventNoteOff = 1;
inline constexpr uint16_t eventNoteChoke = 2;
inline constexpr uint16_t eventNoteEnd = 3;
inline constexpr uint16_t eventNoteExpression = 4;
inline constexpr uint16_t eventParamValue = 5;
inline constexpr uint16_t eventParamMod = 6;
inline constexpr uint16_t eventParamGestureBegin = 7;
inline constexpr uint16_t eventParamGestureEnd = 8;
inline constexpr uint16_t eventTransport = 9;
inline constexpr uint16_t eventMidi = 10;
inline constexpr uint16_t eventMidiSysex = 11;
inline constexpr uint16_t eventMidi2 = 12;

struct EventHeader
{
    uint32_t size; // of the whole event, header included
    uint32_t time; // sample offset in the block
    uint16_t spaceId;
    uint16_t type;
    uint32_t flags;
};

struct EventParamValue
{
    EventHeader header;
    ClapId paramId;
    void* cookie;
    int32_t noteId;
    int16_t portIndex;
    int16_t channel;
    int16_t key;
    double value;
};

struct EventParamMod
{
    EventHeader header;
    ClapId paramId;
    void* cookie;
    int32_t noteId;
    int16_t portIndex;
    int16_t channel;
    int16_t key;
    double amount;
};

struct EventParamGesture
{
    EventHeader header;
    ClapId paramId;
};

// Fixed-point musical and real time: value / 2^31 beats or seconds.
using BeatTime = int64_t;
using SecTime = int64_t;
inline constexpr int64_t beatTimeFactor = int64_t (1) << 31;
inline constexpr int64_t secTimeFactor = int64_t (1) << 31;

// Transport flags
inline constexpr uint32_t transportHasTempo = 1u << 0;
inline constexpr uint32_t transportHasBeatsTimeline = 1u << 1;
inline constexpr uint32_t transportHasSecondsTimeline = 1u << 2;
inline constexpr uint32_t transportHasTimeSignature = 1u << 3;
inline constexpr uint32_t transportIsPlaying = 1u << 4;
inline constexpr uint32_t transportIsRecording = 1u << 5;
inline constexpr uint32_t transportIsLoopActive = 1u << 6;
inline constexpr uint32_t transportIsWithinPreRoll = 1u << 7;

struct EventTransport
{
    EventHeader header;
    uint32_t flags;
    BeatTime songPosBeats;
    SecTime songPosSeconds;
    double tempo;
    double tempoInc;
    BeatTime loopStartBeats;
    BeatTime loopEndBeats;
    SecTime loopStartSeconds;
    SecTime loopEndSeconds;
    BeatTime barStart;
    int32_t barNumber;
    uint16_t timeSignatureNumerator;
    uint16_t timeSignatureDenominator;
};

struct InputEvents
{
    void* ctx;
    uint32_t (*size) (const InputEvents*);
    const EventHeader* (*get) (const InputEvents*, uint32_t index);
};

struct OutputEvents
{
    void* ctx;
    bool (*tryPush) (const OutputEvents*, const EventHeader*);
};

//==============================================================================
// Audio processing

struct AudioBuffer
{
    float** data32;
    double** data64;
    uint32_t channelCount;
    uint32_t latency;
    uint64_t constantMask;
};

struct Process
{
    int64_t steadyTime;
    uint32_t framesCount;
    const EventTransport* transport;
    const AudioBuffer* audioInputs;
    AudioBuffer* audioOutputs;
    uint32_t audioInputsCount;
    uint32_t audioOutputsCount;
    const InputEvents* inEvents;
    const OutputEvents* outEvents;
};

//==============================================================================
// Streams

struct InputStream
{
    void* ctx;
    // Bytes read; 0 at the end of the stream, -1 on error.
    int64_t (*read) (const InputStream*, void* buffer, uint64_t size);
};

struct OutputStream
{
    void* ctx;
    // Bytes written, -1 on error.
    int64_t (*write) (const OutputStream*, const void* buffer, uint64_t size);
};

//==============================================================================
// Extension "clap.audio-ports"

inline constexpr uint32_t audioPortIsMain = 1u << 0;
inline constexpr uint32_t audioPortSupports64Bits = 1u << 1;
inline constexpr uint32_t audioPortPrefers64Bits = 1u << 2;
inline constexpr uint32_t audioPortRequiresCommonSampleSize = 1u << 3;

inline constexpr uint32_t audioPortsRescanNames = 1u << 0;
inline constexpr uint32_t audioPortsRescanFlags = 1u << 1;
inline constexpr uint32_t audioPortsRescanChannelCount = 1u << 2;
inline constexpr uint32_t audioPortsRescanPortType = 1u << 3;
inline constexpr uint32_t audioPortsRescanInPlacePair = 1u << 4;
inline constexpr uint32_t audioPortsRescanList = 1u << 5;

struct AudioPortInfo
{
    ClapId id;
    char name[nameSize];
    uint32_t flags;
    uint32_t channelCount;
    const char* portType;
    ClapId inPlacePair;
};

struct PluginAudioPorts
{
    uint32_t (*count) (const Plugin*, bool isInput);
    bool (*get) (const Plugin*, uint32_t index, bool isInput, AudioPortInfo* info);
};

struct HostAudioPorts
{
    bool (*isRescanFlagSupported) (const Host*, uint32_t flag);
    void (*rescan) (const Host*, uint32_t flags);
};

//==============================================================================
// Extension "clap.audio-ports-config"

struct AudioPortsConfig
{
    ClapId id;
    char name[nameSize];
    uint32_t inputPortCount;
    uint32_t outputPortCount;
    bool hasMainInput;
    uint32_t mainInputChannelCount;
    const char* mainInputPortType;
    bool hasMainOutput;
    uint32_t mainOutputChannelCount;
    const char* mainOutputPortType;
};

struct PluginAudioPortsConfig
{
    uint32_t (*count) (const Plugin*);
    bool (*get) (const Plugin*, uint32_t index, AudioPortsConfig* config);
    bool (*select) (const Plugin*, ClapId configId);
};

//==============================================================================
// Extension "clap.configurable-audio-ports/1"

struct AudioPortConfigurationRequest
{
    bool isInput;
    uint32_t portIndex;
    uint32_t channelCount;
    const char* portType;
    const void* portDetails;
};

struct PluginConfigurableAudioPorts
{
    bool (*canApplyConfiguration) (const Plugin*, const AudioPortConfigurationRequest* requests, uint32_t requestCount);
    bool (*applyConfiguration) (const Plugin*, const AudioPortConfigurationRequest* requests, uint32_t requestCount);
};

//==============================================================================
// Extension "clap.params"

inline constexpr uint32_t paramIsStepped = 1u << 0;
inline constexpr uint32_t paramIsPeriodic = 1u << 1;
inline constexpr uint32_t paramIsHidden = 1u << 2;
inline constexpr uint32_t paramIsReadonly = 1u << 3;
inline constexpr uint32_t paramIsBypass = 1u << 4;
inline constexpr uint32_t paramIsAutomatable = 1u << 5;
inline constexpr uint32_t paramIsAutomatablePerNoteId = 1u << 6;
inline constexpr uint32_t paramIsAutomatablePerKey = 1u << 7;
inline constexpr uint32_t paramIsAutomatablePerChannel = 1u << 8;
inline constexpr uint32_t paramIsAutomatablePerPort = 1u << 9;
inline constexpr uint32_t paramIsModulatable = 1u << 10;
inline constexpr uint32_t paramIsModulatablePerNoteId = 1u << 11;
inline constexpr uint32_t paramIsModulatablePerKey = 1u << 12;
inline constexpr uint32_t paramIsModulatablePerChannel = 1u << 13;
inline constexpr uint32_t paramIsModulatablePerPort = 1u << 14;
inline constexpr uint32_t paramRequiresProcess = 1u << 15;
inline constexpr uint32_t paramIsEnum = 1u << 16;

inline constexpr uint32_t paramRescanValues = 1u << 0;
inline constexpr uint32_t paramRescanText = 1u << 1;
inline constexpr uint32_t paramRescanInfo = 1u << 2;
inline constexpr uint32_t paramRescanAll = 1u << 3;

inline constexpr uint32_t paramClearAll = 1u << 0;
inline constexpr uint32_t paramClearAutomations = 1u << 1;
inline constexpr uint32_t paramClearModulations = 1u << 2;

struct ParamInfo
{
    ClapId id;
    uint32_t flags;
    void* cookie;
    char name[nameSize];
    char module[pathSize];
    double minValue;
    double maxValue;
    double defaultValue;
};

struct PluginParams
{
    uint32_t (*count) (const Plugin*);
    bool (*getInfo) (const Plugin*, uint32_t paramIndex, ParamInfo* info);
    bool (*getValue) (const Plugin*, ClapId paramId, double* outValue);
    bool (*valueToText) (const Plugin*, ClapId paramId, double value, char* outBuffer, uint32_t outBufferCapacity);
    bool (*textToValue) (const Plugin*, ClapId paramId, const char* text, double* outValue);
    void (*flush) (const Plugin*, const InputEvents* in, const OutputEvents* out);
};

struct HostParams
{
    void (*rescan) (const Host*, uint32_t flags);
    void (*clear) (const Host*, ClapId paramId, uint32_t flags);
    void (*requestFlush) (const Host*);
};

//==============================================================================
// Extensions "clap.state", "clap.latency", "clap.tail"

struct PluginState
{
    bool (*save) (const Plugin*, const OutputStream*);
    bool (*load) (const Plugin*, const InputStream*);
};

struct HostState
{
    void (*markDirty) (const Host*);
};

struct PluginLatency
{
    uint32_t (*get) (const Plugin*);
};

struct HostLatency
{
    void (*changed) (const Host*);
};

struct PluginTail
{
    uint32_t (*get) (const Plugin*);
};

struct HostTail
{
    void (*changed) (const Host*);
};

//==============================================================================
// Extension "clap.gui"

struct Window
{
    const char* api;
    union
    {
        void* cocoa;
        unsigned long x11;
        void* win32;
        void* ptr;
    };
};

struct GuiResizeHints
{
    bool canResizeHorizontally;
    bool canResizeVertically;
    bool preserveAspectRatio;
    uint32_t aspectRatioWidth;
    uint32_t aspectRatioHeight;
};

struct PluginGui
{
    bool (*isApiSupported) (const Plugin*, const char* api, bool isFloating);
    bool (*getPreferredApi) (const Plugin*, const char** api, bool* isFloating);
    bool (*create) (const Plugin*, const char* api, bool isFloating);
    void (*destroy) (const Plugin*);
    bool (*setScale) (const Plugin*, double scale);
    bool (*getSize) (const Plugin*, uint32_t* width, uint32_t* height);
    bool (*canResize) (const Plugin*);
    bool (*getResizeHints) (const Plugin*, GuiResizeHints* hints);
    bool (*adjustSize) (const Plugin*, uint32_t* width, uint32_t* height);
    bool (*setSize) (const Plugin*, uint32_t width, uint32_t height);
    bool (*setParent) (const Plugin*, const Window* window);
    bool (*setTransient) (const Plugin*, const Window* window);
    void (*suggestTitle) (const Plugin*, const char* title);
    bool (*show) (const Plugin*);
    bool (*hide) (const Plugin*);
};

struct HostGui
{
    void (*resizeHintsChanged) (const Host*);
    bool (*requestResize) (const Host*, uint32_t width, uint32_t height);
    bool (*requestShow) (const Host*);
    bool (*requestHide) (const Host*);
    void (*closed) (const Host*, bool wasDestroyed);
};

//==============================================================================
// Extensions "clap.timer-support", "clap.posix-fd-support"

struct PluginTimerSupport
{
    void (*onTimer) (const Plugin*, ClapId timerId);
};

struct HostTimerSupport
{
    bool (*registerTimer) (const Host*, uint32_t periodMs, ClapId* timerId);
    bool (*unregisterTimer) (const Host*, ClapId timerId);
};

inline constexpr uint32_t posixFdRead = 1u << 0;
inline constexpr uint32_t posixFdWrite = 1u << 1;
inline constexpr uint32_t posixFdError = 1u << 2;

struct PluginPosixFdSupport
{
    void (*onFd) (const Plugin*, int fd, uint32_t flags);
};

struct HostPosixFdSupport
{
    bool (*registerFd) (const Host*, int fd, uint32_t flags);
    bool (*modifyFd) (const Host*, int fd, uint32_t flags);
    bool (*unregisterFd) (const Host*, int fd);
};

//==============================================================================
// Host extensions "clap.log", "clap.thread-check"

inline constexpr int32_t logDebug = 0;
inline constexpr int32_t logInfo = 1;
inline constexpr int32_t logWarning = 2;
inline constexpr int32_t logError = 3;
inline constexpr int32_t logFatal = 4;
inline constexpr int32_t logHostMisbehaving = 5;
inline constexpr int32_t logPluginMisbehaving = 6;

struct HostLog
{
    void (*log) (const Host*, int32_t severity, const char* message);
};

struct HostThreadCheck
{
    bool (*isMainThread) (const Host*);
    bool (*isAudioThread) (const Host*);
};

//==============================================================================
// Layout checks, written from the ABI for LP64 Linux (8-byte pointers and longs, 4-byte int).

static_assert (sizeof (void*) == 8 && sizeof (long) == 8 && sizeof (int) == 4 && sizeof (bool) == 1,
               "the CLAP bridge is built for LP64 Linux");

#define KESTRELWAVE_CLAP_LAYOUT(type, size)                                                       \
    static_assert (std::is_standard_layout_v<type> && std::is_trivial_v<type>, #type " is plain data"); \
    static_assert (sizeof (type) == (size), "size of " #type)

#define KESTRELWAVE_CLAP_OFFSET(type, member, offset) \
    static_assert (offsetof (type, member) == (offset), "offset of " #type "::" #member)

KESTRELWAVE_CLAP_LAYOUT (ClapVersion, 12);
KESTRELWAVE_CLAP_OFFSET (ClapVersion, revision, 8);

KESTRELWAVE_CLAP_LAYOUT (PluginDescriptor, 88);
KESTRELWAVE_CLAP_OFFSET (PluginDescriptor, id, 16);
KESTRELWAVE_CLAP_OFFSET (PluginDescriptor, name, 24);
KESTRELWAVE_CLAP_OFFSET (PluginDescriptor, vendor, 32);
KESTRELWAVE_CLAP_OFFSET (PluginDescriptor, url, 40);
KESTRELWAVE_CLAP_OFFSET (PluginDescriptor, manualUrl, 48);
KESTRELWAVE_CLAP_OFFSET (PluginDescriptor, supportUrl, 56);
KESTRELWAVE_CLAP_OFFSET (PluginDescriptor, version, 64);
KESTRELWAVE_CLAP_OFFSET (PluginDescriptor, description, 72);
KESTRELWAVE_CLAP_OFFSET (PluginDescriptor, features, 80);

KESTRELWAVE_CLAP_LAYOUT (Host, 88);
KESTRELWAVE_CLAP_OFFSET (Host, hostData, 16);
KESTRELWAVE_CLAP_OFFSET (Host, name, 24);
KESTRELWAVE_CLAP_OFFSET (Host, vendor, 32);
KESTRELWAVE_CLAP_OFFSET (Host, url, 40);
KESTRELWAVE_CLAP_OFFSET (Host, version, 48);
KESTRELWAVE_CLAP_OFFSET (Host, getExtension, 56);
KESTRELWAVE_CLAP_OFFSET (Host, requestRestart, 64);
KESTRELWAVE_CLAP_OFFSET (Host, requestProcess, 72);
KESTRELWAVE_CLAP_OFFSET (Host, requestCallback, 80);

KESTRELWAVE_CLAP_LAYOUT (Plugin, 96);
KESTRELWAVE_CLAP_OFFSET (Plugin, pluginData, 8);
KESTRELWAVE_CLAP_OFFSET (Plugin, init, 16);
KESTRELWAVE_CLAP_OFFSET (Plugin, destroy, 24);
KESTRELWAVE_CLAP_OFFSET (Plugin, activate, 32);
KESTRELWAVE_CLAP_OFFSET (Plugin, deactivate, 40);
KESTRELWAVE_CLAP_OFFSET (Plugin, startProcessing, 48);
KESTRELWAVE_CLAP_OFFSET (Plugin, stopProcessing, 56);
KESTRELWAVE_CLAP_OFFSET (Plugin, reset, 64);
KESTRELWAVE_CLAP_OFFSET (Plugin, process, 72);
KESTRELWAVE_CLAP_OFFSET (Plugin, getExtension, 80);
KESTRELWAVE_CLAP_OFFSET (Plugin, onMainThread, 88);

KESTRELWAVE_CLAP_LAYOUT (PluginFactory, 24);
KESTRELWAVE_CLAP_OFFSET (PluginFactory, createPlugin, 16);

KESTRELWAVE_CLAP_LAYOUT (PluginEntry, 40);
KESTRELWAVE_CLAP_OFFSET (PluginEntry, init, 16);
KESTRELWAVE_CLAP_OFFSET (PluginEntry, deinit, 24);
KESTRELWAVE_CLAP_OFFSET (PluginEntry, getFactory, 32);

KESTRELWAVE_CLAP_LAYOUT (EventHeader, 16);
KESTRELWAVE_CLAP_OFFSET (EventHeader, time, 4);
KESTRELWAVE_CLAP_OFFSET (EventHeader, spaceId, 8);
KESTRELWAVE_CLAP_OFFSET (EventHeader, type, 10);
KESTRELWAVE_CLAP_OFFSET (EventHeader, flags, 12);

KESTRELWAVE_CLAP_LAYOUT (EventParamValue, 56);
KESTRELWAVE_CLAP_OFFSET (EventParamValue, paramId, 16);
KESTRELWAVE_CLAP_OFFSET (EventParamValue, cookie, 24);
KESTRELWAVE_CLAP_OFFSET (EventParamValue, noteId, 32);
KESTRELWAVE_CLAP_OFFSET (EventParamValue, portIndex, 36);
KESTRELWAVE_CLAP_OFFSET (EventParamValue, channel, 38);
KESTRELWAVE_CLAP_OFFSET (EventParamValue, key, 40);
KESTRELWAVE_CLAP_OFFSET (EventParamValue, value, 48);

KESTRELWAVE_CLAP_LAYOUT (EventParamMod, 56);
KESTRELWAVE_CLAP_OFFSET (EventParamMod, amount, 48);

KESTRELWAVE_CLAP_LAYOUT (EventParamGesture, 20);
KESTRELWAVE_CLAP_OFFSET (EventParamGesture, paramId, 16);

KESTRELWAVE_CLAP_LAYOUT (EventTransport, 104);
KESTRELWAVE_CLAP_OFFSET (EventTransport, flags, 16);
KESTRELWAVE_CLAP_OFFSET (EventTransport, songPosBeats, 24);
KESTRELWAVE_CLAP_OFFSET (EventTransport, songPosSeconds, 32);
KESTRELWAVE_CLAP_OFFSET (EventTransport, tempo, 40);
KESTRELWAVE_CLAP_OFFSET (EventTransport, tempoInc, 48);
KESTRELWAVE_CLAP_OFFSET (EventTransport, loopStartBeats, 56);
KESTRELWAVE_CLAP_OFFSET (EventTransport, loopEndBeats, 64);
KESTRELWAVE_CLAP_OFFSET (EventTransport, loopStartSeconds, 72);
KESTRELWAVE_CLAP_OFFSET (EventTransport, loopEndSeconds, 80);
KESTRELWAVE_CLAP_OFFSET (EventTransport, barStart, 88);
KESTRELWAVE_CLAP_OFFSET (EventTransport, barNumber, 96);
KESTRELWAVE_CLAP_OFFSET (EventTransport, timeSignatureNumerator, 100);
KESTRELWAVE_CLAP_OFFSET (EventTransport, timeSignatureDenominator, 102);

KESTRELWAVE_CLAP_LAYOUT (InputEvents, 24);
KESTRELWAVE_CLAP_OFFSET (InputEvents, size, 8);
KESTRELWAVE_CLAP_OFFSET (InputEvents, get, 16);

KESTRELWAVE_CLAP_LAYOUT (OutputEvents, 16);
KESTRELWAVE_CLAP_OFFSET (OutputEvents, tryPush, 8);

KESTRELWAVE_CLAP_LAYOUT (AudioBuffer, 32);
KESTRELWAVE_CLAP_OFFSET (AudioBuffer, data64, 8);
KESTRELWAVE_CLAP_OFFSET (AudioBuffer, channelCount, 16);
KESTRELWAVE_CLAP_OFFSET (AudioBuffer, latency, 20);
KESTRELWAVE_CLAP_OFFSET (AudioBuffer, constantMask, 24);

KESTRELWAVE_CLAP_LAYOUT (Process, 64);
KESTRELWAVE_CLAP_OFFSET (Process, framesCount, 8);
KESTRELWAVE_CLAP_OFFSET (Process, transport, 16);
KESTRELWAVE_CLAP_OFFSET (Process, audioInputs, 24);
KESTRELWAVE_CLAP_OFFSET (Process, audioOutputs, 32);
KESTRELWAVE_CLAP_OFFSET (Process, audioInputsCount, 40);
KESTRELWAVE_CLAP_OFFSET (Process, audioOutputsCount, 44);
KESTRELWAVE_CLAP_OFFSET (Process, inEvents, 48);
KESTRELWAVE_CLAP_OFFSET (Process, outEvents, 56);

KESTRELWAVE_CLAP_LAYOUT (InputStream, 16);
KESTRELWAVE_CLAP_OFFSET (InputStream, read, 8);
KESTRELWAVE_CLAP_LAYOUT (OutputStream, 16);
KESTRELWAVE_CLAP_OFFSET (OutputStream, write, 8);

KESTRELWAVE_CLAP_LAYOUT (AudioPortInfo, 288);
KESTRELWAVE_CLAP_OFFSET (AudioPortInfo, name, 4);
KESTRELWAVE_CLAP_OFFSET (AudioPortInfo, flags, 260);
KESTRELWAVE_CLAP_OFFSET (AudioPortInfo, channelCount, 264);
KESTRELWAVE_CLAP_OFFSET (AudioPortInfo, portType, 272);
KESTRELWAVE_CLAP_OFFSET (AudioPortInfo, inPlacePair, 280);
KESTRELWAVE_CLAP_LAYOUT (PluginAudioPorts, 16);
KESTRELWAVE_CLAP_LAYOUT (HostAudioPorts, 16);

KESTRELWAVE_CLAP_LAYOUT (AudioPortsConfig, 304);
KESTRELWAVE_CLAP_OFFSET (AudioPortsConfig, name, 4);
KESTRELWAVE_CLAP_OFFSET (AudioPortsConfig, inputPortCount, 260);
KESTRELWAVE_CLAP_OFFSET (AudioPortsConfig, outputPortCount, 264);
KESTRELWAVE_CLAP_OFFSET (AudioPortsConfig, hasMainInput, 268);
KESTRELWAVE_CLAP_OFFSET (AudioPortsConfig, mainInputChannelCount, 272);
KESTRELWAVE_CLAP_OFFSET (AudioPortsConfig, mainInputPortType, 280);
KESTRELWAVE_CLAP_OFFSET (AudioPortsConfig, hasMainOutput, 288);
KESTRELWAVE_CLAP_OFFSET (AudioPortsConfig, mainOutputChannelCount, 292);
KESTRELWAVE_CLAP_OFFSET (AudioPortsConfig, mainOutputPortType, 296);
KESTRELWAVE_CLAP_LAYOUT (PluginAudioPortsConfig, 24);

KESTRELWAVE_CLAP_LAYOUT (AudioPortConfigurationRequest, 32);
KESTRELWAVE_CLAP_OFFSET (AudioPortConfigurationRequest, portIndex, 4);
KESTRELWAVE_CLAP_OFFSET (AudioPortConfigurationRequest, channelCount, 8);
KESTRELWAVE_CLAP_OFFSET (AudioPortConfigurationRequest, portType, 16);
KESTRELWAVE_CLAP_OFFSET (AudioPortConfigurationRequest, portDetails, 24);
KESTRELWAVE_CLAP_LAYOUT (PluginConfigurableAudioPorts, 16);

KESTRELWAVE_CLAP_LAYOUT (ParamInfo, 1320);
KESTRELWAVE_CLAP_OFFSET (ParamInfo, flags, 4);
KESTRELWAVE_CLAP_OFFSET (ParamInfo, cookie, 8);
KESTRELWAVE_CLAP_OFFSET (ParamInfo, name, 16);
KESTRELWAVE_CLAP_OFFSET (ParamInfo, module, 272);
KESTRELWAVE_CLAP_OFFSET (ParamInfo, minValue, 1296);
KESTRELWAVE_CLAP_OFFSET (ParamInfo, maxValue, 1304);
KESTRELWAVE_CLAP_OFFSET (ParamInfo, defaultValue, 1312);
KESTRELWAVE_CLAP_LAYOUT (PluginParams, 48);
KESTRELWAVE_CLAP_OFFSET (PluginParams, flush, 40);
KESTRELWAVE_CLAP_LAYOUT (HostParams, 24);

KESTRELWAVE_CLAP_LAYOUT (PluginState, 16);
KESTRELWAVE_CLAP_LAYOUT (HostState, 8);
KESTRELWAVE_CLAP_LAYOUT (PluginLatency, 8);
KESTRELWAVE_CLAP_LAYOUT (HostLatency, 8);
KESTRELWAVE_CLAP_LAYOUT (PluginTail, 8);
KESTRELWAVE_CLAP_LAYOUT (HostTail, 8);

KESTRELWAVE_CLAP_LAYOUT (Window, 16);
KESTRELWAVE_CLAP_OFFSET (Window, x11, 8);
KESTRELWAVE_CLAP_LAYOUT (GuiResizeHints, 12);
KESTRELWAVE_CLAP_OFFSET (GuiResizeHints, canResizeVertically, 1);
KESTRELWAVE_CLAP_OFFSET (GuiResizeHints, preserveAspectRatio, 2);
KESTRELWAVE_CLAP_OFFSET (GuiResizeHints, aspectRatioWidth, 4);
KESTRELWAVE_CLAP_OFFSET (GuiResizeHints, aspectRatioHeight, 8);
KESTRELWAVE_CLAP_LAYOUT (PluginGui, 120);
KESTRELWAVE_CLAP_OFFSET (PluginGui, setScale, 32);
KESTRELWAVE_CLAP_OFFSET (PluginGui, setParent, 80);
KESTRELWAVE_CLAP_OFFSET (PluginGui, show, 104);
KESTRELWAVE_CLAP_OFFSET (PluginGui, hide, 112);
KESTRELWAVE_CLAP_LAYOUT (HostGui, 40);

KESTRELWAVE_CLAP_LAYOUT (PluginTimerSupport, 8);
KESTRELWAVE_CLAP_LAYOUT (HostTimerSupport, 16);
KESTRELWAVE_CLAP_LAYOUT (PluginPosixFdSupport, 8);
KESTRELWAVE_CLAP_LAYOUT (HostPosixFdSupport, 24);
KESTRELWAVE_CLAP_LAYOUT (HostLog, 8);
KESTRELWAVE_CLAP_LAYOUT (HostThreadCheck, 16);

#undef KESTRELWAVE_CLAP_LAYOUT
#undef KESTRELWAVE_CLAP_OFFSET
} // namespace kestrelwave::clapabi
