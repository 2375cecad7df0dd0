// The interface scale and the window position as the editor keeps them in "ui_settings.xml",
// each test in its own configuration folder.
#include "tests/gui/EditorTestSupport.h"
#include "tests/gui/presets/ScratchConfig.h"

#include "editor/settings/UiSettingsFile.h"

#include <gtest/gtest.h>

using namespace kestrelwave;
using namespace kestrelwave::testing;
using Access = EditorTestAccess;
using kestrelwave::testsupport::ScratchConfig;

namespace
{
juce::File settingsFile (const ScratchConfig& config)
{
    return config.productFolder().getChildFile ("ui_settings.xml");
}

void store (const ScratchConfig& config, const juce::String& content)
{
    config.productFolder().createDirectory();
    ASSERT_TRUE (settingsFile (config).replaceWithText (content));
}

juce::String storedAttribute (const ScratchConfig& config, const char* name)
{
    const auto root = juce::parseXML (settingsFile (config));
    return root != nullptr ? root->getStringAttribute (name) : juce::String ("<no file>");
}

void expectScaleApplied (KestrelwaveAudioProcessorEditor& e, float scale, const char* what)
{
    EXPECT_FLOAT_EQ (e.getGuiScale(), scale) << what;
    EXPECT_EQ (e.getWidth(), juce::roundToInt (1200.0f * scale)) << what;
    EXPECT_EQ (e.getHeight(), juce::roundToInt (820.0f * scale)) << what;
    EXPECT_FLOAT_EQ (Access::levelMeter (e).uiScale, scale) << what;

    for (int band = 0; band < numBands; ++band)
        EXPECT_FLOAT_EQ (Access::bandStrip (e, band)->getUIScale(), scale) << what << ", strip " << band;
}

// The standalone application's window as JUCE's wrapper makes it: a DocumentWindow on the
// desktop holding the editor.
class StandaloneLikeWindow : public juce::DocumentWindow
{
public:
    StandaloneLikeWindow (juce::Component& editor, juce::Point<int> topLeft)
        : juce::DocumentWindow ("Kestrelwave", juce::Colours::black, 0, true)
    {
        setContentNonOwned (&editor, true);
        setTopLeftPosition (topLeft);
        setVisible (true);
    }

    ~StandaloneLikeWindow() override { clearContentComponent(); }
};

// A host's window: any other top-level component holding the editor.
class HostLikeWindow : public juce::Component
{
public:
    HostLikeWindow (juce::Component& editor, juce::Point<int> topLeft)
    {
        setBounds (topLeft.x, topLeft.y, editor.getWidth(), editor.getHeight());
        addAndMakeVisible (editor);
        addToDesktop (0);
        setVisible (true);
    }

    ~HostLikeWindow() override { removeAllChildren(); }
};
} // namespace

// At opening the stored scale is applied when it is a positive number not above the display's
// recommended scale; otherwise the recommended one is applied and written back.
TEST (EditorGuiScale, OpensAtTheStoredScaleOrTheRecommendedOne)
{
    const float recommended = [] { ScratchConfig c; OpenEditor o; return o.editor().getRecommendedGuiScale(); }();

    struct Case { const char* name; const char* stored; float applied; bool rewritten; };
    const Case cases[] = {
        { "no file", nullptr, recommended, true },
        { "0.75", "<KestrelwaveUI guiScale=\"0.75\" windowX=\"5\" windowY=\"6\"/>", 0.75f, false },
        { "0.5 is applied as 0.75 and kept", "<KestrelwaveUI guiScale=\"0.5\"/>", 0.75f, false },
        { "not a number", "<KestrelwaveUI guiScale=\"abc\"/>", recommended, true },
        { "above the recommended", "<KestrelwaveUI guiScale=\"9\"/>", recommended, true },
        { "no scale stored", "<KestrelwaveUI windowX=\"5\" windowY=\"6\"/>", recommended, true },
        { "another root tag is read", "<Other guiScale=\"0.75\"/>", 0.75f, false },
    };

    for (const auto& c : cases)
    {
        ScratchConfig config;
        if (c.stored != nullptr)
            store (config, c.stored);

        const auto before = settingsFile (config).loadFileAsString();
        OpenEditor open;
        expectScaleApplied (open.editor(), c.applied, c.name);

        if (c.rewritten)
            EXPECT_EQ (storedAttribute (config, "guiScale"), settings::formatGuiScale (recommended)) << c.name;
        else
            EXPECT_EQ (settingsFile (config).loadFileAsString(), before) << c.name;
    }
}

// A scale chosen later (in the settings panel, which asks to save it) is applied at once,
// limited, written beside the other attributes, and used by the next editor.
TEST (EditorGuiScale, AChosenScaleIsAppliedSavedAndReused)
{
    ScratchConfig config;
    store (config, "<KestrelwaveUI guiScale=\"1.0\" windowX=\"5\" windowY=\"6\"/>");
    OpenEditor open;
    auto& e = open.editor();
    const float recommended = e.getRecommendedGuiScale();

    // The settings panel's "75%" button.
    e.toggleSettingsPanel();
    ASSERT_NE (Access::settingsPanel (e), nullptr);
    Access::settingsPanel (e)->getScaleButton (0).triggerClick();
    pumpMessages (20);
    expectScaleApplied (e, 0.75f, "0.75");
    EXPECT_EQ (storedAttribute (config, "guiScale"), "0.75");
    EXPECT_EQ (storedAttribute (config, "windowX"), "5");
    e.closeSettingsPanel();

    e.setGuiScale (1.0f, false);
    expectScaleApplied (e, 1.0f, "1.0 unsaved");
    EXPECT_EQ (storedAttribute (config, "guiScale"), "0.75");

    e.setGuiScale (0.5f, true);
    expectScaleApplied (e, 0.75f, "0.5 asked");

    e.setGuiScale (recommended + 1.0f, true);
    expectScaleApplied (e, recommended, "above the recommended");
    EXPECT_EQ (storedAttribute (config, "guiScale"), settings::formatGuiScale (recommended));

    e.setGuiScale (0.75f, true);
    open.open();
    expectScaleApplied (open.editor(), 0.75f, "next editor");
}

// The standalone window comes back where the last run left it: the save that the scale change
// posts at opening must not overwrite the stored position before the restore reads it. A stored
// position that is off screen or out of range, or a host's window, moves nothing. Once the
// restore has run, the window's position is saved as it moves, whatever the window.
TEST (EditorWindowPosition, RestoredInTheStandaloneWindowAndSavedWhenMoved)
{
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        GTEST_SKIP() << "no display";

    installLenientXErrorHandler();
    const juce::Point<int> opensAt (50, 60);

    struct Case { const char* name; const char* position; bool standalone; juce::Point<int> expected; const char* logged; };
    const Case cases[] = {
        { "stored on screen", "windowX=\"300\" windowY=\"200\"", true, { 300, 200 }, nullptr },
        { "stored off screen", "windowX=\"5000\" windowY=\"5000\"", true, opensAt, "Rejected off-screen restore: x=5000 y=5000 " },
        { "out of range", "windowX=\"99999999999\" windowY=\"200\"", true, opensAt, nullptr },
        { "host window", "windowX=\"300\" windowY=\"200\"", false, opensAt, "Restore skipped: top-level is host-owned" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScratchConfig config;
        store (config, juce::String ("<KestrelwaveUI guiScale=\"1.0\" ") + c.position + "/>");
        const auto stored = settingsFile (config).loadFileAsString();

        // The window takes the editor before the message loop runs the posted jobs, as the
        // standalone wrapper and hosts do.
        OpenEditor open;
        auto& e = open.editor();
        EditorTestAccess::stopRefreshClock (e); // the test counts the ticks itself
        std::unique_ptr<juce::Component> window;
        if (c.standalone)
            window = std::make_unique<StandaloneLikeWindow> (e, opensAt);
        else
            window = std::make_unique<HostLikeWindow> (e, opensAt);

        pumpMessages (60);
        EXPECT_EQ (window->getScreenPosition(), c.expected);
        EXPECT_EQ (settingsFile (config).loadFileAsString(), stored) << "nothing saved over the stored position";

        const auto log = config.productFolder().getChildFile ("supportlog").loadFileAsString();
        if (c.logged != nullptr)
            EXPECT_TRUE (log.contains (c.logged)) << log;
        else
            EXPECT_FALSE (log.contains ("WindowPos")) << log;

        // Ten ticks look at the position once.
        window->setTopLeftPosition (420, 230);
        for (int tick = 0; tick < 9; ++tick)
            e.timerCallback();
        EXPECT_EQ (settingsFile (config).loadFileAsString(), stored) << "not before the tenth tick";
        e.timerCallback();
        EXPECT_EQ (storedAttribute (config, "windowX"), "420");
        EXPECT_EQ (storedAttribute (config, "windowY"), "230");
        EXPECT_EQ (storedAttribute (config, "guiScale"), "1.0");

        window.reset();
        open.close();
        pumpMessages (20);
    }
}
