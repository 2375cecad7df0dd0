/*
 * Declares, as C structs, the CLAP pieces that pass between a plug-in and a host: the entry and
 * factory through which a plug-in is found and created, the plug-in and host function tables,
 * events, process buffers, streams, and the tables of each extension. Each extension table is
 * reached by passing an id from clapabi::ids to a get_extension function and casting the returned
 * pointer. The clapabi namespace gives the ABI's numeric values C++ names. The static_asserts fix
 * the size of each struct and many member offsets, so a build with any other layout fails to
 * compile.
 */
#pragma once

// The parts of the CLAP 1.2 plug-in C ABI that Kestrelwave's bridge and its test host use,
// declared here from the published ABI (no CLAP header is used).
//
// The structs and scalar types carry the ABI's own C names, at global scope with C linkage,
// and so do their members. A function type is identified by the names of the types in its
// signature: that is what C++ mangling encodes and what UndefinedBehaviorSanitizer's function
// check compares at every call through a pointer. Only with these names are our callbacks of
// the very types that a host built with the CLAP headers calls through, and its callbacks of
// the types we call through. Layouts, values and identifiers are the ABI's, checked member by
// member by the static_asserts at the end of this file.
//
// Everything is plain data with C layout; the function pointers use the platform's C calling
// convention, which on Linux x86-64 is the one C++ free and static member functions use.

#include <cstddef>
#include <cstdint>
#include <type_traits>

extern "C" {

//==============================================================================
// Versions, identifiers, time

typedef struct clap_version
{
    // Three uint32_t fields with no padding, 12 bytes in all. isCompatible looks at major alone.
    uint32_t major;
    uint32_t minor;
    uint32_t revision;
} clap_version_t;

// A 32-bit id. clapabi::invalidId, UINT32_MAX or 4294967295, is the value of this type named
// invalid.
typedef uint32_t clap_id;

// Fixed-point musical and real time: value / 2^31 beats or seconds.
typedef int64_t clap_beattime;
// Convert with secTimeFactor: 2.5 seconds is 2.5 × 2147483648 = 5368709120, and dividing by the
// factor as a double gives the seconds back.
typedef int64_t clap_sectime;

//==============================================================================
// Core objects: entry, factory, descriptor, plug-in and host

struct clap_process;

// Holds pointers only, so the strings it points at must outlive every use of the descriptor. The
// 12-byte clap_version is padded to 16, so the nine pointers sit at 16 through 80.
typedef struct clap_plugin_descriptor
{
    clap_version_t clap_version;
    const char* id;
    const char* name;
    const char* vendor;
    const char* url;
    const char* manual_url;
    const char* support_url;
    const char* version;
    const char* description;
    const char* const* features; // null-terminated array
} clap_plugin_descriptor_t;

typedef struct clap_host
{
    clap_version_t clap_version;
    // Opaque to this header: a pointer the host side stores for its own use.
    void* host_data;
    const char* name;
    const char* vendor;
    const char* url;
    const char* version;
    // The caller passes an id such as clapabi::ids::log and casts the returned const void* to the
    // matching host table, such as clap_host_log_t.
    const void* (*get_extension) (const struct clap_host* host, const char* extension_id);
    void (*request_restart) (const struct clap_host* host);
    void (*request_process) (const struct clap_host* host);
    void (*request_callback) (const struct clap_host* host);
} clap_host_t;

typedef struct clap_plugin
{
    const clap_plugin_descriptor_t* desc;
    // Every callback receives only the const clap_plugin pointer, so this field is how a callback
    // gets back from that pointer to the plug-in's own object.
    void* plugin_data;
    bool (*init) (const struct clap_plugin* plugin);
    void (*destroy) (const struct clap_plugin* plugin);
    bool (*activate) (const struct clap_plugin* plugin, double sample_rate, uint32_t min_frames_count, uint32_t max_frames_count);
    void (*deactivate) (const struct clap_plugin* plugin);
    bool (*start_processing) (const struct clap_plugin* plugin);
    void (*stop_processing) (const struct clap_plugin* plugin);
    void (*reset) (const struct clap_plugin* plugin);
    // Returns one of the clapabi::process… values, such as processContinue (1).
    int32_t (*process) (const struct clap_plugin* plugin, const struct clap_process* process);
    // Takes an extension id from clapabi::ids, for example ids::params, and returns a pointer that
    // the caller casts to the matching plug-in table, here clap_plugin_params_t.
    const void* (*get_extension) (const struct clap_plugin* plugin, const char* extension_id);
    void (*on_main_thread) (const struct clap_plugin* plugin);
} clap_plugin_t;

typedef struct clap_plugin_factory
{
    uint32_t (*get_plugin_count) (const struct clap_plugin_factory* factory);
    // Descriptors are looked up by index, counted by get_plugin_count. create_plugin looks them up
    // by the descriptor's id string instead.
    const clap_plugin_descriptor_t* (*get_plugin_descriptor) (const struct clap_plugin_factory* factory, uint32_t index);
    const clap_plugin_t* (*create_plugin) (const struct clap_plugin_factory* factory, const clap_host_t* host, const char* plugin_id);
} clap_plugin_factory_t;

typedef struct clap_plugin_entry
{
    clap_version_t clap_version;
    // init receives the plug-in file's path. get_factory takes a factory id such as
    // clapabi::ids::pluginFactory, and its result is cast to clap_plugin_factory_t.
    bool (*init) (const char* plugin_path);
    void (*deinit) (void);
    const void* (*get_factory) (const char* factory_id);
} clap_plugin_entry_t;

//==============================================================================
// Events

typedef struct clap_event_header
{
    uint32_t size; // of the whole event, header included
    uint32_t time; // sample offset in the block
    // When this is coreEventSpaceId (0), type is one of the clapabi event… values.
    uint16_t space_id;
    // Selects the struct that the header opens. The header is the first member of every event
    // struct, at offset 0, so the header pointer and the event pointer share an address. For
    // example, eventParamValue goes with clap_event_param_value_t, whose size field is 56.
    uint16_t type;
    // Holds eventIsLive and eventDontRecord bits, tested with a bitwise AND.
    uint32_t flags;
} clap_event_header_t;

typedef struct clap_event_param_value
{
    clap_event_header_t header;
    clap_id param_id;
    // The cookie pointer needs 8-byte alignment, so 4 bytes of padding follow param_id at 16 and
    // cookie lands at 24.
    void* cookie;
    int32_t note_id;
    int16_t port_index;
    int16_t channel;
    int16_t key;
    // After key at 40, six bytes of padding place this double at 48, for 56 bytes in all.
    double value;
} clap_event_param_value_t;

typedef struct clap_event_param_mod
{
    clap_event_header_t header;
    clap_id param_id;
    void* cookie;
    int32_t note_id;
    int16_t port_index;
    int16_t channel;
    int16_t key;
    // Same layout as clap_event_param_value, with amount in place of value. Both structs are 56
    // bytes.
    double amount;
} clap_event_param_mod_t;

typedef struct clap_event_param_gesture
{
    clap_event_header_t header;
    // Needs only 4-byte alignment, so the struct is 16 + 4 = 20 bytes with no tail padding. It
    // serves both eventParamGestureBegin and eventParamGestureEnd.
    clap_id param_id;
} clap_event_param_gesture_t;

typedef struct clap_event_transport
{
    clap_event_header_t header;
    // A set of transport… bits. For example, transportHasTempo | transportIsPlaying is 0x11, or
    // 17.
    uint32_t flags;
    // Beat positions use clap_beattime: 4 beats is 4 × 2^31 = 8589934592.
    clap_beattime song_pos_beats;
    clap_sectime song_pos_seconds;
    double tempo;
    double tempo_inc;
    clap_beattime loop_start_beats;
    clap_beattime loop_end_beats;
    clap_sectime loop_start_seconds;
    clap_sectime loop_end_seconds;
    clap_beattime bar_start;
    int32_t bar_number;
    uint16_t tsig_num;
    // The two 16-bit fields fill 100 to 104, so the struct ends at 104 with no tail padding. A 7/8
    // signature has tsig_num 7 and tsig_denom 8.
    uint16_t tsig_denom;
} clap_event_transport_t;

typedef struct clap_input_events
{
    // The list's own context. The functions receive the list itself and can read ctx from it.
    void* ctx;
    uint32_t (*size) (const struct clap_input_events* list);
    // get takes an index counted by size and returns the header of the event at that index.
    const clap_event_header_t* (*get) (const struct clap_input_events* list, uint32_t index);
} clap_input_events_t;

typedef struct clap_output_events
{
    void* ctx;
    // The bool result tells the caller whether the event was taken.
    bool (*try_push) (const struct clap_output_events* list, const clap_event_header_t* event);
} clap_output_events_t;

//==============================================================================
// Audio processing

typedef struct clap_audio_buffer
{
    float** data32;
    // Two arrays of channel pointers, one for 32-bit and one for 64-bit samples, each with
    // channel_count entries when in use.
    double** data64;
    uint32_t channel_count;
    uint32_t latency;
    uint64_t constant_mask;
} clap_audio_buffer_t;

typedef struct clap_process
{
    // steady_time takes bytes 0 to 8 and frames_count takes 8 to 12. Four bytes of padding put
    // transport at 16.
    int64_t steady_time;
    uint32_t frames_count;
    const clap_event_transport_t* transport;
    // Points to audio_inputs_count buffers. The inputs are const, and the outputs, counted by
    // audio_outputs_count, are writable.
    const clap_audio_buffer_t* audio_inputs;
    clap_audio_buffer_t* audio_outputs;
    uint32_t audio_inputs_count;
    uint32_t audio_outputs_count;
    const clap_input_events_t* in_events;
    const clap_output_events_t* out_events;
} clap_process_t;

//==============================================================================
// Streams

typedef struct clap_istream
{
    void* ctx;
    // Bytes read; 0 at the end of the stream, -1 on error.
    int64_t (*read) (const struct clap_istream* stream, void* buffer, uint64_t size);
} clap_istream_t;

typedef struct clap_ostream
{
    void* ctx;
    // Bytes written, -1 on error.
    int64_t (*write) (const struct clap_ostream* stream, const void* buffer, uint64_t size);
} clap_ostream_t;

//==============================================================================
// Extension "clap.audio-ports"

typedef struct clap_audio_port_info
{
    clap_id id;
    // nameSize bytes. After the 4-byte id it runs from 4 to 260, so flags sits at 260 and
    // channel_count at 264.
    char name[256];
    uint32_t flags;
    uint32_t channel_count;
    // To be compared by content, for example with strcmp against ids::portStereo, since equal
    // strings can have different addresses.
    const char* port_type;
    // Sits at 280 after 4 bytes of padding before port_type at 272. The struct is 284 bytes,
    // padded to 288.
    clap_id in_place_pair;
} clap_audio_port_info_t;

typedef struct clap_plugin_audio_ports
{
    // is_input picks the direction. get fills the caller's info struct for an index counted by
    // count.
    uint32_t (*count) (const clap_plugin_t* plugin, bool is_input);
    bool (*get) (const clap_plugin_t* plugin, uint32_t index, bool is_input, clap_audio_port_info_t* info);
} clap_plugin_audio_ports_t;

typedef struct clap_host_audio_ports
{
    bool (*is_rescan_flag_supported) (const clap_host_t* host, uint32_t flag);
    // flags combines audioPortsRescan… bits.
    void (*rescan) (const clap_host_t* host, uint32_t flags);
} clap_host_audio_ports_t;

//==============================================================================
// Extension "clap.audio-ports-config"

typedef struct clap_audio_ports_config
{
    clap_id id;
    char name[256];
    uint32_t input_port_count;
    uint32_t output_port_count;
    bool has_main_input;
    // The bool has_main_input at 268 is followed by 3 bytes of padding, so this count sits at 272
    // and the port type pointer at 280.
    uint32_t main_input_channel_count;
    const char* main_input_port_type;
    bool has_main_output;
    uint32_t main_output_channel_count;
    // has_main_output sits at 288 and its count at 292, which puts this pointer at 296, for 304
    // bytes in all.
    const char* main_output_port_type;
} clap_audio_ports_config_t;

typedef struct clap_plugin_audio_ports_config
{
    uint32_t (*count) (const clap_plugin_t* plugin);
    bool (*get) (const clap_plugin_t* plugin, uint32_t index, clap_audio_ports_config_t* config);
    // Takes a config's id field, a clap_id, not the index that get uses.
    bool (*select) (const clap_plugin_t* plugin, clap_id config_id);
} clap_plugin_audio_ports_config_t;

//==============================================================================
// Extension "clap.configurable-audio-ports/1"

typedef struct clap_audio_port_configuration_request
{
    bool is_input;
    // The bool is_input at 0 is padded to 4. Further padding after channel_count at 8 moves
    // port_type to 16, for 32 bytes in all.
    uint32_t port_index;
    uint32_t channel_count;
    const char* port_type;
    const void* port_details;
} clap_audio_port_configuration_request_t;

typedef struct clap_plugin_configurable_audio_ports
{
    // Both functions take an array of request_count requests.
    bool (*can_apply_configuration) (const clap_plugin_t* plugin, const struct clap_audio_port_configuration_request* requests, uint32_t request_count);
    bool (*apply_configuration) (const clap_plugin_t* plugin, const struct clap_audio_port_configuration_request* requests, uint32_t request_count);
} clap_plugin_configurable_audio_ports_t;

//==============================================================================
// Extension "clap.params"

typedef struct clap_param_info
{
    clap_id id;
    // Combines paramIs… bits. For example, paramIsAutomatable | paramIsStepped is 0x21, or 33.
    uint32_t flags;
    void* cookie;
    // nameSize bytes from 16 to 272. It is followed by module's pathSize bytes from 272 to 1296,
    // then three doubles at 1296, 1304 and 1312, for 1320 bytes in all.
    char name[256];
    char module[1024];
    double min_value;
    double max_value;
    double default_value;
} clap_param_info_t;

typedef struct clap_plugin_params
{
    uint32_t (*count) (const clap_plugin_t* plugin);
    // get_info takes an index, while get_value and the two text functions take a param_id. The two
    // numberings are separate.
    bool (*get_info) (const clap_plugin_t* plugin, uint32_t param_index, clap_param_info_t* param_info);
    bool (*get_value) (const clap_plugin_t* plugin, clap_id param_id, double* out_value);
    // Writes text into out_buffer, whose room is out_buffer_capacity bytes.
    bool (*value_to_text) (const clap_plugin_t* plugin, clap_id param_id, double value, char* out_buffer, uint32_t out_buffer_capacity);
    bool (*text_to_value) (const clap_plugin_t* plugin, clap_id param_id, const char* param_value_text, double* out_value);
    // Takes the same input and output event list types as process.
    void (*flush) (const clap_plugin_t* plugin, const clap_input_events_t* in, const clap_output_events_t* out);
} clap_plugin_params_t;

typedef struct clap_host_params
{
    void (*rescan) (const clap_host_t* host, uint32_t flags);
    // flags combines paramClear… bits. rescan takes paramRescan… bits.
    void (*clear) (const clap_host_t* host, clap_id param_id, uint32_t flags);
    void (*request_flush) (const clap_host_t* host);
} clap_host_params_t;

//==============================================================================
// Extensions "clap.state", "clap.latency", "clap.tail"

typedef struct clap_plugin_state
{
    bool (*save) (const clap_plugin_t* plugin, const clap_ostream_t* stream);
    // Stream data goes through clap_ostream::write and clap_istream::read. The bool result reports
    // success.
    bool (*load) (const clap_plugin_t* plugin, const clap_istream_t* stream);
} clap_plugin_state_t;

typedef struct clap_host_state
{
    void (*mark_dirty) (const clap_host_t* host);
} clap_host_state_t;

typedef struct clap_plugin_latency
{
    uint32_t (*get) (const clap_plugin_t* plugin);
} clap_plugin_latency_t;

typedef struct clap_host_latency
{
    void (*changed) (const clap_host_t* host);
} clap_host_latency_t;

typedef struct clap_plugin_tail
{
    uint32_t (*get) (const clap_plugin_t* plugin);
} clap_plugin_tail_t;

typedef struct clap_host_tail
{
    void (*changed) (const clap_host_t* host);
} clap_host_tail_t;

//==============================================================================
// Extension "clap.gui"

typedef struct clap_window
{
    // A string such as ids::windowApiX11, compared by content. It tells which union member to
    // read.
    const char* api;
    union
    {
        void* cocoa;
        // All four union members overlap at offset 8. unsigned long is 8 bytes here only because
        // of the LP64 check further down.
        unsigned long x11;
        void* win32;
        void* ptr;
    };
} clap_window_t;

typedef struct clap_gui_resize_hints
{
    bool can_resize_horizontally;
    bool can_resize_vertically;
    bool preserve_aspect_ratio;
    // The three bools take bytes 0, 1 and 2, and one padding byte puts this field at 4. The struct
    // is 12 bytes.
    uint32_t aspect_ratio_width;
    uint32_t aspect_ratio_height;
} clap_gui_resize_hints_t;

typedef struct clap_plugin_gui
{
    bool (*is_api_supported) (const clap_plugin_t* plugin, const char* api, bool is_floating);
    bool (*get_preferred_api) (const clap_plugin_t* plugin, const char** api, bool* is_floating);
    bool (*create) (const clap_plugin_t* plugin, const char* api, bool is_floating);
    void (*destroy) (const clap_plugin_t* plugin);
    bool (*set_scale) (const clap_plugin_t* plugin, double scale);
    // Width and height are passed by pointer so the callee can write the size back. adjust_size
    // reads them and writes them back.
    bool (*get_size) (const clap_plugin_t* plugin, uint32_t* width, uint32_t* height);
    bool (*can_resize) (const clap_plugin_t* plugin);
    bool (*get_resize_hints) (const clap_plugin_t* plugin, clap_gui_resize_hints_t* hints);
    // Fifteen 8-byte pointers make 120 bytes: set_scale, fifth, sits at 32, set_parent, eleventh,
    // at 80, and hide, last, at 112.
    bool (*adjust_size) (const clap_plugin_t* plugin, uint32_t* width, uint32_t* height);
    bool (*set_size) (const clap_plugin_t* plugin, uint32_t width, uint32_t height);
    bool (*set_parent) (const clap_plugin_t* plugin, const clap_window_t* window);
    bool (*set_transient) (const clap_plugin_t* plugin, const clap_window_t* window);
    void (*suggest_title) (const clap_plugin_t* plugin, const char* title);
    bool (*show) (const clap_plugin_t* plugin);
    bool (*hide) (const clap_plugin_t* plugin);
} clap_plugin_gui_t;

typedef struct clap_host_gui
{
    void (*resize_hints_changed) (const clap_host_t* host);
    bool (*request_resize) (const clap_host_t* host, uint32_t width, uint32_t height);
    bool (*request_show) (const clap_host_t* host);
    bool (*request_hide) (const clap_host_t* host);
    void (*closed) (const clap_host_t* host, bool was_destroyed);
} clap_host_gui_t;

//==============================================================================
// Extensions "clap.timer-support", "clap.posix-fd-support"

typedef struct clap_plugin_timer_support
{
    void (*on_timer) (const clap_plugin_t* plugin, clap_id timer_id);
} clap_plugin_timer_support_t;

typedef struct clap_host_timer_support
{
    // Writes the new timer's id through timer_id. That id is the one later given to on_timer and
    // unregister_timer.
    bool (*register_timer) (const clap_host_t* host, uint32_t period_ms, clap_id* timer_id);
    bool (*unregister_timer) (const clap_host_t* host, clap_id timer_id);
} clap_host_timer_support_t;

typedef struct clap_plugin_posix_fd_support
{
    void (*on_fd) (const clap_plugin_t* plugin, int fd, uint32_t flags);
} clap_plugin_posix_fd_support_t;

typedef struct clap_host_posix_fd_support
{
    // flags combines posixFd… bits. For example, posixFdRead | posixFdError is 5.
    bool (*register_fd) (const clap_host_t* host, int fd, uint32_t flags);
    bool (*modify_fd) (const clap_host_t* host, int fd, uint32_t flags);
    bool (*unregister_fd) (const clap_host_t* host, int fd);
} clap_host_posix_fd_support_t;

//==============================================================================
// Host extensions "clap.log", "clap.thread-check"

typedef struct clap_host_log
{
    // severity takes a clapabi::log… value, such as logWarning (2).
    void (*log) (const clap_host_t* host, int32_t severity, const char* message);
} clap_host_log_t;

typedef struct clap_host_thread_check
{
    bool (*is_main_thread) (const clap_host_t* host);
    bool (*is_audio_thread) (const clap_host_t* host);
} clap_host_thread_check_t;

} // extern "C"

//==============================================================================
// Values and identifiers of the ABI, under the bridge's own names.

namespace kestrelwave::clapabi
{
// The ABI revision this bridge is written against.
inline constexpr clap_version_t bridgeAbiVersion { 1, 2, 0 };

// A host or plug-in can talk to another whose major version is at least 1.
constexpr bool isCompatible (const clap_version_t& version) noexcept { return version.major >= 1; }

// UINT32_MAX, 4294967295, as a clap_id.
inline constexpr clap_id invalidId = UINT32_MAX;

// Equal to the length of the name arrays in the port info, ports config and param info structs.
inline constexpr std::size_t nameSize = 256;
// Equal to the length of clap_param_info::module.
inline constexpr std::size_t pathSize = 1024;

namespace ids
{
// The id passed to clap_plugin_entry::get_factory.
inline constexpr const char* pluginFactory = "clap.plugin-factory";

inline constexpr const char* audioPorts = "clap.audio-ports";
inline constexpr const char* audioPortsConfig = "clap.audio-ports-config";
inline constexpr const char* configurableAudioPorts = "clap.configurable-audio-ports/1";
// A second spelling kept beside the "/1" id. Code that matches ids by content compares against
// each spelling separately.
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

// Port type strings for clap_audio_port_info::port_type and the port config type fields.
inline constexpr const char* portMono = "mono";
inline constexpr const char* portStereo = "stereo";

inline constexpr const char* windowApiX11 = "x11";

// Strings to go into clap_plugin_descriptor::features.
inline constexpr const char* featureAudioEffect = "audio-effect";
inline constexpr const char* featureEqualizer = "equalizer";
inline constexpr const char* featureCompressor = "compressor";
inline constexpr const char* featureStereo = "stereo";
} // namespace ids

// process() results
inline constexpr int32_t processError = 0;
// Values of the int32_t that clap_plugin::process returns. processError is 0.
inline constexpr int32_t processContinue = 1;
inline constexpr int32_t processContinueIfNotQuiet = 2;
inline constexpr int32_t processTail = 3;
inline constexpr int32_t processSleep = 4;

// The space_id under which the event types below apply.
inline constexpr uint16_t coreEventSpaceId = 0;

// Event flags
inline constexpr uint32_t eventIsLive = 1u << 0;
// Bits of clap_event_header::flags. Both set is 3.
inline constexpr uint32_t eventDontRecord = 1u << 1;

// Event types of the core space
inline constexpr uint16_t eventNoteOn = 0;
inline constexpr uint16_t eventNoteOff = 1;
inline constexpr uint16_t eventNoteChoke = 2;
inline constexpr uint16_t eventNoteEnd = 3;
inline constexpr uint16_t eventNoteExpression = 4;
// Of the core types, only 5 to 9 have structs in this header: the param value, param mod, gesture
// and transport events.
inline constexpr uint16_t eventParamValue = 5;
inline constexpr uint16_t eventParamMod = 6;
inline constexpr uint16_t eventParamGestureBegin = 7;
inline constexpr uint16_t eventParamGestureEnd = 8;
inline constexpr uint16_t eventTransport = 9;
inline constexpr uint16_t eventMidi = 10;
inline constexpr uint16_t eventMidiSysex = 11;
inline constexpr uint16_t eventMidi2 = 12;

// 2^31, or 2147483648. A clap_beattime or clap_sectime divided by this factor gives beats or
// seconds: 3221225472 gives 1.5.
inline constexpr int64_t beatTimeFactor = int64_t (1) << 31;
inline constexpr int64_t secTimeFactor = int64_t (1) << 31;

// Transport flags
inline constexpr uint32_t transportHasTempo = 1u << 0;
// Bits of clap_event_transport::flags, one bit each from 0 to 7.
inline constexpr uint32_t transportHasBeatsTimeline = 1u << 1;
inline constexpr uint32_t transportHasSecondsTimeline = 1u << 2;
inline constexpr uint32_t transportHasTimeSignature = 1u << 3;
inline constexpr uint32_t transportIsPlaying = 1u << 4;
inline constexpr uint32_t transportIsRecording = 1u << 5;
inline constexpr uint32_t transportIsLoopActive = 1u << 6;
inline constexpr uint32_t transportIsWithinPreRoll = 1u << 7;

// Audio port flags and rescan flags
inline constexpr uint32_t audioPortIsMain = 1u << 0;
// Bits of clap_audio_port_info::flags.
inline constexpr uint32_t audioPortSupports64Bits = 1u << 1;
inline constexpr uint32_t audioPortPrefers64Bits = 1u << 2;
inline constexpr uint32_t audioPortRequiresCommonSampleSize = 1u << 3;

// Bits passed to clap_host_audio_ports::rescan, which may be combined.
inline constexpr uint32_t audioPortsRescanNames = 1u << 0;
inline constexpr uint32_t audioPortsRescanFlags = 1u << 1;
inline constexpr uint32_t audioPortsRescanChannelCount = 1u << 2;
inline constexpr uint32_t audioPortsRescanPortType = 1u << 3;
inline constexpr uint32_t audioPortsRescanInPlacePair = 1u << 4;
inline constexpr uint32_t audioPortsRescanList = 1u << 5;

// Parameter flags, rescan and clear flags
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

// Bits for clap_host_params::rescan. The clear bits that follow go to clap_host_params::clear.
inline constexpr uint32_t paramRescanValues = 1u << 0;
inline constexpr uint32_t paramRescanText = 1u << 1;
inline constexpr uint32_t paramRescanInfo = 1u << 2;
inline constexpr uint32_t paramRescanAll = 1u << 3;

inline constexpr uint32_t paramClearAll = 1u << 0;
inline constexpr uint32_t paramClearAutomations = 1u << 1;
inline constexpr uint32_t paramClearModulations = 1u << 2;

// posix-fd-support flags
inline constexpr uint32_t posixFdRead = 1u << 0;
// Bits for the fd flags of on_fd and the host's register and modify functions.
inline constexpr uint32_t posixFdWrite = 1u << 1;
inline constexpr uint32_t posixFdError = 1u << 2;

// Log severities
inline constexpr int32_t logDebug = 0;
// severity values for clap_host_log::log, from 0 to 6.
inline constexpr int32_t logInfo = 1;
inline constexpr int32_t logWarning = 2;
inline constexpr int32_t logError = 3;
inline constexpr int32_t logFatal = 4;
inline constexpr int32_t logHostMisbehaving = 5;
inline constexpr int32_t logPluginMisbehaving = 6;
} // namespace kestrelwave::clapabi

//==============================================================================
// Layout checks, written from the ABI for LP64 Linux (8-byte pointers and longs, 4-byte int).

static_assert (sizeof (void*) == 8 && sizeof (long) == 8 && sizeof (int) == 4 && sizeof (bool) == 1,
               "the CLAP bridge is built for LP64 Linux");

// offsetof is only defined for standard-layout types, so that is checked first. Triviality is also
// checked, so the structs stay plain data that can be zero-initialised and copied byte by byte.
#define KESTRELWAVE_CLAP_LAYOUT(type, size)                                                       \
    static_assert (std::is_standard_layout_v<type> && std::is_trivial_v<type>, #type " is plain data"); \
    static_assert (sizeof (type) == (size), "size of " #type)

// Checks one member's offset. The failure message names the type and member through stringizing.
#define KESTRELWAVE_CLAP_OFFSET(type, member, offset) \
    static_assert (offsetof (type, member) == (offset), "offset of " #type "::" #member)

KESTRELWAVE_CLAP_LAYOUT (clap_version_t, 12);
KESTRELWAVE_CLAP_OFFSET (clap_version_t, revision, 8);

// 16 bytes for the padded version plus nine 8-byte pointers make 88.
KESTRELWAVE_CLAP_LAYOUT (clap_plugin_descriptor_t, 88);
KESTRELWAVE_CLAP_OFFSET (clap_plugin_descriptor_t, id, 16);
KESTRELWAVE_CLAP_OFFSET (clap_plugin_descriptor_t, name, 24);
KESTRELWAVE_CLAP_OFFSET (clap_plugin_descriptor_t, vendor, 32);
KESTRELWAVE_CLAP_OFFSET (clap_plugin_descriptor_t, url, 40);
KESTRELWAVE_CLAP_OFFSET (clap_plugin_descriptor_t, manual_url, 48);
KESTRELWAVE_CLAP_OFFSET (clap_plugin_descriptor_t, support_url, 56);
KESTRELWAVE_CLAP_OFFSET (clap_plugin_descriptor_t, version, 64);
KESTRELWAVE_CLAP_OFFSET (clap_plugin_descriptor_t, description, 72);
KESTRELWAVE_CLAP_OFFSET (clap_plugin_descriptor_t, features, 80);

// The padded version takes 16 bytes, five data pointers follow from 16 to 56 and four function
// pointers from 56 to 88.
KESTRELWAVE_CLAP_LAYOUT (clap_host_t, 88);
KESTRELWAVE_CLAP_OFFSET (clap_host_t, host_data, 16);
KESTRELWAVE_CLAP_OFFSET (clap_host_t, name, 24);
KESTRELWAVE_CLAP_OFFSET (clap_host_t, vendor, 32);
KESTRELWAVE_CLAP_OFFSET (clap_host_t, url, 40);
KESTRELWAVE_CLAP_OFFSET (clap_host_t, version, 48);
KESTRELWAVE_CLAP_OFFSET (clap_host_t, get_extension, 56);
KESTRELWAVE_CLAP_OFFSET (clap_host_t, request_restart, 64);
KESTRELWAVE_CLAP_OFFSET (clap_host_t, request_process, 72);
KESTRELWAVE_CLAP_OFFSET (clap_host_t, request_callback, 80);

// Twelve 8-byte pointers: desc, plugin_data and ten functions.
KESTRELWAVE_CLAP_LAYOUT (clap_plugin_t, 96);
KESTRELWAVE_CLAP_OFFSET (clap_plugin_t, plugin_data, 8);
KESTRELWAVE_CLAP_OFFSET (clap_plugin_t, init, 16);
KESTRELWAVE_CLAP_OFFSET (clap_plugin_t, destroy, 24);
KESTRELWAVE_CLAP_OFFSET (clap_plugin_t, activate, 32);
KESTRELWAVE_CLAP_OFFSET (clap_plugin_t, deactivate, 40);
KESTRELWAVE_CLAP_OFFSET (clap_plugin_t, start_processing, 48);
KESTRELWAVE_CLAP_OFFSET (clap_plugin_t, stop_processing, 56);
KESTRELWAVE_CLAP_OFFSET (clap_plugin_t, reset, 64);
KESTRELWAVE_CLAP_OFFSET (clap_plugin_t, process, 72);
KESTRELWAVE_CLAP_OFFSET (clap_plugin_t, get_extension, 80);
KESTRELWAVE_CLAP_OFFSET (clap_plugin_t, on_main_thread, 88);

KESTRELWAVE_CLAP_LAYOUT (clap_plugin_factory_t, 24);
KESTRELWAVE_CLAP_OFFSET (clap_plugin_factory_t, create_plugin, 16);

// A 12-byte version padded to 16 plus three function pointers make 40.
KESTRELWAVE_CLAP_LAYOUT (clap_plugin_entry_t, 40);
KESTRELWAVE_CLAP_OFFSET (clap_plugin_entry_t, init, 16);
KESTRELWAVE_CLAP_OFFSET (clap_plugin_entry_t, deinit, 24);
KESTRELWAVE_CLAP_OFFSET (clap_plugin_entry_t, get_factory, 32);

KESTRELWAVE_CLAP_LAYOUT (clap_event_header_t, 16);
KESTRELWAVE_CLAP_OFFSET (clap_event_header_t, time, 4);
KESTRELWAVE_CLAP_OFFSET (clap_event_header_t, space_id, 8);
KESTRELWAVE_CLAP_OFFSET (clap_event_header_t, type, 10);
KESTRELWAVE_CLAP_OFFSET (clap_event_header_t, flags, 12);

KESTRELWAVE_CLAP_LAYOUT (clap_event_param_value_t, 56);
KESTRELWAVE_CLAP_OFFSET (clap_event_param_value_t, param_id, 16);
KESTRELWAVE_CLAP_OFFSET (clap_event_param_value_t, cookie, 24);
KESTRELWAVE_CLAP_OFFSET (clap_event_param_value_t, note_id, 32);
KESTRELWAVE_CLAP_OFFSET (clap_event_param_value_t, port_index, 36);
KESTRELWAVE_CLAP_OFFSET (clap_event_param_value_t, channel, 38);
KESTRELWAVE_CLAP_OFFSET (clap_event_param_value_t, key, 40);
KESTRELWAVE_CLAP_OFFSET (clap_event_param_value_t, value, 48);

KESTRELWAVE_CLAP_LAYOUT (clap_event_param_mod_t, 56);
KESTRELWAVE_CLAP_OFFSET (clap_event_param_mod_t, amount, 48);

KESTRELWAVE_CLAP_LAYOUT (clap_event_param_gesture_t, 20);
KESTRELWAVE_CLAP_OFFSET (clap_event_param_gesture_t, param_id, 16);

// The uint32 flags field at 16 is followed by 4 bytes of padding, so the first int64 lands at 24.
KESTRELWAVE_CLAP_LAYOUT (clap_event_transport_t, 104);
KESTRELWAVE_CLAP_OFFSET (clap_event_transport_t, flags, 16);
KESTRELWAVE_CLAP_OFFSET (clap_event_transport_t, song_pos_beats, 24);
KESTRELWAVE_CLAP_OFFSET (clap_event_transport_t, song_pos_seconds, 32);
KESTRELWAVE_CLAP_OFFSET (clap_event_transport_t, tempo, 40);
KESTRELWAVE_CLAP_OFFSET (clap_event_transport_t, tempo_inc, 48);
KESTRELWAVE_CLAP_OFFSET (clap_event_transport_t, loop_start_beats, 56);
KESTRELWAVE_CLAP_OFFSET (clap_event_transport_t, loop_end_beats, 64);
KESTRELWAVE_CLAP_OFFSET (clap_event_transport_t, loop_start_seconds, 72);
KESTRELWAVE_CLAP_OFFSET (clap_event_transport_t, loop_end_seconds, 80);
KESTRELWAVE_CLAP_OFFSET (clap_event_transport_t, bar_start, 88);
KESTRELWAVE_CLAP_OFFSET (clap_event_transport_t, bar_number, 96);
KESTRELWAVE_CLAP_OFFSET (clap_event_transport_t, tsig_num, 100);
KESTRELWAVE_CLAP_OFFSET (clap_event_transport_t, tsig_denom, 102);

KESTRELWAVE_CLAP_LAYOUT (clap_input_events_t, 24);
KESTRELWAVE_CLAP_OFFSET (clap_input_events_t, size, 8);
KESTRELWAVE_CLAP_OFFSET (clap_input_events_t, get, 16);

KESTRELWAVE_CLAP_LAYOUT (clap_output_events_t, 16);
KESTRELWAVE_CLAP_OFFSET (clap_output_events_t, try_push, 8);

// Two pointers and two uint32 fields fill 0 to 24, and the uint64 mask fills 24 to 32.
KESTRELWAVE_CLAP_LAYOUT (clap_audio_buffer_t, 32);
KESTRELWAVE_CLAP_OFFSET (clap_audio_buffer_t, data64, 8);
KESTRELWAVE_CLAP_OFFSET (clap_audio_buffer_t, channel_count, 16);
KESTRELWAVE_CLAP_OFFSET (clap_audio_buffer_t, latency, 20);
KESTRELWAVE_CLAP_OFFSET (clap_audio_buffer_t, constant_mask, 24);

// steady_time is 8 bytes and frames_count 4, then 4 bytes of padding. Six pointers from 16 to 48
// and the two counts in between bring the struct to 64.
KESTRELWAVE_CLAP_LAYOUT (clap_process_t, 64);
KESTRELWAVE_CLAP_OFFSET (clap_process_t, frames_count, 8);
KESTRELWAVE_CLAP_OFFSET (clap_process_t, transport, 16);
KESTRELWAVE_CLAP_OFFSET (clap_process_t, audio_inputs, 24);
KESTRELWAVE_CLAP_OFFSET (clap_process_t, audio_outputs, 32);
KESTRELWAVE_CLAP_OFFSET (clap_process_t, audio_inputs_count, 40);
KESTRELWAVE_CLAP_OFFSET (clap_process_t, audio_outputs_count, 44);
KESTRELWAVE_CLAP_OFFSET (clap_process_t, in_events, 48);
KESTRELWAVE_CLAP_OFFSET (clap_process_t, out_events, 56);

KESTRELWAVE_CLAP_LAYOUT (clap_istream_t, 16);
KESTRELWAVE_CLAP_OFFSET (clap_istream_t, read, 8);
KESTRELWAVE_CLAP_LAYOUT (clap_ostream_t, 16);
KESTRELWAVE_CLAP_OFFSET (clap_ostream_t, write, 8);

KESTRELWAVE_CLAP_LAYOUT (clap_audio_port_info_t, 288);
KESTRELWAVE_CLAP_OFFSET (clap_audio_port_info_t, name, 4);
KESTRELWAVE_CLAP_OFFSET (clap_audio_port_info_t, flags, 260);
KESTRELWAVE_CLAP_OFFSET (clap_audio_port_info_t, channel_count, 264);
KESTRELWAVE_CLAP_OFFSET (clap_audio_port_info_t, port_type, 272);
KESTRELWAVE_CLAP_OFFSET (clap_audio_port_info_t, in_place_pair, 280);
KESTRELWAVE_CLAP_LAYOUT (clap_plugin_audio_ports_t, 16);
KESTRELWAVE_CLAP_LAYOUT (clap_host_audio_ports_t, 16);

KESTRELWAVE_CLAP_LAYOUT (clap_audio_ports_config_t, 304);
KESTRELWAVE_CLAP_OFFSET (clap_audio_ports_config_t, name, 4);
KESTRELWAVE_CLAP_OFFSET (clap_audio_ports_config_t, input_port_count, 260);
KESTRELWAVE_CLAP_OFFSET (clap_audio_ports_config_t, output_port_count, 264);
KESTRELWAVE_CLAP_OFFSET (clap_audio_ports_config_t, has_main_input, 268);
KESTRELWAVE_CLAP_OFFSET (clap_audio_ports_config_t, main_input_channel_count, 272);
KESTRELWAVE_CLAP_OFFSET (clap_audio_ports_config_t, main_input_port_type, 280);
KESTRELWAVE_CLAP_OFFSET (clap_audio_ports_config_t, has_main_output, 288);
KESTRELWAVE_CLAP_OFFSET (clap_audio_ports_config_t, main_output_channel_count, 292);
KESTRELWAVE_CLAP_OFFSET (clap_audio_ports_config_t, main_output_port_type, 296);
KESTRELWAVE_CLAP_LAYOUT (clap_plugin_audio_ports_config_t, 24);

KESTRELWAVE_CLAP_LAYOUT (clap_audio_port_configuration_request_t, 32);
KESTRELWAVE_CLAP_OFFSET (clap_audio_port_configuration_request_t, port_index, 4);
KESTRELWAVE_CLAP_OFFSET (clap_audio_port_configuration_request_t, channel_count, 8);
KESTRELWAVE_CLAP_OFFSET (clap_audio_port_configuration_request_t, port_type, 16);
KESTRELWAVE_CLAP_OFFSET (clap_audio_port_configuration_request_t, port_details, 24);
KESTRELWAVE_CLAP_LAYOUT (clap_plugin_configurable_audio_ports_t, 16);

// 16 bytes of id, flags and cookie, 256 bytes of name, 1024 bytes of module and three doubles make
// 1320.
KESTRELWAVE_CLAP_LAYOUT (clap_param_info_t, 1320);
KESTRELWAVE_CLAP_OFFSET (clap_param_info_t, flags, 4);
KESTRELWAVE_CLAP_OFFSET (clap_param_info_t, cookie, 8);
KESTRELWAVE_CLAP_OFFSET (clap_param_info_t, name, 16);
KESTRELWAVE_CLAP_OFFSET (clap_param_info_t, module, 272);
KESTRELWAVE_CLAP_OFFSET (clap_param_info_t, min_value, 1296);
KESTRELWAVE_CLAP_OFFSET (clap_param_info_t, max_value, 1304);
KESTRELWAVE_CLAP_OFFSET (clap_param_info_t, default_value, 1312);
KESTRELWAVE_CLAP_LAYOUT (clap_plugin_params_t, 48);
KESTRELWAVE_CLAP_OFFSET (clap_plugin_params_t, flush, 40);
KESTRELWAVE_CLAP_LAYOUT (clap_host_params_t, 24);

KESTRELWAVE_CLAP_LAYOUT (clap_plugin_state_t, 16);
KESTRELWAVE_CLAP_LAYOUT (clap_host_state_t, 8);
KESTRELWAVE_CLAP_LAYOUT (clap_plugin_latency_t, 8);
KESTRELWAVE_CLAP_LAYOUT (clap_host_latency_t, 8);
KESTRELWAVE_CLAP_LAYOUT (clap_plugin_tail_t, 8);
KESTRELWAVE_CLAP_LAYOUT (clap_host_tail_t, 8);

KESTRELWAVE_CLAP_LAYOUT (clap_window_t, 16);
KESTRELWAVE_CLAP_OFFSET (clap_window_t, x11, 8);
KESTRELWAVE_CLAP_LAYOUT (clap_gui_resize_hints_t, 12);
KESTRELWAVE_CLAP_OFFSET (clap_gui_resize_hints_t, can_resize_vertically, 1);
KESTRELWAVE_CLAP_OFFSET (clap_gui_resize_hints_t, preserve_aspect_ratio, 2);
KESTRELWAVE_CLAP_OFFSET (clap_gui_resize_hints_t, aspect_ratio_width, 4);
KESTRELWAVE_CLAP_OFFSET (clap_gui_resize_hints_t, aspect_ratio_height, 8);
KESTRELWAVE_CLAP_LAYOUT (clap_plugin_gui_t, 120);
KESTRELWAVE_CLAP_OFFSET (clap_plugin_gui_t, set_scale, 32);
KESTRELWAVE_CLAP_OFFSET (clap_plugin_gui_t, set_parent, 80);
KESTRELWAVE_CLAP_OFFSET (clap_plugin_gui_t, show, 104);
KESTRELWAVE_CLAP_OFFSET (clap_plugin_gui_t, hide, 112);
KESTRELWAVE_CLAP_LAYOUT (clap_host_gui_t, 40);

// A table with a single function pointer is 8 bytes. One with two or three pointers is 16 or 24.
KESTRELWAVE_CLAP_LAYOUT (clap_plugin_timer_support_t, 8);
KESTRELWAVE_CLAP_LAYOUT (clap_host_timer_support_t, 16);
KESTRELWAVE_CLAP_LAYOUT (clap_plugin_posix_fd_support_t, 8);
KESTRELWAVE_CLAP_LAYOUT (clap_host_posix_fd_support_t, 24);
KESTRELWAVE_CLAP_LAYOUT (clap_host_log_t, 8);
KESTRELWAVE_CLAP_LAYOUT (clap_host_thread_check_t, 16);

#undef KESTRELWAVE_CLAP_LAYOUT
#undef KESTRELWAVE_CLAP_OFFSET
