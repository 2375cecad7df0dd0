// Writes the seed corpora of the fuzzers: into the first folder, state blocks as a host would store
// them, partial and damaged ones, containers that are broken and texts that once crashed or hung
// the load; into the second (when given), ui_settings.xml contents of the same kinds.
#include "engine/ExternalXml.h"
#include "engine/KestrelwaveAudioProcessor.h"
#include "support/HostileXml.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
using kestrelwave::KestrelwaveAudioProcessor;

// Wraps a text as a state block: a 32-bit magic, a 32-bit length, the UTF-8 bytes and a NUL. A
// lengthField that is not negative is written in place of the true byte count, truncated to 32
// bits.
juce::MemoryBlock container (const juce::String& text, juce::int64 lengthField = -1)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    const auto bytes = text.getNumBytesAsUTF8();
    out.writeInt (static_cast<int> (static_cast<juce::uint32> (lengthField < 0 ? static_cast<juce::int64> (bytes) : lengthField)));
    out.write (text.toRawUTF8(), bytes);
    out.writeByte (0);
    return out.getMemoryBlock();
}

// Attributes must begin with a space, as every caller's do; attributes and children go in
// unchanged, so callers can pass broken or unescaped markup.
juce::String stateXml (const juce::String& attributes, const juce::String& children)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <KestrelwaveV5" + attributes + ">" + children + "</KestrelwaveV5>";
}

// Neither id nor value is escaped, so quotes, angle brackets or entity text land in the XML as
// given.
juce::String param (const juce::String& id, const juce::String& value)
{
    return "<PARAM id=\"" + id + "\" value=\"" + value + "\"/>";
}
} // namespace

// Exits with 2 on a wrong argument count, 1 when a folder cannot be created or any seed failed to
// write, else 0.
int main (int argc, char** argv)
{
    if (argc != 2 && argc != 3)
    {
        std::fprintf (stderr, "usage: %s <state corpus folder> [<UI settings corpus folder>]\n", argv[0]);
        return 2;
    }

    // Empties both variables before JUCE starts and before any processor is built, so nothing
    // built here takes a config folder from the user's environment.
    setenv ("XDG_CONFIG_HOME", "", 1);
    setenv ("HOME", "", 1);

    // Keeps JUCE initialised for every processor built below; it must outlive them all.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    // A relative argument is resolved against the working directory; an absolute one is kept as
    // given.
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (argv[1])));

    if (! folder.createDirectory())
        return 1;

    int attempted = 0, written = 0;
    // Counts each attempt and each success so the exit code reports any seed not written; a later
    // seed with the same name replaces the earlier file.
    const auto write = [&] (const char* name, const juce::MemoryBlock& bytes)
    {
        ++attempted;
        if (folder.getChildFile (name).replaceWithData (bytes.getData(), bytes.getSize()))
            ++written;
    };

    int number = 0;
    juce::MemoryBlock fresh;
    {
        // Each processor is scoped so it is destroyed before the next one is built.
        KestrelwaveAudioProcessor processor;
        processor.getStateInformation (fresh);
    }
    write ("default-state", fresh);

    juce::MemoryBlock edited;
    {
        KestrelwaveAudioProcessor processor;
        for (auto* parameter : processor.getParameters())
            parameter->setValueNotifyingHost (parameter->getDefaultValue() < 0.5f ? 0.8f : 0.2f);
        // Quotes, an ampersand and angle brackets force the saved text to escape the name.
        processor.setPresetName ("Seed & \"quotes\" <x>");
        processor.getStateInformation (edited);
    }
    write ("edited-state", edited);

    // A state holding only some parameters and attributes; the container-damage seeds below reuse
    // it.
    const auto partial = stateXml (" stateVersion=\"3\" presetName=\"Anti-Key C\"",
                                   param ("antiKeyEnabled", "1") + param ("antiKeyCustomMask", "31") + param ("rootNote", "0")
                                       + param ("band0FreqHz", "92.5") + param ("band4FreqHz", "7458.62"));
    write ("partial", container (partial));
    write ("value-missing", container (stateXml ("", "<PARAM id=\"band2Q\"/><PARAM id=\"masterMakeup\"/>")));
    write ("non-finite", container (stateXml ("", param ("masterMakeup", "nan") + param ("band0Gain", "inf") + param ("band1Q", "-inf")
                                                     + param ("band2FreqHz", "1e39") + param ("band3CompRatio", "1e-50"))));
    write ("out-of-range", container (stateXml ("", param ("band0Gain", "100") + param ("band1FreqHz", "5") + param ("rootNote", "-4")
                                                       + param ("band3Mode", "1.4") + param ("antiKeyCustomMask", "99"))));
    write ("unknown-elements", container (stateXml (" futureFlag=\"1\"", param ("band9Gain", "4") + "<Extra a=\"b\"><Inner/></Extra>"
                                                                             + param ("band0Gain", "4") + param ("band0Gain", "-4"))));
    // The length field names 1 MiB while the text is far shorter.
    write ("length-beyond-data", container (partial, 1 << 20));
    write ("text-after-nul", container (partial + juce::String ("\0<garbage/>", 11)));
    // A comment, a CDATA section and entities, with the band value given as a character reference.
    write ("entities", container (stateXml (" presetName=\"&amp;&lt;&#x2014;&#169;\"", "<!-- note --><![CDATA[text]]>" + param ("band0Gain", "&#50;"))));

    // States that once got past the reader: attributes JUCE's tree reader decoded as base64 into
    // blocks of the size their text names, entries of other kinds or repeated PARAMs that reached
    // a parameter or moved the saved bands, and states whose save grew past the reader's limits.
    write ("base64-negative", container (stateXml (" base64:blob=\"-1.\"", "")));
    write ("base64-huge", container (stateXml ("", "<PARAM id=\"band0Gain\" value=\"2\" base64:v=\"2147483647.\"/>")));
    write ("base64-large", container (stateXml (" base64:blob=\"268435456.\"", param ("band0Gain", "3"))));
    // A valid PARAM followed by an element of another kind with the same id and a NaN value.
    write ("other-kind-nan", container (stateXml ("", param ("band0Gain", "1") + "<M id=\"band0Gain\" value=\"nan\"/>")));
    write ("stray-root", container (stateXml ("", "<M id=\"rootNote\" value=\"22\"/>")));
    // rootNote given twice with different values, then a band frequency.
    write ("root-twice", container (stateXml ("", param ("rootNote", "2") + param ("rootNote", "7") + param ("band0FreqHz", "40"))));

    juce::String manyElements, manyAttributes, escapedName, nonAsciiName;
    for (int i = 0; i < 3900; ++i)
        manyElements << "<E/>";
    for (int i = 0; i < 252; ++i)
        manyAttributes << " a" << i << "=\"1\"";
    // The '>' characters go into an attribute value unescaped, which XML allows there.
    for (int i = 0; i < 12000; ++i)
        escapedName << ">";
    for (int i = 0; i < 6000; ++i)
        nonAsciiName << juce::String::fromUTF8 ("\xc3\xa9\xf0\x9f\x8e\xb8");
    write ("many-elements", container (stateXml ("", manyElements)));
    write ("many-attributes", container (stateXml (manyAttributes, "")));
    write ("escaped-name", container (stateXml (" presetName=\"" + escapedName + "\"", "")));
    write ("non-ascii-name", container (stateXml (" presetName=\"" + nonAsciiName + "\"", "")));

    // States users met: a root note given as a fraction, a state near the size cap, texts that are
    // no numbers; and the largest state the product takes.
    number = 0;
    // Each stored text is read as UTF-8 and wrapped; the seeds are numbered from 0 in the list's
    // order.
    for (const auto& used : kestrelwave::testsupport::usedStateTexts())
        write (("used-" + juce::String (number++)).toRawUTF8(), container (juce::String::fromUTF8 (used.text.data(), static_cast<int> (used.text.size()))));

    const std::string padding (249'560, 'a');
    write ("at-the-bound", container ("<KestrelwaveV5 futureData=\"" + juce::String (padding) + "\"><PARAM id=\"band0Gain\" value=\"2\"/></KestrelwaveV5>"));

    // Written by hand instead of with container: the text ends inside a cut multi-byte sequence
    // with no NUL after it, and its raw bytes reach the file unchanged with the length counting
    // exactly them.
    const std::string cutSequence = "<KestrelwaveV5><PARAM id=\"band0Gain\" value=\"6\"/><PARAM id=\"x\xf0\x9f";
    juce::MemoryOutputStream notUtf8;
    notUtf8.writeInt (0x21324356);
    notUtf8.writeInt (static_cast<int> (cutSequence.size()));
    notUtf8.write (cutSequence.data(), cutSequence.size());
    write ("not-utf8", notUtf8.getMemoryBlock());

    auto badMagic = container (partial);
    // Overwrites the first byte of the magic.
    static_cast<char*> (badMagic.getData())[0] = 'W';
    write ("bad-magic", badMagic);

    auto headerOnly = container (partial);
    // Keeps only the 8 bytes of magic and length, dropping the text and the NUL.
    headerOnly.setSize (8);
    write ("header-only", headerOnly);
    write ("length-zero", container (partial, 0));
    // Truncated to 32 bits, 0x80000000 sets the top bit, so a signed read of the length is
    // negative.
    write ("length-negative", container (partial, 0x80000000LL));
    write ("not-xml", container ("not a state at all"));
    write ("wrong-root", container ("<OtherPlugin>" + param ("band0Gain", "6") + "</OtherPlugin>"));
    write ("root-case", container ("<kestrelwavev5>" + param ("band0Gain", "6") + "</kestrelwavev5>"));
    // Removes the 16-character closing tag and the last four characters of the PARAM before it.
    write ("truncated-xml", container (stateXml ("", param ("band0Gain", "6")).dropLastCharacters (20)));

    // Plain XML texts: the fuzzer wraps inputs without the magic in a container of their own.
    const auto text = [&] (const char* name, const juce::String& xml) { write (name, juce::MemoryBlock (xml.toRawUTF8(), xml.getNumBytesAsUTF8())); };
    // Text seeds hold the XML alone, with no magic, length or NUL.
    text ("text-partial", partial);
    text ("text-non-finite", stateXml ("", param ("masterMakeup", "nan") + param ("band0Gain", "-inf") + "<PARAM id=\"band2Q\"/>"));
    // rootNote appears three elements deep and again at the top level.
    text ("text-nested", stateXml (" presetName=\"x\"", "<A><B><C d=\"e\">" + param ("rootNote", "7") + "</C></B></A>" + param ("rootNote", "3")));

    number = 0;
    for (const auto& [what, hostile] : kestrelwave::testsupport::hostileStateTexts())
    {
        juce::ignoreUnused (what);
        const auto hostileText = juce::String::fromUTF8 (hostile.data(), static_cast<int> (hostile.size()));
        const auto name = "hostile-" + juce::String (number++);
        // Each hostile text is written twice under one number, once in a container and once as
        // plain text; its description is not used.
        write ((name + "-block").toRawUTF8(), container (hostileText));
        text ((name + "-text").toRawUTF8(), hostileText);
    }

    // written counts only successes, so a failed seed shows as a smaller number here.
    std::printf ("wrote %d seeds into %s\n", written, folder.getFullPathName().toRawUTF8());

    // The settings seeds share both counters, so a failed write here also makes the exit code 1.
    if (argc == 3)
    {
        const juce::File settingsFolder (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (argv[2])));

        if (! settingsFolder.createDirectory())
            return 1;

        const auto settings = [&] (const juce::String& name, const std::string& content)
        {
            ++attempted;
            if (settingsFolder.getChildFile (name).replaceWithData (content.data(), content.size()))
                ++written;
        };

        juce::XmlElement root ("KestrelwaveUI");
        root.setAttribute ("guiScale", "1.25");
        root.setAttribute ("windowX", -40);
        root.setAttribute ("windowY", 1200);
        // Written as JUCE serialises an element, with a fractional scale, a negative window X and
        // a large Y.
        settings ("as-written", root.toString().toStdString());
        settings ("other-case", "<kestrelwaveui theme=\"dark\" guiScale=\"9\"/>");
        // A root with another name and values that are not plain numbers: an X beyond the signed
        // 32-bit range and a Y with a leading space and a unit.
        settings ("other-root", "<Settings guiScale=\"1.1\" windowX=\"2147483648\" windowY=\" -7px\"/>");
        settings ("escapes", "<?xml version=\"1.0\"?>\r\n<!-- c --><KestrelwaveUI guiScale=\"&#49;.5\" a='&amp;&lt;&quot;' b=\"&#x1F3B8;\"><![CDATA[x]]></KestrelwaveUI>");

        // A file at the size cap, which the window's first write once made one the next start refused.
        const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<KestrelwaveUI guiScale=\"1.0\" pad=\"", tail = "\"/>";
        // Pads so head, padding and tail together are exactly largestSettingsFile bytes.
        settings ("at-the-cap", head + std::string (kestrelwave::external::largestSettingsFile - head.size() - tail.size(), 'a') + tail);

        number = 0;
        for (const auto& [what, hostile] : kestrelwave::testsupport::hostileSettingsTexts())
        {
            juce::ignoreUnused (what);
            settings ("hostile-" + juce::String (number++), hostile);
        }

        std::printf ("wrote UI settings seeds into %s\n", settingsFolder.getFullPathName().toRawUTF8());
    }

    // 0 only when every state and settings seed was written.
    return written == attempted ? 0 : 1;
}
