#include "StateTestHelpers.h"

#include "engine/ExternalXml.h"
#include "engine/RootNote.h"
#include "engine/StateBlockReader.h"
#include "support/HostileXml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace statetest;
using kestrelwave::bandParameterId;

namespace
{
// Gives the processor an undoable step, so tests can see whether a load cleared the history.
void makeUndoableEdit (KestrelwaveAudioProcessor& p)
{
    p.undoManager.beginNewTransaction ("Edit");
    setRaw (p, "band2Gain", -3.0f);
    p.commitParameterChanges();
    p.undoManager.beginNewTransaction();
    ASSERT_TRUE (p.undoManager.canUndo());
}

juce::String stateXml (const juce::String& attributes, const juce::String& children)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <KestrelwaveV5" + attributes + ">" + children + "</KestrelwaveV5>";
}

juce::String paramXml (const juce::String& id, const juce::String& value)
{
    return "<PARAM id=\"" + id + "\" value=\"" + value + "\"/>";
}

// A container around bytes that need not be UTF-8, without the terminating NUL.
juce::MemoryBlock rawTextBlock (const std::string& bytes)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt (static_cast<int> (bytes.size()));
    out.write (bytes.data(), bytes.size());
    return out.getMemoryBlock();
}

// The block as JUCE's VST3 wrapper stores it: followed by eight zero bytes, its private data (a
// binary value tree), the data's size and "JUCEPrivateData".
juce::MemoryBlock withVst3Trailer (juce::MemoryBlock block)
{
    juce::MemoryOutputStream trailer;
    trailer.writeInt64 (0);
    juce::ValueTree privateData ("JUCEPrivateData");
    privateData.setProperty ("Bypass", false, nullptr);
    privateData.writeToStream (trailer);
    trailer.writeInt64 (static_cast<juce::int64> (trailer.getDataSize() - 8));
    trailer << "JUCEPrivateData";
    block.append (trailer.getData(), trailer.getDataSize());
    return block;
}

juce::String blockText (const juce::MemoryBlock& block)
{
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, static_cast<int> (block.getSize()) - 9);
}
} // namespace

TEST (StateBlock, ContainerBytesAndVersionStamps)
{
    KestrelwaveAudioProcessor p;
    const auto block = saveState (p);
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());

    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (bytes[0], 0x56);
    EXPECT_EQ (bytes[1], 0x43);
    EXPECT_EQ (bytes[2], 0x32);
    EXPECT_EQ (bytes[3], 0x21);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), static_cast<juce::uint32> (block.getSize() - 9));
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto text = blockText (block);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <KestrelwaveV5 ")) << text.substring (0, 80);
    EXPECT_FALSE (text.containsChar ('\n'));
    EXPECT_FALSE (text.containsChar ('\r'));

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("pluginVersion"), "6.0.8.1");
    EXPECT_EQ (xml->getStringAttribute ("stateVersion"), "4");
    EXPECT_FALSE (xml->hasAttribute ("presetName"));

    // PARAM children in host order, each with its value.
    int index = 0;
    for (auto* child : xml->getChildIterator())
    {
        ASSERT_LT (index, p.getParameters().size());
        const auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p.getParameters()[index]);
        EXPECT_EQ (child->getTagName(), "PARAM");
        EXPECT_EQ (child->getStringAttribute ("id"), parameter->paramID);
        EXPECT_TRUE (child->hasAttribute ("value"));
        ++index;
    }
    EXPECT_EQ (index, 184);

    // Saving twice gives the same bytes and leaves the live tree without the stamps.
    EXPECT_EQ (saveState (p), block);
    EXPECT_FALSE (p.apvts.state.hasProperty ("pluginVersion"));
    EXPECT_FALSE (p.apvts.state.hasProperty ("stateVersion"));
}

TEST (StateBlock, AllParametersAndTheNameSurviveARoundTrip)
{
    KestrelwaveAudioProcessor source;

    for (auto* parameter : source.getParameters())
    {
        const float defaultValue = parameter->getDefaultValue();
        parameter->setValueNotifyingHost (defaultValue < 0.5f ? 0.75f : 0.25f);
    }
    source.setPresetName ("Bright \"Vox\" <1> & more");
    pumpMessages (20); // the bands follow the new root note

    const auto sourceValues = allRawValues (source);
    KestrelwaveAudioProcessor target;

    for (auto* parameter : target.getParameters())
        ASSERT_NE (raw (target, dynamic_cast<juce::RangedAudioParameter*> (parameter)->paramID),
                   sourceValues.at (dynamic_cast<juce::RangedAudioParameter*> (parameter)->paramID.toStdString()));

    ASSERT_TRUE (load (target, saveState (source)));

    for (const auto& [id, value] : allRawValues (target))
        EXPECT_FLOAT_EQ (value, sourceValues.at (id)) << id;

    EXPECT_EQ (target.getPresetName(), "Bright \"Vox\" <1> & more");
}

TEST (StateBlock, PresetNameDefaultsAndFollowsEveryLoad)
{
    KestrelwaveAudioProcessor p;
    EXPECT_EQ (p.getPresetName(), "Default");

    p.setPresetName ("Warm Bass");
    EXPECT_EQ (p.getPresetName(), "Warm Bass");
    EXPECT_FALSE (p.undoManager.canUndo());
    EXPECT_EQ (juce::parseXML (blockText (saveState (p)))->getStringAttribute ("presetName"), "Warm Bass");

    ASSERT_TRUE (load (p, makeBlock (stateXml (" presetName=\"Airy\"", paramXml ("band0Gain", "1")))));
    EXPECT_EQ (p.getPresetName(), "Airy");

    ASSERT_TRUE (load (p, makeBlock (stateXml ("", paramXml ("band0Gain", "2")))));
    EXPECT_EQ (p.getPresetName(), "Default");
}

// A block carrying another name is byte for byte the block a save after setPresetName gives:
// the name in place when the state has one, appended when not, the stamps after it. The
// processor itself keeps its name and state.
TEST (StateBlock, ABlockWithAnotherNameIsTheSaveUnderThatName)
{
    struct Case
    {
        const char* what;
        juce::String attributes; // of a loaded block; empty for a fresh processor
        const char* setName;     // set before the save when not null
    };

    const Case cases[] = {
        { "fresh, no name", {}, nullptr },
        { "named by setPresetName", {}, "Warm Bass" },
        { "loaded, name among other properties", " first=\"1\" presetName=\"Airy\" pluginVersion=\"1.0\" last=\"z\"", nullptr },
        { "loaded, name last", " stateVersion=\"2\" other=\"o\" presetName=\"Airy\"", nullptr },
        { "loaded, no name", " stateVersion=\"2\" other=\"o\"", nullptr },
    };

    for (const auto& c : cases)
    {
        KestrelwaveAudioProcessor p;

        if (c.attributes.isNotEmpty())
        {
            ASSERT_TRUE (load (p, makeBlock (stateXml (c.attributes, paramXml ("band0Gain", "1"))))) << c.what;
        }

        if (c.setName != nullptr)
            p.setPresetName (c.setName);

        setRaw (p, "band3Gain", -2.5f); // a change not yet written into the tree

        const auto nameBefore = p.getPresetName();
        juce::MemoryBlock withName;
        p.getStateInformationWithName (withName, "New \"Name\" & <more>");
        const auto stateBefore = saveState (p);

        EXPECT_EQ (p.getPresetName(), nameBefore) << c.what;
        EXPECT_EQ (saveState (p), stateBefore) << c.what;
        EXPECT_EQ (p.apvts.state.hasProperty ("presetName"), c.setName != nullptr || c.attributes.contains ("presetName")) << c.what;

        p.setPresetName ("New \"Name\" & <more>");
        EXPECT_EQ (withName, saveState (p)) << c.what << "\n" << blockText (withName) << "\n" << blockText (saveState (p));
    }
}

// Each accepted block is loaded into a processor whose masterMakeup is 3 dB and band1Q 2.0
// before the load, so that "keeps its value" is visible.
TEST (StateBlock, AcceptedBlocksSetOnlyWhatTheyName)
{
    struct Case
    {
        const char* what;
        juce::MemoryBlock block;
        std::vector<std::pair<const char*, float>> expected;
    };

    const auto partial = stateXml (" stateVersion=\"3\"", paramXml ("band0Gain", "6") + paramXml ("rootNote", "9"));
    auto longerThanData = makeBlock (partial, 1 << 20);
    auto textEndsAtNul = makeBlock (partial + juce::String ("\0garbage that is no XML", 23));

    const std::vector<Case> cases {
        { "partial block", makeBlock (partial), { { "band0Gain", 6.0f }, { "rootNote", 9.0f }, { "masterMakeup", 3.0f }, { "band1Q", 2.0f } } },
        { "value attribute missing", makeBlock (stateXml ("", "<PARAM id=\"masterMakeup\"/>")), { { "masterMakeup", 0.0f }, { "band1Q", 2.0f } } },
        { "values outside the range", makeBlock (stateXml ("", paramXml ("band0Gain", "100") + paramXml ("band1FreqHz", "5") + paramXml ("rootNote", "-4"))),
          { { "band0Gain", 24.0f }, { "band1FreqHz", 20.0f }, { "rootNote", 0.0f } } },
        { "choice between indices", makeBlock (stateXml ("", paramXml ("band3Mode", "1.4"))), { { "band3Mode", 1.0f } } },
        { "nan", makeBlock (stateXml ("", paramXml ("masterMakeup", "nan") + paramXml ("band0Gain", "5"))), { { "masterMakeup", 3.0f }, { "band0Gain", 5.0f } } },
        { "inf and -inf", makeBlock (stateXml ("", paramXml ("masterMakeup", "inf") + paramXml ("band1Q", "-inf"))), { { "masterMakeup", 3.0f }, { "band1Q", 2.0f } } },
        { "numbers in every form they are written in", makeBlock (stateXml ("", paramXml ("masterMakeup", "  +2.5 ") + paramXml ("band1Q", ".5") + paramXml ("band0Gain", "7.")
                                                                  + paramXml ("band1Gain", "-1.5e1") + paramXml ("band2Gain", "&#x35;") + paramXml ("band3Gain", "1E+1"))),
          { { "masterMakeup", 2.5f }, { "band1Q", 0.5f }, { "band0Gain", 7.0f }, { "band1Gain", -15.0f }, { "band2Gain", 5.0f }, { "band3Gain", 10.0f } } },
        { "exponent beyond int", makeBlock (stateXml ("", paramXml ("masterMakeup", "1e39809265100") + paramXml ("band1Q", "1e-99999999999") + paramXml ("band0Gain", "-7e0000000000001"))),
          { { "masterMakeup", 3.0f }, { "band1Q", 2.0f }, { "band0Gain", -24.0f } } },
        { "beyond float", makeBlock (stateXml ("", paramXml ("masterMakeup", "1e39") + paramXml ("band1Q", "-1e999"))), { { "masterMakeup", 3.0f }, { "band1Q", 2.0f } } },
        { "unknown ids and elements", makeBlock (stateXml (" futureFlag=\"1\"", paramXml ("band9Gain", "4") + "<Extra a=\"b\"><Inner/></Extra>" + paramXml ("band0Gain", "4"))),
          { { "band0Gain", 4.0f }, { "masterMakeup", 3.0f } } },
        { "attribute given twice", makeBlock (stateXml (" presetName=\"First\" presetName=\"Second\"",
                                                       "<PARAM id=\"band0CompAttack\" value=\"64\" value=\"-24\"/><PARAM id=\"band0Gain\" id=\"band1Gain\" value=\"5\"/>")),
          { { "band0CompAttack", 64.0f }, { "band0Gain", 5.0f }, { "band1Gain", 0.0f } } },
        { "text in other scripts", makeBlock (stateXml (juce::String::fromUTF8 (" presetName=\"Gr\xc3\xbc\xc3\x9f" "e \xe2\x80\x94 \xf0\x9f\x8e\xb8 &#x263A;\""), paramXml ("band0Gain", "2"))),
          { { "band0Gain", 2.0f } } },
        { "comments before and inside the root", makeBlock ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><!-- a <b> --> <KestrelwaveV5>"
                                                           + paramXml ("band0Gain", "7") + "<!-- c --></KestrelwaveV5>"),
          { { "band0Gain", 7.0f } } },
        { "trailer after the NUL, as the VST3 wrapper adds it", withVst3Trailer (makeBlock (partial)), { { "band0Gain", 6.0f }, { "rootNote", 9.0f } } },
        { "length field beyond the data", longerThanData, { { "band0Gain", 6.0f }, { "rootNote", 9.0f } } },
        { "text ends at the first NUL", textEndsAtNul, { { "band0Gain", 6.0f }, { "rootNote", 9.0f } } },
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.what);
        KestrelwaveAudioProcessor p;
        setRaw (p, "masterMakeup", 3.0f);
        setRaw (p, "band1Q", 2.0f);
        makeUndoableEdit (p);

        EXPECT_TRUE (load (p, testCase.block));

        for (const auto& [id, value] : testCase.expected)
            EXPECT_FLOAT_EQ (raw (p, id), value) << id;

        for (const auto& [id, value] : allRawValues (p))
            EXPECT_TRUE (std::isfinite (value)) << id;

        EXPECT_FALSE (p.undoManager.canUndo());
        EXPECT_FALSE (p.undoManager.canRedo());

        // What the next save holds is what was loaded, whatever the instance it goes to.
        KestrelwaveAudioProcessor next;
        setRaw (next, "masterMakeup", -8.0f);
        setRaw (next, "band0CompAttack", 1.0f);
        setRaw (next, "band1Gain", -7.0f);
        ASSERT_TRUE (load (next, saveState (p)));
        EXPECT_EQ (allRawValues (next), allRawValues (p));
        EXPECT_EQ (next.getPresetName(), p.getPresetName());
    }
}

// The tree keeps each value as its parameter holds it, whatever text the state gave: a choice or a
// switch as its index, a value snapped and clamped. The cases load into an instance that already
// holds the value the text stands for, so the parameter does not change on the load (the same
// preset loaded twice); the save must still hold what the parameter and the audio use.
TEST (StateBlock, TheTreeKeepsEachValueAsItsParameterHoldsIt)
{
    struct Case
    {
        const char* id;
        const char* text;
        float held;
    };

    const Case cases[] = {
        { "rootNote", "0.6", 1.0f },        { "rootNote", "10.6", 11.0f },  { "band3Mode", "1.4", 1.0f },
        { "band0Enabled", "0.7", 1.0f },    { "band0Solo", "0.3", 0.0f },   { "antiKeyCustomMask", "29.6", 30.0f },
        { "band0Gain", "2.34", 2.3f },      { "band1FreqHz", "5", 20.0f },  { "masterDryWet", "1.5", 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " = " + c.text);
        KestrelwaveAudioProcessor p;
        setRaw (p, c.id, c.held);
        pumpMessages (20); // a new root note moves the bands first
        const auto before = allRawValues (p);
        ASSERT_NEAR (raw (p, c.id), c.held, 1.0e-5f);

        const auto block = makeBlock (stateXml ("", paramXml (c.id, c.text)));

        for (int load = 0; load < 2; ++load)
        {
            ASSERT_TRUE (statetest::load (p, block));
            EXPECT_EQ (allRawValues (p), before);
            EXPECT_EQ (static_cast<float> (kestrelwave::findParameterEntry (p.apvts.state, c.id).getProperty ("value")), raw (p, c.id));
        }

        // Saved and loaded elsewhere: the same root, the same bands, the same values.
        KestrelwaveAudioProcessor next;
        ASSERT_TRUE (statetest::load (next, saveState (p)));
        expectSameValues (allRawValues (next), before);
    }
}

// A PARAM value that is not a number leaves its parameter as it was. The instance holds values
// other than the defaults and other than what the texts start with.
TEST (StateBlock, AValueThatIsNoNumberLeavesItsParameterAsItWas)
{
    const std::pair<const char*, const char*> texts[] = {
        { "band0FreqHz", "C#" }, { "band1Q", "abc" },      { "band0Enabled", "0x10" }, { "band2Enabled", "\xef\xbc\x95" },
        { "band3Enabled", "e5" }, { "masterMakeup", "2.5dB" }, { "band2Gain", "" },      { "band3Gain", "1e" },
        { "band4Gain", "." },    { "band1Gain", "- 3" },    { "band0Gain", "3 4" },     { "band4Enabled", "1,0" },
    };

    KestrelwaveAudioProcessor p;
    const std::pair<const char*, float> held[] = { { "band0FreqHz", 100.0f }, { "band1Q", 2.0f },    { "masterMakeup", 3.0f }, { "band2Gain", -3.0f },
                                                   { "band3Gain", 4.0f },      { "band4Gain", -4.0f }, { "band1Gain", 5.0f },    { "band0Gain", 6.0f },
                                                   { "band4Enabled", 0.0f } };
    for (const auto& [id, value] : held)
        setRaw (p, id, value);

    const auto before = allRawValues (p);
    juce::String children;
    for (const auto& [id, text] : texts)
        children += paramXml (id, juce::String::fromUTF8 (text));

    ASSERT_TRUE (load (p, makeBlock (stateXml ("", children))));
    EXPECT_EQ (allRawValues (p), before);

    for (const auto& [id, text] : texts)
        EXPECT_EQ (static_cast<float> (kestrelwave::findParameterEntry (p.apvts.state, id).getProperty ("value")), raw (p, id)) << id;

    KestrelwaveAudioProcessor next;
    ASSERT_TRUE (load (next, saveState (p)));
    expectSameValues (allRawValues (next), before);
}

TEST (StateBlock, RejectedBlocksChangeNothing)
{
    const auto good = stateXml ("", paramXml ("band0Gain", "6"));
    auto badMagic = makeBlock (good);
    static_cast<char*> (badMagic.getData())[0] = 'X';
    auto truncatedHeader = makeBlock (good);
    truncatedHeader.setSize (8);

    const std::vector<std::pair<const char*, juce::MemoryBlock>> cases {
        { "empty", juce::MemoryBlock() },
        { "header only", truncatedHeader },
        { "wrong magic", badMagic },
        { "length zero", makeBlock (good, 0) },
        { "length 2^31", makeBlock (good, 0x80000000LL) },
        { "length 2^32 - 1", makeBlock (good, 0xffffffffLL) },
        { "no XML", makeBlock ("this is not a state") },
        { "text is empty", makeBlock ("") },
        { "declaration only", makeBlock ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") },
        { "other root", makeBlock ("<OtherPlugin>" + paramXml ("band0Gain", "6") + "</OtherPlugin>") },
        { "root differs in case", makeBlock ("<kestrelwaveV5>" + paramXml ("band0Gain", "6") + "</kestrelwaveV5>") },
        { "older state type", makeBlock ("<KestrelwaveV4>" + paramXml ("band0Gain", "6") + "</KestrelwaveV4>") },
        { "processing instruction before the root", makeBlock ("<?xml version=\"1.0\"?><?app x?><KestrelwaveV5>" + paramXml ("band0Gain", "6") + "</KestrelwaveV5>") },
        { "processing instruction inside the root", makeBlock (stateXml ("", "<?pi x?>text" + paramXml ("band0Gain", "6"))) },
        { "processing instruction inside an element", makeBlock (stateXml ("", "<Extra><?xml version=\"1.0\"?>a</Extra>" + paramXml ("band0Gain", "6"))) },
        { "not UTF-8", rawTextBlock (std::string ("<KestrelwaveV5 presetName=\"\xe9t\xe9\">") + "<PARAM id=\"band0Gain\" value=\"6\"/></KestrelwaveV5>") },
        { "overlong UTF-8", rawTextBlock ("<KestrelwaveV5><PAR\xc1\xb2\xdf\x96" "d=\"x\"/>" + paramXml ("band0Gain", "6").toStdString() + "</KestrelwaveV5>") },
        { "UTF-16 surrogate in UTF-8", rawTextBlock ("<KestrelwaveV5 presetName=\"\xed\xa0\x80\">" + paramXml ("band0Gain", "6").toStdString() + "</KestrelwaveV5>") },
        { "reference to a surrogate", makeBlock (stateXml (" presetName=\"&#xD800;\"", paramXml ("band0Gain", "6"))) },
        { "reference beyond Unicode", makeBlock (stateXml ("", "<Extra a=\"&#1114112;\"/>" + paramXml ("band0Gain", "6"))) },
        { "hexadecimal reference without ';'", makeBlock (stateXml (" presetName=\"a&#x\"", paramXml ("band0Gain", "6"))) },
        { "reference at the very end", rawTextBlock ("<KestrelwaveV5><PARAM id=\"band0Gain\" value=\"6\"/>&#x") },
        { "reference too long for a code point", makeBlock (stateXml (" presetName=\"&#99999999999;\"", paramXml ("band0Gain", "6"))) },
        { "UTF-8 sequence cut by the end", rawTextBlock ("<KestrelwaveV5><PARAM id=\"band0Gain\" value=\"6\"/><PARAM id=\"x\xf0\x9f") },
    };

    auto allCases = cases;
    const auto hostile = kestrelwave::testsupport::hostileStateTexts();

    for (const auto& [what, text] : hostile)
        allCases.push_back ({ what.c_str(), makeBlock (juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()))) });

    // 50,000 levels (350 kB): larger than any state; 200 levels of a state within the size.
    allCases.push_back ({ "50,000 nested elements", rawTextBlock (kestrelwave::testsupport::deeplyNested ("KestrelwaveV5", 50000)) });
    allCases.push_back ({ "200 nested elements", rawTextBlock (kestrelwave::testsupport::deeplyNested ("KestrelwaveV5", 200)) });

    for (const auto& [what, block] : allCases)
    {
        SCOPED_TRACE (what);
        KestrelwaveAudioProcessor p;
        setRaw (p, "masterMakeup", 3.0f);
        p.setPresetName ("Kept");
        makeUndoableEdit (p);

        const auto before = allRawValues (p);
        const auto treeBefore = p.apvts.copyState().toXmlString();

        EXPECT_FALSE (load (p, block));
        p.setStateInformation (block.getData(), static_cast<int> (block.getSize()));

        EXPECT_EQ (allRawValues (p), before);
        EXPECT_EQ (p.apvts.copyState().toXmlString(), treeBefore);
        EXPECT_EQ (p.getPresetName(), "Kept");
        EXPECT_TRUE (p.undoManager.canUndo());
        EXPECT_EQ (p.undoManager.getUndoDescription(), "Edit");
    }
}

// A save after a partial load must carry every parameter's value: a parameter that the block did
// not name, or named without a value, must not fall back to its default in the next instance.
TEST (StateBlock, SaveAfterAPartialLoadKeepsEveryValue)
{
    KestrelwaveAudioProcessor p;
    setRaw (p, "masterMakeup", 3.0f);
    setRaw (p, "band4LimCeiling", -6.0f);
    p.commitParameterChanges();

    ASSERT_TRUE (load (p, makeBlock (stateXml ("", paramXml ("band0Gain", "6") + "<PARAM id=\"band2Q\"/>" + paramXml ("band1Gain", "nan")))));

    for (auto child : p.apvts.state)
    {
        if (! child.hasType ("PARAM"))
            continue;

        const auto id = child.getProperty ("id").toString();
        ASSERT_TRUE (child.hasProperty ("value")) << id;
        EXPECT_FLOAT_EQ (static_cast<float> (child.getProperty ("value")), raw (p, id)) << id;
    }

    KestrelwaveAudioProcessor next;
    setRaw (next, "masterMakeup", -9.0f);
    setRaw (next, "band4LimCeiling", -20.0f);
    setRaw (next, "band2Q", 5.0f);
    ASSERT_TRUE (load (next, saveState (p)));

    EXPECT_EQ (allRawValues (next), allRawValues (p));
    EXPECT_FLOAT_EQ (raw (next, "masterMakeup"), 3.0f);
    EXPECT_FLOAT_EQ (raw (next, "band4LimCeiling"), -6.0f);
    EXPECT_FLOAT_EQ (raw (next, "band2Q"), raw (KestrelwaveAudioProcessor(), "band2Q"));
}

TEST (StateBlock, UnknownElementsAreSavedAgain)
{
    KestrelwaveAudioProcessor p;
    ASSERT_TRUE (load (p, makeBlock (stateXml (" futureFlag=\"yes\"", paramXml ("band9Gain", "4") + "<Extra a=\"b\"><Inner c=\"d\"/></Extra>"))));

    const auto xml = juce::parseXML (blockText (saveState (p)));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("futureFlag"), "yes");

    auto* extra = xml->getChildByName ("Extra");
    ASSERT_NE (extra, nullptr);
    EXPECT_EQ (extra->getStringAttribute ("a"), "b");
    ASSERT_NE (extra->getChildByName ("Inner"), nullptr);

    bool foundUnknown = false;
    int known = 0;
    for (auto* child : xml->getChildWithTagNameIterator ("PARAM"))
    {
        if (child->getStringAttribute ("id") == "band9Gain")
            foundUnknown = child->getStringAttribute ("value") == "4";
        else
            ++known;
    }
    EXPECT_TRUE (foundUnknown);
    EXPECT_EQ (known, 184);
}

TEST (StateBlock, LoadSetsTheStoredBandFrequenciesWithoutTransposing)
{
    KestrelwaveAudioProcessor p;
    setRaw (p, "band0FreqHz", 40.0f);

    const auto block = makeBlock (stateXml ("", paramXml ("rootNote", "2") + paramXml ("band0FreqHz", "50") + paramXml ("band3FreqHz", "300")));
    ASSERT_TRUE (load (p, block));
    pumpMessages();

    EXPECT_FLOAT_EQ (bandFreq (p, 0), 50.0f);
    EXPECT_FLOAT_EQ (bandFreq (p, 3), 300.0f);
    EXPECT_EQ (p.lastRootNote.load(), 2);
    EXPECT_FALSE (p.hasHostFollowUpsWaiting());
    EXPECT_FALSE (p.isLoadingState.load());

    // The next change transposes from the loaded root: D to E is two semitones.
    setRaw (p, "rootNote", 4.0f);
    pumpMessages();
    EXPECT_NEAR (bandFreq (p, 0), 50.0 * std::pow (2.0, 2.0 / 12.0), 1.0e-3);
}

namespace
{
// The save of p, loaded into an instance whose every value differs, gives p's values and name,
// and that instance's own save gives them again: a loaded state survives any number of saves.
void expectSavesLoadAgainUnchanged (KestrelwaveAudioProcessor& p)
{
    for (const auto& [id, value] : allRawValues (p))
        ASSERT_TRUE (std::isfinite (value)) << id;

    auto block = saveState (p);
    EXPECT_LT (block.getSize(), 64u * 1024u);

    for (int generation = 0; generation < 2; ++generation)
    {
        SCOPED_TRACE ("save " + std::to_string (generation + 1));
        KestrelwaveAudioProcessor next;

        for (auto* parameter : next.getParameters())
            parameter->setValueNotifyingHost (parameter->getDefaultValue() < 0.5f ? 0.8f : 0.2f);

        ASSERT_TRUE (load (next, block));
        EXPECT_EQ (allRawValues (next), allRawValues (p));
        EXPECT_EQ (next.getPresetName(), p.getPresetName());
        block = saveState (next);
    }
}

juce::String repeated (const juce::String& piece, int times)
{
    juce::String text;
    text.preallocateBytes (static_cast<size_t> (piece.getNumBytesAsUTF8() * times) + 1);

    for (int i = 0; i < times; ++i)
        text += piece;

    return text;
}
} // namespace

// Attributes are text as they stand: JUCE's tree reader would decode "base64:" ones into blocks
// sized by the text ("-1." threw std::bad_alloc, "268435456." made every save 358 MB).
TEST (StateBlock, AttributesAreKeptAsTextAndNeverDecoded)
{
    for (const auto* length : { "-1.", "2147483647.", "268435456.", "16.AAAA" })
    {
        SCOPED_TRACE (length);
        KestrelwaveAudioProcessor p;
        setRaw (p, "masterMakeup", 3.0f);

        const auto attribute = juce::String (" base64:blob=\"") + length + "\"";
        ASSERT_TRUE (load (p, makeBlock (stateXml (attribute, "<PARAM id=\"band0Gain\" value=\"4\"" + attribute + "/>"))));
        EXPECT_FLOAT_EQ (raw (p, "band0Gain"), 4.0f);
        EXPECT_FLOAT_EQ (raw (p, "masterMakeup"), 3.0f);
        EXPECT_EQ (p.apvts.state.getProperty ("base64:blob").toString(), length);

        expectSavesLoadAgainUnchanged (p);
        EXPECT_TRUE (blockText (saveState (p)).contains (attribute));
    }
}

// Only the first PARAM entry of a parameter reaches it, and the save's root move reads that same
// entry: nothing else in a state can set a parameter or move the bands a save holds.
TEST (StateBlock, OnlyTheFirstParamEntryOfAParameterCounts)
{
    struct Case
    {
        const char* what;
        juce::String children;
        std::vector<std::pair<const char*, float>> expected;
    };

    const std::vector<Case> cases {
        { "NaN in an element of another kind after the PARAM", paramXml ("band0Gain", "1") + "<M id=\"band0Gain\" value=\"nan\"/>", { { "band0Gain", 1.0f } } },
        { "an element of another kind alone", "<M id=\"band0Gain\" value=\"-7\"/><Extra id=\"masterMakeup\" value=\"5\"><PARAM id=\"band1Gain\" value=\"3\"/></Extra>",
          { { "band0Gain", 0.0f }, { "masterMakeup", 0.0f }, { "band1Gain", 0.0f } } },
        { "a stray root note", "<M id=\"rootNote\" value=\"22\"/>", { { "rootNote", 0.0f }, { "band0FreqHz", 32.703f } } },
        { "a stray root note before the PARAM", "<M id=\"rootNote\" value=\"7\"/>" + paramXml ("rootNote", "2"), { { "rootNote", 2.0f }, { "band0FreqHz", 32.703f } } },
        { "the root note twice", paramXml ("rootNote", "2") + paramXml ("rootNote", "7") + paramXml ("band0FreqHz", "40"),
          { { "rootNote", 2.0f }, { "band0FreqHz", 40.0f } } },
        { "a gain twice, the second not finite", paramXml ("band0Gain", "5") + paramXml ("band0Gain", "nan"), { { "band0Gain", 5.0f } } },
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.what);
        KestrelwaveAudioProcessor p;

        ASSERT_TRUE (load (p, makeBlock (stateXml ("", testCase.children))));

        for (const auto& [id, value] : testCase.expected)
            EXPECT_NEAR (raw (p, id), value, 1.0e-3f) << id;

        // Exactly one entry of each parameter is left, a PARAM, and nothing that would attach.
        for (const auto& [id, value] : allRawValues (p))
        {
            int entries = 0;

            for (const auto& child : p.apvts.state)
                if (child.getProperty ("id").toString() == juce::String (id))
                    entries += child.hasType ("PARAM") ? 1 : 100;

            EXPECT_EQ (entries, 1) << id;
        }

        expectSavesLoadAgainUnchanged (p);
    }
}

// A state is taken only when its save loads again: whatever grows on the way out (escapes, the
// version stamps, an entry for each parameter the block left out) must stay inside the reader's
// limits, or the host's project and the undo history would hold blocks that no load accepts.
TEST (StateBlock, AStateWhoseSaveWouldBeRefusedIsRefused)
{
    const auto attributes = [] (int count)
    {
        juce::String text;
        for (int i = 0; i < count; ++i)
            text << " a" << i << "=\"1\"";
        return text;
    };

    const auto nonAscii = juce::String::fromUTF8 ("\xc3\xa9");

    struct Case
    {
        const char* what;
        juce::String refused, accepted;
    };

    const std::vector<Case> cases {
        { "elements: the save adds a PARAM per parameter left out",
          stateXml ("", repeated ("<E/>", 4000)), stateXml ("", repeated ("<E/>", 3900)) },
        { "root attributes: the save adds the versions and a name",
          stateXml (attributes (255), ""), stateXml (attributes (253), "") },
        { "escaped '>' in the preset name",
          stateXml (" presetName=\"" + repeated (">", 100000) + "\"", ""), stateXml (" presetName=\"" + repeated (">", 50000) + "\"", "") },
        { "non-ASCII preset name written as references",
          stateXml (" presetName=\"" + repeated (nonAscii, 50000) + "\"", ""), stateXml (" presetName=\"" + repeated (nonAscii, 20000) + "\"", "") },
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.what);
        KestrelwaveAudioProcessor p;
        setRaw (p, "masterMakeup", 3.0f);
        p.setPresetName ("Kept");
        const auto before = allRawValues (p);

        const auto refusedBlock = makeBlock (testCase.refused), acceptedBlock = makeBlock (testCase.accepted);
        EXPECT_FALSE (kestrelwave::isLoadableStateBlock (refusedBlock.getData(), static_cast<int> (refusedBlock.getSize())));
        EXPECT_TRUE (kestrelwave::isLoadableStateBlock (acceptedBlock.getData(), static_cast<int> (acceptedBlock.getSize())));

        EXPECT_FALSE (load (p, refusedBlock));
        EXPECT_EQ (allRawValues (p), before);
        EXPECT_EQ (p.getPresetName(), "Kept");

        ASSERT_TRUE (load (p, acceptedBlock));
        EXPECT_FLOAT_EQ (raw (p, "masterMakeup"), 3.0f);

        // The accepted one saves into a block that loads again, also under the longest name a
        // preset file can give it.
        p.setPresetName (repeated (nonAscii, 127));
        auto block = saveState (p);
        KestrelwaveAudioProcessor next;
        EXPECT_TRUE (load (next, block));
        EXPECT_EQ (next.getPresetName(), p.getPresetName());
    }
}

namespace
{
juce::MemoryBlock withUnknownAttribute (int length)
{
    const std::string text = "<KestrelwaveV5 futureData=\"" + std::string (static_cast<size_t> (length), 'a') + "\">"
                           + paramXml ("band0Gain", "2").toStdString() + "</KestrelwaveV5>";
    return rawTextBlock (text);
}

// Gives every parameter but the root note the value with the longest text its range allows, as far
// as a sweep over the range and the smallest magnitudes finds one: the save at its largest.
void holdLongestTexts (KestrelwaveAudioProcessor& p)
{
    for (auto* parameter : p.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);

        if (ranged->paramID == kestrelwave::ids::rootNote)
            continue;

        std::vector<float> candidates { -9.87654e-5f, -1.234567e-5f, 1.234567e-5f, 9.87654e-5f };
        for (int step = 0; step <= 1000; ++step)
            candidates.push_back (ranged->convertFrom0to1 (static_cast<float> (step) / 1000.0f));

        float longest = 0.0f;
        int longestLength = -1;

        for (const auto candidate : candidates)
        {
            const auto held = ranged->convertFrom0to1 (ranged->convertTo0to1 (candidate));
            const auto length = juce::var (static_cast<double> (held)).toString().length();

            if (length > longestLength)
            {
                longest = candidate;
                longestLength = length;
            }
        }

        setRaw (p, ranged->paramID, longest);
    }
}
} // namespace

// Every state the product accepts saves into a block that loads again, after any edit a window or
// a host can make and under any name the preset bar gives it; and whether a state is accepted
// depends on the state alone, not on the values the instance holds when it loads it.
TEST (StateBlock, AnAcceptedStateStaysLoadableAfterAnyEditAndTheVerdictIsTheStatesAlone)
{
    // The longest unknown attribute accepted.
    int accepted = 0, refused = static_cast<int> (kestrelwave::external::largestStateText);
    const auto loadable = [] (const juce::MemoryBlock& block) { return kestrelwave::isLoadableStateBlock (block.getData(), static_cast<int> (block.getSize())); };
    ASSERT_TRUE (loadable (withUnknownAttribute (accepted)));
    ASSERT_FALSE (loadable (withUnknownAttribute (refused)));

    while (refused - accepted > 1)
    {
        const auto middle = (accepted + refused) / 2;
        (loadable (withUnknownAttribute (middle)) ? accepted : refused) = middle;
    }

    const auto longestName = repeated ("\"", 255); // each written as "&quot;"

    for (const bool holdingLongestTexts : { false, true })
    {
        SCOPED_TRACE (holdingLongestTexts ? "loaded by an instance holding the longest values" : "loaded by a fresh instance");
        KestrelwaveAudioProcessor p;

        if (holdingLongestTexts)
        {
            holdLongestTexts (p);
            p.setPresetName (longestName);
        }

        EXPECT_FALSE (load (p, withUnknownAttribute (refused)));
        ASSERT_TRUE (load (p, withUnknownAttribute (accepted)));

        // Every value at its longest text, then five knobs moved, saved with the longest name.
        holdLongestTexts (p);
        for (int band = 0; band < 5; ++band)
            setRaw (p, bandParameterId (band, "Gain"), -23.9f + static_cast<float> (band));

        juce::MemoryBlock asPreset;
        p.getStateInformationWithName (asPreset, longestName);

        for (const auto& block : { saveState (p), asPreset })
        {
            KestrelwaveAudioProcessor next;
            ASSERT_TRUE (load (next, block));
            expectSameValues (allRawValues (next), allRawValues (p));
            EXPECT_TRUE (load (next, saveState (next)));
        }
    }
}
