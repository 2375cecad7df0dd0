#pragma once

// A graphics context that notes what a view draws: each text it writes (characters, where, font
// height, colour) and each shape it fills (the path, in the painted component's coordinates, and
// its colour), while it paints the same into an image through JUCE's software renderer. Tests
// then ask what was drawn, not how: a view that caches parts of itself in images on the software
// renderer's pixel grid draws straight into any other context, so this one sees every text.

#include "tests/gui/GlyphCharacters.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace kestrelwave::testing
{
// One drawn text: glyphs written one after another on one baseline, in one font and colour.
struct DrawnText
{
    juce::String text;
    juce::Rectangle<float> bounds; // the glyphs' ink
    float baseline = 0.0f;
    float fontHeight = 0.0f;       // in the painted component's units
    juce::Colour colour;

    juce::String describe() const
    {
        return "\"" + text + "\" at " + bounds.toString() + " height " + juce::String (fontHeight, 2);
    }
};

// One filled area (a filled rectangle, path, ellipse, or a stroke's outline).
struct DrawnFill
{
    juce::Path path;
    juce::Colour colour;
};

struct Drawing
{
    std::vector<DrawnText> texts;
    std::vector<DrawnFill> fills;
    juce::Image image;

    std::vector<DrawnText> textsWhere (const std::function<bool (const DrawnText&)>& predicate) const
    {
        std::vector<DrawnText> found;

        for (const auto& t : texts)
            if (predicate (t))
                found.push_back (t);

        return found;
    }

    // The texts whose ink's centre lies inside `area` in reading order: lines top to bottom (texts
    // whose ink shares most of its height are on one line), each left to right.
    std::vector<DrawnText> textsIn (juce::Rectangle<float> area) const
    {
        auto found = textsWhere ([area] (const DrawnText& t) { return area.contains (t.bounds.getCentre()); });
        std::stable_sort (found.begin(), found.end(), [] (const DrawnText& a, const DrawnText& b) { return a.bounds.getCentreY() < b.bounds.getCentreY(); });

        for (size_t lineStart = 0; lineStart < found.size();)
        {
            auto lineEnd = lineStart + 1;
            const auto line = found[lineStart].bounds.getVerticalRange();

            while (lineEnd < found.size() && line.contains (found[lineEnd].bounds.getCentreY()))
                ++lineEnd;

            std::stable_sort (found.begin() + static_cast<long> (lineStart), found.begin() + static_cast<long> (lineEnd),
                              [] (const DrawnText& a, const DrawnText& b) { return a.bounds.getX() < b.bounds.getX(); });
            lineStart = lineEnd;
        }

        return found;
    }

    // Rings centred on `centre` (within a pixel): filled outlines that leave their centre empty.
    int ringsAround (juce::Point<float> centre, float maxRadius) const
    {
        int count = 0;

        for (const auto& f : fills)
        {
            const auto b = f.path.getBounds();

            if (b.getCentre().getDistanceFrom (centre) <= 1.0f && b.getWidth() > 4.0f && b.getWidth() <= 2.0f * maxRadius
                && std::abs (b.getWidth() - b.getHeight()) <= 1.0f && ! f.path.contains (centre))
                ++count;
        }

        return count;
    }

    juce::String describeTexts() const
    {
        juce::String list;

        for (const auto& t : texts)
            list << "\n  " << t.describe();

        return list;
    }
};

class DrawingRecorder : public juce::LowLevelGraphicsContext
{
public:
    // Paints into `target`, whose pixels are `deviceScale` times the component's units.
    DrawingRecorder (const juce::Image& target, float deviceScale)
        : renderer (std::make_unique<juce::LowLevelGraphicsSoftwareRenderer> (target))
    {
        renderer->addTransform (juce::AffineTransform::scale (deviceScale));
    }

    std::vector<DrawnText> texts;
    std::vector<DrawnFill> fills;

    bool isVectorDevice() const override { return false; }

    void setOrigin (juce::Point<int> o) override
    {
        state().transform = juce::AffineTransform::translation (o.toFloat()).followedBy (state().transform);
        renderer->setOrigin (o);
    }

    void addTransform (const juce::AffineTransform& t) override
    {
        state().transform = t.followedBy (state().transform);
        renderer->addTransform (t);
    }

    float getPhysicalPixelScaleFactor() override { return renderer->getPhysicalPixelScaleFactor(); }

    bool clipToRectangle (const juce::Rectangle<int>& r) override { return renderer->clipToRectangle (r); }
    bool clipToRectangleList (const juce::RectangleList<int>& r) override { return renderer->clipToRectangleList (r); }
    void excludeClipRectangle (const juce::Rectangle<int>& r) override { renderer->excludeClipRectangle (r); }
    void clipToPath (const juce::Path& p, const juce::AffineTransform& t) override { renderer->clipToPath (p, t); }
    void clipToImageAlpha (const juce::Image& i, const juce::AffineTransform& t) override { renderer->clipToImageAlpha (i, t); }
    bool clipRegionIntersects (const juce::Rectangle<int>& r) override { return renderer->clipRegionIntersects (r); }
    juce::Rectangle<int> getClipBounds() const override { return renderer->getClipBounds(); }
    bool isClipEmpty() const override { return renderer->isClipEmpty(); }

    void saveState() override
    {
        endText();
        states.push_back (states.back());
        renderer->saveState();
    }

    void restoreState() override
    {
        endText();

        if (states.size() > 1)
            states.pop_back();

        renderer->restoreState();
    }

    void beginTransparencyLayer (float opacity) override
    {
        saveState();
        renderer->beginTransparencyLayer (opacity);
    }

    void endTransparencyLayer() override
    {
        renderer->endTransparencyLayer();
        restoreState();
    }

    void setFill (const juce::FillType& f) override
    {
        endText();
        state().fill = f;
        renderer->setFill (f);
    }

    void setOpacity (float o) override
    {
        endText();
        state().opacity = o;
        renderer->setOpacity (o);
    }

    void setInterpolationQuality (juce::Graphics::ResamplingQuality q) override { renderer->setInterpolationQuality (q); }

    void fillRect (const juce::Rectangle<int>& r, bool replace) override
    {
        noteFill (rectanglePath (r.toFloat()), {});
        renderer->fillRect (r, replace);
    }

    void fillRect (const juce::Rectangle<float>& r) override
    {
        noteFill (rectanglePath (r), {});
        renderer->fillRect (r);
    }

    void fillRectList (const juce::RectangleList<float>& list) override
    {
        for (const auto& r : list)
            noteFill (rectanglePath (r), {});

        renderer->fillRectList (list);
    }

    void fillPath (const juce::Path& p, const juce::AffineTransform& t) override
    {
        noteFill (p, t);
        renderer->fillPath (p, t);
    }

    void drawImage (const juce::Image& i, const juce::AffineTransform& t) override
    {
        endText();
        renderer->drawImage (i, t);
    }

    void drawLine (const juce::Line<float>& line) override
    {
        juce::Path p;
        p.addLineSegment (line, 1.0f);
        noteFill (p, {});
        renderer->drawLine (line);
    }

    void setFont (const juce::Font& f) override
    {
        state().font = f;
        renderer->setFont (f);
    }

    const juce::Font& getFont() override { return state().font; }

    void drawGlyph (int glyphNumber, const juce::AffineTransform& t) override
    {
        const auto& font = state().font;
        const auto height = font.getHeight();
        juce::Path outline;
        font.getTypefacePtr()->getOutlineForGlyph (glyphNumber, outline);

        const auto glyphToUser = juce::AffineTransform::scale (height * font.getHorizontalScale(), height).followedBy (t);
        const auto userBounds = outline.getBoundsTransformed (glyphToUser);
        renderer->drawGlyph (glyphNumber, t);

        if (outline.isEmpty() || ! renderer->clipRegionIntersects (userBounds.getSmallestIntegerContainer()))
            return;

        const auto& toComponent = state().transform;
        const auto bounds = outline.getBoundsTransformed (glyphToUser.followedBy (toComponent));
        auto pen = juce::Point<float> (t.getTranslationX(), t.getTranslationY()).transformedBy (toComponent);
        const auto scale = std::sqrt (std::abs (toComponent.getDeterminant()));
        const auto componentHeight = height * scale;
        const auto colour = colourNow();

        const bool continues = textOpen && ! texts.empty() && std::abs (pen.y - texts.back().baseline) < 0.5f
                               && std::abs (componentHeight - texts.back().fontHeight) < 0.01f && colour == texts.back().colour
                               && pen.x >= lastPenX - 0.5f && bounds.getX() - texts.back().bounds.getRight() < 1.5f * componentHeight;

        if (! continues)
        {
            texts.push_back ({ {}, bounds, pen.y, componentHeight, colour });
        }
        else
        {
            // Blanks draw nothing; a gap wider than a quarter of the font height stands for one.
            if (bounds.getX() - texts.back().bounds.getRight() > 0.25f * componentHeight)
                texts.back().text << " ";

            texts.back().bounds = texts.back().bounds.getUnion (bounds);
        }

        texts.back().text << glyphCharacters.characterOf (font, glyphNumber);
        textOpen = true;
        lastPenX = pen.x;
    }

private:
    struct State
    {
        juce::AffineTransform transform; // user space to the component's units
        juce::FillType fill;
        float opacity = 1.0f;
        juce::Font font;
    };

    State& state() { return states.back(); }
    void endText() noexcept { textOpen = false; }

    juce::Colour colourNow()
    {
        const auto& s = state();
        const auto base = s.fill.isColour() ? s.fill.colour : s.fill.isGradient() ? s.fill.gradient->getColourAtPosition (0.5) : juce::Colours::transparentBlack;
        return base.withMultipliedAlpha (s.opacity);
    }

    static juce::Path rectanglePath (juce::Rectangle<float> r)
    {
        juce::Path p;
        p.addRectangle (r);
        return p;
    }

    void noteFill (const juce::Path& p, const juce::AffineTransform& t)
    {
        endText();

        if (! renderer->clipRegionIntersects (p.getBoundsTransformed (t).getSmallestIntegerContainer().expanded (1)))
            return;

        juce::Path inComponent (p);
        inComponent.applyTransform (t.followedBy (state().transform));
        fills.push_back ({ std::move (inComponent), colourNow() });
    }

    std::unique_ptr<juce::LowLevelGraphicsSoftwareRenderer> renderer;
    std::vector<State> states { State {} };
    GlyphCharacters glyphCharacters;
    bool textOpen = false;
    float lastPenX = 0.0f;
};

// Paints a component with its children, as its window would, and returns what it drew. The
// image is `deviceScale` times the component's size.
inline Drawing recordDrawing (juce::Component& component, float deviceScale = 1.0f)
{
    Drawing drawing;
    drawing.image = juce::Image (juce::Image::ARGB, juce::roundToInt (static_cast<float> (component.getWidth()) * deviceScale),
                                 juce::roundToInt (static_cast<float> (component.getHeight()) * deviceScale), true);
    DrawingRecorder recorder (drawing.image, deviceScale);

    {
        juce::Graphics g (recorder);
        component.paintEntireComponent (g, true);
    }

    drawing.texts = std::move (recorder.texts);
    drawing.fills = std::move (recorder.fills);
    return drawing;
}
} // namespace kestrelwave::testing
