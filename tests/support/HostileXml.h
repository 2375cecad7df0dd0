#pragma once

// XML texts that crashed, hung or flooded the product's readers before they went through its XML
// checks: kept as regression cases and as fuzzing seeds.
#include <string>
#include <utility>
#include <vector>

namespace kestrelwave::testsupport
{
// "<a>" nested `levels` deep inside the given root.
inline std::string deeplyNested (const std::string& root, int levels, const std::string& attributes = {})
{
    std::string text = "<" + root + attributes + ">";
    text.reserve (text.size() + static_cast<size_t> (levels) * 7 + root.size() + 3);

    for (int i = 0; i < levels; ++i)
        text += "<a>";

    for (int i = 0; i < levels; ++i)
        text += "</a>";

    return text + "</" + root + ">";
}

// State texts (the XML of a block, without its container).
inline std::vector<std::pair<std::string, std::string>> hostileStateTexts()
{
    return {
        { "entity recursion", "<!DOCTYPE KestrelwaveV5 [<!ENTITY a \"&xa;\">]><KestrelwaveV5 presetName=\"&a;\"/>" },
        { "entity expansion", "<!DOCTYPE KestrelwaveV5 [<!ENTITY e \"ab;c&\">]><KestrelwaveV5 presetName=\"&e;\"/>" },
        { "entity expansion, second form", "<!DOCTYPE KestrelwaveV5 [<!ENTITY e \"&e;&e;\">]><KestrelwaveV5 presetName=\"&e;\"/>" },
        { "billion laughs",
          "<?xml version=\"1.0\"?><!DOCTYPE KestrelwaveV5 [<!ENTITY l0 \"ha\"><!ENTITY l1 \"&l0;&l0;&l0;&l0;&l0;&l0;&l0;&l0;&l0;&l0;\">"
          "<!ENTITY l2 \"&l1;&l1;&l1;&l1;&l1;&l1;&l1;&l1;&l1;&l1;\"><!ENTITY l3 \"&l2;&l2;&l2;&l2;&l2;&l2;&l2;&l2;&l2;&l2;\">]>"
          "<KestrelwaveV5 presetName=\"&l3;\"/>" },
        { "external entity", "<!DOCTYPE KestrelwaveV5 [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><KestrelwaveV5 presetName=\"&x;\"/>" },
        { "undeclared entity", "<KestrelwaveV5 presetName=\"&a;\"/>" },
        { "5,000 nested elements", deeplyNested ("KestrelwaveV5", 5000) },
        { "instruction followed by text", "<KestrelwaveV5 presetName=\"x\"><?pi?>text</KestrelwaveV5>" },
        { "reference cut off at the end", "<KestrelwaveV5 presetName=\"x\">&#x" },
        // Found by fuzzing the reader as it was: JUCE's reader spent minutes on these 529 bytes.
        { "unclosed elements and stray declarations",
          "<?xml version=\"1.0\" encoding=\"UTF-<!--8\"?> <KestrelwaveV4 p9999999999999999999999999999999999999"
          "9999999resinfame=\"x\"><A><B><C d=\"e\"><<PARAM id=\"rootNoteTF-<!--8\"?> <KestrelwaveV4 p9999999999"
          "99999999999999999?xml version=\"1.0\" encoding=\"UTF-8\"?> <KestrelwaveV5 presetName=\"x\"><A><B><C "
          "d=\"e\"><PARAM i=d\"rootNote\" value=\"9999trelwaveV4 p999999999999999999999999999?xml version=\"1.0"
          "\" encoding=\"UTF-8\"?> <KestrelwaveV5 presetName=\"x\"><A><B><C d=\"e\"><PARAM i=d\"rootNotwaveVte"
          "\"<?xml version=\"1.0\" encoding=\"UTF-8\"?> value5>=\"3\"/></Kestr" },
    };
}

// State texts that the reader once let through to harm: attributes JUCE's tree reader decoded as
// base64 into blocks of the size their text names (an abort, gigabytes, a 358 MB save); entries
// that are no PARAM, or a second PARAM, reaching a parameter (NaN) or moving the bands a save
// holds; and states whose save grew past the reader's limits, so that it never loaded again.
// The first kind loads, harmlessly; a state whose save would not load is refused.
struct CraftedState
{
    std::string what, text;
    bool accepted;
};

inline std::vector<CraftedState> craftedStateTexts()
{
    const auto repeat = [] (const std::string& piece, int times)
    {
        std::string text;
        for (int i = 0; i < times; ++i)
            text += piece;
        return text;
    };

    std::string attributes;
    for (int i = 0; i < 255; ++i)
        attributes += " a" + std::to_string (i) + "=\"1\"";

    return {
        { "base64 attribute of length -1", "<KestrelwaveV5 base64:blob=\"-1.\"/>", true },
        { "base64 attribute of length 2^31 - 1", "<KestrelwaveV5 base64:blob=\"2147483647.\"/>", true },
        { "base64 attribute of length 2^28 on a PARAM",
          "<KestrelwaveV5><PARAM id=\"band0Gain\" value=\"2\" base64:blob=\"268435456.\"/></KestrelwaveV5>", true },
        { "NaN in an element that is no PARAM",
          "<KestrelwaveV5><PARAM id=\"band0Gain\" value=\"1\"/><M id=\"band0Gain\" value=\"nan\"/></KestrelwaveV5>", true },
        { "a stray root note", "<KestrelwaveV5><M id=\"rootNote\" value=\"22\"/></KestrelwaveV5>", true },
        { "the root note twice",
          "<KestrelwaveV5><PARAM id=\"rootNote\" value=\"2\"/><PARAM id=\"rootNote\" value=\"7\"/></KestrelwaveV5>", true },
        { "4096 elements", "<KestrelwaveV5>" + repeat ("<E/>", 4095) + "</KestrelwaveV5>", false },
        { "255 root attributes", "<KestrelwaveV5" + attributes + "/>", false },
        { "100 kB of '>' in the preset name", "<KestrelwaveV5 presetName=\"" + repeat (">", 100000) + "\"/>", false },
        { "non-ASCII preset name", "<KestrelwaveV5 presetName=\"" + repeat ("\xc3\xa9", 50000) + "\"/>", false },
    };
}

// States as users met them, each one accepted: a preset from a collaborator, a project reopened,
// the same preset loaded twice. Loaded into an instance that holds `before` (set as a host or the
// window sets values), once and again, each leaves the instance holding `after` and the bands
// where they were; after five knobs move, its save, also as a preset under a long name, loads
// again with the same values. Before they were mended: a root note given as a fraction saved the
// bands a semitone off; a state near the size cap gave saves the next load refused; texts that
// are no number set parameters.
struct UsedState
{
    std::string what, text;
    std::vector<std::pair<std::string, float>> before, after;
};

inline std::vector<UsedState> usedStateTexts()
{
    return {
        { "a root note given as a fraction, loaded on C#", "<KestrelwaveV5><PARAM id=\"rootNote\" value=\"0.6\"/></KestrelwaveV5>",
          { { "rootNote", 1.0f } }, { { "rootNote", 1.0f } } },
        { "a state of which 245,940 bytes are unknown",
          "<KestrelwaveV5 futureData=\"" + std::string (245'940, 'x') + "\"><PARAM id=\"masterMakeup\" value=\"2\"/></KestrelwaveV5>",
          { { "masterMakeup", -3.0f } }, { { "masterMakeup", 2.0f } } },
        { "texts that are no numbers",
          "<KestrelwaveV5><PARAM id=\"band0FreqHz\" value=\"C#\"/><PARAM id=\"band1Q\" value=\"abc\"/><PARAM id=\"band0Enabled\" value=\"0x10\"/>"
          "<PARAM id=\"band2Enabled\" value=\"\xef\xbc\x95\"/><PARAM id=\"band3Enabled\" value=\"e5\"/></KestrelwaveV5>",
          { { "band0FreqHz", 100.0f }, { "band1Q", 2.0f } },
          { { "band0FreqHz", 100.0f }, { "band1Q", 2.0f }, { "band0Enabled", 1.0f }, { "band2Enabled", 1.0f }, { "band3Enabled", 1.0f } } },
    };
}

// The five knobs a user moves after loading one of them, with the values they are moved to.
inline std::vector<std::pair<std::string, float>> fiveKnobMoves()
{
    return { { "band0Gain", 3.5f }, { "band1Gain", -7.2f }, { "band2Gain", 11.9f }, { "band3Gain", -0.4f }, { "band4Gain", 6.1f } };
}

// ui_settings.xml contents.
inline std::vector<std::pair<std::string, std::string>> hostileSettingsTexts()
{
    return {
        { "entity recursion", "<!DOCTYPE KestrelwaveUI [<!ENTITY a \"&xa;\">]><KestrelwaveUI guiScale=\"&a;\"/>" },
        { "entity expansion", "<!DOCTYPE KestrelwaveUI [<!ENTITY e \"ab;c&\">]><KestrelwaveUI guiScale=\"&e;\"/>" },
        { "5,000 nested elements", deeplyNested ("KestrelwaveUI", 5000, " guiScale=\"1.0\"") },
        { "instruction followed by text", "<KestrelwaveUI guiScale=\"1.0\"><?pi?>text</KestrelwaveUI>" },
        { "reference cut off at the end", "<KestrelwaveUI guiScale=\"1.0\">&#x" },
    };
}
} // namespace kestrelwave::testsupport
