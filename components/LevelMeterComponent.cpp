/*
 * Turns the processor's per-channel output peak and mean-square read-outs into a stereo meter.
 * Each tick, advanceBallistics reads the processor's atomics, smooths the peak in dB, runs a peak
 * hold that waits and then falls, and smooths the loudness. timerCallback then compares a
 * RowDrawing per row with the previous tick's and repaints only the column rectangles that
 * changed. paint and the tick share columnsFor and barWidthFor, so the values compared are the
 * values drawn. catchUp replays the ballistics for ticks missed while the timer was paused.
 */
#include "components/LevelMeterComponent.h"

#include "components/look/Fonts.h"
#include "components/look/SafeNumbers.h"
#include "components/look/Scaling.h"
#include "components/look/TextContrast.h"
#include "engine/KestrelwaveAudioProcessor.h"

#include <cmath>

namespace kestrelwave
{
namespace
{
constexpr float floorDb = -70.0f;
constexpr float barFloorDb = -61.0f;
// Each tick closes about 10.5% of the gap to the target, so the gap halves in roughly 6 ticks. For
// example, going from -70 dB toward -10 dB, the first tick moves 6.32 dB, to -63.68 dB.
constexpr float smoothingPerTick = 0.1054f;
constexpr float loudnessSmoothingPerTick = 0.055f;
// At the 33 ms interval this is about 6 dB per second once the hold has run out.
constexpr float fallPerTickDb = 0.2f;

// The read-outs as the ballistics take them. One that is not a number reads as silence; a finite
// one beyond what any output reaches is held there, so that the smoothing (and the hold's fall)
// stays within reach of real levels.
constexpr float loudestPeak = 1.0e6f;     // +120 dB
constexpr float loudnessLimitDb = 1000.0f;

// A negative peak is limited to 0 by jlimit, just as NaN and infinity are mapped to 0.
float settledPeak (float peak) noexcept
{
    return std::isfinite (peak) ? juce::jlimit (0.0f, loudestPeak, peak) : 0.0f;
}

float settledLoudnessDb (float levelDb) noexcept
{
    return std::isfinite (levelDb) ? juce::jlimit (-loudnessLimitDb, loudnessLimitDb, levelDb) : floorDb;
}

// The 1e-9 floor keeps log10 finite for zero or negative gains: a gain of 0 gives -180 dB.
float gainToDb (float gain) noexcept
{
    return 20.0f * std::log10 (juce::jmax (gain, 1.0e-9f));
}
} // namespace

// Worked values: -36 dB gives 24 * 0.15 / 48 = 0.075; -6 dB gives 6 * 0.8 / 12 + 0.15 = 0.55; +3
// dB gives 3 * 0.05 / 6 + 0.95 = 0.975.
float dbToMeterPosition (float levelDb) noexcept
{
    // Every comparison with NaN is false, so the negated test sends NaN here along with levels
    // below -60 dB.
    if (! (levelDb >= -60.0f)) // NaN too
        return 0.0f;

    if (levelDb <= -12.0f)
        return (levelDb + 60.0f) * 0.15f / 48.0f;

    if (levelDb <= 0.0f)
        return (levelDb + 12.0f) * 0.8f / 12.0f + 0.15f;

    return juce::jmin (levelDb, 6.0f) * 0.05f / 6.0f + 0.95f;
}

LevelMeterComponent::LevelMeterComponent (KestrelwaveAudioProcessor& processorToRead)
    : RefreshTimer (*this, timerIntervalMs, maxCatchUpTicks),
      processor (&processorToRead)
{
    updateOwnTimer();
}

LevelMeterComponent::~LevelMeterComponent()
{
    stopTimer();
}

float LevelMeterComponent::meterDb (float gain) noexcept
{
    return juce::jmax (gainToDb (gain), floorDb);
}

void LevelMeterComponent::advanceBallistics() noexcept
{
    for (size_t c = 0; c < 2; ++c)
    {
        const float peak = settledPeak (processor->outputPeak[c].load());
        smoothedDb[c] += (meterDb (peak) - smoothedDb[c]) * smoothingPerTick;

        // A peak equal to the hold also restarts the 60-tick wait, so a steady level keeps the
        // mark still.
        if (peak >= peakHold[c])
        {
            peakHold[c] = peak;
            holdTicks[c] = holdTicksAfterPeak;
        }
        else if (holdTicks[c] > 0)
        {
            --holdTicks[c];
        }
        else if (peakHold[c] > 1.0e-6f)
        {
            // The -120 dB floor keeps the dB finite. A fall below -100 dB gives gain 0 rather than
            // a tiny power. For example, a hold of 0.5 (-6.02 dB) becomes -6.22 dB, about 0.489.
            const float fallen = juce::jmax (gainToDb (peakHold[c]), -120.0f) - fallPerTickDb;
            const float gain = fallen > -100.0f ? std::pow (10.0f, fallen / 20.0f) : 0.0f;
            // Snapping below 1e-5 to zero ends the fall, because the test above then stops
            // holding.
            peakHold[c] = gain < 1.0e-5f ? 0.0f : gain;
        }
    }

    // NaN loudness pulls the value toward floorDb; the slower factor makes the loudness drift more
    // gently than the bar.
    for (size_t c = 0; c < 2; ++c)
        loudnessDb[c] += (settledLoudnessDb (processor->outputRmsDb[c].load()) - loudnessDb[c]) * loudnessSmoothingPerTick;
}

void LevelMeterComponent::timerCallback()
{
    advanceBallistics();

    const int w = getWidth();
    const int h = getHeight();
    const auto columns = columnsFor (w, uiScale);
    // The lower row takes the remainder of an odd height (41 gives rows of 20 and 21), matching
    // paint.
    const std::array<juce::Rectangle<int>, 2> rows { juce::Rectangle<int> { 0, 0, w, h / 2 }, juce::Rectangle<int> { 0, h / 2, w, h - h / 2 } };

    for (size_t c = 0; c < 2; ++c)
    {
        const auto now = rowDrawingFor (c, columns);
        const auto& before = tickedRows[c];
        const auto row = rows[c];

        // The area is one pixel wider on each side so the outline stroked around the track is
        // redrawn too. holdDb counts only while the mark is shown, because otherwise nothing in
        // the track depends on it.
        if (now.barWidth != before.barWidth || now.holdMarkShown != before.holdMarkShown || now.clipped != before.clipped
            || (now.holdMarkShown && now.holdDb != before.holdDb))
            repaint (columns.trackX - 1, row.getY(), columns.trackWidth + 2, row.getHeight());

        // Compared through the formatted text and colour, so -12.31 dB and -12.34 dB (both "-12.3
        // dB") cause no repaint.
        if ((now.holdDb != before.holdDb || now.clipped != before.clipped)
            && (peakText (now.holdDb) != peakText (before.holdDb) || peakColour (now.holdDb, now.clipped) != peakColour (before.holdDb, before.clipped)))
            repaint (row.getX() + columns.peakX, row.getY(), columns.peakWidth, row.getHeight());

        // The loudness is stored as text, so changes below the shown 0.1 dB repaint nothing.
        if (now.loudness != before.loudness)
            repaint (row.getX() + columns.loudnessX, row.getY(), columns.loudnessWidth, row.getHeight());

        // Stored even when nothing was repainted, so the next tick compares against what is on
        // screen.
        tickedRows[c] = now;
    }
}

// Uses the same thresholds as paintRow (mark above 0.01, clipped at 1.0); if one changes and the
// other doesn't, repaints are missed.
LevelMeterComponent::RowDrawing LevelMeterComponent::rowDrawingFor (size_t channel, const Columns& columns) const
{
    RowDrawing drawing;
    const float hold = peakHold[channel];
    drawing.barWidth = barWidthFor (smoothedDb[channel], static_cast<float> (columns.trackWidth));
    drawing.holdDb = meterDb (hold);
    // A gain of 0.01 is -40 dB, so holds below that draw no mark.
    drawing.holdMarkShown = hold > 0.01f;
    drawing.clipped = hold >= 1.0f;
    drawing.loudness = loudnessText (loudnessDb[channel]);
    return drawing;
}

// At or below floorDb the level counts as silence; that maps to barFloorDb, whose position is 0.
// For example, -6 dB on a 200 px track gives 0.55 * 200 = 110 px. Widths of half a pixel or less
// read as 0, so sub-pixel changes neither draw nor repaint.
float LevelMeterComponent::barWidthFor (float smoothedLevelDb, float trackWidth) noexcept
{
    const float level = smoothedLevelDb <= floorDb ? 0.0f : std::pow (10.0f, smoothedLevelDb / 20.0f);
    const float barDb = level > 0.0f ? juce::jmax (gainToDb (level), barFloorDb) : barFloorDb;
    const float bw = juce::jmax (dbToMeterPosition (barDb) * trackWidth, 0.0f);
    return bw > 0.5f ? bw : 0.0f;
}

// Bounded by the RefreshTimer to at most maxCatchUpTicks calls, going by the constructor's
// arguments.
void LevelMeterComponent::catchUp (int missedTicks)
{
    // The levels of the missed ticks are gone; the ballistics run on with the present ones.
    for (int tick = 0; tick < missedTicks; ++tick)
        advanceBallistics();
}

LevelMeterComponent::Columns LevelMeterComponent::columnsFor (int width, float scale) noexcept
{
    const int c2 = scaled (2, scale);
    const int c4 = scaled (4, scale);
    const int c14 = scaled (14, scale);
    const int c74 = scaled (74, scale);
    const int c8 = scaled (8, scale);
    const int c90 = scaled (90, scale);

    Columns columns {};
    columns.labelX = c2;
    columns.labelWidth = c14;
    columns.trackX = c14 + c4;
    // Never below 40 px. If each scaled(n) gives n, a width of 400 leaves 400 - 8 - 14 - 74 - 8 -
    // 90 = 206 px.
    columns.trackWidth = juce::jmax (width - 2 * c4 - c14 - c74 - c8 - c90, 40);
    columns.peakX = columns.trackX + columns.trackWidth + 4;
    columns.peakWidth = c74;
    columns.loudnessX = columns.trackX + columns.trackWidth + c74 + c8 + 4;
    columns.loudnessWidth = c90;
    return columns;
}

// meterDb floors at -70 dB, so anything within 1 dB of that floor reads as "-inf dB". A "+" is
// added from 0 dB upward.
juce::String LevelMeterComponent::peakText (float holdDb)
{
    if (holdDb <= -69.0f)
        return "-inf dB";

    return (holdDb >= 0.0f ? "+" : "") + juce::String (holdDb, 1) + " dB";
}

juce::Colour LevelMeterComponent::peakColour (float holdDb, bool clipped) noexcept
{
    // Clipped means a held gain of 1.0 (0 dBFS) or more; it overrides the amber shown from -3 dB.
    if (clipped)
        return juce::Colour (0xFFFF5252);

    return holdDb >= -3.0f ? juce::Colour (0xFFFFAA44) : juce::Colour (0xFFE5E5E8);
}

juce::String LevelMeterComponent::loudnessText (float level)
{
    if (level <= -69.0f)
        return "-inf LUFS";

    return juce::String (level, 1) + " LUFS";
}

void LevelMeterComponent::paint (juce::Graphics& g)
{
    // With no skin row set, nothing is drawn, not even the track.
    if (skin == nullptr)
        return;

    const int w = getWidth();
    const int h = getHeight();
    const auto columns = columnsFor (w, uiScale);

    paintRow (g, { 0, 0, w, h / 2 }, "L", 0, columns);
    paintRow (g, { 0, h / 2, w, h - h / 2 }, "R", 1, columns);
}

void LevelMeterComponent::paintRow (juce::Graphics& g, juce::Rectangle<int> row, const juce::String& label,
                                    size_t channel, const Columns& columns)
{
    const float s = uiScale;
    const int x0 = row.getX();
    const int y0 = row.getY();
    const int rh = row.getHeight();

    g.setFont (makeFont (juce::jmax (11.0f * s, 10.0f), true));
    const auto face = skin->colour (SkinColour::background);
    g.setColour (skinTextColour (skin, juce::Colours::white.withAlpha (static_cast<juce::uint8> (166)), face));
    g.drawText (label, x0 + columns.labelX, y0, columns.labelWidth, rh, juce::Justification::centredLeft, true);

    const auto trackX = static_cast<float> (columns.trackX);
    const auto tw = static_cast<float> (columns.trackWidth);
    const auto trackTop = static_cast<float> (y0 + scaled (3, s));
    const auto th = static_cast<float> (juce::jmax (rh - scaled (6, s), 0));
    const juce::Rectangle<float> track (trackX, trackTop, tw, th);

    // A single path is reused for both rows, so it is cleared before each one.
    trackShape.clear();
    trackShape.addRoundedRectangle (track, 3.5f);

    g.setColour (juce::Colour (0xFF050810));
    g.fillPath (trackShape);

    // A gradient between two equal points would divide by zero in the renderer.
    if (th > 0.0f)
    {
        g.setGradientFill (juce::ColourGradient (juce::Colour (0x12FFFFFF), trackX, trackTop,
                                                 juce::Colour (0x00000000), trackX, trackTop + th / 2.0f, false));
        g.fillPath (trackShape);
    }

    const float hold = peakHold[channel];
    const bool clipped = hold >= 1.0f;
    const float holdDb = meterDb (hold);

    {
        // The clip keeps the bar and the mark inside the rounded track. It is undone before the
        // outline stroke and the read-outs are drawn.
        const juce::Graphics::ScopedSaveState clipState (g);
        g.reduceClipRegion (trackShape);

        const float bw = barWidthFor (smoothedDb[channel], tw);

        if (bw > 0.0f)
        {
            // The colours sit on the scale, not on the bar: the gradient always spans the whole track.
            if (barGradient.point1.x != trackX || barGradient.point2.x != trackX + tw || barGradient.getNumColours() == 0)
            {
                // Rebuilt only when the track's horizontal span changes, or on the first paint
                // while the gradient has no colours.
                barGradient = juce::ColourGradient (juce::Colour (0xFF006070), trackX, 0.0f,
                                                    juce::Colour (0xFFFF0000), trackX + tw, 0.0f, false);
                barGradient.addColour (0.18, juce::Colour (0xFF00AA88));
                barGradient.addColour (0.38, juce::Colour (0xFF00CC40));
                barGradient.addColour (0.56, juce::Colour (0xFF66DD00));
                barGradient.addColour (0.73, juce::Colour (0xFFCCDD00));
                barGradient.addColour (0.84, juce::Colour (0xFFFFCC00));
                barGradient.addColour (0.92, juce::Colour (0xFFFFAA00));
                barGradient.addColour (0.97, juce::Colour (0xFFFF4400));
            }

            // Only y differs between rows; the gradient runs horizontally, so this just moves it
            // onto this row's track.
            barGradient.point1.y = barGradient.point2.y = trackTop;
            g.setGradientFill (barGradient);
            g.fillRect (trackX, trackTop, bw, th);

            const float end = trackX + bw;
            // A soft highlight from 5 px behind the bar's end to 8 px past it, clipped to the
            // track.
            g.setGradientFill (juce::ColourGradient (juce::Colour (0x33FFFFFF), end - 5.0f, 0.0f,
                                                     juce::Colour (0x00FFFFFF), end + 8.0f, 0.0f, false));
            g.fillRect (end - 5.0f, trackTop, 13.0f, th);
        }

        if (hold > 0.01f)
        {
            // Placed with the bar's -61 dB floor, so a mark and a bar at the same level line up.
            const float x = trackX + dbToMeterPosition (juce::jmax (gainToDb (hold), barFloorDb)) * tw;
            g.setColour (clipped ? juce::Colour (0xFFFF3333).withAlpha (0.95f) : juce::Colours::white.withAlpha (0.88f));
            g.fillRect (x - 0.75f, trackTop + 1.0f, 1.5f, th - 2.0f);
        }
    }

    g.setColour (juce::Colour (0xFF1C2030));
    g.strokePath (trackShape, juce::PathStrokeType (0.7f));

    g.setFont (makeFont (juce::jmax (13.0f * s, 11.0f), true));
    g.setColour (skinTextColour (skin, peakColour (holdDb, clipped), face));
    g.drawText (peakText (holdDb), x0 + columns.peakX, y0, columns.peakWidth, rh, juce::Justification::centredLeft, true);

    g.setFont (makeFont (juce::jmax (12.5f * s, 10.5f)));
    g.setColour (skinTextColour (skin, skin->colour (SkinColour::text).withAlpha (0.75f), face));
    g.drawText (loudnessText (loudnessDb[channel]), x0 + columns.loudnessX, y0, columns.loudnessWidth, rh,
                juce::Justification::centredLeft, true);
}
} // namespace kestrelwave
