#pragma once

#include "engine/KestrelwaveAudioProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <string>

namespace statetest
{
using kestrelwave::KestrelwaveAudioProcessor;

// Sets a parameter by its raw value, the way the product does: snapped, normalised, host notified.
inline void setRaw (KestrelwaveAudioProcessor& p, const juce::String& id, float raw)
{
    auto* parameter = p.apvts.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (parameter->getNormalisableRange().snapToLegalValue (raw)));
}

inline float raw (const KestrelwaveAudioProcessor& p, const juce::String& id)
{
    const auto* value = p.apvts.getRawParameterValue (id);
    return value != nullptr ? value->load() : std::numeric_limits<float>::quiet_NaN();
}

inline std::map<std::string, float> allRawValues (const KestrelwaveAudioProcessor& p)
{
    std::map<std::string, float> values;

    for (auto* parameter : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            values[ranged->paramID.toStdString()] = raw (p, ranged->paramID);

    return values;
}

// Expects the same values in both. A band frequency (a skewed range without a grid) may move by a
// few units in the last place on each load, as JUCE's tree state takes a value through its
// normalised form and back twice; every other value is exact.
inline void expectSameValues (const std::map<std::string, float>& actual, const std::map<std::string, float>& expected)
{
    ASSERT_EQ (actual.size(), expected.size());

    for (const auto& [id, value] : expected)
    {
        const auto found = actual.find (id);
        ASSERT_NE (found, actual.end()) << id;

        if (juce::String (id).endsWith ("FreqHz"))
            EXPECT_NEAR (found->second, value, 8.0f * std::numeric_limits<float>::epsilon() * std::abs (value)) << id;
        else
            EXPECT_EQ (found->second, value) << id;
    }
}

// The container around an XML text: magic, length, text, NUL. lengthField overrides the length.
inline juce::MemoryBlock makeBlock (const juce::String& xmlText, juce::int64 lengthField = -1)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    const auto textBytes = xmlText.getNumBytesAsUTF8();
    out.writeInt (static_cast<int> (static_cast<juce::uint32> (lengthField < 0 ? static_cast<juce::int64> (textBytes) : lengthField)));
    out.write (xmlText.toRawUTF8(), textBytes);
    out.writeByte (0);
    return out.getMemoryBlock();
}

inline juce::MemoryBlock saveState (KestrelwaveAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

inline bool load (KestrelwaveAudioProcessor& p, const juce::MemoryBlock& block)
{
    return p.loadStateBlock (block.getData(), static_cast<int> (block.getSize()));
}

inline void pumpMessages (int milliseconds = 120)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// Runs the message loop until the condition holds or a generous time has passed.
inline bool pumpUntil (const std::function<bool()>& condition, int milliseconds = 5000)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (milliseconds);

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    return true;
}

// Waits until the work that follows a host's changes has run (and finished: it holds the state
// lock), then lets the message thread name its undo step.
inline bool waitForHostFollowUps (KestrelwaveAudioProcessor& p)
{
    const auto idle = [&p] { return ! p.hasHostFollowUpsWaiting() && p.withStateLock ([&p] { return ! p.hasHostFollowUpsWaiting(); }); };
    const bool done = pumpUntil (idle);
    pumpMessages (20);
    return done;
}

inline float bandFreq (const KestrelwaveAudioProcessor& p, int band)
{
    return raw (p, kestrelwave::bandParameterId (band, "FreqHz"));
}
} // namespace statetest
