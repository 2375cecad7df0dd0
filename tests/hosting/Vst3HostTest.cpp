// Loads the built Kestrelwave.vst3 through JUCE's own VST3 hosting code and drives it as a host would.
#include "gui/GuiTestSupport.h"
#include "engine/ParameterLayout.h"
#include "support/HostileXml.h"
#include "support/RenderPace.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <dlfcn.h>

namespace
{
juce::File bundlePath()
{
    const char* path = std::getenv ("KESTRELWAVE_VST3_BUNDLE");
    return path != nullptr ? juce::File (juce::String::fromUTF8 (path)) : juce::File();
}

class Vst3HostTest : public testing::Test
{
protected:
    void SetUp() override
    {
        const auto bundle = bundlePath();
        ASSERT_TRUE (bundle.isDirectory()) << "set KESTRELWAVE_VST3_BUNDLE to the built bundle: " << bundle.getFullPathName();

        // JUCE closes the module when it shuts down, before LeakSanitizer's exit-time check, which
        // then reads the thread-local storage entries the closed module left behind (the check of
        // clang 14 crashes on them). Kept loaded to the end, as a host keeps a module it loaded.
        static void* const keptLoaded = dlopen (bundle.getChildFile ("Contents/x86_64-linux/Kestrelwave.so").getFullPathName().toRawUTF8(),
                                                RTLD_NOW | RTLD_NODELETE);
        ASSERT_NE (keptLoaded, nullptr) << dlerror();

        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, bundle.getFullPathName());
        ASSERT_EQ (found.size(), 1);
        description = *found[0];
    }

    std::unique_ptr<juce::AudioPluginInstance> createInstance (double rate = 48000.0, int block = 512)
    {
        juce::String error;
        auto instance = format.createInstanceFromDescription (description, rate, block, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

public:
    static juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& instance, const juce::String& name)
    {
        for (auto* parameter : instance.getParameters())
            if (parameter->getName (100) == name)
                return parameter;
        return nullptr;
    }

protected:
    juce::VST3PluginFormat format;
    juce::PluginDescription description;
};
} // namespace

TEST_F (Vst3HostTest, DescriptionNamesTheProduct)
{
    EXPECT_EQ (description.name, "Kestrelwave");
    EXPECT_EQ (description.manufacturerName, "Fenwarp Audio LLC");
    EXPECT_EQ (description.version, "6.0.8.1");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_TRUE (description.category.contains ("Fx"));
    EXPECT_TRUE (description.category.contains ("EQ"));
    EXPECT_TRUE (description.category.contains ("Dynamics"));
}

TEST_F (Vst3HostTest, ParametersAreSeenByNameWithTheWrapperBypass)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    const auto& parameters = instance->getParameters();
    ASSERT_EQ (parameters.size(), 185); // 184 of the product, plus the wrapper's own bypass
    EXPECT_EQ (parameters[0]->getName (100), "Root Note");
    EXPECT_EQ (parameters[9]->getName (100), "Body Enabled");
    EXPECT_EQ (parameters[183]->getName (100), "Air DynEQ Release");
    EXPECT_NE (instance->getBypassParameter(), nullptr);

    auto* rootNote = findParameter (*instance, "Root Note");
    ASSERT_NE (rootNote, nullptr);
    EXPECT_EQ (rootNote->getNumSteps(), 12);
    EXPECT_EQ (rootNote->getCurrentValueAsText(), "C");
}

TEST_F (Vst3HostTest, ProcessesAudioThroughTheModule)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    EXPECT_EQ (instance->getTotalNumInputChannels(), 2);
    EXPECT_EQ (instance->getTotalNumOutputChannels(), 2);

    instance->prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    double energyIn = 0.0, energyOut = 0.0;

    for (int block = 0; block < 8; ++block)
    {
        for (int i = 0; i < 512; ++i)
        {
            const float x = 0.25f * std::sin (2.0f * juce::MathConstants<float>::pi * 1000.0f * static_cast<float> (block * 512 + i) / 48000.0f);
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, x);
            energyIn += static_cast<double> (x) * x;
        }

        instance->processBlock (buffer, midi);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
            {
                const float y = buffer.getSample (ch, i);
                ASSERT_TRUE (std::isfinite (y));
                if (ch == 0)
                    energyOut += static_cast<double> (y) * y;
            }
    }

    // The default patch leaves a 1 kHz tone at its level.
    EXPECT_NEAR (energyOut / energyIn, 1.0, 0.02);
    instance->releaseResources();
}

TEST_F (Vst3HostTest, StateRoundTripsIntoAFreshInstance)
{
    auto first = createInstance();
    ASSERT_NE (first, nullptr);

    auto* makeup = findParameter (*first, "Master Makeup");
    auto* rootNote = findParameter (*first, "Root Note");
    auto* airCeiling = findParameter (*first, "Air Ceiling");
    ASSERT_NE (makeup, nullptr);
    ASSERT_NE (rootNote, nullptr);
    ASSERT_NE (airCeiling, nullptr);

    makeup->setValueNotifyingHost (0.75f);      // +6 dB
    airCeiling->setValueNotifyingHost (0.5f);   // -15 dB
    const float makeupValue = makeup->getValue();
    const float ceilingValue = airCeiling->getValue();

    juce::MemoryBlock state;
    first->getStateInformation (state);
    ASSERT_GT (state.getSize(), 9u);

    auto second = createInstance();
    ASSERT_NE (second, nullptr);
    second->setStateInformation (state.getData(), static_cast<int> (state.getSize()));

    EXPECT_NEAR (findParameter (*second, "Master Makeup")->getValue(), makeupValue, 1.0e-6f);
    EXPECT_NEAR (findParameter (*second, "Air Ceiling")->getValue(), ceilingValue, 1.0e-6f);
    EXPECT_EQ (findParameter (*second, "Master Makeup")->getCurrentValueAsText().getFloatValue(), 6.0f);
}

TEST_F (Vst3HostTest, EveryInstanceLogsALoadLineNamingTheVst3Wrapper)
{
    const auto log = juce::File (juce::String::fromUTF8 (std::getenv ("XDG_CONFIG_HOME")))
                         .getChildFile ("Fenwarp Audio/Kestrelwave/supportlog");
    const auto countBanners = [&log]
    {
        juce::StringArray lines;
        log.readLines (lines);
        int count = 0;
        for (const auto& line : lines)
            if (line.contains ("  INFO   Load  Kestrelwave v6.0.8.1 [VST3] on "))
                ++count;
        return count;
    };

    const int before = countBanners();
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    EXPECT_EQ (countBanners(), before + 1);
}

//==============================================================================
namespace
{
// Blocks of silence every 2 ms on a thread of their own, as a host's audio thread runs them, until
// `stop` is set: parameter changes reach the module with the blocks it processes.
std::thread startAudioBlocks (juce::AudioPluginInstance& instance, const std::atomic<bool>& stop)
{
    return std::thread ([&instance, &stop]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;

        while (! stop)
        {
            buffer.clear();
            instance.processBlock (buffer, midi);
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    });
}

bool hasDisplay()
{
    const char* display = std::getenv ("DISPLAY");
    return display != nullptr && *display != 0;
}

// C's notes of the default bands, moved to a root: the bands a saved root implies.
double noteHz (int pitchClass, int octave)
{
    return 440.0 * std::pow (2.0, ((octave + 1) * 12 + pitchClass - 69) / 12.0);
}

struct SavedRootAndBands
{
    int root = -1;
    std::array<double, 5> bandsHz {};
};

// The module's own state block inside what JUCE's host saves: the component's state, in base64.
SavedRootAndBands readBlock (const juce::MemoryBlock& hostState)
{
    SavedRootAndBands saved;
    const auto head = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), static_cast<int> (hostState.getSize()));
    const auto* component = head != nullptr ? head->getChildByName ("IComponent") : nullptr;

    if (component == nullptr)
        return saved;

    juce::MemoryBlock block;
    block.fromBase64Encoding (component->getAllSubText());
    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize()));

    if (xml == nullptr)
        return saved;

    for (const auto* param : xml->getChildWithTagNameIterator ("PARAM"))
    {
        const auto id = param->getStringAttribute ("id");

        if (id == "rootNote")
            saved.root = param->getIntAttribute ("value");

        for (int band = 0; band < 5; ++band)
            if (id == "band" + juce::String (band) + "FreqHz")
                saved.bandsHz[static_cast<size_t> (band)] = param->getDoubleAttribute ("value");
    }

    return saved;
}

bool bandsAreTheNotesOf (const std::array<double, 5>& bandsHz, int root)
{
    for (int band = 0; band < 5; ++band)
        if (std::abs (bandsHz[static_cast<size_t> (band)] / noteHz (root, band + 1) - 1.0) > 1.0e-3)
            return false;

    return true;
}

// The band frequencies the module holds, as it saves them: JUCE's host does not take up the values
// that a module reports from its audio process, so its own parameters may lag behind.
std::array<double, 5> liveBandsHz (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock state;
    instance.getStateInformation (state);
    return readBlock (state).bandsHz;
}

double bandFrequencyHz (juce::AudioPluginInstance& instance, const juce::String& bandName)
{
    // The module's own FreqHz range: 20..20000 Hz, skewed by 0.25.
    const juce::NormalisableRange<float> range (20.0f, 20000.0f, 0.0f, 0.25f);
    auto* parameter = Vst3HostTest::findParameter (instance, bandName + " Freq");
    return parameter != nullptr ? range.convertFrom0to1 (parameter->getValue()) : 0.0;
}
} // namespace

// The editor opens in the host's window, and host automation of the Anti-Key switch moves the
// bands onto the clash notes of the root and back while it is open.
TEST_F (Vst3HostTest, EditorOpensAndFollowsHostAutomationOfAntiKey)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no X display";

    kestrelwave::testing::installLenientXErrorHandler();

    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (48000.0, 512);

    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->addToDesktop (0);
    editor->setVisible (true);
    kestrelwave::testing::pumpMessages (300);

    // The base size 1200 x 820 at one of the interface scales.
    const std::array<std::pair<int, int>, 4> scaledSizes { { { 900, 615 }, { 1200, 820 }, { 1500, 1025 }, { 1800, 1230 } } };
    EXPECT_NE (std::find (scaledSizes.begin(), scaledSizes.end(), std::pair { editor->getWidth(), editor->getHeight() }),
               scaledSizes.end())
        << editor->getWidth() << " x " << editor->getHeight();

    const std::array<const char*, 5> bands { "Body", "Definition", "Color", "Presence", "Air" };
    const auto before = liveBandsHz (*instance);

    // Automation reaches the module with the next audio block, as in a host's playback.
    const auto automate = [&instance] (float value)
    {
        findParameter (*instance, "Anti-Key Enabled")->setValueNotifyingHost (value);

        std::thread audio ([&instance]
        {
            juce::AudioBuffer<float> buffer (2, 512);
            juce::MidiBuffer midi;
            buffer.clear();
            instance->processBlock (buffer, midi);
        });
        audio.join();
    };

    // The module's message thread moves the bands; on a busy machine that can take a while.
    const auto waitForBands = [&] (const std::array<double, 5>& expected)
    {
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + 20000.0;

        for (;;)
        {
            bool there = true;
            const auto live = liveBandsHz (*instance);
            for (size_t b = 0; b < bands.size(); ++b)
                there = there && std::abs (live[b] - expected[b]) < 0.02;

            if (there)
                return true;

            if (juce::Time::getMillisecondCounterHiRes() > deadline)
                return false;

            kestrelwave::testing::pumpMessages (20);
        }
    };

    automate (1.0f);
    EXPECT_TRUE (waitForBands ({ 92.50, 277.18, 1244.51, 3322.44, 7458.62 })) << "the bands sit on the clash notes of C major";

    automate (0.0f);
    EXPECT_TRUE (waitForBands (before)) << "and go back when Anti-Key is switched off";

    instance->editorBeingDeleted (editor.get());
    editor.reset();
    kestrelwave::testing::pumpMessages (50);
    instance->releaseResources();
}

// A host's root change is heard from the block it is applied in, whatever the pace of the render:
// blocks back to back on one thread (an export), one thread per block, or at real-time pace, and
// however often it is repeated. Body's gain is raised so that where Body sits is heard; a save
// afterwards holds the root's bands.
TEST_F (Vst3HostTest, ARootChangeIsHeardFromItsBlockWhateverThePaceOfTheRender)
{
    constexpr int blockSize = 512, blocks = 120, changeAt = 40;
    constexpr double rate = 48000.0;

    using Pace = kestrelwave::testing::RenderPace;
    using kestrelwave::testing::renderBlocksAtPace;

    const auto render = [&] (Pace pace, bool changeRoot)
    {
        auto instance = createInstance (rate, blockSize);
        std::vector<float> rendered;

        if (instance == nullptr)
            return rendered;

        auto* rootNote = findParameter (*instance, "Root Note");
        auto* bodyGain = findParameter (*instance, "Body Gain");
        instance->prepareToPlay (rate, blockSize);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        int64_t sample = 0;

        // As a host's automation reaches the module: with the block it belongs to.
        const auto processBlock = [&] (int index)
        {
            for (int i = 0; i < blockSize; ++i, ++sample)
                for (int channel = 0; channel < 2; ++channel)
                    buffer.setSample (channel, i, static_cast<float> (0.25 * std::sin (2.0 * juce::MathConstants<double>::pi * 55.0 * static_cast<double> (sample) / rate)));

            if (index == 0)
                bodyGain->setValue (juce::NormalisableRange<float> (-24.0f, 24.0f).convertTo0to1 (12.0f));

            if (changeRoot && index == changeAt)
                rootNote->setValue (7.0f / 11.0f);

            instance->processBlock (buffer, midi);
            rendered.insert (rendered.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
        };

        const auto blockDuration = std::chrono::microseconds (static_cast<int> (1.0e6 * blockSize / rate));
        renderBlocksAtPace (pace, blocks, blockDuration, processBlock);

        if (changeRoot)
        {
            const auto saved = readBlock ([&] { juce::MemoryBlock state; instance->getStateInformation (state); return state; }());
            EXPECT_EQ (saved.root, 7);
            EXPECT_TRUE (bandsAreTheNotesOf (saved.bandsHz, 7)) << saved.bandsHz[0] << " Hz in band 0";
        }

        instance->releaseResources();
        return rendered;
    };

    const auto withoutChange = render (Pace::backToBack, false);
    const auto reference = render (Pace::backToBack, true);
    ASSERT_EQ (reference.size(), static_cast<size_t> (blocks * blockSize));

    for (int again = 0; again < 2; ++again)
        EXPECT_TRUE (render (Pace::backToBack, true) == reference) << "back to back, again";

    EXPECT_TRUE (render (Pace::threadPerBlock, true) == reference) << "a thread per block";
    EXPECT_TRUE (render (Pace::realTime, true) == reference) << "at real-time pace";

    const auto firstDifference = std::mismatch (withoutChange.begin(), withoutChange.end(), reference.begin()).first - withoutChange.begin();
    EXPECT_EQ (firstDifference / blockSize, changeAt);
}

// A host saving and loading the state on a thread of its own while root-note changes reach the
// module as automation and the module's own message thread moves the bands: the two must never
// work on the state tree or the undo history at the same time (ThreadSanitizer checks this in
// its build; in any build such a race can corrupt memory).
TEST_F (Vst3HostTest, StateCallsOnAHostThreadWhileTheRootNoteMoves)
{
    auto instance = createInstance (48000.0, 256);
    ASSERT_NE (instance, nullptr);
    auto* rootNote = findParameter (*instance, "Root Note");
    auto* bodyFreq = findParameter (*instance, "Body Freq");
    ASSERT_NE (rootNote, nullptr);
    ASSERT_NE (bodyFreq, nullptr);

    const auto pump = [] (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); };

    instance->prepareToPlay (48000.0, 256);
    std::atomic<bool> stopAudio { false }, stopState { false }, stateFinished { false };
    std::atomic<int> stateRounds { 0 };

    // Parameter changes reach the module with the blocks the host processes.
    std::thread audioThread = startAudioBlocks (*instance, stopAudio);

    // JUCE's host takes its message-manager lock around each state call, so this thread gets
    // through while the test's message loop runs. Mostly saves, as hosts do: a load drops a
    // root-note move that is still waiting, since the loaded state brings its own bands.
    std::thread stateThread ([&]
    {
        for (int round = 0; ! stopState; ++round)
        {
            juce::MemoryBlock state;
            instance->getStateInformation (state);

            if (round % 8 == 7)
                instance->setStateInformation (state.getData(), static_cast<int> (state.getSize()));

            ++stateRounds;

            // Lets the message loop run between two state calls, as a host's would.
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }

        stateFinished = true;
    });

    // Enough changes for the module's message thread to carry out many moves (it polls every
    // 50 ms), and enough state calls in between, however slow the build.
    int changes = 0;

    for (; changes < 2000 && (changes < 60 || stateRounds.load() < 20); ++changes)
    {
        rootNote->setValueNotifyingHost (static_cast<float> ((changes * 5) % 12) / 11.0f);
        pump (30);
    }

    // The state thread may be waiting for the message-manager lock: keep the loop running for it.
    stopState = true;
    while (! stateFinished)
        pump (10);
    stateThread.join();

    EXPECT_GE (stateRounds.load(), 20);

    // The last root change may still be on its way (to the module with the next block, then to
    // the module's 50 ms poll). A move that lands after the host set a band but before that block
    // carries the new value would transpose the old one, so wait until the bands stay put.
    for (int quiet = 0, wait = 0; quiet < 6 && wait < 100; ++wait)
    {
        const double before = liveBandsHz (*instance)[0];
        pump (50);
        quiet = liveBandsHz (*instance)[0] == before ? quiet + 1 : 0;
    }

    // Root-note automation still moves the bands: from a known band frequency, up three semitones.
    bodyFreq->setValueNotifyingHost (juce::NormalisableRange<float> (20.0f, 20000.0f, 0.0f, 0.25f).convertTo0to1 (100.0f));
    pump (200);
    ASSERT_NEAR (liveBandsHz (*instance)[0], 100.0, 0.5);
    const int fromRoot = juce::roundToInt (rootNote->getValue() * 11.0f);
    const int toRoot = (fromRoot + 3) % 12;
    rootNote->setValueNotifyingHost (static_cast<float> (toRoot) / 11.0f);

    const double expectedHz = 100.0 * std::pow (2.0, (toRoot - fromRoot) / 12.0);
    for (int wait = 0; wait < 100 && std::abs (liveBandsHz (*instance)[0] - expectedHz) > 0.5; ++wait)
        pump (20);

    EXPECT_NEAR (liveBandsHz (*instance)[0], expectedHz, 0.5);

    stopAudio = true;
    audioThread.join();
    instance->releaseResources();
}

//==============================================================================
namespace
{
void processOneBlockOnAnAudioThread (juce::AudioPluginInstance& instance, int blockSize)
{
    std::thread audio ([&instance, blockSize]
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        buffer.clear();
        instance.processBlock (buffer, midi);
    });
    audio.join();
}

const std::array<const char*, 5> bandNames { "Body", "Definition", "Color", "Presence", "Air" };
} // namespace

// A host sets the root, processes one block and saves at once, before the module's message thread
// has had a turn: the block carries the bands moved to that root, and a fresh instance that
// loads it has them.
TEST_F (Vst3HostTest, ASaveRightAfterARootChangeCarriesTheMovedBands)
{
    for (const int root : { 2, 5, 9, 11 })
    {
        SCOPED_TRACE ("root " + juce::String (root));
        auto first = createInstance();
        ASSERT_NE (first, nullptr);
        first->prepareToPlay (48000.0, 512);

        findParameter (*first, "Root Note")->setValueNotifyingHost (static_cast<float> (root) / 11.0f);
        processOneBlockOnAnAudioThread (*first, 512);

        juce::MemoryBlock state;
        first->getStateInformation (state);

        const auto saved = readBlock (state);
        EXPECT_EQ (saved.root, root);
        EXPECT_TRUE (bandsAreTheNotesOf (saved.bandsHz, root)) << saved.bandsHz[0] << " Hz in band 0";

        auto second = createInstance();
        ASSERT_NE (second, nullptr);
        second->setStateInformation (state.getData(), static_cast<int> (state.getSize()));

        for (int band = 0; band < 5; ++band)
            EXPECT_NEAR (bandFrequencyHz (*second, bandNames[static_cast<size_t> (band)]), noteHz (root, band + 1), 0.01) << "band " << band;

        // The first instance's own move lands once the host is done and gives the same values.
        for (int wait = 0; wait < 50 && std::abs (liveBandsHz (*first)[0] - noteHz (root, 1)) > 0.01; ++wait)
            kestrelwave::testing::pumpMessages (20);

        EXPECT_EQ (liveBandsHz (*first), liveBandsHz (*second));

        first->releaseResources();
    }
}

// A host saving on a thread of its own while it automates the root: every block it saves holds
// the bands of the root it holds, whenever the save fell, and loads into a fresh instance so.
TEST_F (Vst3HostTest, EverySaveOnAHostThreadWhileTheRootIsAutomatedIsConsistent)
{
    auto instance = createInstance (48000.0, 256);
    ASSERT_NE (instance, nullptr);
    auto* rootNote = findParameter (*instance, "Root Note");
    ASSERT_NE (rootNote, nullptr);
    instance->prepareToPlay (48000.0, 256);

    std::atomic<bool> stopAudio { false }, stopState { false }, stateFinished { false };
    std::atomic<int> saves { 0 }, inconsistent { 0 };
    juce::MemoryBlock lastInconsistent, last;
    std::mutex lastLock;

    std::thread audioThread = startAudioBlocks (*instance, stopAudio);

    std::thread stateThread ([&]
    {
        while (! stopState)
        {
            juce::MemoryBlock state;
            instance->getStateInformation (state);
            const auto saved = readBlock (state);

            const std::scoped_lock lock (lastLock);

            if (! bandsAreTheNotesOf (saved.bandsHz, saved.root))
            {
                ++inconsistent;
                lastInconsistent = state;
            }

            last = state;
            ++saves;
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }

        stateFinished = true;
    });

    for (int change = 0; change < 2000 && (change < 40 || saves.load() < 40); ++change)
    {
        rootNote->setValueNotifyingHost (static_cast<float> ((change * 5 + 2) % 12) / 11.0f);
        kestrelwave::testing::pumpMessages (15);
    }

    stopState = true;
    while (! stateFinished)
        kestrelwave::testing::pumpMessages (10);
    stateThread.join();
    stopAudio = true;
    audioThread.join();

    EXPECT_GE (saves.load(), 40);
    EXPECT_EQ (inconsistent.load(), 0) << "of " << saves.load() << " saves; one of them holds root "
                                       << readBlock (lastInconsistent).root << " with band 0 at "
                                       << readBlock (lastInconsistent).bandsHz[0] << " Hz";

    const auto saved = readBlock (last);
    auto fresh = createInstance();
    ASSERT_NE (fresh, nullptr);
    fresh->setStateInformation (last.getData(), static_cast<int> (last.getSize()));

    for (int band = 0; band < 5; ++band)
        EXPECT_NEAR (bandFrequencyHz (*fresh, bandNames[static_cast<size_t> (band)]), noteHz (saved.root, band + 1), 0.05) << "band " << band;

    instance->releaseResources();
}

namespace
{
// What JUCE's host saves, with the module's own state block replaced by another.
juce::MemoryBlock withComponentBlock (const juce::MemoryBlock& hostState, const juce::MemoryBlock& block)
{
    auto head = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), static_cast<int> (hostState.getSize()));
    auto* component = head != nullptr ? head->getChildByName ("IComponent") : nullptr;

    if (component == nullptr)
        return {};

    component->deleteAllTextElements();
    component->addTextElement (block.toBase64Encoding());
    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary (*head, result);
    return result;
}

juce::MemoryBlock stateBlock (const std::string& text)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt (static_cast<int> (text.size()));
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

std::vector<float> normalisedValues (juce::AudioPluginInstance& instance)
{
    std::vector<float> values;
    for (auto* parameter : instance.getParameters())
        values.push_back (parameter->getValue());
    return values;
}
} // namespace

// States that got past the reader to harm, given to the module as a host restores a project: the
// module keeps running, every value stays finite, nothing moves, and its next save loads again.
TEST_F (Vst3HostTest, CraftedStatesLoadHarmlesslyOrAreRefused)
{
    for (const auto& crafted : kestrelwave::testsupport::craftedStateTexts())
    {
        SCOPED_TRACE (crafted.what);
        auto instance = createInstance();
        ASSERT_NE (instance, nullptr);
        findParameter (*instance, "Master Makeup")->setValueNotifyingHost (0.75f);
        kestrelwave::testing::pumpMessages (50);

        juce::MemoryBlock before;
        instance->getStateInformation (before);
        const auto bandsBefore = readBlock (before).bandsHz;
        const auto hostState = withComponentBlock (before, stateBlock (crafted.text));
        ASSERT_FALSE (hostState.isEmpty());

        instance->setStateInformation (hostState.getData(), static_cast<int> (hostState.getSize()));
        kestrelwave::testing::pumpMessages (50);

        const auto values = normalisedValues (*instance);
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_TRUE (std::isfinite (values[i])) << "parameter " << i;

        EXPECT_EQ (findParameter (*instance, "Master Makeup")->getCurrentValueAsText().getFloatValue(), 6.0f);

        juce::MemoryBlock saved;
        instance->getStateInformation (saved);
        EXPECT_LT (saved.getSize(), 128u * 1024u);

        const auto savedBands = readBlock (saved).bandsHz;
        for (size_t band = 0; band < savedBands.size(); ++band)
            EXPECT_NEAR (savedBands[band], bandsBefore[band], 1.0e-3) << "band " << band;

        auto next = createInstance();
        ASSERT_NE (next, nullptr);
        next->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
        kestrelwave::testing::pumpMessages (50);
        EXPECT_EQ (normalisedValues (*next), values);
    }
}

namespace
{
// Where a parameter of ours is among the module's parameters, and the normalised form of a plain
// value of it, from the product's parameter table (the module's own host order).
const kestrelwave::ParameterDefinition* definitionOf (const juce::String& id, int& index)
{
    index = 0;

    for (const auto& row : kestrelwave::globalParameterDefinitions())
    {
        if (id == row.id)
            return &row;
        ++index;
    }

    for (int band = 0; band < kestrelwave::numBands; ++band)
    {
        for (const auto& row : kestrelwave::bandParameterDefinitions())
        {
            if (id == kestrelwave::bandParameterId (band, row.id))
                return &row;
            ++index;
        }
    }

    return nullptr;
}

// Sets a parameter of ours by its plain value, as a host's control does.
void setByHost (juce::AudioPluginInstance& instance, const juce::String& id, float plain)
{
    int index = 0;
    const auto* row = definitionOf (id, index);
    ASSERT_NE (row, nullptr) << id;

    float normalised = plain;

    if (row->kind == kestrelwave::ParameterKind::choice)
        normalised = plain / static_cast<float> (row->choices.size() - 1);
    else if (row->kind == kestrelwave::ParameterKind::integer)
        normalised = (plain - row->minimum) / (row->maximum - row->minimum);
    else if (row->kind == kestrelwave::ParameterKind::floating)
        normalised = juce::NormalisableRange<float> (row->minimum, row->maximum, row->interval, row->skew).convertTo0to1 (plain);

    instance.getParameters()[index]->setValueNotifyingHost (normalised);
}

// The values of the module's own state block, by id, inside what JUCE's host saves.
std::map<std::string, float> savedValues (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock hostState;
    instance.getStateInformation (hostState);

    std::map<std::string, float> values;
    const auto head = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), static_cast<int> (hostState.getSize()));
    const auto* component = head != nullptr ? head->getChildByName ("IComponent") : nullptr;

    if (component == nullptr)
        return values;

    juce::MemoryBlock block;
    block.fromBase64Encoding (component->getAllSubText());

    if (const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize())))
        for (const auto* param : xml->getChildWithTagNameIterator ("PARAM"))
            values[param->getStringAttribute ("id").toStdString()] = static_cast<float> (param->getDoubleAttribute ("value"));

    return values;
}

void expectSameValues (const std::map<std::string, float>& actual, const std::map<std::string, float>& expected)
{
    ASSERT_EQ (actual.size(), expected.size());

    for (const auto& [id, value] : expected)
        EXPECT_NEAR (actual.at (id), value, 1.0e-6f * std::max (1.0f, std::abs (value))) << id;
}
} // namespace

// States as users meet them, given as a host restores a project, twice, to a module that holds
// other values: each leaves the promised values and the bands where they were, and after five
// knobs move the host's state loads into a fresh module with the same values.
TEST_F (Vst3HostTest, UsedStatesKeepLoadingAfterFiveKnobsMove)
{
    for (const auto& used : kestrelwave::testsupport::usedStateTexts())
    {
        SCOPED_TRACE (used.what);
        auto instance = createInstance();
        ASSERT_NE (instance, nullptr);

        for (const auto& [id, value] : used.before)
            setByHost (*instance, id, value);
        kestrelwave::testing::pumpMessages (100); // the bands follow a new root note

        juce::MemoryBlock before;
        instance->getStateInformation (before);
        const auto valuesBefore = savedValues (*instance);
        const auto hostState = withComponentBlock (before, stateBlock (used.text));

        for (int load = 0; load < 2; ++load)
        {
            instance->setStateInformation (hostState.getData(), static_cast<int> (hostState.getSize()));
            kestrelwave::testing::pumpMessages (50);
        }

        const auto loaded = savedValues (*instance);
        for (const auto& [id, value] : used.after)
            EXPECT_NEAR (loaded.at (id), value, 1.0e-3f) << id;
        for (int band = 0; band < 5; ++band)
        {
            const auto id = kestrelwave::bandParameterId (band, "FreqHz").toStdString();
            EXPECT_NEAR (loaded.at (id), valuesBefore.at (id), 1.0e-3f) << id;
        }

        for (const auto& [id, value] : kestrelwave::testsupport::fiveKnobMoves())
            setByHost (*instance, id, value);
        kestrelwave::testing::pumpMessages (50);

        juce::MemoryBlock edited;
        instance->getStateInformation (edited);
        const auto editedValues = savedValues (*instance);
        for (const auto& [id, value] : kestrelwave::testsupport::fiveKnobMoves())
            EXPECT_NEAR (editedValues.at (id), value, 0.051f) << id;

        auto next = createInstance();
        ASSERT_NE (next, nullptr);
        next->setStateInformation (edited.getData(), static_cast<int> (edited.getSize()));
        kestrelwave::testing::pumpMessages (50);
        expectSameValues (savedValues (*next), editedValues);
    }
}

namespace
{
// Counts the band frequency changes that JUCE's host hears of as the module's edits: a module's
// edit reaches it as performEdit, which sets the host's own parameter and tells its listeners.
class HostSideBandEdits : private juce::AudioProcessorListener
{
public:
    explicit HostSideBandEdits (juce::AudioPluginInstance& instanceToWatch) : instance (instanceToWatch) { instance.addListener (this); }
    ~HostSideBandEdits() override { instance.removeListener (this); }

    std::atomic<int> count { 0 };

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        if (instance.getParameters()[index]->getName (100).endsWith (" Freq"))
            ++count;
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    juce::AudioPluginInstance& instance;
};
} // namespace

// The host sets the root note to F and then Body's frequency to 100 Hz, through the module's
// controls in one turn, or as automation that reaches the module with one block: Body keeps the
// 100 Hz it was sent, the other bands move to F. The moves are the host's doing: they reach the
// host without an edit of the module's.
TEST_F (Vst3HostTest, ABandSentAfterTheRootIsKeptAndTheMovesAreNoEdits)
{
    const juce::NormalisableRange<float> frequencyRange (20.0f, 20000.0f, 0.0f, 0.25f);

    for (const bool withABlock : { false, true })
    {
        SCOPED_TRACE (withABlock ? "as automation with a block" : "through the controls");
        auto instance = createInstance();
        ASSERT_NE (instance, nullptr);
        instance->prepareToPlay (48000.0, 512);
        HostSideBandEdits edits (*instance);

        findParameter (*instance, "Root Note")->setValueNotifyingHost (5.0f / 11.0f);
        findParameter (*instance, "Body Freq")->setValueNotifyingHost (frequencyRange.convertTo0to1 (100.0f));

        if (withABlock)
            processOneBlockOnAnAudioThread (*instance, 512);

        for (int wait = 0; wait < 250 && std::abs (liveBandsHz (*instance)[1] - noteHz (5, 2)) > 0.01; ++wait)
            kestrelwave::testing::pumpMessages (20);

        const auto live = liveBandsHz (*instance);
        EXPECT_NEAR (live[0], 100.0, 0.01);

        for (int band = 1; band < 5; ++band)
            EXPECT_NEAR (live[static_cast<size_t> (band)], noteHz (5, band + 1), 0.01) << "band " << band;

        kestrelwave::testing::pumpMessages (100);
        EXPECT_EQ (edits.count.load(), 1) << "only the host's own Body change, no band move as an edit";

        instance->releaseResources();
    }
}

// An instance destroyed right after a root change: the follow-up that moves the parameters and
// reports them through JUCE's controller has ended before the host tears the controller down
// (the sanitizer builds check it).
TEST_F (Vst3HostTest, AnInstanceDestroyedRightAfterARootChangeEndsCleanly)
{
    for (int round = 0; round < 30; ++round)
    {
        auto instance = createInstance (48000.0, 128);
        ASSERT_NE (instance, nullptr);
        instance->prepareToPlay (48000.0, 128);
        findParameter (*instance, "Root Note")->setValue (static_cast<float> (round % 11 + 1) / 11.0f);
        processOneBlockOnAnAudioThread (*instance, 128);
        instance.reset();
    }
}
