/*
 * Draws a guided tour over the editor. Everything except the current step's padded target is
 * dimmed, a ring marks the target, and a bubble with a pointer, text, counter, buttons and step
 * dots sits below or above it. The bubble's controls are not child components: paint and mouseDown
 * share getBubbleBounds and the three button-bound methods, so the painted and clickable areas
 * match. Step changes go through showStep to onStepChanged, and every exit goes through dismiss to
 * onDismiss.
 */
#include "editor/overlays/TutorialOverlay.h"

#include "components/look/Fonts.h"
#include "components/look/Scaling.h"
#include "editor/overlays/OverlayStyle.h"

namespace kestrelwave
{
namespace
{
// These are unscaled pixels; the bubble sizes pass through scaledSize, while screenMargin is
// applied as it stands.
constexpr int bubbleWidth = 390;
constexpr int bubbleHeight = 160;
constexpr int bubbleGap = 18;
constexpr int bubbleInset = 10;
constexpr int screenMargin = 8;
constexpr int closeBoxSize = 18;
constexpr int navButtonWidth = 56;
constexpr int navButtonHeight = 22;

const juce::Colour ringColour (0xD900E5CC);
const juce::Colour shadowColour (0x73000000);
const juce::Colour bubbleFace (0xFF0B0E1C);
const juce::Colour bubbleRim (0x8000E5CC);
const juce::Colour connectorColour (0x8C00E5CC);
const juce::Colour counterColour (0xFF5A6A8A);
const juce::Colour closeBoxFace (0xD93A4460);
const juce::Colour buttonRim (0xFF5A6A8A);
const juce::Colour prevFace (0xFF3A4460);
const juce::Colour prevText (0xFF8A9AB8);
const juce::Colour nextFace (0x2600E5CC);
const juce::Colour nextRim (0xCC00E5CC);
const juce::Colour idleDot (0xFF3A4460);

// A rectangle shrunk by half a pixel on each side, so a one-pixel outline lands on whole pixels.
juce::Rectangle<float> outlineArea (juce::Rectangle<int> r)
{
    return { static_cast<float> (r.getX()) + 0.5f, static_cast<float> (r.getY()) + 0.5f,
             static_cast<float> (juce::jmax (0, r.getWidth() - 1)), static_cast<float> (juce::jmax (0, r.getHeight() - 1)) };
}

// Limits v to [low, high]; when the range is empty the lower bound wins.
float limitLowerWins (float low, float high, float v)
{
    // For example, low 30, high 20 and v 25 give jmin 20, then jmax 30.
    return juce::jmax (low, juce::jmin (v, high));
}

void paintButtonFrame (juce::Graphics& g, juce::Rectangle<int> area, juce::Colour face, juce::Colour rim, float corner)
{
    g.setColour (face);
    g.fillRoundedRectangle (area.toFloat(), corner);
    g.setColour (rim);
    g.drawRoundedRectangle (outlineArea (area), corner, 1.0f);
}
} // namespace

TutorialOverlay::TutorialOverlay()
{
    setInterceptsMouseClicks (true, true);
    setWantsKeyboardFocus (true);
    setOpaque (false);
}

TutorialOverlay::~TutorialOverlay() = default;

int TutorialOverlay::scaledSize (float size) const noexcept
{
    return scaled (size, scale);
}

void TutorialOverlay::setSteps (std::vector<TutorialStep> newSteps, int startIndex)
{
    steps = std::move (newSteps);
    // An empty list or a negative start gives step 0, and a start of 12 with 10 steps clamps to 9.
    // The bubble and paint methods check for an empty list before indexing.
    currentStep = (steps.empty() || startIndex < 0) ? 0 : juce::jmin (startIndex, getNumSteps() - 1);
    repaint();
}

void TutorialOverlay::nextStep()
{
    // With no steps the bound is -1, so step 0 also takes the dismiss path.
    if (currentStep >= getNumSteps() - 1)
    {
        dismiss();
        return;
    }

    showStep (currentStep + 1);
}

void TutorialOverlay::previousStep()
{
    if (currentStep > 0)
        showStep (currentStep - 1);
}

void TutorialOverlay::showStep (int index)
{
    currentStep = index;

    // The editor reacts to a step change but never closes the tour from it; the safe pointer keeps
    // the repaint honest should that ever change.
    const juce::Component::SafePointer<TutorialOverlay> self (this);

    if (onStepChanged)
        onStepChanged (currentStep);

    if (self != nullptr)
        repaint();
}

void TutorialOverlay::dismiss()
{
    // The callback usually destroys this overlay: nothing may touch it afterwards.
    if (onDismiss)
        onDismiss();
}

juce::Rectangle<int> TutorialOverlay::getBubbleBounds() const
{
    if (steps.empty())
        return {};

    const auto target = steps[static_cast<size_t> (currentStep)].target;
    const int w = getWidth();
    const int h = getHeight();
    const int bw = scaledSize (bubbleWidth);
    const int bh = scaledSize (bubbleHeight);
    const int gap = scaledSize (bubbleGap);

    // The bubble is centred under the target, checked against the left margin first, and otherwise
    // pulled in from the right. At scale 1, a target at x 100 with width 40 gives 100 + 20 - 195 =
    // -75, which becomes 8.
    int x = target.getX() + target.getWidth() / 2 - bw / 2;
    x = x < screenMargin ? screenMargin : juce::jmin (x, w - bw - screenMargin);

    // The bubble goes below the target by default and flips above it if it would cross the bottom
    // margin. At scale 1, a target bottom of 200 in a 300-high overlay gives 218 + 160 = 378 >
    // 292, so y becomes the target's top minus 178.
    int y = target.getBottom() + gap;

    if (y + bh > h - screenMargin)
        y = target.getY() - gap - bh;

    // A final clamp keeps a flipped bubble on screen even if it then overlaps the target's rows,
    // which paintPointer handles with a side pointer.
    y = y < screenMargin ? screenMargin : juce::jmin (y, h - bh - screenMargin);

    return { x, y, bw, bh };
}

juce::Rectangle<int> TutorialOverlay::getCloseBoxBounds() const
{
    const auto bubble = getBubbleBounds();
    const int m = scaledSize (bubbleInset);
    const int size = scaledSize (closeBoxSize);
    return { bubble.getRight() - m - size, bubble.getY() + m, size, size };
}

juce::Rectangle<int> TutorialOverlay::getPrevButtonBounds() const
{
    const auto bubble = getBubbleBounds();
    const int m = scaledSize (bubbleInset);
    const int bh = scaledSize (navButtonHeight);
    // Prev and Next share one scaled 56 x 22 size, inset from the bubble's bottom-left and
    // bottom-right corners.
    return { bubble.getX() + m, bubble.getBottom() - m - bh, scaledSize (navButtonWidth), bh };
}

juce::Rectangle<int> TutorialOverlay::getNextButtonBounds() const
{
    const auto bubble = getBubbleBounds();
    const int m = scaledSize (bubbleInset);
    const int bw = scaledSize (navButtonWidth);
    const int bh = scaledSize (navButtonHeight);
    return { bubble.getRight() - m - bw, bubble.getBottom() - m - bh, bw, bh };
}

void TutorialOverlay::mouseDown (const juce::MouseEvent& e)
{
    if (steps.empty())
    {
        dismiss();
        return;
    }

    const auto position = e.getPosition();

    // The close box is tested first; clicks inside the bubble but off its three controls are
    // ignored.
    if (getCloseBoxBounds().contains (position))
        dismiss();
    else if (getPrevButtonBounds().contains (position))
        previousStep();
    else if (getNextButtonBounds().contains (position))
        nextStep();
    else if (! getBubbleBounds().contains (position))
        dismiss(); // the dimmed area, or the highlighted target itself
}

bool TutorialOverlay::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();

    // Modified keys (undo, redo and the like) go on to the editor.
    if (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown())
        return false;

    const int code = key.getKeyCode();

    if (code == juce::KeyPress::escapeKey)
        dismiss();
    else if (code == juce::KeyPress::returnKey || code == juce::KeyPress::rightKey)
        nextStep();
    else if (code == juce::KeyPress::leftKey)
        previousStep();

    // Every unmodified key is consumed, handled or not. The returned value is a constant, so
    // nothing of the overlay is read after dismiss.
    return true;
}

void TutorialOverlay::paint (juce::Graphics& g)
{
    if (steps.empty())
        return;

    const auto& step = steps[static_cast<size_t> (currentStep)];
    const auto target = step.target;
    const auto bubble = getBubbleBounds();
    const float s = scale;

    // The target is padded 4 pixels on every side, and the ring and the connector ends use this
    // same margin.
    const juce::Rectangle<int> highlight (target.getX() - 4, target.getY() - 4,
                                          juce::jmax (0, target.getWidth() + 8), juce::jmax (0, target.getHeight() + 8));

    {
        // Restoring the saved state after the dim brings back the full clip, so the ring and
        // bubble can draw over the excluded hole.
        const juce::Graphics::ScopedSaveState saved (g);
        g.excludeClipRegion (highlight);
        g.fillAll (overlaystyle::dim);
    }

    g.setColour (ringColour);
    g.drawRoundedRectangle (highlight.toFloat(), 6.0f * s, 2.0f * s);

    const float corner = 10.0f * s;
    g.setColour (shadowColour);
    // The shadow is the bubble moved 2 right and 3 down, painted before the face so only its
    // offset edges show.
    g.fillRoundedRectangle (bubble.translated (2, 3).toFloat(), corner);
    g.setColour (bubbleFace);
    g.fillRoundedRectangle (bubble.toFloat(), corner);
    g.setColour (bubbleRim);
    g.drawRoundedRectangle (outlineArea (bubble), corner, 1.2f);

    paintPointer (g, target, bubble);
    paintBubbleContents (g, step, bubble);
}

void TutorialOverlay::paintPointer (juce::Graphics& g, juce::Rectangle<int> target, juce::Rectangle<int> bubble) const
{
    const float s = scale;
    const float tip = 14.0f * s;
    const float halfBase = 10.0f * s;
    const float bubbleX = static_cast<float> (bubble.getX());
    const float bubbleY = static_cast<float> (bubble.getY());
    const float bubbleRight = static_cast<float> (bubble.getRight());
    const float bubbleBottom = static_cast<float> (bubble.getBottom());

    // The pointer's x follows the target centre but stays 20*s inside the bubble edges. With
    // halfBase at 10*s, the triangle's base starts at least 10*s in, clear of the 10*s corner
    // rounding.
    const float ax = limitLowerWins (bubbleX + 20.0f * s, bubbleRight - 20.0f * s,
                                     static_cast<float> (target.getX() + target.getWidth() / 2));
    juce::Path triangle;
    juce::Path connector;

    // When the target is wholly above the bubble, the triangle points up from the top edge and a
    // connector runs to 4 pixels below the target, the edge of the highlight.
    if (target.getBottom() <= bubble.getY())
    {
        triangle.addTriangle (ax, bubbleY - tip, ax - halfBase, bubbleY, ax + halfBase, bubbleY);
        connector.startNewSubPath (ax, bubbleY);
        connector.lineTo (ax, static_cast<float> (target.getBottom() + 4));
    }
    else if (target.getY() >= bubble.getBottom())
    {
        // This is the mirror case, a target wholly below the bubble after the flip above it.
        triangle.addTriangle (ax, bubbleBottom + tip, ax - halfBase, bubbleBottom, ax + halfBase, bubbleBottom);
        connector.startNewSubPath (ax, bubbleBottom);
        connector.lineTo (ax, static_cast<float> (target.getY() - 4));
    }
    else
    {
        // When the rows overlap after clamping, the triangle goes on the bubble side nearer the
        // target's centre, with no connector, and its y is held inside the edges like ax.
        const float cy = limitLowerWins (bubbleY + 20.0f * s, bubbleBottom - 20.0f * s,
                                         static_cast<float> (target.getY() + target.getHeight() / 2));

        if (target.getX() + target.getWidth() / 2 < bubble.getX() + bubble.getWidth() / 2)
            triangle.addTriangle (bubbleX - tip, cy, bubbleX, cy - halfBase, bubbleX, cy + halfBase);
        else
            triangle.addTriangle (bubbleRight + tip, cy, bubbleRight, cy - halfBase, bubbleRight, cy + halfBase);
    }

    if (! connector.isEmpty())
    {
        g.setColour (connectorColour);
        g.strokePath (connector, juce::PathStrokeType (1.5f * s, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }

    g.setColour (overlaystyle::accent);
    g.fillPath (triangle);
}

void TutorialOverlay::paintBubbleContents (juce::Graphics& g, const TutorialStep& step, juce::Rectangle<int> bubble) const
{
    const float s = scale;
    const int m = scaledSize (bubbleInset);
    const int textLeft = bubble.getX() + scaledSize (12);
    const bool firstStep = currentStep == 0;
    const bool lastStep = currentStep >= getNumSteps() - 1;

    g.setFont (makeFont (13.0f * s, true));
    g.setColour (overlaystyle::accent);
    // The title box stops 80 scaled pixels short of the bubble width, leaving room for the counter
    // and the close box.
    g.drawText (step.title, textLeft, bubble.getY() + m, scaledSize (bubbleWidth) - scaledSize (80), scaledSize (18),
                juce::Justification::centredLeft, true);

    g.setFont (makeFont (10.5f * s));
    g.setColour (counterColour);
    // At scale 1, the counter's 44-pixel box ends at right - 32, 4 pixels before the close box,
    // which starts at right - 28.
    g.drawText (juce::String (currentStep + 1) + " / " + juce::String (getNumSteps()),
                bubble.getRight() - scaledSize (76), bubble.getY() + m, scaledSize (44), scaledSize (16),
                juce::Justification::centredRight, true);

    const auto closeBox = getCloseBoxBounds();
    paintButtonFrame (g, closeBox, closeBoxFace, buttonRim, 4.0f * s);
    g.setFont (makeFont (11.0f * s, true));
    g.setColour (overlaystyle::bodyText);
    g.drawText ("X", closeBox, juce::Justification::centred, false);

    const int bodyWidth = scaledSize (bubbleWidth) - scaledSize (24);
    juce::AttributedString body;
    body.append (step.body, makeFont (11.5f * s), overlaystyle::bodyText);
    body.setJustification (juce::Justification::left);
    body.setWordWrap (juce::AttributedString::byWord);
    juce::TextLayout layout;
    layout.createLayout (body, static_cast<float> (bodyWidth));
    // At scale 1, the body box runs from 32 to 116 below the bubble top, ending 12 pixels above
    // the buttons, which start at 128.
    layout.draw (g, juce::Rectangle<int> (textLeft, bubble.getY() + scaledSize (32), bodyWidth,
                                          scaledSize (bubbleHeight) - scaledSize (76)).toFloat());

    const auto prev = getPrevButtonBounds();
    // On the first step Prev is drawn faded; it is still hit-tested, but previousStep does nothing
    // there.
    paintButtonFrame (g, prev, firstStep ? prevFace.withAlpha (static_cast<juce::uint8> (0x66)) : prevFace,
                      firstStep ? buttonRim.withAlpha (static_cast<juce::uint8> (0x4C)) : buttonRim, 4.0f * s);
    g.setFont (makeFont (10.5f * s, true));
    g.setColour (firstStep ? prevText.withAlpha (static_cast<juce::uint8> (0x4C)) : prevText);
    g.drawText ("< Prev", prev, juce::Justification::centred, false);

    const auto next = getNextButtonBounds();
    paintButtonFrame (g, next, nextFace, nextRim, 4.0f * s);
    g.setColour (overlaystyle::accent);
    g.drawText (lastStep ? "Done" : "Next >", next, juce::Justification::centred, false);

    const int n = getNumSteps();
    const int d = scaledSize (6);
    const int dotGap = scaledSize (4);
    // The dots are centred between Prev and Next. At scale 1 that gap is 324 - 66 = 258 pixels,
    // and the 13 steps buildTutorialSteps makes take 13*6 + 12*4 = 126, so x0 is 66 + 66 = 132
    // from the bubble's left.
    const int x0 = prev.getRight() + (next.getX() - prev.getRight() - n * d - (n - 1) * dotGap) / 2;
    const int y = prev.getY() + scaledSize (navButtonHeight) / 2 - d / 2;

    for (int i = 0; i < n; ++i)
    {
        g.setColour (i == currentStep ? overlaystyle::accent : idleDot);
        g.fillEllipse (juce::Rectangle<int> (x0 + i * (d + dotGap), y, d, d).toFloat());
    }
}
} // namespace kestrelwave
