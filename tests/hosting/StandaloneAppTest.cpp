// The built standalone application, started as a user starts it, on the settings file JUCE's
// wrapper keeps (~/.config/Kestrelwave.settings, under the test's own home): on a damaged one it
// starts with defaults and says where the old file went; on the states users met it runs, keeps
// the values through five knob moves, a quit and a restart.
#include "engine/StateTestHelpers.h"

#include "engine/Platform.h"
#include "engine/StandaloneSettings.h"
#include "engine/StateBlockReader.h"
#include "engine/SupportLog.h"
#include "support/EditorClickTargets.h"
#include "support/HostileXml.h"
#include "tests/hosting/StandaloneWindow.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

using namespace statetest;
using namespace std::chrono_literals;
using kestrelwave::testsupport::ScreenArea;
using kestrelwave::testsupport::StandaloneWindowUser;
namespace targets = kestrelwave::testsupport::clicktargets;

namespace
{
juce::File application()
{
    const char* path = std::getenv ("KESTRELWAVE_STANDALONE_APP");
    return path != nullptr ? juce::File (juce::String::fromUTF8 (path)) : juce::File();
}

juce::File settingsFile()
{
    return juce::File ("~/.config/Kestrelwave.settings");
}

// The window holds the editor at scale 1.0 inside a one-pixel border.
constexpr int windowWidth = targets::editorWidth + 2;

// A settings file as the wrapper writes it, holding a device set-up and the given saved state.
void writeSettings (const juce::String& savedState)
{
    settingsFile().getParentDirectory().createDirectory();
    settingsFile().deleteFile();
    juce::PropertiesFile properties (settingsFile(), {});
    juce::XmlElement deviceSetup ("DEVICESETUP");
    deviceSetup.setAttribute ("deviceType", "ALSA");
    properties.setValue ("audioSetup", &deviceSetup);
    properties.setValue (kestrelwave::standalone::savedStateKey, savedState);
    ASSERT_TRUE (properties.saveIfNeeded());
}

// The state the application saved when it was closed.
std::optional<juce::MemoryBlock> savedState()
{
    const juce::PropertiesFile properties (settingsFile(), {});
    juce::MemoryBlock block;

    if (! properties.containsKey (kestrelwave::standalone::savedStateKey)
        || ! block.fromBase64Encoding (properties.getValue (kestrelwave::standalone::savedStateKey)))
        return std::nullopt;

    return block;
}

class StandaloneAppTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (application().existsAsFile()) << "set KESTRELWAVE_STANDALONE_APP to the built application";
        ASSERT_TRUE (window.isConnected());

        // The window opens at scale 1.0, where the click targets are measured.
        const auto productFolder = kestrelwave::platform::getProductDataFolder();
        productFolder.createDirectory();
        productFolder.getChildFile ("ui_settings.xml").replaceWithText ("<KestrelwaveUI guiScale=\"1.0\"/>");

        // A JACK server the user runs is never joined; sanitizer builds leave leak checking of the
        // whole application to the test executables (X11 libraries loaded at run time leave blocks).
        setenv ("JACK_DEFAULT_SERVER", ("kestrelwave-standalone-absent-" + std::to_string (getpid())).c_str(), 1);
        const juce::String asan (std::getenv ("ASAN_OPTIONS") != nullptr ? std::getenv ("ASAN_OPTIONS") : "");
        setenv ("ASAN_OPTIONS", (asan + (asan.isEmpty() ? "" : ":") + "detect_leaks=0").toRawUTF8(), 1);
    }

    void TearDown() override
    {
        if (pid > 0)
        {
            kill (pid, SIGKILL);
            waitpid (pid, nullptr, 0);
        }

        settingsFile().getParentDirectory().deleteRecursively();
    }

    // Starts the application, waits for its window, lets `use` work the editor (its screen area),
    // then closes the window as a window manager does; the application saves its state and ends.
    void runOnce (const std::function<void (const ScreenArea& editor)>& use = {})
    {
        const auto path = application().getFullPathName().toStdString();
        char* const arguments[] = { const_cast<char*> (path.c_str()), nullptr };
        ASSERT_EQ (posix_spawn (&pid, path.c_str(), nullptr, nullptr, arguments, environ), 0);

        std::optional<ScreenArea> shown;

        for (int wait = 0; wait < 600 && ! shown.has_value() && ! hasEnded(); ++wait)
        {
            std::this_thread::sleep_for (100ms);
            shown = window.findMainWindow (windowWidth);
        }

        ASSERT_FALSE (hasEnded()) << "the application ended early, status " << status;
        ASSERT_TRUE (shown.has_value()) << "no window holding the editor appeared";
        std::this_thread::sleep_for (500ms);

        if (use)
            use ({ shown->x + 1, shown->y + shown->height - 1 - targets::editorHeight, targets::editorWidth, targets::editorHeight });

        ASSERT_FALSE (hasEnded()) << "the application ended while in use, status " << status;
        ASSERT_TRUE (window.askToClose (windowWidth));

        for (int wait = 0; wait < 600 && ! hasEnded(); ++wait)
            std::this_thread::sleep_for (100ms);

        ASSERT_TRUE (hasEnded()) << "the application did not quit when its window was closed";
        EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << "status " << status;
    }

    bool hasEnded()
    {
        if (pid <= 0)
            return true;

        if (waitpid (pid, &status, WNOHANG) != pid)
            return false;

        pid = -1;
        return true;
    }

    StandaloneWindowUser window;
    pid_t pid = -1;
    int status = 0;
};
} // namespace

// "-1." makes JUCE's decoder ask for 2^64 - 1 bytes: the application ended at every start. Now it
// starts with the default state, keeps the old file and says where; a file that is no settings
// file at all is moved away.
TEST_F (StandaloneAppTest, StartsWithDefaultsOnADamagedSettingsFileAndSaysWhereItWent)
{
    KestrelwaveAudioProcessor defaults;

    for (const bool wholeFileDamaged : { false, true })
    {
        SCOPED_TRACE (wholeFileDamaged ? "not a settings file" : "a saved state of size -1");

        if (wholeFileDamaged)
            settingsFile().replaceWithText ("<!DOCTYPE PROPERTIES [<!ENTITY e \"&e;&e;\">]><PROPERTIES><VALUE name=\"x\" val=\"&e;\"/></PROPERTIES>");
        else
            writeSettings ("-1.");

        juce::MemoryBlock original;
        settingsFile().loadFileAsData (original);
        const auto logBefore = kestrelwave::getSupportLogFile().loadFileAsString();

        runOnce();

        const auto aside = settingsFile().getSiblingFile ("Kestrelwave.settings.damaged");
        juce::MemoryBlock kept;
        EXPECT_TRUE (aside.loadFileAsData (kept));
        EXPECT_EQ (kept, original);

        const auto newLines = kestrelwave::getSupportLogFile().loadFileAsString().substring (logBefore.length());
        EXPECT_TRUE (newLines.contains ("  INFO   Settings  ")) << newLines;
        EXPECT_TRUE (newLines.contains ("kept as \"" + aside.getFullPathName() + "\"")) << newLines;

        // It ran with the default state, and saved it when it was closed.
        const auto saved = savedState();
        ASSERT_TRUE (saved.has_value());
        KestrelwaveAudioProcessor reloaded;
        ASSERT_TRUE (load (reloaded, *saved));
        EXPECT_EQ (allRawValues (reloaded), allRawValues (defaults));

        aside.deleteFile();
    }
}

// The states users met, as the application's saved state: it runs on each with the values a load
// gives them; five gain knobs move with the wheel; the state it saves on closing loads, and a
// restart on it saves the same values again.
TEST_F (StandaloneAppTest, UsedStatesSurviveKnobMovesAQuitAndARestart)
{
    if (! kestrelwave::testsupport::hasOwnXDisplay())
        GTEST_SKIP() << "moves the pointer: runs only on a display of its own (KESTRELWAVE_OWN_X_DISPLAY=1)";

    for (const auto& used : kestrelwave::testsupport::usedStateTexts())
    {
        SCOPED_TRACE (used.what);
        const auto block = makeBlock (juce::String::fromUTF8 (used.text.data(), static_cast<int> (used.text.size())));
        writeSettings (block.toBase64Encoding());

        runOnce ([this] (const ScreenArea& editor)
        {
            for (int band = 0; band < 5; ++band)
            {
                window.scrollUp ({ editor.x + targets::bandGainKnobX (band), editor.y + targets::bandGainKnobY }, 3);
                std::this_thread::sleep_for (300ms);
            }
        });

        const auto first = savedState();
        ASSERT_TRUE (first.has_value());
        EXPECT_TRUE (kestrelwave::isLoadableStateBlock (first->getData(), static_cast<int> (first->getSize())));

        KestrelwaveAudioProcessor afterFirstRun;
        ASSERT_TRUE (load (afterFirstRun, *first));

        // It ran on the state as a fresh instance loads it; only the gains moved.
        KestrelwaveAudioProcessor expected;
        ASSERT_TRUE (load (expected, block));
        auto values = allRawValues (afterFirstRun), expectedValues = allRawValues (expected);
        for (int band = 0; band < 5; ++band)
        {
            values.erase (kestrelwave::bandParameterId (band, "Gain").toStdString());
            expectedValues.erase (kestrelwave::bandParameterId (band, "Gain").toStdString());
        }
        expectSameValues (values, expectedValues);

        for (int band = 0; band < 5; ++band)
            EXPECT_GT (raw (afterFirstRun, kestrelwave::bandParameterId (band, "Gain")), 0.0f) << "the wheel moved band " << band << "'s gain";

        runOnce();

        const auto second = savedState();
        ASSERT_TRUE (second.has_value());
        KestrelwaveAudioProcessor afterRestart;
        ASSERT_TRUE (load (afterRestart, *second));
        expectSameValues (allRawValues (afterRestart), allRawValues (afterFirstRun));
    }
}
