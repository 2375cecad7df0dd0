// Opening and closing the editor: what it builds, what it must not touch, and that it goes
// away cleanly, also with work still posted and on a real window.
#include "tests/gui/EditorTestSupport.h"

#include <gtest/gtest.h>

using namespace kestrelwave;
using namespace kestrelwave::testing;
using Access = EditorTestAccess;

TEST (EditorLifecycle, OpeningChangesNoParameter)
{
    // The default state, and one with Anti-Key on in minor on another root.
    const std::vector<std::function<void (OpenEditor&)>> setups {
        [] (OpenEditor&) {},
        [] (OpenEditor& before)
        {
            before.setRaw (ids::rootNote, 5.0f);
            before.setRaw (ids::antiKeyEnabled, 1.0f);
            before.setRaw (ids::antiKeyMinorMode, 1.0f);
            before.setRaw (bandParameterId (2, "Gain"), -4.5f);
        },
    };

    for (const auto& setup : setups)
    {
        std::vector<float> before;

        OpenEditor open ([&] (OpenEditor& o)
        {
            setup (o);
            pumpMessages (100);
            before = o.allParameterValues();
        });

        ASSERT_EQ (before.size(), static_cast<size_t> (numParameters));
        EXPECT_EQ (open.allParameterValues(), before) << "right after opening";

        pumpMessages (350); // a few timer ticks and the posted jobs
        EXPECT_EQ (open.allParameterValues(), before) << "after the first ticks";

        open.close();
        pumpMessages (50);
        EXPECT_EQ (open.allParameterValues(), before) << "after closing";
    }
}

TEST (EditorLifecycle, MasterControlsAreBoundToTheirParameters)
{
    OpenEditor open;
    auto& editor = open.editor();

    open.setRaw (ids::masterDryWet, 0.5f);
    open.setRaw (ids::masterMakeup, -3.5f);
    EXPECT_DOUBLE_EQ (Access::dryWetKnob (editor).getValue(), 0.5);
    EXPECT_NEAR (Access::makeupKnob (editor).getValue(), -3.5, 1.0e-6);

    editor.timerCallback();
    EXPECT_EQ (Access::dryWetValueLabel (editor).getText(), "50%");
    EXPECT_EQ (Access::makeupValueLabel (editor).getText(), "-3.5dB");

    open.setRaw (ids::masterDryWet, 1.0f);
    open.setRaw (ids::masterMakeup, 0.0f);
    editor.timerCallback();
    EXPECT_EQ (Access::dryWetValueLabel (editor).getText(), "100%");
    EXPECT_EQ (Access::makeupValueLabel (editor).getText(), "+0.0dB");

    // The knob turned by the user writes the parameter.
    Access::dryWetKnob (editor).setValue (0.25, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (open.raw (ids::masterDryWet), 0.25f);

    auto& bypass = Access::bypassButton (editor);
    EXPECT_EQ (bypass.getButtonText(), "BYPASS");
    bypass.triggerClick();
    pumpMessages (50);
    EXPECT_EQ (open.raw (ids::globalBypass), 1.0f);
    EXPECT_TRUE (bypass.getToggleState());
    open.setRaw (ids::globalBypass, 0.0f);
    EXPECT_FALSE (bypass.getToggleState());

    // The band strips show their frequencies from the first tick on.
    EXPECT_EQ (Access::bandStrip (editor, 2)->getFrequencyLabel().getText(), "130.8 Hz");
}

TEST (EditorLifecycle, OpensAndClosesManyTimesOnOneProcessor)
{
    OpenEditor open;

    for (int i = 0; i < 40; ++i)
    {
        open.open();
        ASSERT_NE (open.get(), nullptr);
        EXPECT_EQ (open.processor->getActiveEditor(), open.get());

        if (i % 4 == 0)
            pumpMessages (20);

        if (i % 5 == 0)
            Access::toggleAntiKey (open.editor(), i % 10 == 0);
    }

    open.close();
    EXPECT_EQ (open.processor->getActiveEditor(), nullptr);

    // Without an editor there is no Anti-Key manager: the switch moves nothing.
    const auto frequencies = open.bandFrequencies();
    open.setRaw (ids::antiKeyEnabled, 1.0f - open.raw (ids::antiKeyEnabled));
    pumpMessages (100);
    EXPECT_EQ (open.bandFrequencies(), frequencies);
}

TEST (EditorLifecycle, ClosingWithThePostedJobsStillPendingIsHarmless)
{
    OpenEditor open;

    // The window-position jobs were posted by the constructor and have not run.
    open.close();
    pumpMessages (50);

    // Open, touch, close within one message-loop turn, many times over.
    for (int i = 0; i < 10; ++i)
    {
        open.open();
        open.editor().setGuiScale (i % 2 == 0 ? 1.25f : 1.0f, false); // posts another job
        open.close();
    }

    pumpMessages (50);
    SUCCEED();
}

TEST (EditorLifecycle, LivesInARealWindow)
{
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        GTEST_SKIP() << "no display";

    installLenientXErrorHandler();
    OpenEditor open;

    for (int i = 0; i < 5; ++i)
    {
        open.open();
        auto& editor = open.editor();
        editor.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        editor.setVisible (true);
        pumpMessages (60);
        EXPECT_TRUE (editor.isOnDesktop());
        EXPECT_EQ (editor.getPeer()->getBounds().getWidth(), 1200);

        Access::toggleAntiKey (editor, true);
        pumpMessages (30);
        Access::toggleAntiKey (editor, false);
        open.close(); // while on the desktop, as a host closes a window
        pumpMessages (20);
    }
}

TEST (EditorSnapshots, WholeEditorInEverySkinAndScale)
{
    OpenEditor open;
    auto& editor = open.editor();

    struct Shot
    {
        int skin;
        float scale;
        bool antiKey;
    };

    std::vector<Shot> shots;
    for (int skin = 0; skin < numSkins; ++skin)
        shots.push_back ({ skin, 1.0f, skin == 0 || skin == 5 });
    shots.push_back ({ 0, 0.75f, false });
    shots.push_back ({ 2, 1.5f, true });

    for (const auto& shot : shots)
    {
        if (shot.scale > editor.getRecommendedGuiScale() + 0.001f)
            continue;

        editor.setGuiScale (shot.scale, false);
        Access::setSkin (editor, shot.skin);
        Access::toggleAntiKey (editor, shot.antiKey);
        editor.timerCallback();

        const auto image = snapshotOf (editor);
        const auto name = juce::String ("editor-") + skinTable[static_cast<size_t> (shot.skin)].id
                          + "-" + juce::String (juce::roundToInt (shot.scale * 100)) + (shot.antiKey ? "-antikey" : "");
        writeSnapshot (image, name);

        // The editor paints every one of its pixels.
        for (int y = 0; y < image.getHeight(); y += 7)
            for (int x = 0; x < image.getWidth(); x += 7)
                ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 255) << name << " at " << x << ", " << y;

        Access::toggleAntiKey (editor, false);
    }
}
