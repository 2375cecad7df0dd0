/*
 * Draws the band compressor's hard-knee transfer curve on a -60 to 0 dB square and lets the
 * threshold point be dragged sideways to set CompThreshold. Threshold and ratio are read from the
 * raw parameter values. A RefreshTimer, running only while the display is visible, repaints when
 * they differ from what was last painted. A press that grabs the point opens a host change
 * gesture, and release or destruction closes it, so a drag reaches the host as one change.
 */
#include "components/CompCurveDisplay.h"

#include "components/ChainList.h"
#include "components/look/Fonts.h"
#include "components/look/SafeNumbers.h"
#include "components/look/Skins.h"
#include "components/look/TextContrast.h"
#include "engine/ParameterLayout.h"

#include <cmath>

namespace kestrelwave
{
namespace
{
// Both axes span minimumLevelDb to minimumLevelDb + levelSpanDb, that is -60 to 0 dB.
constexpr float minimumLevelDb = -60.0f;
constexpr float levelSpanDb = 60.0f;
} // namespace

// Holds the threshold parameter for writing and the raw values for reading. tickedValues is seeded
// with the values of construction, and the timer is started or left off according to
// wantsOwnTimer.
CompCurveDisplay::CompCurveDisplay (juce::AudioProcessorValueTreeState& parametersToUse, int band, juce::Colour curveColour)
    : RefreshTimer (*this, timerIntervalMs),
      thresholdParameter (parametersToUse.getParameter (bandParameterId (band, "CompThreshold"))),
      thresholdValue (parametersToUse.getRawParameterValue (bandParameterId (band, "CompThreshold"))),
      ratioValue (parametersToUse.getRawParameterValue (bandParameterId (band, "CompRatio"))),
      colour (curveColour)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    curvePath.preallocateSpace (16);
    fillPath.preallocateSpace (24);
    tickedValues = TickedState (std::pair { getThresholdDb(), getRatio() });
    updateOwnTimer();
}

CompCurveDisplay::~CompCurveDisplay()
{
    stopTimer();
    // A host must never be left inside a gesture, even when the list goes while the point is held.
    endThresholdGesture();
}

void CompCurveDisplay::timerCallback()
{
    if (tickedValues.tick ({ getThresholdDb(), getRatio() }))
        repaint();
}

// Adds the visibility condition to RefreshTimer's own rule, so a folded COMP panel costs no timer.
bool CompCurveDisplay::wantsOwnTimer() const
{
    // A folded COMP panel hides the display: nothing to refresh until it unfolds.
    return isVisible() && RefreshTimer::wantsOwnTimer();
}

// updateOwnTimer then starts or stops the timer to match the new visibility.
void CompCurveDisplay::visibilityChanged()
{
    // Unfolded, the display takes the values of now at once rather than a tick later.
    if (wantsOwnTimer() && ! isTimerRunning())
        timerCallback();

    updateOwnTimer();
}

float CompCurveDisplay::getThresholdDb() const
{
    // Clamped to the plotted -60 to 0 dB, so the point never leaves the square.
    return juce::jlimit (minimumLevelDb, minimumLevelDb + levelSpanDb, readRaw (thresholdValue, -20.0f));
}

float CompCurveDisplay::getRatio() const
{
    // A ratio of at least 1 keeps the slope above the threshold between 0 and 1 and keeps paint's
    // division finite.
    return juce::jmax (1.0f, readRaw (ratioValue, 4.0f));
}

// One pixel of border on each side; a component narrower than 2 px gives 0.
float CompCurveDisplay::plotWidth() const noexcept
{
    return static_cast<float> (juce::jmax (getWidth() - 2, 0));
}

float CompCurveDisplay::plotHeight() const noexcept
{
    return static_cast<float> (juce::jmax (getHeight() - 2, 0));
}

// For a 102 px wide component the plot is 100 px, so -30 dB maps to 50 + 1 = 51.
float CompCurveDisplay::levelToX (float levelDb) const noexcept
{
    return (levelDb - minimumLevelDb) / levelSpanDb * plotWidth() + 1.0f;
}

// Inverted so that 0 dB is at the top (y 1) and -60 dB at the bottom (y h + 1).
float CompCurveDisplay::levelToY (float levelDb) const noexcept
{
    const float h = plotHeight();
    return h - (levelDb - minimumLevelDb) / levelSpanDb * h + 1.0f;
}

juce::Point<float> CompCurveDisplay::getThresholdPoint() const
{
    const float threshold = getThresholdDb();
    return { levelToX (threshold), levelToY (threshold) };
}

// The 40 px label goes 5 px right of the point when it ends inside the plot, else 43 px left of
// it. With a 100 px plot, -30 dB at x 51 fits (101 > 93) and starts at 56. -12 dB at x 81 does not
// fit, so it starts at 38.
juce::Rectangle<int> CompCurveDisplay::getThresholdLabelBounds() const
{
    const auto point = getThresholdPoint();
    const bool fitsOnTheRight = plotWidth() + 1.0f > point.x + 42.0f;
    const int left = truncateToPixel (fitsOnTheRight ? point.x + 5.0f : point.x - 43.0f);
    return { left, truncateToPixel (point.y - 6.0f), 40, 12 };
}

// Safe to call repeatedly: gestureOpen makes every end after the first do nothing.
void CompCurveDisplay::endThresholdGesture()
{
    if (! gestureOpen)
        return;

    gestureOpen = false;

    if (auto* parameter = thresholdParameter)
        parameter->endChangeGesture();
}

// Only a press within grabRadius of the threshold point starts a drag; elsewhere the press does
// nothing.
void CompCurveDisplay::mouseDown (const juce::MouseEvent& e)
{
    const auto point = getThresholdPoint();
    const auto dx = static_cast<float> (e.x) - point.x;
    const auto dy = static_cast<float> (e.y) - point.y;
    draggingThreshold = std::sqrt (dx * dx + dy * dy) < grabRadius;

    // The host sees the whole drag as one change: the gesture opens on the press that grabs the point.
    if (draggingThreshold && ! gestureOpen)
    {
        if (auto* parameter = thresholdParameter)
        {
            parameter->beginChangeGesture();
            gestureOpen = true;
        }
    }
}

void CompCurveDisplay::mouseDrag (const juce::MouseEvent& e)
{
    if (! draggingThreshold)
        return;

    const float w = plotWidth();

    // A plot without width maps no position to a level (and must never write NaN).
    if (w <= 0.0f)
        return;

    // Only x counts, inverting levelToX and clamping to -60..0 dB. With a 100 px plot, x 76 gives
    // 75 / 100 × 60 - 60 = -15 dB.
    const float threshold = juce::jlimit (minimumLevelDb, 0.0f,
                                          (static_cast<float> (e.x) - 1.0f) / w * levelSpanDb + minimumLevelDb);

    writeParameterValue (thresholdParameter, threshold);
}

void CompCurveDisplay::mouseUp (const juce::MouseEvent&)
{
    draggingThreshold = false;
    endThresholdGesture();
}

void CompCurveDisplay::paint (juce::Graphics& g)
{
    const float w = plotWidth();
    const float h = plotHeight();
    const float threshold = getThresholdDb();
    const float ratio = getRatio();
    const juce::Rectangle<float> plot (1.0f, 1.0f, w, h);

    tickedValues.notePainted ({ threshold, ratio });

    const juce::Colour face (0xFF06080F);
    g.setColour (face);
    g.fillRoundedRectangle (plot, 4.0f);

    g.setColour (withAlphaByte (colour, 20));

    for (const float level : { -48.0f, -36.0f, -24.0f, -12.0f })
    {
        if (h > 0.0f)
            g.fillRect (static_cast<float> (static_cast<int> (levelToX (level))), 1.0f, 1.0f, h);

        if (w > 0.0f)
            g.fillRect (1.0f, static_cast<float> (static_cast<int> (levelToY (level))), w, 1.0f);
    }

    // Hard knee: the identity up to the threshold, slope 1 / ratio above it.
    const auto thresholdPoint = getThresholdPoint();
    // The output level at 0 dB input. With threshold -20 and ratio 4 that is -20 + 20 / 4 = -15
    // dB.
    const float outputAtZero = threshold + (0.0f - threshold) / ratio;

    // The curve starts at the bottom-left corner, where -60 dB in gives -60 dB out.
    const juce::Point<float> curveStart (1.0f, h + 1.0f);
    const juce::Point<float> curveEnd (w + 1.0f, levelToY (outputAtZero));

    curvePath.clear();
    curvePath.startNewSubPath (curveStart);
    curvePath.lineTo (thresholdPoint);
    curvePath.lineTo (curveEnd);

    fillPath.clear();
    fillPath.startNewSubPath (curveStart);
    fillPath.lineTo (thresholdPoint);
    fillPath.lineTo (curveEnd);
    // The fill follows the curve, then closes along the right and bottom edges.
    fillPath.lineTo (w + 1.0f, h + 1.0f);
    fillPath.lineTo (1.0f, h + 1.0f);
    fillPath.closeSubPath();

    // Without plot height there is nothing to fill (and the gradient would have no length).
    if (h > 0.0f)
    {
        g.setGradientFill (juce::ColourGradient (withAlphaByte (colour, 56), 0.0f, 1.0f,
                                                 withAlphaByte (colour, 13), 0.0f, h + 1.0f, false));
        g.fillPath (fillPath);
    }

    g.setColour (withAlphaByte (colour, 46));
    g.strokePath (curvePath, juce::PathStrokeType (5.0f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
    g.setColour (withAlphaByte (colour, 230));
    g.strokePath (curvePath, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));

    g.setColour (withAlphaByte (colour, 56));
    g.fillEllipse (juce::Rectangle<float> (18.0f, 18.0f).withCentre (thresholdPoint));
    g.setColour (colour.brighter (0.4f));
    g.fillEllipse (juce::Rectangle<float> (9.0f, 9.0f).withCentre (thresholdPoint));

    // The read-outs lie on the plot, where the fill under the curve, its glow and the threshold's
    // glow may all tint it.
    const auto* list = findParentComponentOfClass<ChainList>();
    const auto* skin = list != nullptr ? list->skin : nullptr;
    // The worst case under the read-outs: the plot face with the fill's top tint, the curve glow
    // and the threshold glow stacked. Text colours are chosen for contrast against it.
    const auto tinted = face.overlaidWith (withAlphaByte (colour, 56)).overlaidWith (withAlphaByte (colour, 46))
                            .overlaidWith (withAlphaByte (colour, 56));
    g.setFont (makeFont (8.0f));
    g.setColour (skinTextColour (skin, withAlphaByte (colour, 204), tinted));
    g.drawText (juce::String (threshold, 1) + " dB", getThresholdLabelBounds(), juce::Justification::centredLeft, true);

    g.setColour (skinTextColour (skin, withAlphaByte (colour, 128), tinted));
    // The ratio read-out sits in the plot's top-right corner, 40 px in from the right border.
    g.drawText (juce::String (ratio, 1) + ":1", juce::Rectangle<int> (static_cast<int> (w + 1.0f - 40.0f), 3, 38, 10),
                juce::Justification::centredRight, true);

    g.setColour (withAlphaByte (colour, 71));
    g.drawRoundedRectangle (plot, 4.0f, 1.0f);
}
} // namespace kestrelwave
