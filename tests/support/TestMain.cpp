// Test entry point: every test binary runs with JUCE initialised and with its own empty
// configuration folder, so nothing ever reads or writes the real home.
#include "support/ScratchHome.h"

#include <juce_events/juce_events.h>
#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    const kestrelwave::testsupport::ScratchHome scratch ("kestrelwave-test");

    if (! scratch.isReady())
        return 2;

    testing::InitGoogleTest (&argc, argv);

    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
