/*
 * Appends timestamped lines to a plain-text log in the product data folder, under one process-wide
 * lock. Each writeSupportLogLine call finds or creates the file, then rotates it when it has
 * reached supportLogRotationThreshold, then appends one line. Rotation keeps the last
 * supportLogKeptTail bytes from the first whole line on, puts a header line before them, converts
 * the text to CR LF line ends and swaps the result in through a temporary file. A missing data
 * folder or a stream that will not open ends the call without writing anything. A failed rotation
 * leaves the file as it was, and the line is still appended.
 */
#include "engine/SupportLog.h"

#include "engine/Platform.h"
#include "engine/ProductVersion.h"

#include <array>
#include <cstring>

namespace kestrelwave
{
namespace
{
// getSupportLogFile moves a file named legacyLogFileName to this name only while no file of this
// name exists, so an existing log is never replaced by the old one.
constexpr const char* logFileName = "supportlog";
constexpr const char* legacyLogFileName = "support.log";
constexpr int appendBufferBytes = 1024;

// Every LF not already preceded by a CR becomes CR LF.
juce::MemoryBlock withCrLfLineEnds (const juce::MemoryBlock& content)
{
    // Works byte by byte, so a CR LF pair already present stays as it is: "a LF b CR LF" becomes
    // "a CR LF b CR LF". A log that is rotated a second time therefore gets no doubled CR.
    juce::MemoryOutputStream out;
    const auto* bytes = static_cast<const char*> (content.getData());
    const auto size = content.getSize();

    for (size_t i = 0; i < size; ++i)
    {
        // The i == 0 test gives a leading LF its CR and keeps bytes[i - 1] from reading before the
        // buffer.
        if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r'))
            out.writeByte ('\r');

        out.writeByte (bytes[i]);
    }

    return out.getMemoryBlock();
}
} // namespace

juce::CriticalSection& getSupportLogLock()
{
    // As a function-local static, the lock is built once, on first use, whatever order globals are
    // initialised in.
    static juce::CriticalSection lock;
    return lock;
}

juce::File getSupportLogFile()
{
    const auto folder = platform::getProductDataFolder();

    if (folder == juce::File())
        return {};

    // If this fails, the file opens further on fail and the line is dropped.
    folder.createDirectory();

    const auto logFile = folder.getChildFile (logFileName);
    const auto legacyFile = folder.getChildFile (legacyLogFileName);

    if (legacyFile.existsAsFile() && ! logFile.existsAsFile())
        legacyFile.moveFileTo (logFile);

    return logFile;
}

juce::String formatSupportLogLine (const std::tm& localTime, const juce::String& level, const juce::String& tag, const juce::String& message)
{
    std::array<char, 64> stamp {};
    std::snprintf (stamp.data(), stamp.size(), "%04d-%02d-%02dT%02d:%02d:%02d",
                   localTime.tm_year + 1900, localTime.tm_mon + 1, localTime.tm_mday,
                   localTime.tm_hour, localTime.tm_min, localTime.tm_sec);

    return juce::String (stamp.data()) + "  " + level + "  " + tag + "  " + message + "\n";
}

juce::String formatRotationHeader (const std::tm& localTime)
{
    static constexpr std::array<const char*, 12> months { "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
    // Converts to a 12-hour clock: tm_hour 0 gives 12 am, 12 gives 12 pm and 13 gives 1 pm.
    const int hour12 = localTime.tm_hour % 12 == 0 ? 12 : localTime.tm_hour % 12;

    std::array<char, 96> text {};
    // jlimit keeps the month index inside the 12-entry table, even for a tm_mon outside 0 to 11.
    std::snprintf (text.data(), text.size(), "--- rotated at %d %s %04d %d:%02d:%02d%s ---",
                   localTime.tm_mday, months[static_cast<size_t> (juce::jlimit (0, 11, localTime.tm_mon))],
                   localTime.tm_year + 1900, hour12, localTime.tm_min, localTime.tm_sec,
                   localTime.tm_hour >= 12 ? "pm" : "am");
    return text.data();
}

bool rotateSupportLogIfNeeded (const juce::File& logFile, const std::tm& localTime)
{
    if (logFile == juce::File() || ! logFile.existsAsFile())
        return false;

    const auto size = logFile.getSize();

    // Worked example: a 600000-byte file is at least 524288 bytes and is rotated, while a
    // 500000-byte file is left as it is.
    if (size < supportLogRotationThreshold)
        return false;

    juce::MemoryBlock tail;
    {
        juce::FileInputStream in (logFile);

        // For 600000 bytes the read starts at 337856, which is 600000 − 262144. Because the
        // threshold is above the kept tail, this position is never negative.
        if (! in.openedOk() || ! in.setPosition (size - supportLogKeptTail))
            return false;

        in.readIntoMemoryBlock (tail);
    }

    // Keep whole lines only: drop the cut first line, unless nothing would follow it.
    const auto* bytes = static_cast<const char*> (tail.getData());
    size_t keepFrom = 0;

    if (const auto* firstLf = static_cast<const char*> (std::memchr (bytes, '\n', tail.getSize())))
    {
        const auto afterLf = static_cast<size_t> (firstLf - bytes) + 1;

        // For a tail "xyz LF abc LF", keepFrom becomes 4 and "abc LF" is kept. A tail with no LF
        // keeps keepFrom at 0 and is kept whole.
        if (afterLf < tail.getSize())
            keepFrom = afterLf;
    }

    juce::MemoryOutputStream content;
    content << formatRotationHeader (localTime) << "\n";
    content.write (bytes + keepFrom, tail.getSize() - keepFrom);

    const auto rewritten = withCrLfLineEnds (content.getMemoryBlock());

    // The new content goes to a temporary file beside the log and is then moved over it, so an
    // early return leaves the old log in place.
    juce::TemporaryFile temporary (logFile);
    {
        juce::FileOutputStream out (temporary.getFile());

        if (! out.openedOk() || ! out.write (rewritten.getData(), rewritten.getSize()))
            return false;

        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    return temporary.overwriteTargetFileWithTemporary();
}

void writeSupportLogLine (const juce::String& level, const juce::String& tag, const juce::String& message)
{
    // Holding the lock across rotation and append means two writers cannot rotate the same file
    // twice or append to a file that is being replaced.
    const juce::ScopedLock lock (getSupportLogLock());

    const auto logFile = getSupportLogFile();

    if (logFile == juce::File())
        return;

    const auto now = platform::getLocalTimeNow();
    rotateSupportLogIfNeeded (logFile, now);

    const auto line = formatSupportLogLine (now, level, tag, message);

    juce::FileOutputStream out (logFile, appendBufferBytes);

    if (! out.openedOk())
        return;

    // Writing starts at the current end, so earlier lines stay. The size is read after rotation,
    // so it is the rotated file's size.
    out.setPosition (logFile.getSize());
    out.write (line.toRawUTF8(), line.getNumBytesAsUTF8());
    out.flush();
}

void logInfo (const juce::String& tag, const juce::String& message)
{
    writeSupportLogLine ("INFO ", tag, message);
}

void logLoadBanner (const juce::String& wrapperTypeName)
{
    logInfo ("Load", juce::String ("Kestrelwave v") + productVersion + " [" + wrapperTypeName + "] "
                         + "on " + juce::SystemStats::getOperatingSystemName());
}
} // namespace kestrelwave
