#include "gui/presets/ScratchConfig.h"

#include "editor/settings/GuiScale.h"
#include "editor/settings/UiSettingsFile.h"
#include "editor/settings/WindowPosition.h"
#include "engine/ExternalXml.h"

#include <gtest/gtest.h>

#include "support/HostileXml.h"

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <sys/stat.h>

using namespace kestrelwave::settings;
namespace external = kestrelwave::external;
using kestrelwave::testsupport::ScratchConfig;

namespace
{
const juce::String xmlHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n";

juce::String supportLogText (const ScratchConfig& config)
{
    return config.productFolder().getChildFile ("supportlog").loadFileAsString();
}
} // namespace

TEST (UiSettingsFile, AFreshFileHoldsOnlyWhatWasWritten)
{
    const ScratchConfig config;
    const auto file = getUiSettingsFile();
    EXPECT_EQ (file, config.productFolder().getChildFile ("ui_settings.xml"));
    EXPECT_TRUE (config.productFolder().isDirectory());

    writeGuiScale (file, 1.0f);
    EXPECT_EQ (file.loadFileAsString(), xmlHeader + "<KestrelwaveUI guiScale=\"1.0\"/>\r\n");

    writeUiSettings (file, { { "windowX", "-40" }, { "windowY", "12" } });
    EXPECT_EQ (file.loadFileAsString(), xmlHeader + "<KestrelwaveUI guiScale=\"1.0\" windowX=\"-40\" windowY=\"12\"/>\r\n");
}

// What a write keeps of an existing file: a KestrelwaveUI root in any letter case keeps its other
// attributes; anything else is replaced by a fresh root.
TEST (UiSettingsFile, WritesKeepForeignAttributesButReplaceGarbage)
{
    const ScratchConfig config;
    const auto file = getUiSettingsFile();

    struct Case { const char* name; juce::MemoryBlock content; juce::String expected; };
    const auto text = [] (const char* s) { return juce::MemoryBlock (s, std::strlen (s)); };
    const Case cases[] = {
        { "same tag in another case", text ("<kestrelwaveui theme=\"dark\" guiScale=\"9\"/>"),
          xmlHeader + "<kestrelwaveui theme=\"dark\" guiScale=\"1.25\"/>\r\n" },
        { "another root tag", text ("<Settings theme=\"dark\"/>"), xmlHeader + "<KestrelwaveUI guiScale=\"1.25\"/>\r\n" },
        { "not XML", text ("guiScale=1.5 windowX=3"), xmlHeader + "<KestrelwaveUI guiScale=\"1.25\"/>\r\n" },
        { "broken UTF-8", text ("<KestrelwaveUI a=\"\xc3\"/>\xf0\x9f"), xmlHeader + "<KestrelwaveUI guiScale=\"1.25\"/>\r\n" },
        { "empty", {}, xmlHeader + "<KestrelwaveUI guiScale=\"1.25\"/>\r\n" },
    };

    for (const auto& c : cases)
    {
        ASSERT_TRUE (file.replaceWithData (c.content.getData(), c.content.getSize()));
        writeGuiScale (file, 1.25f);
        EXPECT_EQ (file.loadFileAsString(), c.expected) << c.name;
    }
}

// A damaged or crafted file, a named pipe or a huge file in its place: the editor's start reads it
// as unreadable at once and takes the recommended scale, and the next write replaces it by a
// fresh file of its own.
TEST (UiSettingsFile, HostileFilesCountAsUnreadableAndAreReplaced)
{
    const ScratchConfig config;
    const auto file = getUiSettingsFile();
    const auto fresh = xmlHeader + "<KestrelwaveUI guiScale=\"1.25\"/>\r\n";

    struct Case
    {
        std::string name;
        std::function<void()> make;
    };

    std::vector<Case> cases;

    for (const auto& [name, text] : kestrelwave::testsupport::hostileSettingsTexts())
        cases.push_back ({ name, [&file, content = text] { ASSERT_TRUE (file.replaceWithData (content.data(), content.size())); } });

    cases.push_back ({ "named pipe", [&file]
    {
        file.deleteFile();
        ASSERT_EQ (mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0);
    } });

    // Attributes a valid root would carry along on every save: over a megabyte of them.
    cases.push_back ({ "1 MB file", [&file]
    {
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        out.setPosition (0);
        out.truncate();
        out << "<KestrelwaveUI guiScale=\"1.0\"";
        for (int i = 0; i < 100'000; ++i)
            out << " a" << i << "=\"x\"";
        out << "/>";
    } });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.make();

        EXPECT_EQ (readUiSettings (file), nullptr);
        const auto startup = chooseStartupGuiScale (file, 1.25f, 1.25f);
        EXPECT_EQ (startup.scale, 1.25f);
        EXPECT_TRUE (startup.save);

        writeGuiScale (file, 1.25f);
        EXPECT_EQ (file.loadFileAsString(), fresh);
        EXPECT_NE (readUiSettings (file), nullptr);
    }
}

// A file the next start accepts stays one it accepts after the window's writes, and keeps the
// interface scale: written in our layout it can grow past the size cap (a file just under it, text
// escaped on the way out) or take one attribute too many, and then only our own entries are kept.
TEST (UiSettingsFile, AWriteNeverLeavesAFileTheNextStartRefuses)
{
    const ScratchConfig config;
    const auto file = getUiSettingsFile();

    const auto atSize = [] (std::size_t total)
    {
        const std::string head = xmlHeader.toStdString() + "<KestrelwaveUI guiScale=\"1.0\" pad=\"", tail = "\"/>";
        return head + std::string (total - head.size() - tail.size(), 'a') + tail;
    };

    std::string fullRoot = "<KestrelwaveUI guiScale=\"1.0\"";
    for (int i = 0; i < 255; ++i)
        fullRoot += " a" + std::to_string (i) + "=\"1\"";
    fullRoot += "/>";

    std::string accented = "<KestrelwaveUI guiScale=\"1.0\" note=\"";
    for (int i = 0; i < 20'000; ++i)
        accented += "\xc3\xa9";
    accented += "\"/>";

    const std::pair<const char*, std::string> cases[] = {
        { "65,536 bytes", atSize (external::largestSettingsFile) },
        { "256 attributes on the root", fullRoot },
        { "40 kB of text that is escaped as it is written", accented },
    };

    for (const auto& [what, content] : cases)
    {
        SCOPED_TRACE (what);
        ASSERT_TRUE (file.replaceWithData (content.data(), content.size()));
        ASSERT_NE (readUiSettings (file), nullptr);

        writeUiSettings (file, { { "windowX", "-40" }, { "windowY", "12" } });

        const auto root = readUiSettings (file);
        EXPECT_NE (root, nullptr);
        if (root == nullptr)
            continue;

        EXPECT_LE (file.getSize(), static_cast<juce::int64> (external::largestSettingsFile));
        EXPECT_EQ (root->getStringAttribute ("guiScale"), "1.0");
        EXPECT_EQ (root->getStringAttribute ("windowX"), "-40");

        const auto startup = chooseStartupGuiScale (file, 1.25f, 1.25f);
        EXPECT_EQ (startup.scale, 1.0f);
        EXPECT_FALSE (startup.save);
    }
}

TEST (UiSettingsFile, ScaleTextAndNumbers)
{
    const std::pair<float, const char*> formats[] = { { 1.0f, "1.0" }, { 0.75f, "0.75" }, { 1.25f, "1.25" },
                                                      { 1.5f, "1.5" }, { 1.1f, "1.1" }, { 2.0f, "2.0" } };
    for (const auto& [scale, expected] : formats)
        EXPECT_EQ (formatGuiScale (scale), expected);

    const std::pair<const char*, double> numbers[] = { { "1.25", 1.25 }, { " 0.5x", 0.5 }, { "-2", -2.0 }, { ".75", 0.75 },
                                                       { "abc", 0.0 }, { "", 0.0 }, { "inf", 0.0 }, { "nan", 0.0 },
                                                       { "1e999999", 0.0 }, { "+1.5e0", 1.5 } };
    for (const auto& [text, expected] : numbers)
        EXPECT_DOUBLE_EQ (parseLeadingNumber (text), expected) << text;
}

TEST (UiSettingsFile, WindowCoordinatesReadLikeAtoiWithoutOverflow)
{
    constexpr int maxInt = std::numeric_limits<int>::max();
    const std::pair<const char*, std::optional<int>> cases[] = {
        { "100", 100 }, { "  -20px", -20 }, { "+7", 7 }, { "abc", 0 }, { "", 0 }, { "- 5", 0 },
        { "2147483647", maxInt }, { "-2147483647", -maxInt },
        { "-2147483648", std::nullopt },           // the smallest int means "no position"
        { "2147483648", std::nullopt }, { "-2147483649", std::nullopt },
        { "99999999999999999999999", std::nullopt }, { "-99999999999999999999999", std::nullopt },
    };

    for (const auto& [text, expected] : cases)
        EXPECT_EQ (parseWindowCoordinate (text), expected) << text;
}

TEST (GuiScale, RecommendedScaleFollowsTheUserArea)
{
    struct Case { int width, height; float expected; };
    const Case cases[] = {
        { 1920, 1040, 1.0f },  // fit 1.171
        { 1920, 1160, 1.25f }, // fit 1.317
        { 2560, 1400, 1.5f },  // fit 1.610
        { 1366, 728, 1.0f },   // smaller than the layout: still 1.0
        { 1832, 1310, 1.5f },  // exactly 1.5 on both axes
        { 1831, 1310, 1.5f },  // within the tolerance
        { 1830, 1310, 1.25f }, // just beyond it
        { 1532, 1310, 1.25f }, // the width fits 1.25 only
        { 1532, 1104, 1.0f },  // the height misses 1.25 by more than the tolerance
        { 0, 0, 1.0f },        // no display
    };

    for (const auto& c : cases)
        EXPECT_EQ (recommendedGuiScaleForUserArea (c.width, c.height), c.expected) << c.width << " x " << c.height;
}

// With no scale stored, a window opens at a scale that fits the screen: the recommended one
// wherever 1.0 fits, else 0.75, while the settings panel still offers up to 1.0.
TEST (GuiScale, FittingScaleForAScreenSmallerThanTheLayout)
{
    struct Case { int width, height; float fitting; };
    const Case cases[] = {
        { 1366, 768, 0.75f },  // 1.0 needs 900 pixels of height
        { 1366, 728, 0.75f },
        { 1200, 1024, 0.75f }, // and 1232 of width
        { 1232, 900, 1.0f },   // exactly
        { 1920, 1040, 1.0f },
        { 1920, 1160, 1.25f },
        { 1831, 1310, 1.5f },  // the recommended scale's own tolerance holds
        { 0, 0, 1.0f },        // no display
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (fittingGuiScaleForUserArea (c.width, c.height), c.fitting) << c.width << " x " << c.height;
        EXPECT_GE (recommendedGuiScaleForUserArea (c.width, c.height), 1.0f);
    }

    const std::vector<DisplayAreas> displays {
        { { 0, 0, 1366, 768 }, { 0, 0, 1366, 740 } },
        { { 1366, 0, 1920, 1080 }, { 1366, 0, 1920, 1040 } },
    };
    EXPECT_EQ (getFittingGuiScale ({ 100, 100, 900, 615 }, displays), 0.75f);
    EXPECT_EQ (getFittingGuiScale ({ 1500, 100, 900, 615 }, displays), 1.0f);
    EXPECT_EQ (getFittingGuiScale ({ 0, 0, 0, 0 }, displays), 1.0f); // no area: the largest display
}

TEST (GuiScale, RecommendedScaleUsesTheEditorsDisplay)
{
    const std::vector<DisplayAreas> displays {
        { { 0, 0, 1920, 1080 }, { 0, 0, 1920, 1040 } },       // 1.0
        { { 1920, 0, 2560, 1440 }, { 1920, 0, 2560, 1400 } }, // 1.5
    };

    EXPECT_EQ (getRecommendedGuiScale ({ 100, 100, 1200, 820 }, displays), 1.0f);
    EXPECT_EQ (getRecommendedGuiScale ({ 1800, 100, 1200, 820 }, displays), 1.5f); // mostly on the second
    EXPECT_EQ (getRecommendedGuiScale ({ 9000, 9000, 1200, 820 }, displays), 1.5f); // no overlap: the last display
    EXPECT_EQ (getRecommendedGuiScale ({ 0, 0, 0, 0 }, displays), 1.5f);             // no area: the largest display
    EXPECT_EQ (getRecommendedGuiScale ({ 0, 0, 1200, 820 }, {}), 1.0f);
}

TEST (GuiScale, ScalesAreLimitedAndSizeTheEditor)
{
    struct Case { float requested, recommended, applied; int width, height; };
    const Case cases[] = {
        { 0.5f, 1.25f, 0.75f, 900, 615 },
        { 1.5f, 1.25f, 1.25f, 1500, 1025 },
        { 1.1f, 1.25f, 1.1f, 1320, 902 },
        { 1.0f, 1.0f, 1.0f, 1200, 820 },
        { 0.75f, 1.0f, 0.75f, 900, 615 },
    };

    for (const auto& c : cases)
    {
        const auto applied = clampGuiScale (c.requested, c.recommended);
        EXPECT_EQ (applied, c.applied) << c.requested;
        EXPECT_EQ (scaledEditorSize (applied), juce::Point<int> (c.width, c.height)) << c.requested;
    }
}

// The scale applied at start and whether it is written back, for what the file holds.
TEST (GuiScale, StartupScaleFromTheFile)
{
    const ScratchConfig config;
    const auto file = getUiSettingsFile();

    EXPECT_EQ (chooseStartupGuiScale (file, 1.25f, 1.25f).scale, 1.25f);
    EXPECT_TRUE (chooseStartupGuiScale (file, 1.25f, 1.25f).save);
    EXPECT_EQ (chooseStartupGuiScale (file, 1.0f, 0.75f).scale, 0.75f); // a small screen

    struct Case { const char* content; float expectedScale; bool expectedSave; };
    const Case cases[] = {
        { "<KestrelwaveUI guiScale=\"0.5\"/>", 0.5f, false }, // accepted; setGuiScale then makes it 0.75
        { "<KestrelwaveUI guiScale=\"1.1\"/>", 1.1f, false },
        { "<KestrelwaveUI guiScale=\"1.25\"/>", 1.25f, false },
        { "<KestrelwaveUI guiScale=\"1.5\"/>", 1.25f, true },  // above the display's scale
        { "<KestrelwaveUI guiScale=\"abc\"/>", 1.25f, true },
        { "<KestrelwaveUI guiScale=\"-1\"/>", 1.25f, true },
        { "<KestrelwaveUI windowX=\"3\"/>", 1.25f, true },
        { "<Other guiScale=\"1.1\"/>", 1.1f, false },         // read whatever the root's tag
        { "garbage", 1.25f, true },
    };

    for (const auto& c : cases)
    {
        ASSERT_TRUE (file.replaceWithText (c.content));
        const auto choice = chooseStartupGuiScale (file, 1.25f, 1.25f);
        EXPECT_EQ (choice.scale, c.expectedScale) << c.content;
        EXPECT_EQ (choice.save, c.expectedSave) << c.content;

        // On a small screen a stored scale is applied as it is; one that cannot be used gives
        // way to the fitting scale.
        const auto small = chooseStartupGuiScale (file, 1.0f, 0.75f);
        EXPECT_EQ (small.save, c.expectedSave || c.expectedScale > 1.0f) << c.content;
        if (small.save)
            EXPECT_EQ (small.scale, 0.75f) << c.content;
        else
            EXPECT_EQ (small.scale, c.expectedScale) << c.content;
    }
}

TEST (WindowPosition, OnScreenMeansCornerOrCentreInSomeUserArea)
{
    const juce::Array<juce::Rectangle<int>> areas { juce::Rectangle<int> (0, 0, 1920, 1040), juce::Rectangle<int> (1920, 0, 1280, 1000) };
    constexpr int maxInt = std::numeric_limits<int>::max();

    struct Case { int x, y, w, h; bool expected; };
    const Case cases[] = {
        { 100, 100, 1200, 820, true },
        { -500, 100, 1200, 820, true },      // corner off, centre on
        { -1300, 100, 1200, 820, false },
        { 3199, 999, 10, 10, true },          // the second display's last pixel
        { 3200, 0, 10, 10, false },           // right edge is outside
        { 1919, 1040, 1, 1, false },
        { -1, 0, 1, 10, false },              // one pixel wide: tested at its corner only
        { -1, 0, 2, 10, true },               // two wide: the centre counts
        { maxInt, maxInt, maxInt, maxInt, false },
        { std::numeric_limits<int>::min(), 0, maxInt, 10, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (isPositionOnScreen (c.x, c.y, c.w, c.h, areas), c.expected) << c.x << ", " << c.y << " " << c.w << " x " << c.h;

    EXPECT_TRUE (isPositionOnScreen (-99999, -99999, 10, 10, {}));
}

// The standalone window is moved, as little as needed, so that its title bar lies on a screen.
TEST (WindowPosition, TitleBarIsKeptOnScreen)
{
    const juce::Array<juce::Rectangle<int>> areas { juce::Rectangle<int> (0, 0, 1366, 768), juce::Rectangle<int> (1366, 0, 1920, 1040) };

    struct Case { juce::Rectangle<int> window; juce::Point<int> expected; };
    const Case cases[] = {
        { { 83, -55, 1200, 878 }, { 83, 0 } },          // opened centred on a lower screen
        { { 83, 10, 1200, 878 }, { 83, 10 } },          // title bar on screen, bottom off: stays
        { { 83, 750, 1200, 878 }, { 83, 768 - 26 } },   // title bar below the screen's bottom
        { { -300, 100, 900, 673 }, { 0, 100 } },        // partly off the left edge
        { { 1200, 100, 900, 673 }, { 1366, 100 } },     // mostly on the second screen: wholly on it
        { { 700, 100, 900, 673 }, { 466, 100 } },       // mostly on the first
        { { 9000, 9000, 900, 673 }, { 466, 768 - 26 } }, // nowhere: the first screen
        { { 100, 50, 1500, 700 }, { 0, 50 } },          // wider than the screen: covers its width
        { { -50, 50, 1500, 700 }, { -50, 50 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (positionWithTitleBarOnScreen (c.window, 26, areas), c.expected) << c.window.toString();

    EXPECT_EQ (positionWithTitleBarOnScreen ({ 5, -500, 100, 100 }, 26, {}), juce::Point<int> (5, -500));
}

class WindowPositionTest : public ::testing::Test
{
protected:
    WindowPositionTest()
    {
        keeper.userAreas = [] { return juce::Array<juce::Rectangle<int>> { juce::Rectangle<int> (0, 0, 1920, 1040) }; };
        keeper.settingsFile = [this] { return file; };
    }

    ScratchConfig config;
    juce::File file = getUiSettingsFile();
    WindowPositionKeeper keeper;
};

// The standalone window opens somewhere and the scale change asks for a save before the restore
// runs: that save must not overwrite the position the restore is about to read.
TEST_F (WindowPositionTest, TheRestoreReadsThePositionOfTheLastRun)
{
    file.replaceWithText ("<KestrelwaveUI guiScale=\"1.0\" windowX=\"300\" windowY=\"200\"/>");
    const auto stored = file.loadFileAsString();

    keeper.savePosition ({ 360, 110 }, 1200, 820);
    EXPECT_EQ (file.loadFileAsString(), stored);

    EXPECT_EQ (keeper.restorePosition (TopLevelWindow::standaloneWindow, 1200, 820), juce::Point<int> (300, 200));
    EXPECT_EQ (keeper.getLastPosition(), juce::Point<int> (300, 200));

    // Unmoved since the restore: no write. Moved: written, other attributes kept.
    keeper.savePosition ({ 300, 200 }, 1200, 820);
    EXPECT_EQ (file.loadFileAsString(), stored);
    keeper.savePosition ({ 410, 220 }, 1200, 820);
    EXPECT_EQ (file.loadFileAsString(), xmlHeader + "<KestrelwaveUI guiScale=\"1.0\" windowX=\"410\" windowY=\"220\"/>\r\n");
}

TEST_F (WindowPositionTest, AnOffScreenSaveIsLoggedOnceAndNotWritten)
{
    keeper.restorePosition (TopLevelWindow::standaloneWindow, 1200, 820); // nothing stored yet

    keeper.savePosition ({ 5000, 5000 }, 100, 80);
    keeper.savePosition ({ 5000, 5000 }, 100, 80);
    EXPECT_FALSE (file.exists());

    const auto log = supportLogText (config);
    EXPECT_TRUE (log.contains ("  INFO   WindowPos  Rejected off-screen save: x=5000 y=5000 w=100 h=80\n")) << log;
    EXPECT_EQ (log.indexOf ("Rejected"), log.lastIndexOf ("Rejected")) << log;
}

TEST_F (WindowPositionTest, RestoreOutcomes)
{
    struct Case { const char* content; TopLevelWindow window; std::optional<juce::Point<int>> moveTo; const char* logged; };
    const Case cases[] = {
        { "<KestrelwaveUI windowX=\"-500\" windowY=\"10\"/>", TopLevelWindow::standaloneWindow, juce::Point<int> (-500, 10), nullptr },
        { "<KestrelwaveUI windowX=\"4000\" windowY=\"10\"/>", TopLevelWindow::standaloneWindow, std::nullopt,
          "Rejected off-screen restore: x=4000 y=10 w=1200 h=820" },
        { "<KestrelwaveUI windowX=\"-2147483648\" windowY=\"10\"/>", TopLevelWindow::standaloneWindow, std::nullopt, nullptr },
        { "<KestrelwaveUI windowX=\"99999999999\" windowY=\"10\"/>", TopLevelWindow::standaloneWindow, std::nullopt, nullptr },
        { "<KestrelwaveUI windowX=\"10\"/>", TopLevelWindow::standaloneWindow, std::nullopt, nullptr },
        { "<Other windowX=\"20\" windowY=\"30\"/>", TopLevelWindow::standaloneWindow, juce::Point<int> (20, 30), nullptr },
        { "<KestrelwaveUI windowX=\"20\" windowY=\"30\"/>", TopLevelWindow::notOnDesktop, std::nullopt, nullptr },
        { "<KestrelwaveUI windowX=\"20\" windowY=\"30\"/>", TopLevelWindow::hostWindow, std::nullopt,
          "Restore skipped: top-level is host-owned \xe2\x80\x94 not repositioning." },
    };

    const auto logFile = config.productFolder().getChildFile ("supportlog");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.content);
        logFile.deleteFile();
        file.replaceWithText (c.content);

        WindowPositionKeeper restoring;
        restoring.userAreas = keeper.userAreas;
        restoring.settingsFile = keeper.settingsFile;

        EXPECT_EQ (restoring.restorePosition (c.window, 1200, 820), c.moveTo);
        EXPECT_FALSE (restoring.isAwaitingRestore());
        EXPECT_EQ (restoring.getLastPosition(), c.moveTo.value_or (juce::Point<int> (-32768, -32768)));

        const auto log = logFile.loadFileAsString();
        if (c.logged == nullptr)
            EXPECT_TRUE (log.isEmpty()) << log;
        else
            EXPECT_TRUE (log.contains ("  INFO   WindowPos  " + juce::String::fromUTF8 (c.logged) + "\n")) << log;
    }
}

TEST (UiSettingsFile, WithoutADataFolderNothingIsReadOrWritten)
{
    ScratchConfig config;
    config.removeDataFolder();

    const auto file = getUiSettingsFile();
    EXPECT_EQ (file, juce::File());
    writeGuiScale (file, 1.0f);
    EXPECT_FALSE (config.productFolder().exists());
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("Fenwarp Audio").exists());

    const auto choice = chooseStartupGuiScale (file, 1.25f, 1.25f);
    EXPECT_EQ (choice.scale, 1.25f);
}
