// The standalone application's settings file is checked before JUCE's wrapper reads it: a file the
// wrapper wrote is left alone, one whose saved state would stop the application or be refused
// loses that state, one that is no settings file is moved away; the old file is kept and the
// support log says where.
#include "StateTestHelpers.h"

#include "engine/StandaloneSettings.h"
#include "engine/SupportLog.h"
#include "support/HostileXml.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/stat.h>

using namespace statetest;
using namespace kestrelwave::standalone;

namespace
{
juce::File settingsFile()
{
    // The fixed path every test writes and hands to the checker; SetUp creates its directory and
    // TearDown deletes the file and any kept copies.
    return juce::File ("~/.config/Kestrelwave.settings");
}

// A settings file as the wrapper writes it (JUCE's PropertiesFile), with a device set-up and the
// saved state given, when one is.
juce::MemoryBlock writtenByTheWrapper (const std::optional<juce::String>& savedState)
{
    // Writes through a real PropertiesFile into a temporary file, then reads the bytes back and
    // deletes it, so each case holds exactly what JUCE itself would write.
    const auto file = juce::File::createTempFile ("settings");
    {
        juce::PropertiesFile::Options options;
        juce::PropertiesFile properties (file, options);
        juce::XmlElement deviceSetup ("DEVICESETUP");
        deviceSetup.setAttribute ("deviceType", "ALSA");
        // Stored as an XML value; the "a size" cases later check that this set-up survives when
        // the state is dropped.
        properties.setValue ("audioSetup", &deviceSetup);
        properties.setValue ("shouldMuteInput", true);

        if (savedState.has_value())
            properties.setValue (savedStateKey, *savedState);

        properties.saveIfNeeded();
    }

    juce::MemoryBlock content;
    file.loadFileAsData (content);
    file.deleteFile();
    return content;
}

// Raw bytes of the string, with no terminating zero, so hand-written and binary cases reach the
// file unchanged.
juce::MemoryBlock text (const std::string& content)
{
    return { content.data(), content.size() };
}

juce::String base64Of (const std::string& stateText)
{
    // Encodes the way JUCE's MemoryBlock does, with the byte count and a dot before the base64
    // text, which is the form the wrapper stores the saved state in.
    return makeBlock (juce::String::fromUTF8 (stateText.data(), static_cast<int> (stateText.size()))).toBase64Encoding();
}

juce::String supportLog()
{
    // Read whole each time; a case compares the log before and after the check to isolate the
    // lines it added.
    return kestrelwave::getSupportLogFile().loadFileAsString();
}

void removeAsideFiles()
{
    // The wildcard matches both "damaged" and the numbered "damaged-N" names. Deleting recursively
    // also removes a kept pipe or directory, so the next case starts with every kept name free.
    for (const auto& file : settingsFile().getParentDirectory().findChildFiles (juce::File::findFilesAndDirectories, false, "Kestrelwave.settings.damaged*"))
        file.deleteRecursively();
}

class StandaloneSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Without the directory, replaceWithData and mkfifo would fail before any check runs.
        settingsFile().getParentDirectory().createDirectory();
        removeAsideFiles();
    }

    void TearDown() override
    {
        settingsFile().deleteRecursively();
        removeAsideFiles();
    }
};
} // namespace

TEST_F (StandaloneSettingsTest, EachFileIsLeftAloneLosesItsStateOrIsMovedAway)
{
    // A real processor with one parameter changed gives a saved state the checker must accept as
    // the product's own.
    KestrelwaveAudioProcessor product;
    setRaw (product, "band0Gain", 4.5f);
    const auto productsState = saveState (product).toBase64Encoding();

    // Forty <a> elements inside VALUE inside PROPERTIES make 42 levels of nesting, which the
    // checker must refuse.
    std::string nested = "<PROPERTIES><VALUE name=\"audioSetup\">";
    for (int i = 0; i < 40; ++i)
        nested += "<a>";
    for (int i = 0; i < 40; ++i)
        nested += "</a>";
    nested += "</VALUE></PROPERTIES>";

    struct Case
    {
        std::string what;
        juce::MemoryBlock content;
        SettingsOutcome outcome;
    };

    // Each case pairs the bytes placed at the settings path with the outcome expected from one
    // check of them. Where one name appears twice, the later value decides the outcome, as the two
    // cases that repeat the saved-state key show.
    std::vector<Case> cases {
        { "the product's own state", writtenByTheWrapper (productsState), SettingsOutcome::usable },
        { "no saved state", writtenByTheWrapper (std::nullopt), SettingsOutcome::usable },
        { "an empty saved state", writtenByTheWrapper ("0."), SettingsOutcome::usable },
        { "a size of -1", writtenByTheWrapper ("-1."), SettingsOutcome::stateDropped },
        { "a size of 2^31 - 1", writtenByTheWrapper ("2147483647.AAAA"), SettingsOutcome::stateDropped },
        { "a size of 20 digits", writtenByTheWrapper ("99999999999999999999.AAAA"), SettingsOutcome::stateDropped },
        { "a size beyond the largest state block", writtenByTheWrapper ("262154.AAAA"), SettingsOutcome::stateDropped },
        { "a size with blanks", writtenByTheWrapper (" 12.AAAA"), SettingsOutcome::stateDropped },
        { "no size at all", writtenByTheWrapper ("AAAA"), SettingsOutcome::stateDropped },
        { "a block that is no state", writtenByTheWrapper (juce::MemoryBlock ("not a state", 11).toBase64Encoding()), SettingsOutcome::stateDropped },
        { "the state as text content", text ("<PROPERTIES><VALUE name=\"filterState\" val=\"" + productsState.toStdString() + "\">-1.</VALUE></PROPERTIES>"),
          SettingsOutcome::stateDropped },
        { "a damaged state after a good one", text ("<PROPERTIES><VALUE name=\"filterState\" val=\"" + productsState.toStdString()
                                                    + "\"/><VALUE name=\"filterState\" val=\"-1.\"/></PROPERTIES>"),
          SettingsOutcome::stateDropped },
        { "a good state after a damaged one", text ("<PROPERTIES><VALUE name=\"filterState\" val=\"-1.\"/><VALUE name=\"filterState\" val=\""
                                                    + productsState.toStdString() + "\"/></PROPERTIES>"),
          SettingsOutcome::usable },
        { "not XML", text ("filterState=-1."), SettingsOutcome::fileMovedAway },
        { "JUCE's binary settings format", text ("PROP\x01\x00\x00\x00"), SettingsOutcome::fileMovedAway },
        { "another root", text ("<Settings><VALUE name=\"filterState\" val=\"-1.\"/></Settings>"), SettingsOutcome::fileMovedAway },
        { "a document type with entities", text ("<!DOCTYPE PROPERTIES [<!ENTITY e \"&e;&e;\">]><PROPERTIES><VALUE name=\"x\" val=\"&e;\"/></PROPERTIES>"),
          SettingsOutcome::fileMovedAway },
        { "entities in a value read as XML", text ("<PROPERTIES><VALUE name=\"audioSetup\" val=\"&lt;!DOCTYPE a [&lt;!ENTITY e &quot;&amp;e;&amp;e;&quot;&gt;]&gt;&lt;a b=&quot;&amp;e;&quot;/&gt;\"/></PROPERTIES>"),
          SettingsOutcome::fileMovedAway },
        { "elements nested 42 deep", text (nested), SettingsOutcome::fileMovedAway },
        { "larger than any settings file", text ("<PROPERTIES><VALUE name=\"x\" val=\"" + std::string (largestSettingsFile, 'a') + "\"/></PROPERTIES>"),
          SettingsOutcome::fileMovedAway },
    };

    // Shared crafted state texts are stored through the real wrapper; an accepted text must leave
    // the file usable, and any other must have its state dropped.
    for (const auto& crafted : kestrelwave::testsupport::craftedStateTexts())
        cases.push_back ({ "saved state: " + crafted.what, writtenByTheWrapper (base64Of (crafted.text)),
                           crafted.accepted ? SettingsOutcome::usable : SettingsOutcome::stateDropped });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Every case overwrites the same path, so the previous case's result never carries over.
        ASSERT_TRUE (settingsFile().replaceWithData (c.content.getData(), c.content.getSize()));
        const auto logBefore = supportLog();

        const auto check = checkSettingsFile (settingsFile());
        EXPECT_EQ (check.outcome, c.outcome);
        // True for every case here, because either the file was usable or a copy of it was kept
        // first.
        EXPECT_TRUE (check.wrapperMayReadIt);

        juce::MemoryBlock now;
        settingsFile().loadFileAsData (now);

        // A usable file is not touched: same bytes, no kept copy and no new log line.
        if (c.outcome == SettingsOutcome::usable)
        {
            EXPECT_EQ (now, c.content);
            EXPECT_EQ (check.keptAs, juce::File());
            EXPECT_EQ (supportLog(), logBefore);
            continue;
        }

        // Kept as it was, and the log says where.
        juce::MemoryBlock kept;
        EXPECT_TRUE (check.keptAs.loadFileAsData (kept));
        EXPECT_EQ (kept, c.content);
        const auto newLines = supportLog().substring (logBefore.length());
        // Exactly one new log line for each file that was moved or lost its state; the trailing
        // newline is trimmed so it does not count as a second line.
        EXPECT_EQ (juce::StringArray::fromLines (newLines.trimEnd()).size(), 1) << newLines;
        EXPECT_TRUE (newLines.contains ("  INFO   Settings  ")) << newLines;
        EXPECT_TRUE (newLines.contains (check.keptAs.getFullPathName())) << newLines;

        if (c.outcome == SettingsOutcome::fileMovedAway)
        {
            EXPECT_FALSE (settingsFile().exists());
        }
        else
        {
            // What JUCE now reads has no saved state, and keeps the device set-up.
            juce::PropertiesFile::Options options;
            // Reads the rewritten file the way the wrapper would, to show that the saved state is
            // really gone.
            const juce::PropertiesFile properties (settingsFile(), options);
            EXPECT_FALSE (properties.containsKey (savedStateKey));
            // The rewritten file passes a second check unchanged, so checking it again does not
            // drop anything more.
            EXPECT_EQ (checkSettingsFile (settingsFile()).outcome, SettingsOutcome::usable);

            // A prefix test: only the "a size" cases were written through the wrapper with a
            // device set-up, so only they can check that it was kept.
            if (c.what.rfind ("a size", 0) == 0)
            {
                EXPECT_NE (properties.getXmlValue ("audioSetup"), nullptr);
            }
        }

        // Frees the kept names so the next case's copy is stored under the plain "damaged" name
        // again.
        removeAsideFiles();
    }
}

TEST_F (StandaloneSettingsTest, AFileThatCannotBeKeptIsNeitherReadNorChanged)
{
    // A named pipe in place of the file is moved aside like any other.
    ASSERT_EQ (mkfifo (settingsFile().getFullPathName().toRawUTF8(), 0600), 0);
    // The pipe is moved aside without being read as a settings file.
    const auto pipe = checkSettingsFile (settingsFile());
    EXPECT_EQ (pipe.outcome, SettingsOutcome::fileMovedAway);
    EXPECT_TRUE (pipe.keptAs.exists());
    EXPECT_FALSE (settingsFile().exists());

    // Every name it could be kept under is taken: then it stays as it is, and is not read.
    const auto content = writtenByTheWrapper ("-1.");
    ASSERT_TRUE (settingsFile().replaceWithData (content.getData(), content.getSize()));
    // The plain name plus the numbers 2 to 999 make 999 names, every name the test expects the
    // checker to try.
    settingsFile().getSiblingFile ("Kestrelwave.settings.damaged").create();
    for (int number = 2; number < 1000; ++number)
        settingsFile().getSiblingFile ("Kestrelwave.settings.damaged-" + juce::String (number)).create();

    const auto check = checkSettingsFile (settingsFile());
    EXPECT_EQ (check.outcome, SettingsOutcome::stateDropped);
    EXPECT_EQ (check.keptAs, juce::File());
    // With no copy kept, the state cannot be dropped, so the wrapper is told not to read the file
    // at all.
    EXPECT_FALSE (check.wrapperMayReadIt);

    juce::MemoryBlock now;
    settingsFile().loadFileAsData (now);
    // The file keeps its original bytes, so nothing is lost when no copy can be made.
    EXPECT_EQ (now, content);
    // The log still records the file even though there is no kept path to name.
    EXPECT_TRUE (supportLog().contains ("could not be kept"));
}
