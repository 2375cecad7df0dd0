#pragma once

// Paints a component through a software renderer that notes every glyph it draws: where its ink
// landed, what lay under it, and which character it was. Tests use it to measure the contrast of
// every text against its background, to find texts cut short with an ellipsis, and to find texts
// that overprint each other.

#include "tests/gui/GlyphCharacters.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <vector>

namespace kestrelwave::testing
{
// WCAG relative luminance and contrast ratio of opaque colours.
inline double relativeLuminance (juce::Colour c)
{
    const auto linear = [] (juce::uint8 v)
    {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow ((s + 0.055) / 1.055, 2.4);
    };

    return 0.2126 * linear (c.getRed()) + 0.7152 * linear (c.getGreen()) + 0.0722 * linear (c.getBlue());
}

inline double contrastRatio (juce::Colour a, juce::Colour b)
{
    const double la = relativeLuminance (a), lb = relativeLuminance (b);
    return (juce::jmax (la, lb) + 0.05) / (juce::jmin (la, lb) + 0.05);
}

// One drawn text: consecutive glyphs of one font and fill on one baseline.
struct InkedText
{
    juce::String text;
    juce::Rectangle<int> bounds;       // device pixels the glyphs changed
    std::vector<juce::Point<int>> ink; // every changed pixel
    double contrast = 0.0;             // best pixel against the pixel under it before the glyph
    std::vector<double> colourContrasts; // per ink pixel: the text's colour laid on the pixel under it, against that pixel
    juce::Colour background;           // the pixel under that best pixel
    juce::Colour inkColour;            // and the best pixel itself
    float fontHeight = 0.0f;
    bool ownImage = true;              // drawn into the painted image, not into a temporary layer

    bool endsWithEllipsis() const { return text.endsWith ("..."); }

    // The text's own colour on what lies under it, for the median of its ink pixels; 0 for texts
    // not drawn in one colour.
    double colourContrast() const
    {
        if (colourContrasts.empty())
            return 0.0;

        auto sorted = colourContrasts;
        std::nth_element (sorted.begin(), sorted.begin() + static_cast<long> (sorted.size() / 2), sorted.end());
        return sorted[sorted.size() / 2];
    }

    juce::String describe() const
    {
        return "\"" + text + "\" at " + bounds.toString() + " ink " + inkColour.toDisplayString (false) + " on "
               + background.toDisplayString (false) + " contrast " + juce::String (contrast, 2) + " colour contrast "
               + juce::String (colourContrast(), 2);
    }
};

class TextInkRecorder : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    explicit TextInkRecorder (const juce::Image& target) : juce::LowLevelGraphicsSoftwareRenderer (target), image (target) {}

    // Each drawn text sets its colour first, and each component paints inside a saved state: either
    // ends the text being noted. (The font is set again for every glyph, so it cannot.)
    void setFill (const juce::FillType& fill) override { newText = true; juce::LowLevelGraphicsSoftwareRenderer::setFill (fill); }
    void saveState() override { newText = true; juce::LowLevelGraphicsSoftwareRenderer::saveState(); }
    void restoreState() override { newText = true; juce::LowLevelGraphicsSoftwareRenderer::restoreState(); }

    void drawGlyph (int glyphNumber, const juce::AffineTransform& t) override
    {
        auto& state = *stack;

        if (state.clip == nullptr)
            return;

        const auto& font = state.font;
        const float height = font.getHeight();
        juce::Path outline;
        font.getTypefacePtr()->getOutlineForGlyph (glyphNumber, outline);
        const auto toDevice = state.transform.getTransformWith (
            juce::AffineTransform::scale (height * font.getHorizontalScale(), height).followedBy (t));
        auto& target = state.image;
        const auto glyphBounds = outline.getBoundsTransformed (toDevice);
        const auto area = glyphBounds.getSmallestIntegerContainer().expanded (2)
                              .getIntersection (state.clip->getClipBounds())
                              .getIntersection (target.getBounds());

        std::vector<juce::Colour> before;
        before.reserve (static_cast<size_t> (juce::jmax (0, area.getWidth() * area.getHeight())));

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                before.push_back (target.getPixelAt (x, y));

        juce::LowLevelGraphicsSoftwareRenderer::drawGlyph (glyphNumber, t);

        const bool own = target == image;
        const float baseline = toDevice.getTranslationY();
        const float penX = toDevice.getTranslationX();
        const auto fill = state.fillType.isColour() ? state.fillType.colour.getARGB() : 0u;
        const auto fillColour = state.fillType.colour; // its alpha is the fill's opacity

        const bool continues = ! newText && ! texts.empty() && own == texts.back().ownImage && std::abs (baseline - lastBaseline) < 0.5f
                               && fill == lastFill && std::abs (height - texts.back().fontHeight) < 0.01f
                               && penX >= lastPenX - 0.5f && penX - lastPenX < 3.0f * height;

        newText = false;

        if (! continues)
        {
            texts.emplace_back();
            texts.back().fontHeight = height;
            texts.back().ownImage = own;
        }

        auto& text = texts.back();

        // Blanks draw nothing; a gap wider than a quarter of the font height stands for one.
        if (continues && ! outline.isEmpty() && glyphBounds.getX() - lastRight > 0.25f * height)
            text.text << " ";

        lastBaseline = baseline;
        lastPenX = penX;
        lastFill = fill;

        if (! outline.isEmpty())
            lastRight = glyphBounds.getRight();

        text.text << glyphCharacters.characterOf (font, glyphNumber);
        size_t i = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
        {
            for (int x = area.getX(); x < area.getRight(); ++x, ++i)
            {
                const auto under = before[i];
                const auto after = target.getPixelAt (x, y);

                if (after == under)
                    continue;

                text.ink.push_back ({ x, y });
                text.bounds = text.bounds.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1)
                                                    : text.bounds.getUnion ({ x, y, 1, 1 });
                const double c = contrastRatio (after, under);

                if (state.fillType.isColour())
                    text.colourContrasts.push_back (contrastRatio (under.overlaidWith (fillColour), under));

                if (c > text.contrast)
                {
                    text.contrast = c;
                    text.background = under;
                    text.inkColour = after;
                }
            }
        }
    }

    std::vector<InkedText> texts;

private:
    juce::Image image;
    GlyphCharacters glyphCharacters;
    float lastBaseline = 0.0f, lastPenX = 0.0f, lastRight = 0.0f;
    juce::uint32 lastFill = 0;
    bool newText = true;
};

// Paints a component with its children into an opaque image and returns the texts it drew.
inline std::vector<InkedText> paintAndRecordTexts (juce::Component& component, juce::Image* painted = nullptr)
{
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    std::vector<InkedText> texts;

    {
        TextInkRecorder recorder (image);
        juce::Graphics g (recorder);
        component.paintEntireComponent (g, true);
        texts = std::move (recorder.texts);
    }

    // Blanks come out as texts without ink; they say nothing.
    texts.erase (std::remove_if (texts.begin(), texts.end(), [] (const InkedText& t) { return t.ink.empty(); }), texts.end());

    if (painted != nullptr)
        *painted = image;

    return texts;
}

// Whether two texts run into each other. Side by side on one line, two labels less than two clear
// pixels apart already read as one word ("-24-12"), as letters are about one pixel apart; on
// different lines (a descender above the line below) only ink on the same pixel counts.
inline bool inkTouches (const InkedText& a, const InkedText& b)
{
    if (! a.bounds.expanded (2).intersects (b.bounds))
        return false;

    const auto sharedHeight = a.bounds.getVerticalRange().getIntersectionWith (b.bounds.getVerticalRange()).getLength();
    const int reach = 2 * sharedHeight >= juce::jmin (a.bounds.getHeight(), b.bounds.getHeight()) ? 2 : 0;
    std::set<std::pair<int, int>> pixels;

    for (const auto& p : a.ink)
        pixels.insert ({ p.x, p.y });

    for (const auto& p : b.ink)
        for (int dy = -reach; dy <= reach; ++dy)
            for (int dx = -reach; dx <= reach; ++dx)
                if (pixels.count ({ p.x + dx, p.y + dy }) != 0)
                    return true;

    return false;
}
} // namespace kestrelwave::testing
