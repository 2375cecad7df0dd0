// The module's only exported symbol, clap_entry, and the factory with Kestrelwave's descriptor.
#include "ClapAbi.h"
#include "ClapPluginInstance.h"

#include <cstring>
#include <memory>
#include <mutex>

namespace kestrelwave::clapbridge
{
namespace
{
constexpr const char* pluginId = "com.fenwarp-audio.kestrelwave";

constexpr const char* const features[] {
    clapabi::ids::featureAudioEffect,
    clapabi::ids::featureEqualizer,
    clapabi::ids::featureCompressor,
    clapabi::ids::featureStereo,
    nullptr,
};

const clap_plugin_descriptor_t descriptor {
    clapabi::bridgeAbiVersion,
    pluginId,
    "Kestrelwave",
    "Fenwarp Audio LLC",
    JucePlugin_ManufacturerWebsite,
    JucePlugin_ManufacturerWebsite,
    "mailto:" JucePlugin_ManufacturerEmail,
    "6.0.8.1",
    "Key-aware equaliser and dynamics with five bands tied to the song's root note",
    features,
};

// init and deinit may come more than once and in pairs; nothing in them is expensive, but the
// count keeps them balanced.
std::mutex entryLock;
int entryInitCount = 0;

bool entryInit (const char*)
{
    const std::lock_guard<std::mutex> guard (entryLock);
    ++entryInitCount;
    return true;
}

void entryDeinit()
{
    const std::lock_guard<std::mutex> guard (entryLock);

    if (entryInitCount > 0)
        --entryInitCount;
}

const clap_plugin_factory_t factory {
    [] (const clap_plugin_factory_t*) -> uint32_t { return 1; },

    [] (const clap_plugin_factory_t*, uint32_t index) -> const clap_plugin_descriptor_t*
    {
        return index == 0 ? &descriptor : nullptr;
    },

    [] (const clap_plugin_factory_t*, const clap_host_t* host, const char* requestedId) -> const clap_plugin_t*
    {
        if (host == nullptr || ! clapabi::isCompatible (host->clap_version)
            || requestedId == nullptr || std::strcmp (requestedId, pluginId) != 0)
            return nullptr;

        // Owned by the host from here until it calls plugin->destroy.
        auto instance = std::make_unique<ClapPluginInstance> (*host, descriptor);
        return instance.release()->clapPlugin();
    },
};

const void* entryGetFactory (const char* factoryId)
{
    if (factoryId != nullptr && std::strcmp (factoryId, clapabi::ids::pluginFactory) == 0)
        return &factory;

    return nullptr;
}
} // namespace
} // namespace kestrelwave::clapbridge

extern "C" __attribute__ ((visibility ("default")))
const clap_plugin_entry_t clap_entry {
    kestrelwave::clapabi::bridgeAbiVersion,
    kestrelwave::clapbridge::entryInit,
    kestrelwave::clapbridge::entryDeinit,
    kestrelwave::clapbridge::entryGetFactory,
};
