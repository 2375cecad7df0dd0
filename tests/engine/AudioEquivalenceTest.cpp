// The engine's output on a table of patches stays what it was before the audio path was reworked
// for speed: bit for bit, output and read-outs alike. The recorded data come from that engine;
// set KESTRELWAVE_WRITE_AUDIO_REFERENCE to a file name to record them again from this one.
#include "AudioReferencePatches.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <map>

using namespace kestrelwave;
using namespace kestrelwave::testing;

namespace
{
// The table's entries come from the included data file, each giving a name, an output hash, a
// read-out hash and the probes.
const RecordedReference recordedReferences[] {
#include "data/AudioReference.h"
};

// %a prints a value's exact bits in hexadecimal, and float widens to double exactly. Equal strings
// therefore mean identical floats, and a failure shows the bits that differ.
std::string hex (float value)
{
    char text[64];
    std::snprintf (text, sizeof (text), "%a", static_cast<double> (value));
    return text;
}

// The file is written in the same form as the table entries above, so it can replace the data file
// directly. Quotes in patch names are escaped.
void writeReference (const char* fileName)
{
    std::FILE* file = std::fopen (fileName, "w");
    ASSERT_NE (file, nullptr);
    std::fprintf (file, "// Recorded by AudioEquivalence.MatchesRecordedOutputs with KESTRELWAVE_WRITE_AUDIO_REFERENCE set.\n"
                        "// name, output hash, read-out hash, the last sample of channel 0 of the first eight blocks\n");

    for (const auto& patch : makeReferencePatches())
    {
        const auto result = runReferencePatch (patch);
        // PRIx64 gives a portable format for the two 64-bit hashes, padded to 16 hex digits.
        std::fprintf (file, "{ \"%s\", 0x%016" PRIx64 "ull, 0x%016" PRIx64 "ull, {", juce::String (patch.name).replace ("\"", "\\\"").toRawUTF8(),
                      result.outputHash, result.readOutHash);

        for (size_t i = 0; i < result.probes.size(); ++i)
            std::fprintf (file, "%s %sf", i == 0 ? "" : ",", hex (result.probes[i]).c_str());

        std::fprintf (file, " } },\n");
    }

    std::fclose (file);
}
} // namespace

TEST (AudioEquivalence, MatchesRecordedOutputs)
{
    // With the variable set, the test records and skips instead of comparing, so a run that
    // records never reports a mismatch.
    if (const auto* fileName = std::getenv ("KESTRELWAVE_WRITE_AUDIO_REFERENCE"))
    {
        writeReference (fileName);
        GTEST_SKIP() << "recorded into " << fileName;
    }

    // Looking entries up by name means the recorded table need not follow the order of the
    // patches. A duplicate name would collapse into one entry, and the size check below would then
    // fail.
    std::map<std::string, const RecordedReference*> recorded;
    for (const auto& reference : recordedReferences)
        recorded[reference.name] = &reference;

    const auto patches = makeReferencePatches();
    ASSERT_EQ (patches.size(), recorded.size());

    for (const auto& patch : patches)
    {
        SCOPED_TRACE (patch.name);
        const auto found = recorded.find (patch.name);
        ASSERT_NE (found, recorded.end());
        const auto& expected = *found->second;
        const auto result = runReferencePatch (patch);

        for (size_t i = 0; i < result.probes.size(); ++i)
            EXPECT_EQ (hex (result.probes[i]), hex (expected.probes[i])) << "probe " << i << ": " << result.probes[i] << " against " << expected.probes[i];

        EXPECT_EQ (result.outputHash, expected.outputHash) << "output differs";
        EXPECT_EQ (result.readOutHash, expected.readOutHash) << "read-outs differ";
    }
}
