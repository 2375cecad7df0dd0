/*
 * Turns a press into one of four gestures by its distance from each handle and from the centre
 * marker. Each drag step is then mapped onto lowPosition and highPosition, clamped to 0..lowLimit
 * and highLimit..1, and reported. A press that picks a gesture and its release call
 * onGestureStarted and onGestureEnded as a pair, and paint draws everything from the same two
 * positions.
 */
#include "components/TwoHandleSlider.h"

#include <cmath>

namespace kestrelwave
{
TwoHandleSlider::TwoHandleSlider() = default;

TwoHandleSlider::~TwoHandleSlider() = default;

void TwoHandleSlider::mouseDown (const juce::MouseEvent& e)
{
    const auto w = static_cast<float> (getWidth());
    const auto x = static_cast<float> (e.x);
    const float lowX = lowPosition * w;
    const float highX = highPosition * w;

    // Example at width 200 with handles at 0.25 and 0.75 (x = 50 and 150, centre 100): a press at
    // 60 grabs the low handle, at 110 the centre, at 130 moves the range, and at 20 does nothing.
    const float dLow = std::abs (x - lowX);
    const float dHigh = std::abs (x - highX);
    const float dCentre = std::abs (x - w / 2.0f);

    // Handles win over the centre, and the low handle wins a tie, so overlapping zones stay usable.
    if (dLow <= grabDistance && dLow <= dHigh)
    {
        dragMode = lowHandleDrag;
    }
    else if (dHigh <= grabDistance)
    {
        dragMode = highHandleDrag;
    }
    else if (dCentre <= grabDistance)
    {
        // The width gesture works from the press's vertical position and the range as it was then,
        // not from x.
        dragMode = widthDrag;
        dragStartY = static_cast<float> (e.y);
        dragStartLow = lowPosition;
        dragStartHigh = highPosition;
    }
    else if (lowX < x && x < highX)
    {
        // The grab point is stored normalised, so each step shifts the range by how far the
        // pointer has moved since the press.
        dragMode = rangeMoveDrag;
        dragGrabPosition = x / w;
        dragStartLow = lowPosition;
        dragStartHigh = highPosition;
    }
    else
    {
        dragMode = noDrag;
    }

    if (dragMode != noDrag && onGestureStarted)
        onGestureStarted();
}

void TwoHandleSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (dragMode == noDrag)
        return;

    const auto w = static_cast<float> (getWidth());

    // A slider without width has no positions to map the mouse to.
    if (w <= 0.0f)
        return;

    const float t = juce::jlimit (0.0f, 1.0f, static_cast<float> (e.x) / w);

    switch (dragMode)
    {
        case lowHandleDrag:
            lowPosition = juce::jlimit (0.0f, lowLimit, t);
            break;

        case highHandleDrag:
            highPosition = juce::jlimit (highLimit, 1.0f, t);
            break;

        case widthDrag:
        {
            // Up widens, down narrows; the range is re-centred whatever its shape at the press.
            const float half = juce::jlimit (0.06f, 0.44f,
                                             (dragStartY - static_cast<float> (e.y)) * 0.003f
                                                 + (dragStartHigh - dragStartLow) * 0.5f);
            // Example: low 0.3 and high 0.8 at the press, dragged up 50 px, give half = 0.15 +
            // 0.25 = 0.4, so 0.1 and 0.9; the 0.06..0.44 clamp matches lowLimit and highLimit.
            lowPosition = 0.5f - half;
            highPosition = 0.5f + half;
            break;
        }

        case rangeMoveDrag:
        {
            const float d = t - dragGrabPosition;
            float newLow = dragStartLow + d;
            float newHigh = dragStartHigh + d;

            // A shift past an end keeps the range's width by moving the other edge back: low 0.1
            // and high 0.7 shifted by -0.2 become 0 and 0.6.
            if (newLow < 0.0f)
            {
                newHigh -= newLow;
                newLow = 0.0f;
            }

            if (newHigh > 1.0f)
            {
                newLow -= newHigh - 1.0f;
                newHigh = 1.0f;
            }

            // The drag limits still apply after the shift, so a range pushed across the centre
            // shrinks instead: 0.3..0.8 shifted by +0.2 ends as 0.44..1.
            lowPosition = juce::jlimit (0.0f, lowLimit, newLow);
            highPosition = juce::jlimit (highLimit, 1.0f, newHigh);
            break;
        }

        default:
            break;
    }

    // Every step repaints and reports, even when clamping left the positions unchanged.
    repaint();

    if (onRangeChanged)
        onRangeChanged (lowPosition, highPosition);
}

void TwoHandleSlider::mouseUp (const juce::MouseEvent&)
{
    const bool gestureWasRunning = dragMode != noDrag;
    dragMode = noDrag;

    // A release after a press that picked no gesture calls nothing, so each end matches a start.
    if (gestureWasRunning && onGestureEnded)
        onGestureEnded();
}

void TwoHandleSlider::paint (juce::Graphics& g)
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    const float lowX = lowPosition * w;
    const float highX = highPosition * w;
    const float centreX = w / 2.0f;
    const float cy = h / 2.0f;

    g.setColour (trackColour);
    g.fillRoundedRectangle (0.0f, cy - 2.0f, w, 4.0f, 2.0f);
    g.setColour (trackOutlineColour);
    g.drawRoundedRectangle (0.0f, cy - 2.0f, w, 4.0f, 2.0f, 0.5f);

    // Skipped when positions the owner wrote leave no span between the handles.
    if (highX > lowX)
    {
        g.setColour (handleColour.withAlpha (static_cast<juce::uint8> (82)));
        g.fillRoundedRectangle (lowX, cy - 2.0f, highX - lowX, 4.0f, 2.0f);
    }

    constexpr float r = 5.0f;

    for (const float x : { lowX, highX })
    {
        g.setColour (juce::Colour (0x61000000));
        g.fillEllipse (x - r + 0.5f, cy - r + 1.0f, 2.0f * r, 2.0f * r);
        g.setColour (handleColour);
        g.fillEllipse (x - r, cy - r, 2.0f * r, 2.0f * r);
        g.setColour (handleColour.brighter (0.4f));
        g.drawEllipse (x - r, cy - r, 2.0f * r, 2.0f * r, 1.3f);
    }

    g.setColour (juce::Colour (0x4C000000));
    g.fillEllipse (centreX - 3.0f + 0.5f, cy - 3.0f + 0.5f, 6.0f, 6.0f);
    g.setColour (handleColour.brighter (0.6f));
    g.fillEllipse (centreX - 3.0f, cy - 3.0f, 6.0f, 6.0f);
    g.setColour (juce::Colour (0x99FFFFFF));
    g.drawEllipse (centreX - 3.0f, cy - 3.0f, 6.0f, 6.0f, 0.8f);
}
} // namespace kestrelwave
