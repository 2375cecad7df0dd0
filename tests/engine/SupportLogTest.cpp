/*
 * Checks the support log: the exact text of a line and of the rotation header, that the file lives
 * under XDG_CONFIG_HOME, that a file of 512 KiB or more is cut to a header plus its newest 256 KiB
 * before the next line is appended, that a legacy file moves in only when no new log exists, that
 * concurrent writers leave whole lines, and that nothing is written when no config folder can be
 * found. The fixture points XDG_CONFIG_HOME at a fresh scratch folder for each test, so every test
 * starts without a log, and the helpers read and write that file's bytes directly.
 */
#include "engine/KestrelwaveAudioProcessor.h"
#include "engine/SupportLog.h"
#include "support/ScopedEnvironmentVariable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <unistd.h>

using namespace kestrelwave;

using kestrelwave::testsupport::ScopedEnvironmentVariable;

namespace
{
// Builds a std::tm in the form the formatters take: tm_year counts from 1900 and tm_mon from 0, so
// makeTime (2025, 3, 5, ...) gives tm_year 125 and tm_mon 2; weekday and day-of-year stay zero
// because nothing normalises them.
std::tm makeTime (int year, int month, int day, int hour, int minute, int second)
{
    std::tm t {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

// Reads raw bytes, keeping CR and any UTF-8 as they are, so the tests can compare the file byte
// for byte.
std::string readBytes (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return std::string (static_cast<const char*> (block.getData()), block.getSize());
}

// Creates the product folder first, since SetUp only creates the config folder; ASSERT_TRUE here
// returns only from this helper, so the calling test carries on after a failed write.
void writeBytes (const juce::File& file, const std::string& bytes)
{
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
}

// Numbered lines of 64 bytes each ("line 000123 ....\n") up to exactly `size` bytes; the last
// line is cut short when size is not a multiple of 64.
std::string numberedLines (size_t size)
{
    std::string text;
    // size + 64 leaves room for the last whole line, which is appended before the cut.
    text.reserve (size + 64);

    for (int n = 0; text.size() < size; ++n)
    {
        char head[24];
        // The head is 12 bytes while n stays below a million; with 51 x's and the LF each whole
        // line is 64 bytes, so 524288 bytes are exactly 8192 lines.
        std::snprintf (head, sizeof (head), "line %06d ", n);
        text += head;
        text += std::string (64 - 12 - 1, 'x');
        text += '\n';
    }

    // The loop overshoots by up to 63 bytes; resize drops them, so numberedLines (300000) ends
    // after 4687 whole lines with 32 bytes of a cut line and no LF.
    text.resize (size);
    return text;
}

// Puts a CR before each LF that lacks one, so text already in CR LF passes unchanged; the rotated
// body is expected in this form.
std::string withCrLf (const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            out += '\r';
        out += text[i];
    }
    return out;
}

// Matches one line without its LF: timestamp, level field, the category up to a space as group 1
// and the rest as group 2; the three spaces after INFO are the five-wide level "INFO " plus the
// two-space separator.
const std::regex linePattern (R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}  INFO   ([^ ]+)  (.*)$)");
} // namespace

// Each folder is derived from the member above it, so the declaration order matters; TemporaryFile
// only names a path, and SetUp creates the config folder.
class SupportLogTest : public ::testing::Test
{
protected:
    juce::TemporaryFile scratch { "kestrelwave-log" };
    juce::File configFolder = scratch.getFile().getChildFile ("config");
    juce::File productFolder = configFolder.getChildFile ("Fenwarp Audio").getChildFile ("Kestrelwave");
    juce::File logFile = productFolder.getChildFile ("supportlog");
    // Optional so SetUp can set the variable once the folder exists and TearDown can restore it
    // before the scratch tree is deleted.
    std::optional<ScopedEnvironmentVariable> xdg;

    void SetUp() override
    {
        ASSERT_TRUE (configFolder.createDirectory());
        xdg.emplace ("XDG_CONFIG_HOME", configFolder.getFullPathName().toRawUTF8());
    }

    void TearDown() override
    {
        // Restores the environment before deleting, so the next test does not resolve its log into
        // the removed folder.
        xdg.reset();
        scratch.getFile().deleteRecursively();
    }
};

TEST_F (SupportLogTest, LineFormatAndUtf8)
{
    // The formatter takes the level already padded to five characters, joins the fields with two
    // spaces and ends with LF.
    EXPECT_EQ (formatSupportLogLine (makeTime (2025, 3, 5, 15, 7, 9), "INFO ", "Load", "hello"),
               "2025-03-05T15:07:09  INFO   Load  hello\n");

    // The message carries a multi-byte UTF-8 character; group 2 below shows it reaches the file as
    // the same bytes.
    logInfo ("WindowPos", juce::String::fromUTF8 ("saved \xe2\x80\x94 at 10,20"));

    EXPECT_EQ (getSupportLogFile(), logFile);
    const auto bytes = readBytes (logFile);
    std::smatch match;
    // The file must end in the LF of this single line, since each test starts without a log.
    ASSERT_EQ (bytes.back(), '\n');
    const std::string line = bytes.substr (0, bytes.size() - 1);
    ASSERT_TRUE (std::regex_match (line, match, linePattern)) << bytes;
    EXPECT_EQ (match[1], "WindowPos");
    EXPECT_EQ (match[2], "saved \xe2\x80\x94 at 10,20");
}

TEST_F (SupportLogTest, EveryProcessorWritesItsLoadLine)
{
    {
        // A processor only constructed and destroyed still writes its load line; outside a plugin
        // wrapper its wrapper type reads Undefined.
        KestrelwaveAudioProcessor queriedOnly;
    }
    logLoadBanner ("VST3");

    juce::StringArray lines;
    lines.addLines (juce::String::fromUTF8 (readBytes (logFile).c_str()));
    lines.removeEmptyStrings();
    // One line per banner: the processor writes nothing else while it is built and destroyed.
    ASSERT_EQ (lines.size(), 2);

    const auto expectedTail = [] (const juce::String& wrapper)
    { return "  INFO   Load  Kestrelwave v6.0.8.1 [" + wrapper + "] on " + juce::SystemStats::getOperatingSystemName(); };

    EXPECT_TRUE (lines[0].endsWith (expectedTail ("Undefined"))) << lines[0];
    EXPECT_TRUE (lines[1].endsWith (expectedTail ("VST3"))) << lines[1];
}

TEST_F (SupportLogTest, RotationHeaderText)
{
    // 12-hour clock without a leading zero on day or hour: hour 0 shows as 12am, hour 12 as 12pm.
    EXPECT_EQ (formatRotationHeader (makeTime (2025, 3, 5, 15, 7, 9)), "--- rotated at 5 Mar 2025 3:07:09pm ---");
    EXPECT_EQ (formatRotationHeader (makeTime (2024, 12, 31, 0, 5, 0)), "--- rotated at 31 Dec 2024 12:05:00am ---");
    EXPECT_EQ (formatRotationHeader (makeTime (2026, 1, 1, 12, 0, 59)), "--- rotated at 1 Jan 2026 12:00:59pm ---");
    EXPECT_EQ (formatRotationHeader (makeTime (2026, 7, 14, 11, 59, 1)), "--- rotated at 14 Jul 2026 11:59:01am ---");
}

TEST_F (SupportLogTest, RotatesFromExactly512KiB)
{
    // 524287 bytes is one below the threshold, so the line is appended and the old content stays
    // byte for byte.
    const auto justBelow = numberedLines (524287);
    writeBytes (logFile, justBelow);
    logInfo ("Test", "below");
    const auto notRotated = readBytes (logFile);
    EXPECT_EQ (notRotated.substr (0, justBelow.size()), justBelow);
    EXPECT_NE (notRotated.find ("  INFO   Test  below\n", justBelow.size()), std::string::npos);

    // At exactly 524288 bytes the log rotates before the new line is written.
    const auto atThreshold = numberedLines (524288);
    writeBytes (logFile, atThreshold);
    logInfo ("Test", "after rotation");
    const auto rotated = readBytes (logFile);

    // Header, then the newest 256 KiB from the first whole line on in CR LF, then the new line in LF.
    const auto headerEnd = rotated.find ("\r\n");
    ASSERT_NE (headerEnd, std::string::npos);
    EXPECT_TRUE (std::regex_match (rotated.substr (0, headerEnd), std::regex (R"(--- rotated at \d{1,2} [A-Z][a-z]{2} \d{4} \d{1,2}:\d{2}:\d{2}[ap]m ---)")))
        << rotated.substr (0, headerEnd);

    // The kept body is the last 262144 bytes with everything up to and including their first LF
    // dropped; since 262144 is a whole number of 64-byte lines the tail starts on a line boundary,
    // yet its first line is still dropped.
    const auto tail = atThreshold.substr (atThreshold.size() - 262144);
    const auto kept = tail.substr (tail.find ('\n') + 1);
    const auto expectedBody = withCrLf (kept);
    ASSERT_GE (rotated.size(), headerEnd + 2 + expectedBody.size());
    EXPECT_EQ (rotated.substr (headerEnd + 2, expectedBody.size()), expectedBody);

    const auto newLine = rotated.substr (headerEnd + 2 + expectedBody.size());
    EXPECT_TRUE (std::regex_match (newLine.substr (0, newLine.size() - 1), linePattern)) << newLine;
    EXPECT_EQ (newLine.back(), '\n');
    // The appended line keeps a plain LF; only the kept body is converted to CR LF.
    EXPECT_NE (newLine[newLine.size() - 2], '\r');

    // No temporary file is left beside the log.
    EXPECT_EQ (productFolder.getNumberOfChildFiles (juce::File::findFiles), 1);
}

TEST_F (SupportLogTest, RotatedFileShapeExactly)
{
    const auto time = makeTime (2025, 3, 5, 15, 7, 9);

    // Old lines already in CR LF stay as they are; the cut first line is dropped.
    std::string content = withCrLf (numberedLines (300000)) + numberedLines (300000);
    writeBytes (logFile, content);
    // The content is 600000 bytes plus the added CRs, so its 262144-byte tail lies wholly in the
    // LF-only second half, starts mid-line, and ends with the 32-byte cut line that has no LF;
    // true means it rotated.
    ASSERT_TRUE (rotateSupportLogIfNeeded (logFile, time));

    const auto tail = content.substr (content.size() - 262144);
    EXPECT_EQ (readBytes (logFile), "--- rotated at 5 Mar 2025 3:07:09pm ---\r\n" + withCrLf (tail.substr (tail.find ('\n') + 1)));

    // A tail without any line feed stays whole.
    const std::string noLineFeeds (600000, 'z');
    writeBytes (logFile, noLineFeeds);
    ASSERT_TRUE (rotateSupportLogIfNeeded (logFile, time));
    // With no LF nothing is dropped, so the body is exactly 262144 bytes.
    EXPECT_EQ (readBytes (logFile), "--- rotated at 5 Mar 2025 3:07:09pm ---\r\n" + std::string (262144, 'z'));

    // Nor is a tail whose only line feed is its last byte cut.
    const std::string lastByteOnly = std::string (600000 - 1, 'y') + "\n";
    writeBytes (logFile, lastByteOnly);
    ASSERT_TRUE (rotateSupportLogIfNeeded (logFile, time));
    // Dropping up to the only LF would leave nothing, so the whole tail is kept: 262143 y's, and
    // the LF gains a CR.
    EXPECT_EQ (readBytes (logFile), "--- rotated at 5 Mar 2025 3:07:09pm ---\r\n" + std::string (262143, 'y') + "\r\n");

    writeBytes (logFile, "small\n");
    // Below the threshold nothing is rotated, the file is untouched and false is returned.
    EXPECT_FALSE (rotateSupportLogIfNeeded (logFile, time));
    EXPECT_EQ (readBytes (logFile), "small\n");
}

TEST_F (SupportLogTest, LegacyFileIsMovedOnlyWhenTheNewOneIsAbsent)
{
    const auto legacy = productFolder.getChildFile ("support.log");
    writeBytes (legacy, "old line\n");

    // No new log exists yet, so the legacy file is moved to the new name and the line is appended
    // after its content.
    logInfo ("Test", "first");
    EXPECT_FALSE (legacy.exists());
    const auto moved = readBytes (logFile);
    EXPECT_EQ (moved.substr (0, 9), "old line\n");
    EXPECT_NE (moved.find ("  INFO   Test  first\n"), std::string::npos);

    writeBytes (legacy, "another old line\n");
    // Once the new log exists a legacy file is left in place and none of its content is merged.
    logInfo ("Test", "second");
    EXPECT_EQ (readBytes (legacy), "another old line\n");
    EXPECT_EQ (readBytes (logFile).find ("another"), std::string::npos);
}

TEST_F (SupportLogTest, WritersOnSeveralThreadsKeepWholeLines)
{
    // If writes interleaved mid-line, the line count or a line's pattern below would fail.
    constexpr int threads = 4, linesEach = 50;
    std::vector<std::thread> writers;

    for (int t = 0; t < threads; ++t)
        writers.emplace_back ([t] {
            for (int n = 0; n < linesEach; ++n)
                logInfo ("Thread" + juce::String (t), "line " + juce::String (n));
        });

    for (auto& writer : writers)
        writer.join();

    juce::StringArray lines;
    lines.addLines (juce::String::fromUTF8 (readBytes (logFile).c_str()));
    lines.removeEmptyStrings();
    ASSERT_EQ (lines.size(), threads * linesEach);

    for (const auto& line : lines)
        EXPECT_TRUE (std::regex_match (line.toStdString(), linePattern)) << line;
}

// With neither XDG_CONFIG_HOME nor HOME giving a folder there is nowhere to log: nothing is
// written, neither beside the working directory nor at the root.
TEST (SupportLogWithoutDataFolder, WritesNothing)
{
    // A fresh working folder, so a log resolved against the working directory would show up as a
    // child here.
    juce::TemporaryFile scratch ("kestrelwave-cwd");
    const auto workingFolder = scratch.getFile();
    ASSERT_TRUE (workingFolder.createDirectory());
    const auto previousWorkingFolder = juce::File::getCurrentWorkingDirectory();
    ASSERT_TRUE (workingFolder.setAsCurrentWorkingDirectory());

    {
        // XDG_CONFIG_HOME unset and HOME empty leave no base folder, and getSupportLogFile returns
        // a default File.
        ScopedEnvironmentVariable xdg ("XDG_CONFIG_HOME", nullptr);
        ScopedEnvironmentVariable home ("HOME", "");

        // The root folder may already exist, so the check below compares before and after rather
        // than assuming it absent.
        const bool rootHadMakerFolder = juce::File ("/Fenwarp Audio").exists();
        EXPECT_EQ (getSupportLogFile(), juce::File());

        logInfo ("Test", "nowhere");
        // Constructing a processor, which writes a load line, must still succeed and write
        // nowhere.
        KestrelwaveAudioProcessor constructedAnyway;

        EXPECT_EQ (workingFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
        EXPECT_EQ (juce::File ("/Fenwarp Audio").exists(), rootHadMakerFolder);
        EXPECT_FALSE (juce::File ("/supportlog").exists());
    }

    // Restores the working directory before the folder it pointed at is deleted.
    previousWorkingFolder.setAsCurrentWorkingDirectory();
    workingFolder.deleteRecursively();
}
