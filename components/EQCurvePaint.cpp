// EQCurveComponent: painting and the paths that only painting uses.
#include "components/EQCurveComponent.h"

#include "components/look/Fonts.h"
#include "components/look/SafeNumbers.h"
#include "components/look/Skins.h"
#include "components/look/TextContrast.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace kestrelwave
{
namespace
{
struct GridFrequency
{
    float hz;
    bool major;
};

constexpr GridFrequency gridFrequencies[] {
    { 20.0f, true }, { 30.0f, false }, { 50.0f, false }, { 80.0f, false }, { 100.0f, true }, { 200.0f, false },
    { 300.0f, false }, { 500.0f, false }, { 800.0f, false }, { 1000.0f, true }, { 2000.0f, false },
    { 3000.0f, false }, { 5000.0f, false }, { 8000.0f, false }, { 10000.0f, true }, { 20000.0f, true },
};

struct GridGain
{
    float db;
    bool accented;
};

constexpr GridGain gridGains[] {
    { -24.0f, false }, { -18.0f, false }, { -12.0f, true }, { -9.0f, false }, { -6.0f, true }, { -3.0f, false },
    { 3.0f, false }, { 6.0f, true }, { 9.0f, false }, { 12.0f, true }, { 18.0f, false }, { 24.0f, false },
};

constexpr int gainLabels[] { -24, -12, -6, -3, 0, 3, 6, 12, 24 };

struct FrequencyLabel
{
    float hz;
    const char* text;
};

constexpr FrequencyLabel frequencyLabels[] {
    { 20.0f, "20" }, { 50.0f, "50" }, { 100.0f, "100" }, { 200.0f, "200" }, { 500.0f, "500" },
    { 1000.0f, "1k" }, { 2000.0f, "2k" }, { 5000.0f, "5k" }, { 10000.0f, "10k" }, { 20000.0f, "20k" },
};

constexpr const char* slopeLabels[] { "6/oct", "12/oct", "24/oct", "48/oct", "96/oct", "120/oct", "128/oct" };

// Label texts made once, so that painting does not build strings.
struct LabelTexts
{
    std::array<juce::String, std::size (gainLabels)> gains;
    std::array<juce::String, std::size (frequencyLabels)> frequencies;
    std::array<juce::String, std::size (slopeLabels)> slopes;
    std::array<std::array<juce::String, 3>, numBands> nodeNames; // per routing: Stereo, Mid, Side
    juce::String octaveCaption { "OCT" };

    LabelTexts()
    {
        for (size_t i = 0; i < gains.size(); ++i)
            gains[i] = gainLabels[i] > 0 ? "+" + juce::String (gainLabels[i]) : juce::String (gainLabels[i]);

        for (size_t i = 0; i < frequencies.size(); ++i)
            frequencies[i] = frequencyLabels[i].text;

        for (size_t i = 0; i < slopes.size(); ++i)
            slopes[i] = slopeLabels[i];

        for (size_t band = 0; band < nodeNames.size(); ++band)
        {
            const juce::String name (bandNames[band]);
            nodeNames[band] = { name, name + " Mid", name + " Side" };
        }
    }

    static const LabelTexts& get()
    {
        static const LabelTexts texts;
        return texts;
    }
};

namespace colours
{
const juce::Colour background { 0xFF0D0D0F };
const juce::Colour minorGrid { 0xFF161618 };
const juce::Colour majorFrequencyLine { 0xFF1E1E22 };
const juce::Colour accentedGainLine { 0xFF1C1C20 };
const juce::Colour zeroLine { 0xFF252528 };
const juce::Colour gainLabel { 0xFF484855 };
const juce::Colour zeroLabel { 0xFF5A5A66 };
const juce::Colour frequencyLabel { 0xFF454555 };
const juce::Colour midSolo { 0xFFFFDEAD };
const juce::Colour sideSolo { 0xFF5599FF };
const juce::Colour analyserStops[] { juce::Colour (0xFFCC1100), juce::Colour (0xFFFF5500), juce::Colour (0xFFFFBB00),
                                     juce::Colour (0xFF00CC88), juce::Colour (0xFF00AAEE) };
constexpr float analyserStopPositions[] { 0.0f, 0.25f, 0.48f, 0.7f, 1.0f };
const juce::Colour routing[] { juce::Colour (0xFFFFFFFF), juce::Colour (0xFFFF9944), juce::Colour (0xFF4499FF) };
const juce::Colour antiKeyCurve { antiKeyLilac };
const juce::Colour antiKeyNode { antiKeyPurple };
const juce::Colour zoomReadout { 0xFF555566 };
const juce::Colour controlFace { 0xCC0A0D18 };
const juce::Colour controlRim { 0xFF3A4460 };
const juce::Colour locked { 0xFF00E5CC };
const juce::Colour unlocked { 0xFF8A9AB8 };
const juce::Colour shiftTriangle { 0xFF00E5CC };
const juce::Colour octCaption { 0xFF5A6A8A };
const juce::Colour hintFace { 0xFF0A0D18 };
const juce::Colour hintRim { 0xFF00E5CC };
const juce::Colour hintText { 0xFFCDD6E8 };
const juce::Colour frame { 0xFF1E1E22 };
} // namespace colours

constexpr float analyserFloorDb = -80.0f;
constexpr float responseFloorDb = -25.0f;
constexpr int analyserFftSize = KestrelwaveAudioProcessor::analyserFftSize;
constexpr int analyserBins = KestrelwaveAudioProcessor::analyserBinCount;
// Far above the plot's 0 dB top, which a magnitude of the bin count reaches (a full-scale sine
// reaches about half of that).
constexpr float loudestAnalyserMagnitude = 1.0e6f;

const char* const hintMessage = "Unlocking EQ points allows manual frequency adjustment but may move bands out of key.";

juce::ColourGradient makeAnalyserGradient (float left, float right, float alpha)
{
    juce::ColourGradient gradient (colours::analyserStops[0].withAlpha (alpha), left, 0.0f,
                                   colours::analyserStops[4].withAlpha (alpha), right, 0.0f, false);

    for (int stop = 1; stop < 4; ++stop)
        gradient.addColour (colours::analyserStopPositions[stop], colours::analyserStops[stop].withAlpha (alpha));

    return gradient;
}

// A polyline whose points march left to right, as straight runs: a run from an anchor ends at
// the last point up to which a straight line passes every point in between within `tolerance`
// (vertically), and at the latest where the points stop moving right. Hands each run's end point
// to `takeRunEnd`, in order; the first point starts the first run and is not handed over. A
// chord from the anchor fits every point in between when its slope lies inside all of their
// slope windows.
template <typename TakeRunEnd>
void forEachStraightRunEnd (const std::vector<juce::Point<float>>& points, float tolerance, TakeRunEnd&& takeRunEnd)
{
    const auto count = points.size();
    size_t anchor = 0;

    while (anchor + 1 < count)
    {
        const auto a = points[anchor];
        auto lowSlope = -std::numeric_limits<float>::infinity();
        auto highSlope = std::numeric_limits<float>::infinity();
        auto end = anchor + 1;

        for (auto k = anchor + 1; k < count; ++k)
        {
            const auto dx = points[k].x - a.x;

            if (! (dx > 0.0f))
                break;

            const auto slope = (points[k].y - a.y) / dx;

            if (slope < lowSlope || slope > highSlope)
                break;

            end = k;
            lowSlope = juce::jmax (lowSlope, (points[k].y - tolerance - a.y) / dx);
            highSlope = juce::jmin (highSlope, (points[k].y + tolerance - a.y) / dx);
        }

        takeRunEnd (points[end]);
        anchor = end;
    }
}

// The curves' strokes: rounded ends, curved joints unless stated otherwise.
void strokeInto (juce::Path& destination, const juce::Path& source, float thickness, float accuracy,
                 juce::PathStrokeType::JointStyle joints = juce::PathStrokeType::curved)
{
    juce::PathStrokeType (thickness, joints, juce::PathStrokeType::rounded).createStrokedPath (destination, source, {}, accuracy);
}
} // namespace

//==============================================================================
void EQCurveComponent::paint (juce::Graphics& g)
{
    const auto sampleRate = getSampleRateOrDefault();
    const auto plot = getPlotBounds();
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto mapping = drawLayersDirectly ? std::optional<DeviceMapping>() : deviceMappingOf (g);

    // A parameter that moved since the last tick is drawn here already, but only inside this
    // paint's area: the next tick repaints the rest.
    const auto scene = readSceneInputs();
    tickedScene.notePainted (scene);

    updateGradients (plot);

    if (mapping.has_value())
    {
        if (const auto key = backdropKey (scene); ! (key == backdropScene))
        {
            backdropScene = key;
            backdrop.invalidate();
        }

        backdrop.paint (g, *mapping, getLocalBounds().toFloat(), [this, plot] (juce::Graphics& layer)
        {
            paintGrid (layer, plot);
            paintSoloRegions (layer, plot);
        });
    }
    else
    {
        paintGrid (g, plot);
        paintSoloRegions (g, plot);
    }

    paintAnalyser (g, plot, sampleRate, scale, mapping);

    // The response only changes with the bands, the view or the dB range; between changes the
    // finished layer is reused.
    updateResponseLayer (plot, sampleRate);

    if (mapping.has_value())
    {
        // The widest stroke reaches 4 px beyond the plot; the layer covers that and no more.
        const auto strokeAccuracy = juce::jmax (mapping->scaleX, mapping->scaleY);
        response.pixels.paint (g, *mapping, plot.expanded (5.0f).getIntersection (getLocalBounds().toFloat()),
                               [this, plot, strokeAccuracy] (juce::Graphics& layer) { renderResponseLayer (layer, plot, strokeAccuracy); });
    }
    else
    {
        renderResponseLayer (g, plot, scale);
    }

    paintBandNodes (g, plot);
    paintControls (g, plot);
}

EQCurveComponent::SceneInputs EQCurveComponent::backdropKey (SceneInputs scene) noexcept
{
    // The dynamic EQ's reduction and the grabbed node move nodes only.
    for (auto& band : scene.bands)
        band.dynEqReductionDb = 0.0f;

    scene.draggedBand = -1;
    scene.pointsLocked = true;
    return scene;
}

void EQCurveComponent::updateGradients (juce::Rectangle<float> plot)
{
    if (gradientPlot == plot)
        return;

    gradientPlot = plot;
    analyserLineGradient = makeAnalyserGradient (plot.getX(), plot.getRight(), 0.73f);
    analyserFillGradient = makeAnalyserGradient (plot.getX(), plot.getRight(), 0.28f);
    analyserShadeGradient = juce::ColourGradient (juce::Colour (0x28FFFFFFu), 0.0f, plot.getY(),
                                                  juce::Colour (0x00000000u), 0.0f, plot.getBottom(), false);
    summedGradient = juce::ColourGradient (juce::Colour (0x22FFFFFFu), 0.0f, plot.getY(),
                                           juce::Colour (0x08FFFFFFu), 0.0f, plot.getBottom(), false);
    analyserFillLayer.invalidate(); // recomposed with the new gradients
}

void EQCurveComponent::paintGrid (juce::Graphics& g, juce::Rectangle<float> plot) const
{
    const auto plotW = plot.getWidth(), plotH = plot.getHeight();
    const auto range = displayedDbRange;

    g.setColour (colours::background);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 6.0f);

    for (const auto& line : gridFrequencies)
    {
        if (line.hz < viewMinHz || line.hz > viewMaxHz)
            continue;

        g.setColour (line.major ? colours::majorFrequencyLine : colours::minorGrid);
        g.drawVerticalLine (static_cast<int> (plot.getX() + frequencyToX (line.hz, plotW)), plot.getY(), plot.getBottom());
    }

    for (const auto& line : gridGains)
    {
        if (std::abs (line.db) > range + 0.5f)
            continue;

        g.setColour (line.accented ? colours::accentedGainLine : colours::minorGrid);
        g.drawHorizontalLine (static_cast<int> (plot.getY() + gainToY (line.db, plotH)), plot.getX(), plot.getRight());
    }

    g.setColour (colours::zeroLine);
    g.drawHorizontalLine (static_cast<int> (plot.getCentreY()), plot.getX(), plot.getRight());

    g.setFont (makeFont (11.0f));

    const auto& texts = LabelTexts::get();

    for (size_t i = 0; i < std::size (gainLabels); ++i)
    {
        const auto db = gainLabels[i];

        // The ±3 dB labels only fit on the finest scale.
        if (std::abs (static_cast<float> (db)) > range + 0.5f || (std::abs (db) == 3 && range > 6.5f))
            continue;

        g.setColour (skinTextColour (skin, db == 0 ? colours::zeroLabel : colours::gainLabel, colours::background));
        const auto y = static_cast<int> (plot.getY() + gainToY (static_cast<float> (db), plotH));
        g.drawText (texts.gains[i], juce::Rectangle<int> (2, y - 6, 38, 12),
                    juce::Justification::centredRight, true);
    }

    g.setColour (skinTextColour (skin, colours::frequencyLabel, colours::background));

    for (size_t i = 0; i < std::size (frequencyLabels); ++i)
    {
        const auto hz = frequencyLabels[i].hz;

        if (hz < viewMinHz || hz > viewMaxHz)
            continue;

        const auto x = static_cast<int> (plot.getX() + frequencyToX (hz, plotW));
        g.drawText (texts.frequencies[i], juce::Rectangle<int> (x - 16, static_cast<int> (plot.getBottom()) + 3, 32, 14),
                    juce::Justification::centred, true);
    }
}

//==============================================================================
void EQCurveComponent::paintSoloRegions (juce::Graphics& g, juce::Rectangle<float> plot) const
{
    for (int band = 0; band < numBands; ++band)
    {
        // The edges the band strip last wrote, which the audio band-pass follows and the solo
        // edge grabs use.
        const auto region = soloRegion (band, plot);

        if (! region.has_value())
            continue;

        const auto [low, high, left, right] = *region;

        const auto routing = bandRouting (band);
        const auto colour = routing == 1 ? colours::midSolo : (routing == 2 ? colours::sideSolo : getBandColour (band));

        g.setColour (colour.withAlpha (0.13f));
        g.fillRect (left, plot.getY(), right - left, plot.getHeight());

        g.setColour (colour.withAlpha (0.5f));
        g.drawVerticalLine (static_cast<int> (left), plot.getY(), plot.getBottom());
        g.drawVerticalLine (static_cast<int> (right), plot.getY(), plot.getBottom());

        const auto centre = static_cast<float> (bandFrequency (band));
        const auto below = low > 0.0f && centre > 0.0f ? std::log2 (centre / low) : 1.0f;
        const auto above = high > 0.0f && centre > 0.0f ? std::log2 (high / centre) : 1.0f;

        g.setColour (skinTextColour (skin, colour.withAlpha (0.75f), colours::background.overlaidWith (colour.withAlpha (0.13f))));
        g.setFont (makeFont (8.5f));
        g.drawText (juce::String (below, 1) + "/" + juce::String (above, 1) + " oct",
                    juce::Rectangle<int> (static_cast<int> (left + 3.0f), static_cast<int> (plot.getY()) + 3,
                                          static_cast<int> (right - left - 4.0f), 11),
                    juce::Justification::centred, true);
    }
}

//==============================================================================
void EQCurveComponent::takeAnalyserFrame() noexcept
{
    // Take the latest frame only if the audio thread is not writing it right now; never wait.
    auto expected = 0;

    if (processor.analyserLock.compare_exchange_strong (expected, 1))
    {
        // A magnitude that is not a number, or beyond any level the plot shows, would stay in the
        // smoothing for good: it is taken as silence, or as the loudest level.
        std::transform (processor.analyserMagnitudes.begin(), processor.analyserMagnitudes.end(), analyserFrame.begin(),
                        [] (float magnitude) { return std::isfinite (magnitude) ? juce::jlimit (0.0f, loudestAnalyserMagnitude, magnitude) : 0.0f; });
        processor.analyserLock.store (0);
    }
    else
    {
        analyserFrame.fill (0.0f);
    }
}

void EQCurveComponent::smoothAnalyser() noexcept
{
    // Magnitudes this small (after dividing by the bin count, below -80 dB) all put the line on
    // the analyser's floor.
    constexpr float floorMagnitude = 0.1f;
    auto changed = false;
    auto loudest = 0.0f;

    for (size_t i = 0; i < smoothedMagnitudes.size(); ++i)
    {
        const auto next = 0.1f * analyserFrame[i] + 0.9f * smoothedMagnitudes[i];
        changed = changed || next != smoothedMagnitudes[i];
        loudest = juce::jmax (loudest, next);
        smoothedMagnitudes[i] = next;
    }

    // The line moves only when the magnitudes changed and were not on the floor before and after.
    if (changed && ! (loudest <= floorMagnitude && smoothedOnFloor))
        ++smoothingSteps;

    smoothedOnFloor = loudest <= floorMagnitude;
}

const std::vector<juce::Point<float>>& EQCurveComponent::updateAnalyserPoints (juce::Rectangle<float> plot, double sampleRate)
{
    if (pointsSmoothingSteps == smoothingSteps && pointsPlot == plot && pointsViewMin == viewMinHz && pointsViewMax == viewMaxHz
        && pointsSampleRate == sampleRate)
        return analyserPoints;

    pointsSmoothingSteps = smoothingSteps;
    pointsPlot = plot;
    pointsViewMin = viewMinHz;
    pointsViewMax = viewMaxHz;
    pointsSampleRate = sampleRate;

    const auto count = juce::jmax (2, static_cast<int> (plot.getWidth()));
    analyserPoints.resize (static_cast<size_t> (count));

    const auto logMin = std::log10 (viewMinHz);
    const auto logSpan = std::log10 (viewMaxHz) - logMin;
    const auto binWidth = static_cast<float> (sampleRate) / static_cast<float> (analyserFftSize);

    for (int k = 0; k < count; ++k)
    {
        const auto t = static_cast<float> (k) / static_cast<float> (count - 1);
        const auto f = std::pow (10.0f, logMin + t * logSpan);
        const auto bin = f / binWidth;
        const auto i0 = truncateToInt (bin, 0, analyserBins - 1, 0);
        const auto i1 = juce::jmin (i0 + 1, analyserBins - 1);
        const auto m0 = smoothedMagnitudes[static_cast<size_t> (i0)];
        const auto m1 = smoothedMagnitudes[static_cast<size_t> (i1)];
        const auto magnitude = juce::jmax ((m0 + (m1 - m0) * (bin - static_cast<float> (i0))) / static_cast<float> (analyserBins), 1.0e-9f);
        const auto db = juce::jmax (20.0f * std::log10 (magnitude), analyserFloorDb);

        // A fixed scale: -80 dB at the plot bottom, 0 dB at its top, whatever the dB range shown.
        const auto level = juce::jlimit (0.0f, 1.0f, (db - analyserFloorDb) / -analyserFloorDb);
        analyserPoints[static_cast<size_t> (k)] = { plot.getX() + t * plot.getWidth(), plot.getY() + (1.0f - level) * plot.getHeight() };
    }

    return analyserPoints;
}

void EQCurveComponent::repaintAnalyserChange (const std::vector<juce::Point<float>>& before,
                                              const std::vector<juce::Point<float>>& after, juce::Rectangle<float> plot)
{
    // The widest stroke reaches 4 px around the line; the curve between points stays within the
    // points' own heights.
    constexpr float strokeReach = analyserReach;
    constexpr float bandWidth = analyserBandWidth;

    if (before.size() != after.size() || before.empty())
    {
        repaint (plot.expanded (strokeReach).getSmallestIntegerContainer());
        return;
    }

    const auto count = after.size();

    if (! analyserPaintedInBands)
    {
        auto top = plot.getBottom();

        for (size_t k = 0; k < count; ++k)
            top = juce::jmin (top, before[k].y, after[k].y);

        repaint (juce::Rectangle<float>::leftTopRightBottom (plot.getX() - strokeReach, top - strokeReach,
                                                             plot.getRight() + strokeReach, plot.getBottom() + strokeReach)
                     .getSmallestIntegerContainer());
        return;
    }

    size_t first = 0;

    // On the grid the last paint composed its column bands on.
    for (auto left = analyserBandOrigin; left < plot.getRight() + strokeReach; left += bandWidth)
    {
        const auto right = left + bandWidth;
        auto top = std::numeric_limits<float>::max();
        auto bottom = std::numeric_limits<float>::lowest();

        // Points reaching the band, one more on either side for the curve through them.
        while (first + 1 < count && after[first + 1].x < left - strokeReach)
            ++first;

        for (auto k = first; k < count; ++k)
        {
            top = juce::jmin (top, before[k].y, after[k].y);
            bottom = juce::jmax (bottom, before[k].y, after[k].y);

            if (after[k].x > right + strokeReach)
                break;
        }

        if (top <= bottom)
            repaint (juce::Rectangle<float>::leftTopRightBottom (left, top - strokeReach, right, bottom + strokeReach)
                         .getSmallestIntegerContainer());
    }
}

juce::Path EQCurveComponent::buildAnalyserPath (juce::Rectangle<float> plot, double sampleRate)
{
    juce::Path path;

    if (sampleRate <= 0.0)
        return path;

    takeAnalyserFrame();
    smoothAnalyser();
    updateAnalyserPoints (plot, sampleRate);
    path.preallocateSpace (static_cast<int> (5 * analyserPoints.size() + 6));
    appendAnalyserCurve (path);
    return path;
}

void EQCurveComponent::appendAnalyserCurve (juce::Path& path) const
{
    // Smoothed through the midpoints between neighbouring points, ending on the last one.
    const auto count = analyserPoints.size();
    path.startNewSubPath (analyserPoints[0]);

    for (size_t k = 1; k + 1 < count; ++k)
        path.quadraticTo (analyserPoints[k], (analyserPoints[k] + analyserPoints[k + 1]) * 0.5f);

    path.lineTo (analyserPoints[count - 1]);
}

void EQCurveComponent::updateAnalyserOutline (float tolerance)
{
    // The curve through the points: quadratic pieces from midpoint to midpoint, each bent towards
    // its point and cut into as many straight pieces as keep within `tolerance` of it (a
    // quadratic's chord strays a quarter of |start - 2 control + end| at most, and n equal pieces
    // stray 1/n² of that), then held to straight runs wherever they stay within a third of that.
    const auto& points = analyserPoints;
    const auto count = points.size();
    analyserOutline.clear();
    analyserOutline.push_back (points[0]);

    for (size_t k = 1; k + 1 < count; ++k)
    {
        const auto start = analyserOutline.back();
        const auto control = points[k];
        const auto end = (points[k] + points[k + 1]) * 0.5f;
        const auto bend = (start - control * 2.0f + end).getDistanceFromOrigin() * 0.25f;
        const auto pieces = juce::jlimit (1, 16, static_cast<int> (std::ceil (std::sqrt (bend / tolerance))));

        for (int piece = 1; piece <= pieces; ++piece)
        {
            const auto t = static_cast<float> (piece) / static_cast<float> (pieces);
            const auto u = 1.0f - t;
            analyserOutline.push_back (start * (u * u) + control * (2.0f * u * t) + end * (t * t));
        }
    }

    analyserOutline.push_back (points[count - 1]);
    analyserRuns.clear();
    analyserRuns.push_back (analyserOutline.front());
    forEachStraightRunEnd (analyserOutline, tolerance / 3.0f, [this] (juce::Point<float> end) { analyserRuns.push_back (end); });
}

void EQCurveComponent::paintAnalyserFillGradients (juce::Graphics& g, juce::Rectangle<float> area) const
{
    g.setGradientFill (analyserFillGradient);
    g.fillRect (area);
    g.setGradientFill (analyserShadeGradient);
    g.fillRect (area);
}

void EQCurveComponent::paintAnalyser (juce::Graphics& g, juce::Rectangle<float> plot, double sampleRate, float scale,
                                       const std::optional<DeviceMapping>& mapping)
{
    if (sampleRate <= 0.0)
        return;

    updateAnalyserPoints (plot, sampleRate);
    updateAnalyserOutline (0.15f / scale);

    if (analyserRuns.size() < 2)
        return;

    // Straight onto the device's pixels wherever the context is the software renderer at one
    // scale across and down (with the fill's gradients drawn directly when the layers are);
    // elsewhere as paths, which a repaint of a few rows could not match: the whole height is
    // repainted then.
    if (const auto device = deviceMappingOf (g); device.has_value() && device->scaleX == device->scaleY)
    {
        paintAnalyserOnDevicePixels (g, plot, *device, mapping.has_value());
        analyserPaintedInBands = true;
        return;
    }

    analyserPaintedInBands = false;
    paintAnalyserPiece (g, plot, analyserRuns.data(), analyserRuns.size(), scale, mapping);
}

void EQCurveComponent::updateAnalyserLineColours (const DeviceMapping& device, juce::Range<int> columns)
{
    if (lineColoursPlot == gradientPlot && lineColoursScale == device.scaleX && lineColoursOffset == device.offset.x
        && lineColoursColumns == columns)
        return;

    lineColoursPlot = gradientPlot;
    lineColoursScale = device.scaleX;
    lineColoursOffset = device.offset.x;
    lineColoursColumns = columns;
    analyserLineColours.resize (static_cast<size_t> (columns.getLength()));
    const auto left = gradientPlot.getX(), width = juce::jmax (1.0f, gradientPlot.getWidth());

    // The gradient at each device column's centre, as the renderer samples it.
    for (int i = 0; i < columns.getLength(); ++i)
    {
        const auto x = (static_cast<float> (columns.getStart() + i) + 0.5f - device.offset.x) / device.scaleX;
        analyserLineColours[static_cast<size_t> (i)] = analyserLineGradient.getColourAtPosition ((x - left) / width).getPixelARGB();
    }
}

void EQCurveComponent::paintAnalyserOnDevicePixels (juce::Graphics& g, juce::Rectangle<float> plot, const DeviceMapping& device,
                                                    bool fillFromLayer)
{
    const auto scale = device.scaleX;
    analyserDevicePoints.resize (analyserRuns.size());

    for (size_t k = 0; k < analyserRuns.size(); ++k)
        analyserDevicePoints[k] = { analyserRuns[k].x * scale + device.offset.x, analyserRuns[k].y * scale + device.offset.y };

    // Three strokes, 8, 3 and 1.5 px wide, over the fill down to the plot's bottom.
    // Only the columns being painted are worked out.
    const auto clip = g.getClipBounds();
    const juce::Range<int> columnsPainted (static_cast<int> (std::floor (static_cast<float> (clip.getX()) * scale + device.offset.x)) - 1,
                                           static_cast<int> (std::ceil (static_cast<float> (clip.getRight()) * scale + device.offset.x)) + 1);
    analyserRaster.setLine (analyserDevicePoints, { 4.0f * scale, 1.5f * scale, 0.75f * scale },
                            plot.getBottom() * scale + device.offset.y, columnsPainted);
    const auto area = analyserRaster.getBounds();

    if (area.isEmpty())
        return;

    const auto lineColumns = analyserRaster.getLineColumns();
    updateAnalyserLineColours (device, lineColumns);

    // The fill takes the horizontal colour gradient and then the vertical shade, both composed
    // into one layer. The gradients reach a little past the plot, so that only the fill's own
    // edge shapes its edge pixels.
    const auto fillArea = plot.expanded (2.0f);
    const auto fillGradients = [this, fillArea] (juce::Graphics& layer) { paintAnalyserFillGradients (layer, fillArea); };

    juce::Image fillImage;
    std::optional<juce::Image::BitmapData> fillPixels;
    AnalyserLineRaster::Paints paints;
    paints.whiteAlphas = { 0x14 / 255.0f, 0x22 / 255.0f };
    paints.lineColours = analyserLineColours.data();
    paints.firstColumn = lineColumns.getStart();
    paints.numColumns = lineColumns.getLength();

    if (fillFromLayer)
    {
        const auto& layer = analyserFillLayer.render (device, fillArea, fillGradients);
        fillImage = layer;

        if (layer.isValid())
        {
            fillPixels.emplace (layer, juce::Image::BitmapData::readOnly);
            paints.fill = &*fillPixels;
            paints.fillOrigin = analyserFillLayer.getDeviceOrigin (device);
        }
    }

    // Column band by column band, each only as high as the part of it being painted: a repaint of
    // a few rows composes those rows alone. The bands split the device's columns, so that no
    // pixel is drawn twice, and each covers what is painted in any of its columns. Their edges lie
    // on the grid the timer's repaints follow, moved to where it meets device pixel edges when it
    // can: a band then takes in no column of its neighbours'.
    const juce::Graphics::ScopedSaveState opaque (g);
    g.setOpacity (1.0f); // the composed pixels carry their own alpha

    analyserBandOrigin = std::floor (plot.getX() - analyserReach);

    for (auto origin = analyserBandOrigin; origin > analyserBandOrigin - 16.0f; origin -= 1.0f)
    {
        const auto onDeviceEdge = [&device] (float x)
        {
            const auto d = static_cast<double> (x) * device.scaleX + device.offset.x;
            return std::abs (d - std::round (d)) < 1.0e-3;
        };

        if (onDeviceEdge (origin) && onDeviceEdge (origin + analyserBandWidth))
        {
            analyserBandOrigin = origin;
            break;
        }
    }

    const auto toComponent = [&device] (juce::Rectangle<int> r)
    {
        return juce::Rectangle<float>::leftTopRightBottom ((static_cast<float> (r.getX()) - device.offset.x) / device.scaleX,
                                                          (static_cast<float> (r.getY()) - device.offset.y) / device.scaleY,
                                                          (static_cast<float> (r.getRight()) - device.offset.x) / device.scaleX,
                                                          (static_cast<float> (r.getBottom()) - device.offset.y) / device.scaleY)
            .getSmallestIntegerContainer();
    };
    const auto toDevice = [&device] (juce::Rectangle<int> r)
    {
        return juce::Rectangle<float>::leftTopRightBottom (static_cast<float> (r.getX()) * device.scaleX + device.offset.x,
                                                          static_cast<float> (r.getY()) * device.scaleY + device.offset.y,
                                                          static_cast<float> (r.getRight()) * device.scaleX + device.offset.x,
                                                          static_cast<float> (r.getBottom()) * device.scaleY + device.offset.y)
            .getSmallestIntegerContainer();
    };
    const auto deviceColumnAt = [&device] (float x)
    {
        return juce::roundToInt (std::floor (static_cast<double> (x) * device.scaleX + device.offset.x + 1.0e-3));
    };
    const auto maxBandWidth = juce::roundToInt (std::ceil (analyserBandWidth * scale)) + 1;

    for (auto left = area.getX(), gridIndex = 1; left < area.getRight(); ++gridIndex)
    {
        auto right = area.getRight();

        while (true)
        {
            const auto edge = deviceColumnAt (analyserBandOrigin + analyserBandWidth * static_cast<float> (gridIndex));

            if (edge > left)
            {
                right = juce::jmin (right, edge);
                break;
            }

            ++gridIndex;
        }

        const auto band = area.withLeft (left).withRight (right);
        left = right;
        const auto bandInView = toComponent (band);

        if (! g.clipRegionIntersects (bandInView))
            continue;

        juce::Rectangle<int> painted;

        {
            const juce::Graphics::ScopedSaveState state (g);
            g.reduceClipRegion (bandInView);
            painted = toDevice (g.getClipBounds()).getIntersection (band);
        }

        if (painted.isEmpty())
            continue;

        if (analyserScratch.getWidth() < painted.getWidth() || analyserScratch.getHeight() < painted.getHeight())
            analyserScratch = juce::Image (juce::Image::ARGB, juce::jmax (maxBandWidth, painted.getWidth(), analyserScratch.getWidth()),
                                           juce::jmax (area.getHeight(), analyserScratch.getHeight()), false);

        const juce::Rectangle<int> used (painted.getWidth(), painted.getHeight());

        if (paints.fill == nullptr)
        {
            // The gradients straight onto the context, through the fill's coverage.
            if (analyserMaskScratch.getWidth() < used.getWidth() || analyserMaskScratch.getHeight() < used.getHeight())
                analyserMaskScratch = juce::Image (juce::Image::SingleChannel, analyserScratch.getWidth(), analyserScratch.getHeight(), false);

            {
                juce::Image::BitmapData mask (analyserMaskScratch, 0, 0, used.getWidth(), used.getHeight(), juce::Image::BitmapData::writeOnly);
                analyserRaster.composeFillCoverage (mask, painted.getPosition());
            }

            const juce::Graphics::ScopedSaveState state (g);
            g.reduceClipRegion (analyserMaskScratch.getClippedImage (used), devicePixelPlacement (device, painted.getPosition()));
            fillGradients (g);
        }

        // Rows where the band holds the fill alone, whole, are the fill layer's own pixels: they
        // are drawn from it directly, and only the rows above and below them composed.
        auto parts = std::array<juce::Rectangle<int>, 2> { painted, {} };

        if (paints.fill != nullptr)
        {
            if (const auto from = analyserRaster.wholeFillFrom (painted.getX(), painted.getWidth()))
            {
                const auto whole = painted.withTop (juce::jmax (painted.getY(), *from))
                                       .withBottom (juce::jmin (painted.getBottom(), analyserRaster.wholeFillEnd()));

                if (! whole.isEmpty())
                {
                    parts = { painted.withBottom (whole.getY()), painted.withTop (whole.getBottom()) };
                    drawAtDevicePixel (g, device, fillImage.getClippedImage (whole - paints.fillOrigin), whole.getPosition());
                }
            }
        }

        for (const auto& part : parts)
        {
            if (part.isEmpty())
                continue;

            {
                juce::Image::BitmapData pixels (analyserScratch, 0, 0, part.getWidth(), part.getHeight(), juce::Image::BitmapData::writeOnly);
                analyserRaster.compose (pixels, part.getPosition(), paints);
            }

            drawAtDevicePixel (g, device, analyserScratch.getClippedImage ({ part.getWidth(), part.getHeight() }), part.getPosition());
        }
    }
}

void EQCurveComponent::paintAnalyserPiece (juce::Graphics& g, juce::Rectangle<float> plot, const juce::Point<float>* points,
                                           size_t count, float scale, const std::optional<DeviceMapping>& mapping)
{
    analyserLine.clear();
    analyserLine.preallocateSpace (static_cast<int> (3 * count + 12));
    analyserLine.startNewSubPath (points[0]);

    for (size_t k = 1; k < count; ++k)
        analyserLine.lineTo (points[k]);

    analyserFill = analyserLine;
    analyserFill.lineTo (points[count - 1].x, plot.getBottom());
    analyserFill.lineTo (points[0].x, plot.getBottom());
    analyserFill.closeSubPath();

    // The fill takes the horizontal colour gradient and then the vertical shade. Both are
    // composed into one layer, drawn through the fill's outline: one pass instead of two.
    {
        const juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (analyserFill);

        // The gradients reach a little past the plot, so that only the fill's own outline shapes
        // its edge pixels.
        const auto area = plot.expanded (2.0f);
        const auto fillGradients = [this, area] (juce::Graphics& layer) { paintAnalyserFillGradients (layer, area); };

        if (mapping.has_value())
            analyserFillLayer.paint (g, *mapping, area, fillGradients);
        else
            fillGradients (g);
    }

    // The analyser line turns at almost every column, and a curved joint is a fan of points at
    // each turn: it made these three strokes cost more than the rest of the paint. Bevelled joints
    // differ from round ones only at the tips of sharp spikes, by a fraction of the stroke width.
    const auto joints = juce::PathStrokeType::beveled;

    strokeInto (strokeScratch, analyserLine, 8.0f, scale, joints);
    g.setColour (juce::Colour (0x14FFFFFFu));
    g.fillPath (strokeScratch);

    strokeInto (strokeScratch, analyserLine, 3.0f, scale, joints);
    g.setColour (juce::Colour (0x22FFFFFFu));
    g.fillPath (strokeScratch);

    strokeInto (strokeScratch, analyserLine, 1.5f, scale, joints);
    g.setGradientFill (analyserLineGradient);
    g.fillPath (strokeScratch);
}

//==============================================================================
EQCurveComponent::BandCurveInput EQCurveComponent::readBandCurveInput (int band) const noexcept
{
    const auto& h = handles[static_cast<size_t> (band)];
    BandCurveInput input;

    if (! readSwitch (h.enabled) || h.mode == nullptr || h.gain == nullptr || h.q == nullptr)
        return input;

    input.valid = true;
    input.routing = bandRouting (band);
    input.settings.mode = readChoice (h.mode, 3, 3);
    input.settings.gainDb = bandGain (band);
    input.settings.q = juce::jmax (bandQ (band), 0.01f);
    input.settings.freqHz = static_cast<float> (bandFrequency (band));
    input.settings.slopeIndex = readChoice (h.filterSlope, 1, 6);
    return input;
}

bool EQCurveComponent::updateResponseColumns (juce::Rectangle<float> plot, double sampleRate)
{
    const auto columnsChanged = responseColumns.setColumns (juce::jmax (2, static_cast<int> (plot.getWidth())), viewMinHz, viewMaxHz, sampleRate);

    for (int band = 0; band < numBands; ++band)
    {
        auto& input = curveInputs[static_cast<size_t> (band)];
        input = readBandCurveInput (band);

        if (input.valid)
            responseColumns.updateBand (band, input.settings);
    }

    return columnsChanged;
}

void EQCurveComponent::computeResponsePoints (juce::Rectangle<float> plot, int selector)
{
    const auto count = responseColumns.getNumColumns();
    const auto range = displayedDbRange;
    const auto halfHeight = plot.getHeight() / 2.0f;

    std::array<const float*, numBands> bandColumns {};
    int used = 0;

    for (int band = 0; band < numBands; ++band)
    {
        const auto& input = curveInputs[static_cast<size_t> (band)];

        if (input.valid && (selector < 0 || input.routing == selector))
            bandColumns[static_cast<size_t> (used++)] = responseColumns.getBandMagnitudes (band);
    }

    responsePoints.resize (static_cast<size_t> (count));

    for (int k = 0; k < count; ++k)
    {
        float product = 1.0f;

        for (int b = 0; b < used; ++b)
            product *= bandColumns[static_cast<size_t> (b)][k];

        // A product that is no number (an overflowing gain times a zero) lies on the 0 dB line.
        const auto db = juce::jmax (20.0f * std::log10 (juce::jmax (product, 1.0e-6f)), responseFloorDb);
        const auto t = static_cast<float> (k) / static_cast<float> (count - 1);
        responsePoints[static_cast<size_t> (k)] = { plot.getX() + t * plot.getWidth(),
                                                    plot.getY() + halfHeight - limitOr (-range, range, db, 0.0f) / range * halfHeight };
    }
}

void EQCurveComponent::buildResponsePath (juce::Path& path, float tolerance) const
{
    const auto& points = responsePoints;
    const auto count = points.size();
    path.clear();
    path.preallocateSpace (static_cast<int> (3 * count + 12));
    path.startNewSubPath (points[0]);

    if (tolerance <= 0.0f)
    {
        for (size_t k = 1; k < count; ++k)
            path.lineTo (points[k]);

        return;
    }

    // The columns' points march left to right, one a column.
    forEachStraightRunEnd (points, tolerance, [&path] (juce::Point<float> end) { path.lineTo (end); });
}

juce::Path EQCurveComponent::buildResponseCurves (juce::Rectangle<float> plot, double sampleRate, int selector)
{
    updateResponseColumns (plot, sampleRate);
    computeResponsePoints (plot, selector);
    juce::Path path;
    buildResponsePath (path, 0.0f);
    return path;
}

void EQCurveComponent::updateResponseLayer (juce::Rectangle<float> plot, double sampleRate)
{
    const auto columnsChanged = updateResponseColumns (plot, sampleRate);
    auto changed = columnsChanged || ! response.built || response.plot != plot || response.dbRange != displayedDbRange
                || response.viewMin != viewMinHz || response.viewMax != viewMaxHz || response.sampleRate != sampleRate
                || response.antiKey != antiKeyMode;

    for (int band = 0; band < numBands && ! changed; ++band)
        changed = response.inputs[static_cast<size_t> (band)] != curveInputs[static_cast<size_t> (band)];

    if (! changed)
        return;

    response.inputs = curveInputs;
    response.plot = plot;
    response.dbRange = displayedDbRange;
    response.viewMin = viewMinHz;
    response.viewMax = viewMaxHz;
    response.sampleRate = sampleRate;
    response.antiKey = antiKeyMode;
    response.built = true;
    response.pixels.invalidate();
}

void EQCurveComponent::renderResponseLayer (juce::Graphics& g, juce::Rectangle<float> plot, float strokeAccuracy)
{
    const auto zeroY = plot.getCentreY();
    computeResponsePoints (plot, -1);
    buildResponsePath (response.summedFill, 0.0f);
    response.summedFill.lineTo (plot.getRight(), zeroY);
    response.summedFill.lineTo (plot.getX(), zeroY);
    response.summedFill.closeSubPath();

    g.setGradientFill (summedGradient);
    g.fillPath (response.summedFill);

    // Stereo, Mid, then Side: where they coincide the Side curve lies on top. Every routing has
    // one point per column, so a routing that no band uses is a flat line at 0 dB, drawn too.
    constexpr float strokeWidths[] { 8.0f, 3.5f, 1.4f };
    constexpr juce::uint8 strokeAlphas[] { 0x10, 0x22, 0xDD };

    for (size_t routing = 0; routing < 3; ++routing)
    {
        // The strokes follow the curve within a fiftieth of a device pixel, with far fewer joints.
        computeResponsePoints (plot, static_cast<int> (routing));
        buildResponsePath (response.curve, 0.02f / strokeAccuracy);
        const auto colour = antiKeyMode ? colours::antiKeyCurve : colours::routing[routing];

        for (size_t layer = 0; layer < 3; ++layer)
        {
            strokeInto (response.stroke, response.curve, strokeWidths[layer], strokeAccuracy);
            g.setColour (colour.withAlpha (strokeAlphas[layer]));
            g.fillPath (response.stroke);
        }
    }
}

//==============================================================================
// Each node's name sits just above it. Where two nodes lie so close that their names would run
// into each other (or into a slope label), the later band's name moves up a line at a time, or
// below its node when the top is reached, to the first place where it touches no other label.
std::array<int, numBands> EQCurveComponent::placeNodeNames (juce::Rectangle<float> plot, const juce::Font& nameFont,
                                                            const juce::Font& slopeFont) const
{
    constexpr int nameHeight = 11;
    constexpr float gap = 2.0f; // on each side: names on one line stay apart as words do
    std::array<int, numBands> tops {};
    std::array<juce::Rectangle<float>, 2 * numBands> taken {};
    size_t numTaken = 0;
    const auto bounds = getLocalBounds().toFloat();

    // The text's own extent inside a centred box, with a little room on either side; lines stacked
    // one above the other may touch.
    const auto inkOf = [] (const juce::Font& font, const juce::String& text, float boxX, float boxY, float boxWidth, float boxHeight)
    {
        const auto width = juce::jmin (font.getStringWidthFloat (text), boxWidth);
        return juce::Rectangle<float> (boxX + (boxWidth - width) / 2.0f, boxY, width, boxHeight).expanded (gap, 0.0f);
    };
    const auto isFree = [&] (juce::Rectangle<float> area)
    {
        return bounds.contains (area.reduced (gap, 0.0f))
               && std::none_of (taken.begin(), taken.begin() + static_cast<long> (numTaken),
                                [area] (juce::Rectangle<float> other) { return other.intersects (area); });
    };

    struct Node
    {
        bool shown = false;
        float x = 0.0f, y = 0.0f, r = 0.0f;
        bool hasSlope = false;
    };
    std::array<Node, numBands> nodes {};

    // A node lies inside the plot, and so do the rows its labels start from; they are held to the
    // view's height all the same, so that the search below takes at most a few steps per line of
    // the view whatever a parameter holds.
    const auto row = [reach = getHeight() + nameHeight] (float y) { return truncateToInt (y, -reach, reach, 0); };

    for (int band = 0; band < numBands; ++band)
    {
        if (! bandNodeInView (band))
            continue;

        const auto& h = handles[static_cast<size_t> (band)];
        auto& node = nodes[static_cast<size_t> (band)];
        node.shown = true;
        node.x = plot.getX() + frequencyToX (static_cast<float> (bandFrequency (band)), plot.getWidth());
        node.y = plot.getY() + gainToY (bandGain (band) + dynEqReductionDb (band), plot.getHeight());
        node.r = band == draggedBand ? 8.0f : 5.5f;
        node.hasSlope = h.mode != nullptr && readChoice (h.mode, 3, 3) < static_cast<int> (BandFilterMode::shelf);
        tops[static_cast<size_t> (band)] = row (node.y - node.r - 14.0f);

        if (node.hasSlope)
            taken[numTaken++] = inkOf (slopeFont, LabelTexts::get().slopes[static_cast<size_t> (readChoice (h.filterSlope, 1, 6))],
                                       static_cast<float> (truncateToPixel (node.x - 24.0f)),
                                       static_cast<float> (truncateToPixel (node.y + node.r + 3.0f)), 48.0f, 10.0f);
    }

    for (int band = 0; band < numBands; ++band)
    {
        const auto& node = nodes[static_cast<size_t> (band)];

        if (! node.shown)
            continue;

        const auto& name = LabelTexts::get().nodeNames[static_cast<size_t> (band)][static_cast<size_t> (bandRouting (band))];
        const auto boxX = static_cast<float> (truncateToPixel (node.x - 36.0f));
        const auto ink = [&] (int top) { return inkOf (nameFont, name, boxX, static_cast<float> (top), 72.0f, static_cast<float> (nameHeight)); };
        auto& top = tops[static_cast<size_t> (band)];
        const int above = top;
        const int below = row (node.y + node.r + 3.0f) + (node.hasSlope ? 10 : 0);
        std::optional<int> found;

        if (isFree (ink (above)))
            found = above;

        for (int up = above - nameHeight; up >= 0 && ! found; up -= nameHeight)
            if (isFree (ink (up)))
                found = up;

        for (int down = below; down + nameHeight <= getHeight() && ! found; down += nameHeight)
            if (isFree (ink (down)))
                found = down;

        top = found.value_or (above);
        taken[numTaken++] = ink (top);
    }

    return tops;
}

void EQCurveComponent::paintBandNodes (juce::Graphics& g, juce::Rectangle<float> plot) const
{
    const auto nameFont = makeFont (9.0f);
    const auto slopeFont = makeFont (8.5f);
    const auto nameTops = placeNodeNames (plot, nameFont, slopeFont);

    for (int band = 0; band < numBands; ++band)
    {
        if (! bandNodeInView (band))
            continue;

        const auto& h = handles[static_cast<size_t> (band)];
        const auto x = plot.getX() + frequencyToX (static_cast<float> (bandFrequency (band)), plot.getWidth());

        // The painted node shows the dynamic EQ's reduction; the grab point does not.
        const auto gain = bandGain (band) + dynEqReductionDb (band);
        const auto y = plot.getY() + gainToY (gain, plot.getHeight());
        const auto colour = antiKeyMode ? colours::antiKeyNode : getBandColour (band);

        g.setColour (colour.withAlpha (0.18f));
        g.drawVerticalLine (truncateToPixel (x), plot.getY(), plot.getBottom());

        if (readSwitch (h.compEnabled))
        {
            g.setColour (colour.withAlpha (0.55f));
            g.drawEllipse (x - 9.0f, y - 9.0f, 18.0f, 18.0f, 1.5f);
        }

        const auto r = band == draggedBand ? 8.0f : 5.5f;
        g.setColour (colour.withAlpha (0.2f));
        g.fillEllipse (x - 2.0f * r, y - 2.0f * r, 4.0f * r, 4.0f * r);
        g.setColour (colour.brighter (0.4f));
        g.fillEllipse (x - r, y - r, 2.0f * r, 2.0f * r);

        const auto& name = LabelTexts::get().nodeNames[static_cast<size_t> (band)][static_cast<size_t> (bandRouting (band))];
        g.setColour (skinTextColour (skin, colour.brighter (0.3f).withAlpha (0.85f), colours::background));
        g.setFont (nameFont);
        g.drawText (name, juce::Rectangle<int> (truncateToPixel (x - 36.0f), nameTops[static_cast<size_t> (band)], 72, 11),
                    juce::Justification::centred, true);

        if (h.mode != nullptr && readChoice (h.mode, 3, 3) < static_cast<int> (BandFilterMode::shelf))
        {
            g.setColour (skinTextColour (skin, colour.withAlpha (0.7f), colours::background));
            g.setFont (slopeFont);
            g.drawText (LabelTexts::get().slopes[static_cast<size_t> (readChoice (h.filterSlope, 1, 6))],
                        juce::Rectangle<int> (truncateToPixel (x - 24.0f), truncateToPixel (y + r + 3.0f), 48, 10),
                        juce::Justification::centred, true);
        }
    }
}

//==============================================================================
void EQCurveComponent::drawShiftButton (juce::Graphics& g, juce::Rectangle<int> area, bool pointsLeft) const
{
    const auto r = area.toFloat();
    g.setColour (colours::controlFace);
    g.fillRoundedRectangle (r, 3.0f);
    g.setColour (colours::controlRim);
    g.drawRoundedRectangle (r.getX() + 0.5f, r.getY() + 0.5f, juce::jmax (r.getWidth() - 1.0f, 0.0f),
                            juce::jmax (r.getHeight() - 1.0f, 0.0f), 3.0f, 0.9f);

    const auto cx = r.getCentreX(), cy = r.getCentreY();
    const auto back = pointsLeft ? 2.5f : -2.5f;
    juce::Path triangle;
    triangle.addTriangle (cx + back, cy - 3.5f, cx + back, cy + 3.5f, cx - back, cy);
    g.setColour (colours::shiftTriangle);
    g.fillPath (triangle);
}

void EQCurveComponent::paintControls (juce::Graphics& g, juce::Rectangle<float> plot)
{
    const auto plotRight = static_cast<int> (plot.getRight());
    const auto plotBottom = static_cast<int> (plot.getBottom());
    const auto plotTop = static_cast<int> (plot.getY());

    if (viewMinHz > 22.0f || viewMaxHz < 18000.0f)
    {
        g.setColour (skinTextColour (skin, colours::zoomReadout, colours::background));
        g.setFont (makeFont (9.0f));
        g.drawText (juce::String (static_cast<int> (viewMinHz)) + " - " + juce::String (static_cast<int> (viewMaxHz))
                        + " Hz  [Ctrl+scroll to zoom, dbl-click reset]",
                    juce::Rectangle<int> (plotRight - 260, plotTop + 3, 258, 11), juce::Justification::topRight, true);
    }

    // Lock toggle: a closed shackle while the nodes are protected, an open one while they move.
    const auto lock = getLockToggleBounds().toFloat();
    const auto left = lock.getX(), top = lock.getY();
    g.setColour (colours::controlFace);
    g.fillRoundedRectangle (lock, 4.0f);
    g.setColour (colours::controlRim);
    g.drawRoundedRectangle (lock.reduced (0.5f), 4.0f, 0.9f);

    g.setColour (pointsLocked ? colours::locked : colours::unlocked);
    g.fillRoundedRectangle (left + 4.5f, top + 9.0f, 11.0f, 8.0f, 1.5f);

    juce::Path shackle;
    shackle.startNewSubPath (left + 6.0f, top + 9.0f);
    shackle.lineTo (left + 6.0f, top + 4.5f);
    shackle.quadraticTo (left + 10.0f, top + 1.5f, left + 14.0f, top + 4.5f);

    if (pointsLocked)
        shackle.lineTo (left + 14.0f, top + 9.0f);

    g.strokePath (shackle, juce::PathStrokeType (1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    drawShiftButton (g, getShiftDownButtonBounds(), true);
    drawShiftButton (g, getShiftUpButtonBounds(), false);

    g.setColour (skinTextColour (skin, colours::octCaption, colours::background));
    g.setFont (makeFont (8.0f, true));
    g.drawText (LabelTexts::get().octaveCaption, juce::Rectangle<int> (plotRight - 50, plotBottom - 34, 48, 10), juce::Justification::centred, true);

    if (hintTicks > 0)
    {
        const auto alpha = hintAlpha();
        const auto banner = getHintBannerBounds();

        g.setColour (colours::hintFace.withAlpha (0.94f * alpha));
        g.fillRoundedRectangle (banner.toFloat(), 5.0f);
        g.setColour (colours::hintRim.withAlpha (0.7f * alpha));
        g.drawRoundedRectangle (banner.toFloat().reduced (0.5f), 5.0f, 0.9f);

        const auto textArea = banner.reduced (8, 4);
        const auto textWidth = textArea.getWidth();

        if (hintLayoutWidth != textWidth || hintLayoutAlpha != alpha)
        {
            juce::AttributedString text;
            text.append (hintMessage, makeFont (10.5f), colours::hintText.withAlpha (alpha));
            text.setJustification (juce::Justification::centredLeft);
            text.setWordWrap (juce::AttributedString::byWord);
            hintLayout.createLayout (text, static_cast<float> (textWidth), static_cast<float> (textArea.getHeight()));
            hintLayoutWidth = textWidth;
            hintLayoutAlpha = alpha;
        }

        hintLayout.draw (g, textArea.toFloat());
    }

    const auto bounds = getLocalBounds().toFloat();
    g.setColour (colours::frame);
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (bounds.getWidth() - 1.0f, 0.0f), juce::jmax (bounds.getHeight() - 1.0f, 0.0f), 6.0f, 1.0f);
}
} // namespace kestrelwave
