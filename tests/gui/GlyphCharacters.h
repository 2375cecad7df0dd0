#pragma once

// The recording graphics contexts receive glyph numbers, not characters. This finds the character
// a glyph stands for by asking the typeface for the glyphs of the printable ASCII characters and
// the few others the interface writes, once per typeface.
#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

namespace kestrelwave::testing
{
class GlyphCharacters
{
public:
    juce::String characterOf (const juce::Font& font, int glyphNumber)
    {
        auto* typeface = font.getTypefacePtr().get();
        auto& map = glyphsOfTypeface[typeface];

        if (map.empty())
        {
            juce::String characters;

            for (juce::juce_wchar c = 32; c < 127; ++c)
                characters << juce::String::charToString (c);

            // … − ± ° ♯ ♭
            characters << juce::String (juce::CharPointer_UTF8 ("\xe2\x80\xa6\xe2\x88\x92\xc2\xb1\xc2\xb0\xe2\x99\xaf\xe2\x99\xad"));

            for (auto c : characters)
            {
                juce::Array<int> glyphs;
                juce::Array<float> xs;
                typeface->getGlyphPositions (juce::String::charToString (c), glyphs, xs);

                if (glyphs.size() == 1 && map.find (glyphs[0]) == map.end())
                    map[glyphs[0]] = juce::String::charToString (c);
            }
        }

        const auto found = map.find (glyphNumber);
        return found != map.end() ? found->second : juce::String ("?");
    }

private:
    std::map<juce::Typeface*, std::map<int, juce::String>> glyphsOfTypeface;
};
} // namespace kestrelwave::testing
