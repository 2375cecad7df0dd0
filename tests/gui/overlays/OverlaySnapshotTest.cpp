// Pictures of the three overlays over a stand-in editor, for a person to look at. They are
// written only when the test run names a folder for them (the build tree), never committed.
#include "tests/gui/overlays/FakeEditorLayout.h"
#include "tests/gui/overlays/OverlayTestHost.h"

#include <gtest/gtest.h>

using namespace kestrelwave;
using namespace kestrelwave::testing;

// The test covers two scales times two skins, four combinations in all. Each one writes tutorial
// steps 1, 5, 10 and 13, the settings panel, and guide pages 1 and 10.
TEST (OverlaySnapshots, TutorialSettingsAndGuideAtTwoScalesAndSkins)
{
    for (const float s : { 0.75f, 1.0f })
    {
        for (const int skin : { 0, 5 })
        {
            const FakeEditorLayout layout (s);
            OverlayTestHost host (layout.width, layout.height);
            host.setSkin (skin);
            host.scale = s;
            host.blocks = layout.blocks();
            host.steps = buildTutorialSteps (layout.t);

            // The picture size and the skin id go into every name, so no combination overwrites
            // the pictures of another.
            const auto name = [&] (const juce::String& what)
            {
                return "overlays/" + what + "-" + juce::String (layout.width) + "x" + juce::String (layout.height) + "-"
                       + juce::String (skinAt (skin).id);
            };

            for (const int step : { 0, 4, 9, 12 })
            {
                host.openTutorial (step);
                writeSnapshot (snapshotOf (host), name ("tutorial-step" + juce::String (step + 1)));
            }

            // The tour is removed first so that the settings picture shows only the settings
            // panel.
            host.tutorial.reset();
            host.openSettings();
            const auto settings = snapshotOf (host);
            writeSnapshot (settings, name ("settings"));
            // The one pixel check: with the panel open, the centre pixel must differ from a corner
            // pixel.
            EXPECT_NE (settings.getPixelAt (layout.width / 2, layout.height / 2), settings.getPixelAt (2, 2));

            // Opening the guide through the host also resets the settings panel, as the editor
            // does.
            host.toggleQuickGuide();
            ASSERT_NE (host.guide, nullptr);

            for (const int page : { 0, 9 })
            {
                host.guide->setPage (page);
                writeSnapshot (snapshotOf (host), name ("guide-page" + juce::String (page + 1)));
            }
        }
    }
}
