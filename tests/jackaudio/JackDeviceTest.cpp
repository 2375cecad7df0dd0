// The standalone application on a JACK server: the device type is offered next to ALSA, the
// wrapper's own holder plays the processor through ports under the product's name, and closing
// it removes them. The run starts a private server with the dummy driver.
#include "jackaudio/JackTestServer.h"
#include "support/ScopedEnvironmentVariable.h"

#include "engine/KestrelwaveAudioProcessor.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <jack/jack.h>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include <unistd.h>

using kestrelwave::testsupport::JackTestServer;

namespace
{
// Neither is a default anywhere between the server and the processor, so a value that did not
// come from the server shows.
constexpr int serverRate = 32000;
constexpr int serverBlock = 128;

constexpr const char* productPorts = "Kestrelwave:in_1 Kestrelwave:in_2 Kestrelwave:out_1 Kestrelwave:out_2";

// JUCE opens its JACK clients on $JACK_DEFAULT_SERVER: this points it at one server while it lives.
class ScopedJackServerName
{
public:
    explicit ScopedJackServerName (const std::string& name) : variable ("JACK_DEFAULT_SERVER", name.c_str()) {}

private:
    kestrelwave::testsupport::ScopedEnvironmentVariable variable;
};

// A JACK client of the test's own: plays a sine of a different level into each of two ports and
// keeps the peak of what comes back on two others.
class ProbeClient
{
public:
    static constexpr std::array<float, 2> levels { 0.25f, 0.125f };

    explicit ProbeClient (const std::string& serverName)
    {
        jack_status_t status {};
        const auto options = static_cast<jack_options_t> (JackNoStartServer | JackServerName);
        client = jack_client_open ("kestrelwave-probe", options, &status, serverName.c_str());

        if (client == nullptr)
            return;

        for (size_t channel = 0; channel < levels.size(); ++channel)
        {
            const auto suffix = std::to_string (channel + 1);
            outputs[channel] = jack_port_register (client, ("out_" + suffix).c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
            inputs[channel] = jack_port_register (client, ("in_" + suffix).c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        }

        jack_set_process_callback (client, processCallback, this);
        jack_activate (client);
    }

    ~ProbeClient()
    {
        if (client != nullptr)
            jack_client_close (client);
    }

    bool isOpen() const { return client != nullptr; }

    juce::String outputName (size_t channel) const { return jack_port_name (outputs[channel]); }
    juce::String inputName (size_t channel) const { return jack_port_name (inputs[channel]); }

    bool connect (const juce::String& source, const juce::String& destination)
    {
        return jack_connect (client, source.toRawUTF8(), destination.toRawUTF8()) == 0;
    }

    juce::StringArray portsOf (const juce::String& clientName) const
    {
        juce::StringArray names;
        const auto pattern = "^" + clientName + ":";

        if (const char** ports = jack_get_ports (client, pattern.toRawUTF8(), nullptr, 0))
        {
            for (auto** port = ports; *port != nullptr; ++port)
                names.add (*port);

            jack_free (ports);
        }

        return names;
    }

    float receivedPeak (size_t channel) const { return peaks[channel].load(); }
    int cycles() const { return cycleCount.load(); }
    bool isResetPending() const { return resetRequested.load(); }

    // The peaks start again from the next cycle on.
    void resetPeaks() { resetRequested.store (true); }

    ProbeClient (const ProbeClient&) = delete;
    ProbeClient& operator= (const ProbeClient&) = delete;

private:
    static int processCallback (jack_nframes_t frames, void* self)
    {
        static_cast<ProbeClient*> (self)->process (static_cast<int> (frames));
        return 0;
    }

    void process (int frames)
    {
        // A whole number of periods per block keeps the phase exact from block to block.
        constexpr int samplesPerPeriod = 32;

        if (resetRequested.exchange (false))
            for (auto& peak : peaks)
                peak.store (0.0f);

        for (size_t channel = 0; channel < levels.size(); ++channel)
        {
            auto* out = static_cast<float*> (jack_port_get_buffer (outputs[channel], static_cast<jack_nframes_t> (frames)));
            const auto* in = static_cast<const float*> (jack_port_get_buffer (inputs[channel], static_cast<jack_nframes_t> (frames)));
            auto peak = peaks[channel].load();

            for (int i = 0; i < frames; ++i)
            {
                const auto phase = juce::MathConstants<float>::twoPi * static_cast<float> (i % samplesPerPeriod) / samplesPerPeriod;
                out[i] = levels[channel] * std::sin (phase);
                peak = juce::jmax (peak, std::abs (in[i]));
            }

            peaks[channel].store (peak);
        }

        ++cycleCount;
    }

    jack_client_t* client = nullptr;
    std::array<jack_port_t*, 2> outputs {};
    std::array<jack_port_t*, 2> inputs {};
    std::array<std::atomic<float>, 2> peaks {};
    std::atomic<int> cycleCount { 0 };
    std::atomic<bool> resetRequested { false };
};

// Sits next to the wrapper on the device and records the block sizes the device delivers. Its
// output is silence: the device manager adds every callback's output to the device's.
class BlockSizeRecorder final : public juce::AudioIODeviceCallback
{
public:
    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext&) override
    {
        for (int channel = 0; channel < numOutputs; ++channel)
            juce::FloatVectorOperations::clear (outputs[channel], numSamples);

        smallest.store (juce::jmin (smallest.load(), numSamples));
        largest.store (juce::jmax (largest.load(), numSamples));
        ++blocks;
    }

    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}

    std::atomic<int> smallest { std::numeric_limits<int>::max() };
    std::atomic<int> largest { 0 };
    std::atomic<int> blocks { 0 };
};

// Runs the message loop (JACK's port changes reach the device through it) until the condition holds.
bool waitFor (const std::function<bool()>& condition)
{
    const auto deadline = juce::Time::getMillisecondCounter() + 5000;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }

    return true;
}

juce::AudioIODeviceType* findType (juce::AudioDeviceManager& manager, const juce::String& name)
{
    for (auto* type : manager.getAvailableDeviceTypes())
        if (type->getTypeName() == name)
            return type;

    return nullptr;
}
} // namespace

class JackDevice : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        server = std::make_unique<JackTestServer> (JackTestServer::Format { serverRate, serverBlock, 2 });
        serverName = std::make_unique<ScopedJackServerName> (server->getName());
    }

    static void TearDownTestSuite()
    {
        serverName.reset();
        server.reset();
    }

    void SetUp() override
    {
        if (! server->isRunning())
            GTEST_SKIP() << "no JACK server could be started on this machine, so JACK is not tested: "
                         << server->getFailure();
    }

    static inline std::unique_ptr<JackTestServer> server;
    static inline std::unique_ptr<ScopedJackServerName> serverName;
};

TEST_F (JackDevice, OfferedAfterAlsaWithTheServersClients)
{
    juce::AudioDeviceManager manager;

    juce::StringArray typeNames;
    for (auto* type : manager.getAvailableDeviceTypes())
        typeNames.add (type->getTypeName());

    EXPECT_EQ (typeNames.joinIntoString (" "), "ALSA JACK");

    auto* jack = findType (manager, "JACK");
    ASSERT_NE (jack, nullptr);
    EXPECT_TRUE (jack->getDeviceNames (true).contains ("system"));
    EXPECT_TRUE (jack->getDeviceNames (false).contains ("system"));
}

TEST_F (JackDevice, StandaloneHolderPlaysTheProcessorThroughItsOwnPorts)
{
    ProbeClient probe (server->getName());
    ASSERT_TRUE (probe.isOpen());

    // The settings as the wrapper stores them once JACK was picked in its audio settings, with the
    // input unmuted so that what the probe plays reaches the processor.
    juce::PropertySet settings;
    juce::XmlElement setup ("DEVICESETUP");
    setup.setAttribute ("deviceType", "JACK");
    setup.setAttribute ("audioOutputDeviceName", "system");
    setup.setAttribute ("audioInputDeviceName", "system");
    settings.setValue ("audioSetup", &setup);
    settings.setValue ("shouldMuteInput", false);

    {
        juce::StandalonePluginHolder holder (&settings, false);

        auto* device = holder.deviceManager.getCurrentAudioDevice();
        ASSERT_NE (device, nullptr);
        EXPECT_EQ (device->getTypeName(), "JACK");
        EXPECT_EQ (device->getCurrentSampleRate(), serverRate);
        EXPECT_EQ (device->getCurrentBufferSizeSamples(), serverBlock);
        EXPECT_EQ (probe.portsOf ("Kestrelwave").joinIntoString (" "), productPorts);

        // The device reads its ports' connections back right after making them, and JACK may
        // report a connection only from the next cycle on; the device then corrects its active
        // channels on the message thread.
        EXPECT_TRUE (waitFor ([&] { return device->getActiveInputChannels().countNumberOfSetBits() == 2
                                        && device->getActiveOutputChannels().countNumberOfSetBits() == 2; }));

        auto* processor = dynamic_cast<kestrelwave::KestrelwaveAudioProcessor*> (holder.processor.get());
        ASSERT_NE (processor, nullptr);
        EXPECT_EQ (processor->getSampleRate(), serverRate);
        EXPECT_EQ (processor->sampleRate.load(), serverRate);
        EXPECT_EQ (processor->getBlockSize(), serverBlock);
        EXPECT_EQ (processor->getTotalNumInputChannels(), 2);
        EXPECT_EQ (processor->getTotalNumOutputChannels(), 2);

        BlockSizeRecorder recorder;
        holder.deviceManager.addAudioCallback (&recorder);

        for (size_t channel = 0; channel < 2; ++channel)
        {
            const auto number = juce::String (channel + 1);
            ASSERT_TRUE (probe.connect (probe.outputName (channel), "Kestrelwave:in_" + number));
            ASSERT_TRUE (probe.connect ("Kestrelwave:out_" + number, probe.inputName (channel)));
        }

        ASSERT_TRUE (waitFor ([&] { return probe.receivedPeak (0) > 0.0f && probe.receivedPeak (1) > 0.0f; }))
            << "nothing came back from the processor's output ports";

        // The default patch passes audio unchanged: each channel comes back at its own level, and
        // the processor's output meters, written only by processBlock, read the same.
        probe.resetPeaks();
        const auto cyclesMeasured = probe.cycles();
        ASSERT_TRUE (waitFor ([&] { return probe.cycles() >= cyclesMeasured + 20; }));
        ASSERT_FALSE (probe.isResetPending());

        for (size_t channel = 0; channel < 2; ++channel)
        {
            EXPECT_NEAR (probe.receivedPeak (channel), ProbeClient::levels[channel], 1.0e-4f) << "channel " << channel;
            EXPECT_NEAR (processor->outputPeak[channel].load(), ProbeClient::levels[channel], 0.01f) << "channel " << channel;
        }

        holder.deviceManager.removeAudioCallback (&recorder);
        EXPECT_GT (recorder.blocks.load(), 0);
        EXPECT_EQ (recorder.smallest.load(), serverBlock);
        EXPECT_EQ (recorder.largest.load(), serverBlock);
    }

    // Quitting unregisters the client with its ports, and the server runs on.
    EXPECT_EQ (probe.portsOf ("Kestrelwave").joinIntoString (" "), "");
    const auto cyclesAfterQuit = probe.cycles();
    EXPECT_TRUE (waitFor ([&] { return probe.cycles() >= cyclesAfterQuit + 5; }));
}

TEST (JackDeviceWithoutServer, AlsaStaysTheDefault)
{
    // A server name of this process that no server carries.
    const ScopedJackServerName absentServer ("kestrelwave-test-absent-" + std::to_string (getpid()));

    juce::AudioDeviceManager manager;
    manager.initialise (2, 2, nullptr, true); // as the wrapper does on its first start

    auto* jack = findType (manager, "JACK");
    ASSERT_NE (jack, nullptr) << "JACK is offered even without a server";
    EXPECT_TRUE (jack->getDeviceNames (true).isEmpty());
    EXPECT_TRUE (jack->getDeviceNames (false).isEmpty());
    EXPECT_EQ (manager.getCurrentDeviceTypeObject()->getTypeName(), "ALSA");
}
