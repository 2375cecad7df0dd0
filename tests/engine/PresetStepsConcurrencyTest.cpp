// The preset bar's steps (loads, undo, redo, init) and the reset of the EQ points against a host
// that saves the state on a thread of its own: each save must see a step whole or not at all,
// never a preset's state under another preset's name or half of the bands moved. The sanitizer
// build runs these under ThreadSanitizer too.
#include "StateTestHelpers.h"

#include "components/EQCurveComponent.h"
#include "editor/input/ResetEqPoints.h"
#include "editor/presets/PresetActions.h"
#include "editor/presets/PresetManager.h"
#include "engine/RootNote.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace statetest;

namespace
{
juce::MemoryBlock presetWithGain (const juce::String& name, float gain)
{
    KestrelwaveAudioProcessor source;
    setRaw (source, "band1Gain", gain);
    source.setPresetName (name);
    return saveState (source);
}

// The name and band 1's gain that a saved block holds.
std::pair<juce::String, float> nameAndGain (const juce::MemoryBlock& block)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize()));

    if (xml == nullptr)
        return { "<unreadable>", 0.0f };

    float gain = std::numeric_limits<float>::quiet_NaN();

    for (const auto* param : xml->getChildWithTagNameIterator ("PARAM"))
        if (param->getStringAttribute ("id") == "band1Gain")
            gain = static_cast<float> (param->getDoubleAttribute ("value"));

    return { xml->getStringAttribute ("presetName", "Default"), gain };
}

float savedValue (const juce::MemoryBlock& block, const juce::String& id)
{
    if (const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize())))
        for (const auto* param : xml->getChildWithTagNameIterator ("PARAM"))
            if (param->getStringAttribute ("id") == id)
                return static_cast<float> (param->getDoubleAttribute ("value"));

    return std::numeric_limits<float>::quiet_NaN();
}

// A host that saves the state right when a parameter first changes in the middle of a step: the
// save starts on a thread of its own and gets 50 ms to finish while the step waits. Inside the
// step's state lock it cannot finish before the step is over.
class SaveInTheMiddleOfAStep : private juce::AudioProcessorParameter::Listener
{
public:
    SaveInTheMiddleOfAStep (KestrelwaveAudioProcessor& processorToSave, const juce::String& triggerId)
        : processor (processorToSave), trigger (*processorToSave.apvts.getParameter (triggerId))
    {
        trigger.addListener (this);
    }

    ~SaveInTheMiddleOfAStep() override
    {
        trigger.removeListener (this);

        if (host.joinable())
            host.join();
    }

    // The block the host saved, once the step is over.
    const juce::MemoryBlock& savedBlock()
    {
        if (host.joinable())
            host.join();

        return saved;
    }

    bool fired() const noexcept { return started; }

private:
    void parameterValueChanged (int, float) override
    {
        if (std::exchange (started, true))
            return;

        host = std::thread ([this] { saved = saveState (processor); finished.signal(); });
        finished.wait (50);
    }

    void parameterGestureChanged (int, bool) override {}

    KestrelwaveAudioProcessor& processor;
    juce::AudioProcessorParameter& trigger;
    bool started = false;
    juce::WaitableEvent finished;
    juce::MemoryBlock saved;
    std::thread host;
};
} // namespace

TEST (PresetStepsConcurrency, AHostSaveDuringInitSeesItWhole)
{
    KestrelwaveAudioProcessor p;
    ASSERT_TRUE (load (p, presetWithGain ("beta", 2.0f)));

    std::pair<juce::String, float> seen;
    {
        SaveInTheMiddleOfAStep host (p, "band1Gain");
        kestrelwave::presets::initialisePreset (p);
        ASSERT_TRUE (host.fired());
        seen = nameAndGain (host.savedBlock());
    }

    EXPECT_EQ (seen.first, "Default");
    EXPECT_EQ (seen.second, 0.0f);
    pumpMessages (20);
}

TEST (PresetStepsConcurrency, AHostSaveDuringTheResetOfTheEqPointsSeesAllBandsMoved)
{
    KestrelwaveAudioProcessor p;

    for (const bool fromTheMenu : { false, true })
    {
        for (int band = 0; band < 5; ++band)
            setRaw (p, kestrelwave::bandParameterId (band, "FreqHz"), 700.0f + 100.0f * static_cast<float> (band));

        pumpMessages (20);
        SaveInTheMiddleOfAStep host (p, "band0FreqHz");

        if (fromTheMenu)
            kestrelwave::input::applyRootNoteMenuResult (p, kestrelwave::input::resetBandOffsetsMenuItem);
        else
            kestrelwave::input::applyResetEqPointsAnswer (p, kestrelwave::input::confirmResult);

        ASSERT_TRUE (host.fired());

        for (int band = 0; band < 5; ++band)
            EXPECT_NEAR (savedValue (host.savedBlock(), kestrelwave::bandParameterId (band, "FreqHz")),
                         kestrelwave::noteToFrequency (0, band + 1), 0.01) << (fromTheMenu ? "menu" : "question") << ", band " << band;
    }
}

TEST (PresetStepsConcurrency, AHostSaveDuringShiftBandsSeesAllBandsShifted)
{
    KestrelwaveAudioProcessor p;
    kestrelwave::EQCurveComponent curve (p);

    for (int band = 0; band < 5; ++band)
        setRaw (p, kestrelwave::bandParameterId (band, "FreqHz"), 700.0f + 100.0f * static_cast<float> (band));

    pumpMessages (20);
    SaveInTheMiddleOfAStep host (p, "band0FreqHz");
    curve.shiftBands (1);
    ASSERT_TRUE (host.fired());

    for (int band = 0; band < 5; ++band)
        EXPECT_NEAR (savedValue (host.savedBlock(), kestrelwave::bandParameterId (band, "FreqHz")),
                     2.0f * (700.0f + 100.0f * static_cast<float> (band)), 0.5f) << "band " << band;
}

// A host saving all the time while the message thread loads, undoes, redoes and resets. A step
// without the state lock shows here only when a save happens to fall into its gap (a load's new
// state under the old name), so this catches that now and then rather than every time; it is also
// the run ThreadSanitizer looks at.
TEST (PresetStepsConcurrency, AHostSaveSeesEachStepWholeOrNotAtAll)
{
    KestrelwaveAudioProcessor p;
    kestrelwave::presets::PresetManager manager (p);
    const auto alpha = presetWithGain ("alpha", 1.0f);
    const auto beta = presetWithGain ("beta", 2.0f);

    std::atomic<bool> stopping { false };
    std::atomic<int> saves { 0 }, torn { 0 };
    std::thread host ([&]
    {
        while (! stopping)
        {
            const auto [name, gain] = nameAndGain (saveState (p));
            const float expected = name == "alpha" ? 1.0f : name == "beta" ? 2.0f : name == "Default" ? 0.0f : -1.0f;

            if (gain != expected)
                ++torn;

            ++saves;
        }
    });

    for (int step = 0; step < 400; ++step)
    {
        switch (step % 5)
        {
            case 0: kestrelwave::presets::loadPresetUndoable (p, alpha, "alpha", 0, "Next Preset: alpha"); break;
            case 1: kestrelwave::presets::loadPresetUndoable (p, beta, "beta", 1, "Next Preset: beta"); break;
            case 2: manager.onUndoClicked(); break; // back to alpha
            case 3: manager.onRedoClicked(); break; // beta again
            default: kestrelwave::presets::initialisePreset (p); break;
        }

        if (step % 25 == 0)
            pumpMessages (1);
    }

    stopping = true;
    host.join();

    EXPECT_GT (saves.load(), 20);
    EXPECT_EQ (torn.load(), 0) << "of " << saves.load() << " saves";
}
