/*
 * Checks that the engine's own XML reader refuses every hostile or malformed text it is given,
 * reads the well-formed documents the product writes exactly as JUCE's reader does, and only opens
 * files that are regular and within a size limit. The refusal test pools shared hostile state and
 * settings texts with local cases and requires both a null result and a non-empty reason for each.
 * The equivalence test saves real processor states and a UI settings element, then parses each
 * with both readers and compares the trees. The file test builds a temporary folder holding a
 * regular file and a named pipe.
 */
#include "StateTestHelpers.h"

#include "engine/ExternalXml.h"
#include "engine/Platform.h"
#include "support/HostileXml.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace kestrelwave;
using statetest::KestrelwaveAudioProcessor;

namespace
{
// Default limits are the ones the product parses with; the cases below show they allow 32 levels
// and 4,096 elements and refuse one more of either.
std::unique_ptr<juce::XmlElement> parse (const std::string& text, const external::XmlLimits& limits = {})
{
    return external::parseXml (text, limits);
}

// A count of zero or less gives an empty string.
std::string repeated (const std::string& piece, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += piece;
    return text;
}

// The XML text of a state block as the processor writes it.
std::string textOf (const juce::MemoryBlock& block)
{
    // The eight bytes before the XML text and the one byte after it are dropped, leaving only the
    // text for the readers to compare.
    return std::string (static_cast<const char*> (block.getData()) + 8, block.getSize() - 9);
}
} // namespace

TEST (ExternalXml, RefusesWhatTheProductNeverWrites)
{
    // Each case is a pair of a description, used in failure messages, and the text to parse.
    std::vector<std::pair<std::string, std::string>> cases = testsupport::hostileStateTexts();

    // Settings cases are prefixed so a failure shows which source they came from.
    for (const auto& settingsCase : testsupport::hostileSettingsTexts())
        cases.push_back ({ "settings: " + settingsCase.first, settingsCase.second });

    // The NUL case passes an explicit length of 24 so the embedded zero byte stays in the string
    // instead of ending the literal early; the depth and count cases sit one past the limits read
    // successfully in the next test.
    const std::vector<std::pair<std::string, std::string>> more {
        { "bare document type", "<!DOCTYPE KestrelwaveV5><KestrelwaveV5/>" },
        { "element declaration", "<KestrelwaveV5><!ELEMENT a ANY></KestrelwaveV5>" },
        { "instruction before the root", "<?xml version=\"1.0\"?><?app x?><KestrelwaveV5/>" },
        { "declaration inside the root", "<KestrelwaveV5><?xml version=\"1.0\"?></KestrelwaveV5>" },
        { "reference to NUL", "<KestrelwaveV5 a=\"&#0;\"/>" },
        { "reference to a surrogate", "<KestrelwaveV5 a=\"&#xD800;\"/>" },
        { "reference beyond Unicode", "<KestrelwaveV5 a=\"&#x110000;\"/>" },
        { "reference without ';'", "<KestrelwaveV5 a=\"&#65\"/>" },
        { "reference with capital X", "<KestrelwaveV5 a=\"&#X41;\"/>" },
        { "bare ampersand in text", "<KestrelwaveV5>a & b</KestrelwaveV5>" },
        { "NUL inside", std::string ("<KestrelwaveV5 a=\"x\0y\"/>", 24) },
        { "not UTF-8", "<KestrelwaveV5 a=\"\xe9t\xe9\"/>" },
        { "33 levels", testsupport::deeplyNested ("KestrelwaveV5", 32) },
        { "4,097 elements", "<KestrelwaveV5>" + repeated ("<a/>", 4096) + "</KestrelwaveV5>" },
        { "257 attributes", "<KestrelwaveV5" + [] { std::string a; for (int i = 0; i < 257; ++i) a += " a" + std::to_string (i) + "=\"\""; return a; }() + "/>" },
        { "larger than any state", "<KestrelwaveV5 a=\"" + std::string (external::largestStateText, 'x') + "\"/>" },
        { "50,000 nested elements", testsupport::deeplyNested ("KestrelwaveV5", 50000) },
        { "comment not closed", "<KestrelwaveV5><!-- x</KestrelwaveV5>" },
        { "CDATA not closed", "<KestrelwaveV5><![CDATA[ x</KestrelwaveV5>" },
        { "start tag not closed", "<KestrelwaveV5 a=\"x>\"" },
        { "end tag without start", "</KestrelwaveV5><KestrelwaveV5/>" },
        { "unbalanced", "<KestrelwaveV5><a></KestrelwaveV5>" },
        { "no element", "just text" },
        { "empty", "" },
    };

    cases.insert (cases.end(), more.begin(), more.end());

    for (const auto& [what, text] : cases)
    {
        juce::String reason;
        // A refusal must also explain itself: a null result with an empty reason fails the test.
        EXPECT_EQ (external::parseXml (text, {}, &reason), nullptr) << what;
        EXPECT_TRUE (reason.isNotEmpty()) << what;
    }
}

TEST (ExternalXml, ReadsElementsAttributesAndReferences)
{
    // Covers an XML declaration, CRLF line ends, comments, all five named entities, single-quoted
    // values, and decimal and hex references up to a four-byte UTF-8 character, plus a duplicated
    // attribute.
    const auto xml = parse ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- note -->\n<Root a=\"&amp;&lt;&gt;&quot;&apos;\" b='&#65;&#x263a;&#x1F3B8;' c=\"1\" c=\"2\">"
                            "text<![CDATA[<raw>]]><Child d=\"\xc3\xbc\"><Inner/></Child><!-- c --><Second/></Root>");
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Root");
    EXPECT_EQ (xml->getStringAttribute ("a"), "&<>\"'");
    EXPECT_EQ (xml->getStringAttribute ("b"), juce::String::fromUTF8 ("A\xe2\x98\xba\xf0\x9f\x8e\xb8"));
    // Three attributes remain, a, b and c, because the second c="2" is dropped.
    EXPECT_EQ (xml->getNumAttributes(), 3) << "an attribute named twice counts once, with its first value";
    EXPECT_EQ (xml->getStringAttribute ("c"), "1");

    // Text, CDATA and comments between the children produce no child elements.
    ASSERT_EQ (xml->getNumChildElements(), 2) << "only elements are kept";
    EXPECT_EQ (xml->getChildElement (0)->getTagName(), "Child");
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("d"), juce::String::fromUTF8 ("\xc3\xbc"));
    EXPECT_NE (xml->getChildElement (0)->getChildByName ("Inner"), nullptr);
    EXPECT_EQ (xml->getChildElement (1)->getTagName(), "Second");

    // 32 levels and 4,096 elements are still read.
    EXPECT_NE (parse (testsupport::deeplyNested ("Root", 31)), nullptr);
    // 4,095 children plus the root make exactly 4,096 elements, the largest count allowed.
    EXPECT_NE (parse ("<Root>" + repeated ("<a/>", 4095) + "</Root>"), nullptr);
}

// What JUCE's writer produces, JUCE's reader and ours read alike: states with every kind of
// character in a name, unknown elements of other versions, and the UI settings file with its line
// ends and wrapped attributes.
TEST (ExternalXml, ReadsEverythingTheProductWritesAsJuceReadIt)
{
    std::vector<std::pair<std::string, std::string>> written;

    // Names with markup characters, control characters, multi-byte and noncharacter UTF-8,
    // surrounding spaces and the empty string exercise every escaping path in JUCE's writer.
    for (const char* name : { "Default", "Seed & \"quotes\" <x> 'y'", "tab\there\nline\rcr", "\x01\x02\x08\x0b\x0c\x1f\x7f",
                              "Gr\xc3\xbc\xc3\x9f" "e \xe2\x80\x94 \xf0\x9f\x8e\xb8", "\xef\xbf\xbe\xef\xbf\xbf", "  spaces  ", "" })
    {
        KestrelwaveAudioProcessor p;
        // Moving each parameter to 0.83 or 0.17, whichever is far from its default, makes every
        // stored value differ from a fresh state.
        for (auto* parameter : p.getParameters())
            parameter->setValueNotifyingHost (parameter->getDefaultValue() < 0.5f ? 0.83f : 0.17f);
        p.setPresetName (juce::String::fromUTF8 (name));
        written.push_back ({ std::string ("state named ") + name, textOf (statetest::saveState (p)) });
    }

    {
        KestrelwaveAudioProcessor p;
        // Unknown attributes and elements must survive a load and save, so the saved text contains
        // structure this version does not define.
        ASSERT_TRUE (statetest::load (p, statetest::makeBlock ("<KestrelwaveV5 futureFlag=\"1\"><Extra a=\"b\"><Inner c=\"&#10;\"/></Extra></KestrelwaveV5>")));
        written.push_back ({ "state with elements of another version", textOf (statetest::saveState (p)) });
    }

    juce::XmlElement settings ("KestrelwaveUI");
    settings.setAttribute ("guiScale", "1.25");
    settings.setAttribute ("windowX", -40);
    settings.setAttribute ("windowY", 1200);
    settings.setAttribute ("someOtherVersionsAttributeWithALongName", juce::String::repeatedString ("v", 80));
    written.push_back ({ "UI settings", settings.toString().toStdString() });

    for (const auto& [what, text] : written)
    {
        // JUCE's reader is the reference; both readers must accept the text before their trees are
        // compared.
        const auto theirs = juce::parseXML (juce::String::fromUTF8 (text.data(), static_cast<int> (text.size())));
        const auto ours = parse (text);
        ASSERT_NE (theirs, nullptr) << what;
        ASSERT_NE (ours, nullptr) << what;
        // Passing false to isEquivalentTo makes attribute order count, so the two trees must match
        // attribute by attribute in sequence.
        EXPECT_TRUE (ours->isEquivalentTo (theirs.get(), false)) << what;
    }
}

TEST (ExternalXml, FilesAreReadOnlyWhenRegularAndSmallEnough)
{
    // The temporary file's path is used only as a fresh folder name, created on the next lines.
    const juce::TemporaryFile folderHolder;
    const auto folder = folderHolder.getFile();
    ASSERT_TRUE (folder.createDirectory());

    const auto regular = folder.getChildFile ("settings.xml");
    ASSERT_TRUE (regular.replaceWithText ("<KestrelwaveUI guiScale=\"1.0\"/>"));
    // The limit of 1,024 is well above this file's size, so the whole text comes back.
    const auto content = platform::readRegularFile (regular, 1024);
    ASSERT_TRUE (content.has_value());
    EXPECT_EQ (content->toString(), "<KestrelwaveUI guiScale=\"1.0\"/>");
    EXPECT_NE (external::parseXmlFile (regular, {}), nullptr);

    // Too large by one byte, a named pipe nobody writes to, a folder, nothing at all: refused at
    // once, with a reason.
    const auto pipe = folder.getChildFile ("pipe.xml");
    // mkfifo creates a named pipe with no writer; a reader that opened and waited on it would
    // block, so refusal must come from the file's type.
    ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);

    // Cases: a limit one byte below the real size, the pipe, a folder, a path that does not exist,
    // and a default juce::File with no path.
    const std::vector<std::pair<juce::File, std::size_t>> refused {
        { regular, regular.getSize() - 1 }, { pipe, 1024 }, { folder, 1024 }, { folder.getChildFile ("missing.xml"), 1024 }, { juce::File(), 1024 }
    };

    for (const auto& [file, limit] : refused)
    {
        juce::String reason;
        // Every refusal has to produce a reason as well as an empty optional.
        EXPECT_FALSE (platform::readRegularFile (file, limit, &reason).has_value()) << file.getFullPathName();
        EXPECT_TRUE (reason.isNotEmpty()) << file.getFullPathName();
    }

    // The file parser must refuse the pipe too, not only the raw reader.
    EXPECT_EQ (external::parseXmlFile (pipe, {}), nullptr);
    folder.deleteRecursively();
}
