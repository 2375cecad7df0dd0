#include "components/EQCurveComponent.h"

#include "components/SoloRange.h"
#include "components/look/SafeNumbers.h"
#include "components/look/Skins.h"

#include <algorithm>
#include <cmath>

namespace kestrelwave
{
namespace
{
// Fixed geometry of the plot and its controls, in component pixels.
constexpr float plotLeftMargin = 44.0f;
constexpr float plotBottomMargin = 24.0f;
constexpr float plotTopMargin = 14.0f;
constexpr float plotRightMargin = 8.0f;
constexpr float plotInset = 2.0f;

constexpr int lockX = 48, lockY = 18, lockSize = 20;
constexpr int hintX = 76, hintY = 16, hintHeight = 36;

constexpr float nodeGrabRadius = 18.0f;
constexpr float wheelNodeRadius = 20.0f;
constexpr float soloEdgeGrabDistance = 8.0f;

constexpr float minFrequencyHz = 20.0f;
constexpr float maxFrequencyHz = 20000.0f;
constexpr float minViewSpanHz = 100.0f;
constexpr float maxGainDb = 24.0f;
constexpr float minQ = 0.1f, maxQ = 10.0f;
constexpr int maxSlopeIndex = 6;

// Relative rounding of a frequency stored in a parameter and read back.
constexpr float edgeTolerance = 1.0e-5f;

// A mapping needs at least this many pixels to turn a pointer position into a value.
constexpr float minMappablePixels = 2.0f;

// The sample rates the curve is drawn for: any rate a host runs at; beyond these the filters'
// coefficients stop being numbers.
constexpr double minDrawnSampleRate = 1000.0, maxDrawnSampleRate = 1.0e7;

bool nearlySameFrequency (float a, float b) noexcept
{
    return std::abs (a - b) <= 1.0e-4f * juce::jmax (std::abs (a), std::abs (b));
}
} // namespace

EQCurveComponent::EQCurveComponent (KestrelwaveAudioProcessor& processorToUse)
    : RefreshTimer (*this, timerIntervalMs, maxCatchUpTicks),
      processor (processorToUse)
{
    auto& tree = processor.apvts;

    for (int band = 0; band < numBands; ++band)
    {
        auto& h = handles[static_cast<size_t> (band)];
        const auto parameter = [&tree, band] (const char* suffix) { return tree.getParameter (bandParameterId (band, suffix)); };

        static_cast<BandParameterPointers&> (h) = processor.bandParams[static_cast<size_t> (band)];

        h.enabledParameter = parameter ("Enabled");
        h.gainParameter = parameter ("Gain");
        h.freqParameter = parameter ("FreqHz");
        h.qParameter = parameter ("Q");
        h.slopeParameter = parameter ("FilterSlope");
        h.soloWidthParameter = parameter ("SoloWidth");

        if (h.freqParameter != nullptr)
            h.freqParameter->addListener (this);
    }

    displayedDbRange = targetDbRange = dragStartDbRange = dbRangeForGain (largestEnabledGain());

    // The curves are thin lines over a mostly empty plot.
    response.pixels.setSkipsTransparentAreas (true);

    setMouseCursor (juce::MouseCursor::CrosshairCursor);
    updateOwnTimer();
}

EQCurveComponent::~EQCurveComponent()
{
    stopTimer();
    endDragGesture();

    for (auto& h : handles)
        if (h.freqParameter != nullptr)
            h.freqParameter->removeListener (this);
}

void EQCurveComponent::setAntiKeyMode (bool shouldBeOn)
{
    if (antiKeyMode == shouldBeOn)
        return;

    antiKeyMode = shouldBeOn;
    repaint();
}

float EQCurveComponent::getShiftTargetHz (int band) const noexcept
{
    return band >= 0 && band < numBands ? shiftTargetsHz[static_cast<size_t> (band)] : 0.0f;
}

//==============================================================================
juce::Rectangle<float> EQCurveComponent::getPlotBounds() const noexcept
{
    return getLocalBounds().toFloat()
        .withTrimmedLeft (plotLeftMargin)
        .withTrimmedBottom (plotBottomMargin)
        .withTrimmedTop (plotTopMargin)
        .withTrimmedRight (plotRightMargin)
        .reduced (plotInset);
}

float EQCurveComponent::frequencyToX (float hz, float width) const noexcept
{
    const auto f = limitOr (viewMinHz, viewMaxHz, hz, viewMinHz);
    const auto logMin = std::log10 (viewMinHz);
    return (std::log10 (f) - logMin) / (std::log10 (viewMaxHz) - logMin) * width;
}

float EQCurveComponent::xToFrequency (float x, float width) const noexcept
{
    // A plot without width has no frequency scale: everything is at its left edge.
    if (! (width > 0.0f))
        return viewMinHz;

    const auto logMin = std::log10 (viewMinHz);
    return std::pow (10.0f, logMin + (x / width) * (std::log10 (viewMaxHz) - logMin));
}

float EQCurveComponent::gainToY (float db, float height) const noexcept
{
    const auto range = displayedDbRange;
    return height / 2.0f - limitOr (-range, range, db, 0.0f) / range * height / 2.0f;
}

float EQCurveComponent::magnitudeToY (float magnitude, float height) const noexcept
{
    const auto db = juce::jmax (20.0f * std::log10 (juce::jmax (magnitude, 1.0e-6f)), -25.0f);
    return gainToY (db, height);
}

juce::Rectangle<int> EQCurveComponent::getLockToggleBounds() const noexcept
{
    return { lockX, lockY, lockSize, lockSize };
}

juce::Rectangle<int> EQCurveComponent::getShiftDownButtonBounds() const noexcept
{
    const auto plot = getPlotBounds();
    return { static_cast<int> (plot.getRight()) - 50, static_cast<int> (plot.getBottom()) - 22, 22, 18 };
}

juce::Rectangle<int> EQCurveComponent::getShiftUpButtonBounds() const noexcept
{
    const auto plot = getPlotBounds();
    return { static_cast<int> (plot.getRight()) - 24, static_cast<int> (plot.getBottom()) - 22, 22, 18 };
}

juce::Rectangle<int> EQCurveComponent::getHintBannerBounds() const noexcept
{
    const auto plotRight = static_cast<int> (getPlotBounds().getRight());
    return { hintX, hintY, juce::jlimit (220, 520, plotRight - 84), hintHeight };
}

juce::Colour EQCurveComponent::getBandColour (int band) noexcept
{
    return bandColour (band);
}

double EQCurveComponent::getSampleRateOrDefault() const noexcept
{
    const auto rate = processor.sampleRate.load();
    return rate > 0.0 && std::isfinite (rate) ? juce::jlimit (minDrawnSampleRate, maxDrawnSampleRate, rate) : 44100.0;
}

//==============================================================================
bool EQCurveComponent::bandEnabled (int band) const noexcept
{
    return readSwitch (handles[static_cast<size_t> (band)].enabled);
}

float EQCurveComponent::bandGain (int band) const noexcept
{
    const auto& h = handles[static_cast<size_t> (band)];
    return readWithinRange (h.gain, h.gainParameter, 0.0f);
}

float EQCurveComponent::bandQ (int band) const noexcept
{
    const auto& h = handles[static_cast<size_t> (band)];
    return readWithinRange (h.q, h.qParameter, 0.707f);
}

double EQCurveComponent::bandFrequency (int band) const noexcept
{
    return shownBandFrequency (processor, band);
}

int EQCurveComponent::bandRouting (int band) const noexcept
{
    return roundToIntWithin (readRaw (handles[static_cast<size_t> (band)].msMode, 0.0f), 0, 2, 0);
}

float EQCurveComponent::dynEqReductionDb (int band) const noexcept
{
    return finiteOr (processor.dynEqGainReductionDb[static_cast<size_t> (band)].load(), 0.0f);
}

float EQCurveComponent::largestEnabledGain() const noexcept
{
    float largest = 0.0f;

    for (int band = 0; band < numBands; ++band)
        if (bandEnabled (band))
            largest = juce::jmax (largest, std::abs (bandGain (band)));

    return largest;
}

float EQCurveComponent::dbRangeForGain (float gainDb) noexcept
{
    if (gainDb > 12.0f)
        return 24.0f;

    return gainDb > 6.0f ? 12.0f : 6.0f;
}

bool EQCurveComponent::bandNodeInView (int band) const noexcept
{
    if (! bandEnabled (band))
        return false;

    const auto f = static_cast<float> (bandFrequency (band));
    return f >= viewMinHz && f <= viewMaxHz;
}

juce::Point<float> EQCurveComponent::bandNodePosition (int band) const noexcept
{
    const auto plot = getPlotBounds();
    const auto f = static_cast<float> (bandFrequency (band));
    return { plot.getX() + frequencyToX (f, plot.getWidth()), plot.getY() + gainToY (bandGain (band), plot.getHeight()) };
}

std::optional<EQCurveComponent::SoloRegion> EQCurveComponent::soloRegion (int band, juce::Rectangle<float> plot) const noexcept
{
    const auto i = static_cast<size_t> (band);

    if (! readSwitch (handles[i].solo))
        return {};

    const auto low = processor.soloLowHz[i].load();
    const auto high = processor.soloHighHz[i].load();

    if (! (low > 0.0f) || ! (low < high))
        return {};

    SoloRegion region { juce::jlimit (viewMinHz, viewMaxHz, low), juce::jlimit (viewMinHz, viewMaxHz, high), 0.0f, 0.0f };
    region.left = plot.getX() + frequencyToX (region.lowHz, plot.getWidth());
    region.right = plot.getX() + frequencyToX (region.highHz, plot.getWidth());

    if (region.left + 1.0f >= region.right)
        return {};

    return region;
}

int EQCurveComponent::bandNodeAt (const juce::MouseEvent& e, float radius) const
{
    const juce::Point<float> pointer { static_cast<float> (e.x), static_cast<float> (e.y) };
    int candidate = -1;
    auto best = radius;

    for (int band = 0; band < numBands; ++band)
    {
        if (! bandNodeInView (band))
            continue;

        // Strictly nearer only: of two nodes at one spot the lower band keeps the grab.
        const auto distance = pointer.getDistanceFrom (bandNodePosition (band));

        if (distance < best)
        {
            candidate = band;
            best = distance;
        }
    }

    return candidate;
}

//==============================================================================
void EQCurveComponent::writeParameter (juce::RangedAudioParameter* parameter, float rawValue)
{
    if (std::isfinite (rawValue))
        writeParameterValue (parameter, rawValue);
}

void EQCurveComponent::beginDragGesture (juce::RangedAudioParameter* first, juce::RangedAudioParameter* second)
{
    endDragGesture();
    gestureParameters = { first, second };

    for (auto* parameter : gestureParameters)
        if (parameter != nullptr)
            parameter->beginChangeGesture();
}

void EQCurveComponent::endDragGesture()
{
    for (auto*& parameter : gestureParameters)
    {
        if (parameter != nullptr)
            parameter->endChangeGesture();

        parameter = nullptr;
    }
}

//==============================================================================
void EQCurveComponent::mouseDown (const juce::MouseEvent& e)
{
    endDragGesture();
    draggedBand = -1;
    soloEdgeBand = -1;

    if (getLockToggleBounds().contains (e.x, e.y))
    {
        pointsLocked = ! pointsLocked;
        hintTicks = pointsLocked ? 0 : hintDurationTicks;
        repaint();
        return;
    }

    if (getShiftDownButtonBounds().contains (e.x, e.y))
    {
        shiftBands (-1);
        return;
    }

    if (getShiftUpButtonBounds().contains (e.x, e.y))
    {
        shiftBands (1);
        return;
    }

    const auto plot = getPlotBounds();
    const auto pointerX = static_cast<float> (e.x);

    // Solo edges come before nodes and work while the nodes are locked. An edge is grabbed where
    // its line is drawn, over the whole plot height; an edge outside the view sits on the plot
    // border. Of two edges within reach the nearer wins, the lower one on a tie.
    for (int band = 0; band < numBands; ++band)
    {
        const auto region = soloRegion (band, plot);

        if (! region.has_value())
            continue;

        const auto toLower = std::abs (pointerX - region->left);
        const auto toUpper = std::abs (pointerX - region->right);

        if (juce::jmin (toLower, toUpper) <= soloEdgeGrabDistance)
        {
            soloEdgeBand = band;
            soloEdgeIsUpper = toUpper < toLower;
            beginDragGesture (handles[static_cast<size_t> (band)].soloWidthParameter);
            return;
        }
    }

    if (pointsLocked)
        return;

    const auto band = bandNodeAt (e, nodeGrabRadius);

    if (band < 0)
        return;

    draggedBand = band;
    dragStartGainDb = bandGain (band);
    dragStartY = static_cast<float> (e.y);
    dragStartDbRange = displayedDbRange;

    const auto& h = handles[static_cast<size_t> (band)];
    beginDragGesture (h.freqParameter, h.gainParameter);
}

void EQCurveComponent::mouseDrag (const juce::MouseEvent& e)
{
    const auto plot = getPlotBounds();
    const auto plotW = plot.getWidth();
    const auto plotH = plot.getHeight();
    const auto offsetX = static_cast<float> (e.x) - plot.getX();

    if (soloEdgeBand >= 0)
    {
        if (plotW < minMappablePixels)
            return;

        moveSoloEdge (soloEdgeBand, soloEdgeIsUpper, xToFrequency (juce::jlimit (1.0f, plotW - 1.0f, offsetX), plotW));
        return;
    }

    if (draggedBand < 0)
        return;

    const auto& h = handles[static_cast<size_t> (draggedBand)];

    // The frequency follows the pointer's absolute x; the gain moves from the press, half a plot
    // height per dB range that was shown at the press.
    if (plotW >= minMappablePixels)
        writeParameter (h.freqParameter, juce::jlimit (minFrequencyHz, maxFrequencyHz, xToFrequency (juce::jlimit (0.0f, plotW, offsetX), plotW)));

    if (plotH >= minMappablePixels)
    {
        const auto gain = dragStartGainDb + (dragStartY - static_cast<float> (e.y)) / (plotH / 2.0f) * dragStartDbRange;
        writeParameter (h.gainParameter, juce::jlimit (-maxGainDb, maxGainDb, gain));
    }
}

void EQCurveComponent::moveSoloEdge (int band, bool upper, double hz)
{
    const auto i = static_cast<size_t> (band);
    const auto lowHz = static_cast<double> (processor.soloLowHz[i].load());
    const auto highHz = static_cast<double> (processor.soloHighHz[i].load());

    // The strip writes 0 and 0 once the band is no longer soloed: then there is no range to move.
    if (! (lowHz > 0.0) || ! (highHz > lowHz) || ! (hz > 0.0))
        return;

    // The range as the strip's handles hold it, with the dragged side moved to the pointer. An
    // edge dragged across the band frequency stops at the slider's narrowest reach.
    const auto centre = bandFrequency (band);
    const auto low = solorange::lowPositionFor (std::log2 (centre / (upper ? lowHz : hz)));
    const auto high = solorange::highPositionFor (std::log2 ((upper ? hz : highHz) / centre));
    const auto edges = solorange::edgesFor (centre, low, high);

    // Only the dragged edge is written; the band strip's handles take the range over on its next
    // tick, and the audio band-pass follows these edges from the next block.
    if (upper)
        processor.soloHighHz[i].store (static_cast<float> (edges.highHz));
    else
        processor.soloLowHz[i].store (static_cast<float> (edges.lowHz));

    writeParameter (handles[i].soloWidthParameter, solorange::soloWidthFor (low, high));
    repaint();
}

void EQCurveComponent::mouseUp (const juce::MouseEvent&)
{
    endDragGesture();
    draggedBand = -1;
    soloEdgeBand = -1;
}

void EQCurveComponent::mouseDoubleClick (const juce::MouseEvent&)
{
    viewMinHz = minFrequencyHz;
    viewMaxHz = maxFrequencyHz;
}

void EQCurveComponent::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const auto delta = wheel.deltaY;

    if (! std::isfinite (delta))
        return;

    if (! e.mods.isCtrlDown())
    {
        const auto band = bandNodeAt (e, wheelNodeRadius);

        if (band >= 0)
        {
            const auto& h = handles[static_cast<size_t> (band)];

            if (h.q != nullptr)
                writeParameter (h.qParameter, juce::jlimit (minQ, maxQ, bandQ (band) * std::pow (2.0f, 0.5f * delta)));
        }

        return;
    }

    // Ctrl over a pass filter's node steps its slope; anywhere else it zooms.
    const auto band = bandNodeAt (e, wheelNodeRadius);

    if (band >= 0)
    {
        const auto& h = handles[static_cast<size_t> (band)];

        if (h.mode != nullptr && readChoice (h.mode, 3, 3) < static_cast<int> (BandFilterMode::shelf))
        {
            if (h.filterSlope != nullptr)
            {
                const auto step = delta > 0.0f ? 1 : -1;
                const auto index = juce::jlimit (0, maxSlopeIndex, readChoice (h.filterSlope, 1, maxSlopeIndex) + step);
                writeParameter (h.slopeParameter, static_cast<float> (index));
            }

            return;
        }
    }

    const auto plot = getPlotBounds();

    if (plot.getWidth() < minMappablePixels)
        return;

    // The anchor is kept inside the view: at the plot's right edge the float mapping can land a
    // hair above the view's maximum, which would carry the view past 20 kHz.
    const auto pointerHz = xToFrequency (juce::jlimit (0.0f, plot.getWidth(), static_cast<float> (e.x) - plot.getX()), plot.getWidth());
    const auto anchor = juce::jlimit (viewMinHz, viewMaxHz, pointerHz);
    const auto power = std::pow (2.0f, -0.8f * delta);
    const auto zoomedMin = anchor * std::pow (viewMinHz / anchor, power);
    const auto zoomedMax = anchor * std::pow (viewMaxHz / anchor, power);

    const auto newMin = juce::jlimit (minFrequencyHz, maxFrequencyHz - minViewSpanHz, juce::jmin (zoomedMin, zoomedMax - minViewSpanHz));
    const auto newMax = juce::jmax (newMin + minViewSpanHz, juce::jmin (zoomedMax, maxFrequencyHz));

    if (std::isfinite (newMin) && std::isfinite (newMax))
    {
        viewMinHz = newMin;
        viewMaxHz = newMax;
    }
}

//==============================================================================
void EQCurveComponent::advanceAnimation() noexcept
{
    targetDbRange = dbRangeForGain (largestEnabledGain());

    // The scale opens quickly and closes slowly.
    const auto rate = targetDbRange > displayedDbRange ? 0.15f : 0.05f;
    displayedDbRange += (targetDbRange - displayedDbRange) * rate;

    if (std::abs (targetDbRange - displayedDbRange) < 0.05f)
        displayedDbRange = targetDbRange;

    if (hintTicks > 0)
        --hintTicks;
}

float EQCurveComponent::hintAlpha() const noexcept
{
    // Fades out over the last ticks; float division, or the fade would jump from 1 to 0.
    return hintTicks > 0 ? juce::jmin (static_cast<float> (hintTicks) / static_cast<float> (hintFadeTicks), 1.0f) : 0.0f;
}

bool EQCurveComponent::SceneInputs::Band::operator== (const Band& other) const noexcept
{
    return std::equal (parameters.begin(), parameters.end(), other.parameters.begin(), sameNumber<float>)
           && sameNumber (frequencyHz, other.frequencyHz) && sameNumber (dynEqReductionDb, other.dynEqReductionDb)
           && sameNumber (soloLowHz, other.soloLowHz) && sameNumber (soloHighHz, other.soloHighHz);
}

EQCurveComponent::SceneInputs EQCurveComponent::readSceneInputs() const noexcept
{
    SceneInputs scene;

    for (int band = 0; band < numBands; ++band)
    {
        const auto i = static_cast<size_t> (band);
        const auto& h = handles[i];
        auto& b = scene.bands[i];
        const std::atomic<float>* values[] { h.enabled, h.solo, h.msMode, h.gain, h.q, h.mode, h.filterSlope, h.compEnabled };

        for (size_t k = 0; k < b.parameters.size(); ++k)
            b.parameters[k] = values[k] != nullptr ? values[k]->load() : -1.0f;

        b.frequencyHz = static_cast<float> (bandFrequency (band));
        b.dynEqReductionDb = processor.dynEqGainReductionDb[i].load();
        b.soloLowHz = processor.soloLowHz[i].load();
        b.soloHighHz = processor.soloHighHz[i].load();
    }

    scene.bounds = getLocalBounds();
    scene.viewMinHz = viewMinHz;
    scene.viewMaxHz = viewMaxHz;
    scene.dbRange = displayedDbRange;
    scene.sampleRate = getSampleRateOrDefault();
    scene.draggedBand = draggedBand;
    scene.pointsLocked = pointsLocked;
    scene.antiKeyMode = antiKeyMode;
    scene.skin = skin;
    return scene;
}

void EQCurveComponent::forgetCachedLayers() noexcept
{
    backdrop.invalidate();
    response.built = false;
    response.pixels.invalidate();
    analyserFillLayer.invalidate();
    gradientPlot = {};
    lineColoursColumns = {};
    pointsSmoothingSteps = ~juce::uint64 {};
    hintLayoutWidth = -1;
}

void EQCurveComponent::timerCallback()
{
    advanceAnimation();
    takeAnalyserFrame();
    smoothAnalyser();

    // Repaint only what would be drawn differently from what the last tick asked for.
    const auto scene = readSceneInputs();
    const auto& points = updateAnalyserPoints (getPlotBounds(), scene.sampleRate);
    const auto alpha = hintAlpha();

    if (tickedScene.tick (scene))
    {
        repaint();
    }
    else
    {
        if (points != tickedAnalyserPoints)
            repaintAnalyserChange (tickedAnalyserPoints, points, getPlotBounds());

        if (alpha != tickedHintAlpha)
            repaint (getHintBannerBounds().expanded (1));
    }

    tickedAnalyserPoints = points;
    tickedHintAlpha = alpha;
}

void EQCurveComponent::catchUp (int missedTicks)
{
    takeAnalyserFrame();

    for (int tick = 0; tick < missedTicks; ++tick)
    {
        advanceAnimation();
        smoothAnalyser();
    }
}

void EQCurveComponent::setDrawsLayersDirectly (bool shouldDrawDirectly)
{
    drawLayersDirectly = shouldDrawDirectly;
    repaint();
}

//==============================================================================
void EQCurveComponent::parameterValueChanged (int parameterIndex, float newValue)
{
    // May run on the audio thread (host automation): only atomics are touched.
    for (int band = 0; band < numBands; ++band)
    {
        const auto* parameter = handles[static_cast<size_t> (band)].freqParameter;

        if (parameter == nullptr || parameter->getParameterIndex() != parameterIndex)
            continue;

        const auto parkedAt = parkedFrequencyHz[static_cast<size_t> (band)].load();

        if (parkedAt > 0.0f && ! nearlySameFrequency (parameter->convertFrom0to1 (newValue), parkedAt))
            parkedBandMoved[static_cast<size_t> (band)].store (true);

        return;
    }
}

void EQCurveComponent::dropStaleShiftTargets() noexcept
{
    // A remembered target belongs to the parked position: once a drag, a preset, the host, a
    // root note or Anti-Key moved the band, its current frequency is where shifting starts.
    for (int band = 0; band < numBands; ++band)
    {
        const auto i = static_cast<size_t> (band);
        const auto* freq = handles[i].freqHz;

        if (shiftTargetsHz[i] > 0.0f
            && (parkedBandMoved[i].load() || freq == nullptr || ! nearlySameFrequency (freq->load(), parkedFrequencyHz[i].load())))
        {
            shiftTargetsHz[i] = 0.0f;
            parkedFrequencyHz[i].store (0.0f);
        }
    }
}

void EQCurveComponent::shiftBands (int direction)
{
    const auto down = direction < 1;
    const auto factor = down ? 0.5f : 2.0f;

    dropStaleShiftTargets();

    // One step for a host's state save on another thread: it sees all five bands shifted or none.
    const KestrelwaveAudioProcessor::ScopedStateLock lock (processor);

    // Changes still waiting for the state tree belong to whatever came before this step.
    processor.commitParameterChanges();
    processor.undoManager.beginNewTransaction (down ? "Shift Bands Down" : "Shift Bands Up");

    for (int band = 0; band < numBands; ++band)
    {
        const auto i = static_cast<size_t> (band);
        const auto& h = handles[i];

        if (h.freqHz == nullptr || h.enabled == nullptr || h.freqParameter == nullptr || h.enabledParameter == nullptr)
            continue;

        auto& target = shiftTargetsHz[i];
        const auto wasParked = target > 0.0f;
        const auto shifted = (wasParked ? target : static_cast<float> (bandFrequency (band))) * factor;

        // Stored frequencies carry the parameter's rounding (40 Hz comes back as 39.99998), so an
        // octave that lands within that rounding of an edge still counts as inside the range.
        if (shifted >= minFrequencyHz * (1.0f - edgeTolerance) && shifted <= maxFrequencyHz * (1.0f + edgeTolerance))
        {
            const auto inRange = juce::jlimit (minFrequencyHz, maxFrequencyHz, shifted);
            parkedFrequencyHz[i].store (0.0f);
            writeParameter (h.freqParameter, inRange);

            if (wasParked && ! readSwitch (h.enabled))
                writeSwitchValue (h.enabledParameter, true);

            target = 0.0f;
        }
        else
        {
            // Park at the range edge, switched off, remembering the unclamped frequency.
            const auto edge = juce::jlimit (minFrequencyHz, maxFrequencyHz, shifted);
            parkedFrequencyHz[i].store (edge);
            writeParameter (h.freqParameter, edge);
            parkedFrequencyHz[i].store (h.freqHz->load());
            parkedBandMoved[i].store (false);

            if (readSwitch (h.enabled))
                writeSwitchValue (h.enabledParameter, false);

            target = shifted;
        }
    }

    processor.commitParameterChanges();
    processor.undoManager.beginNewTransaction();
}
} // namespace kestrelwave
