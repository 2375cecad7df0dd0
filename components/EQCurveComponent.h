#pragma once

#include "components/AnalyserLineRaster.h"
#include "components/DevicePixelLayer.h"
#include "components/EqResponseColumns.h"
#include "components/RefreshTimer.h"
#include "engine/KestrelwaveAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace kestrelwave
{
struct SkinDefinition;

// The wide frequency plot at the top of the editor: the bands' response curves over a live
// spectrum analyser, one draggable node per band, the solo ranges of soloed bands, a lock that
// protects the nodes, the two Shift Bands buttons and a zoomable frequency range.
//
// Geometry is fixed in pixels: the plot is the local bounds less 46 px on the left, 26 px at
// the bottom and 16 px at the top, 10 px on the right. Everything runs on the message thread.
class EQCurveComponent : public juce::Component,
                         public RefreshTimer,
                         private juce::AudioProcessorParameter::Listener
{
public:
    explicit EQCurveComponent (KestrelwaveAudioProcessor& processorToUse);
    ~EQCurveComponent() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;

    // Every 33 ms: dB range animation, hint countdown and analyser smoothing, then a repaint of
    // what would now be drawn differently: the whole view when anything but the analyser and the
    // hint changed, the analyser's own area when only it moved, nothing when nothing changed.
    // Paused while the view cannot be seen; resuming catches up on the ticks missed (dB range
    // animation, hint countdown, analyser smoothing).
    void timerCallback() override;

    // Draws the response curves and the analyser fill straight onto the context instead of
    // through their images on the device's pixel grid (to compare the two).
    void setDrawsLayersDirectly (bool shouldDrawDirectly);

    // Drops every image and path kept between paints, so that the next paint draws the whole view
    // afresh from what it reads (what a forced full repaint shows).
    void forgetCachedLayers() noexcept;

    //==============================================================================
    // Set by the editor. The view keeps its own dark face in every skin; a light skin only lifts
    // its texts so that they read as well as the editor's. Anti-Key mode recolours the curves and
    // nodes.
    void setSkin (const SkinDefinition* newSkin)
    {
        if (std::exchange (skin, newSkin) != newSkin)
            repaint();
    }
    const SkinDefinition* getSkin() const noexcept { return skin; }
    void setAntiKeyMode (bool shouldBeOn);
    bool isAntiKeyMode() const noexcept { return antiKeyMode; }

    //==============================================================================
    // Shifts every band one octave down (direction < 1) or up, as one undo step. A band pushed
    // outside 20..20000 Hz parks at the edge, switched off, and remembers where it would be.
    void shiftBands (int direction);

    // The nearest enabled band node within `radius` pixels of the event, or -1.
    int bandNodeAt (const juce::MouseEvent& e, float radius) const;

    //==============================================================================
    // Geometry, from the current bounds and view.
    juce::Rectangle<float> getPlotBounds() const noexcept;
    float frequencyToX (float hz, float width) const noexcept;
    float xToFrequency (float x, float width) const noexcept;
    float gainToY (float db, float height) const noexcept;
    float magnitudeToY (float magnitude, float height) const noexcept;
    juce::Rectangle<int> getLockToggleBounds() const noexcept;
    juce::Rectangle<int> getShiftDownButtonBounds() const noexcept;
    juce::Rectangle<int> getShiftUpButtonBounds() const noexcept;
    juce::Rectangle<int> getHintBannerBounds() const noexcept;
    static juce::Colour getBandColour (int band) noexcept;

    //==============================================================================
    // Painting helpers. buildAnalyserPath takes the latest analyser frame (never waiting for the
    // audio thread), advances the smoothing as a timer tick does and builds the line that paint
    // then draws; buildResponseCurves draws the product of the enabled bands (selector -1) or of
    // the bands routed Stereo (0), Mid (1) or Side (2).
    juce::Path buildAnalyserPath (juce::Rectangle<float> plot, double sampleRate);
    juce::Path buildResponseCurves (juce::Rectangle<float> plot, double sampleRate, int selector);
    void drawShiftButton (juce::Graphics& g, juce::Rectangle<int> area, bool pointsLeft) const;
    double getSampleRateOrDefault() const noexcept;

    //==============================================================================
    // View state, for the editor and for tests.
    float getViewMinHz() const noexcept { return viewMinHz; }
    float getViewMaxHz() const noexcept { return viewMaxHz; }
    float getDisplayedDbRange() const noexcept { return displayedDbRange; }
    float getTargetDbRange() const noexcept { return targetDbRange; }
    int getDraggedBand() const noexcept { return draggedBand; }
    int getSoloEdgeBand() const noexcept { return soloEdgeBand; }
    bool isSoloEdgeUpper() const noexcept { return soloEdgeIsUpper; }
    bool arePointsLocked() const noexcept { return pointsLocked; }
    int getHintTicks() const noexcept { return hintTicks; }
    float getShiftTargetHz (int band) const noexcept;

    static constexpr int timerIntervalMs = 33;
    static constexpr int hintDurationTicks = 150;
    static constexpr int hintFadeTicks = 30;
    // Ticks caught up at most after a pause: by then the animation, the hint and the smoothing
    // have all settled.
    static constexpr int maxCatchUpTicks = 300;

private:
    // The parameters of one band this view reads (the processor's cached pointers) and writes;
    // null when missing.
    struct BandHandles : BandParameterPointers
    {
        juce::RangedAudioParameter* enabledParameter = nullptr;
        juce::RangedAudioParameter* gainParameter = nullptr;
        juce::RangedAudioParameter* freqParameter = nullptr;
        juce::RangedAudioParameter* qParameter = nullptr;
        juce::RangedAudioParameter* slopeParameter = nullptr;
        juce::RangedAudioParameter* soloWidthParameter = nullptr;
    };

    // What one band contributes to the drawn curves.
    struct BandCurveInput
    {
        bool valid = false;
        int routing = 0;
        BandFilterSettings settings;

        bool operator== (const BandCurveInput&) const = default;
    };

    // The summed fill and the three routing curves with their strokes, rendered into a layer
    // only when something they depend on changed.
    struct ResponseLayer
    {
        std::array<BandCurveInput, numBands> inputs {};
        juce::Rectangle<float> plot;
        float dbRange = 0.0f;
        float viewMin = 0.0f, viewMax = 0.0f;
        double sampleRate = 0.0;
        bool antiKey = false;
        bool built = false;
        DevicePixelLayer pixels;

        juce::Path summedFill, curve, stroke;
    };

    // Everything paint reads apart from the analyser and the hint banner, as raw values (-1 for
    // a missing parameter). A tick that finds it changed repaints the whole view.
    struct SceneInputs
    {
        struct Band
        {
            std::array<float, 8> parameters {}; // Enabled, Solo, MSMode, Gain, Q, Mode, FilterSlope, CompEnabled
            float frequencyHz = 0.0f;
            float dynEqReductionDb = 0.0f;
            float soloLowHz = 0.0f, soloHighHz = 0.0f;

            // Two NaNs read from one parameter are the same scene: with plain == a parameter holding
            // NaN would repaint the whole view on every tick.
            bool operator== (const Band& other) const noexcept;
        };

        std::array<Band, numBands> bands {};
        juce::Rectangle<int> bounds;
        float viewMinHz = 0.0f, viewMaxHz = 0.0f, dbRange = 0.0f;
        double sampleRate = 0.0;
        int draggedBand = -1;
        bool pointsLocked = true, antiKeyMode = false;
        const SkinDefinition* skin = nullptr; // a light skin lifts the labels

        bool operator== (const SceneInputs&) const = default;
    };

    // Parameter reads with the stated fallbacks. Each is a finite number within the parameter's
    // range, whatever the parameter holds.
    bool bandEnabled (int band) const noexcept;
    float bandGain (int band) const noexcept;
    float bandQ (int band) const noexcept;
    double bandFrequency (int band) const noexcept;
    int bandRouting (int band) const noexcept;
    // The dynamic EQ's reduction as the node shows it: 0 when the read-out is not a number.
    float dynEqReductionDb (int band) const noexcept;
    float largestEnabledGain() const noexcept;
    static float dbRangeForGain (float gainDb) noexcept;
    juce::Point<float> bandNodePosition (int band) const noexcept;
    bool bandNodeInView (int band) const noexcept;

    // A soloed band's region as it is drawn: the edges the band strip last handed to the audio
    // band-pass, clamped into the view, and their x positions. Nothing when no region is drawn.
    struct SoloRegion
    {
        float lowHz, highHz, left, right;
    };

    std::optional<SoloRegion> soloRegion (int band, juce::Rectangle<float> plot) const noexcept;

    // Moves one edge of a soloed band's range to a frequency, within the reach the strip's slider
    // allows, and sets "SoloWidth" as the slider would.
    void moveSoloEdge (int band, bool upper, double hz);

    // Snaps, normalises and writes with host notification; skips a missing parameter and any
    // value that is not a finite number.
    static void writeParameter (juce::RangedAudioParameter* parameter, float rawValue);

    void beginDragGesture (juce::RangedAudioParameter* first, juce::RangedAudioParameter* second = nullptr);
    void endDragGesture();

    // Forgets the remembered Shift Bands target of a band that something else has moved.
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int, bool) override {}
    void dropStaleShiftTargets() noexcept;

    BandCurveInput readBandCurveInput (int band) const noexcept;
    // Reads every band into curveInputs and its columns; true when the columns were laid out anew.
    bool updateResponseColumns (juce::Rectangle<float> plot, double sampleRate);
    void computeResponsePoints (juce::Rectangle<float> plot, int selector);
    void buildResponsePath (juce::Path& path, float tolerance) const;
    void updateResponseLayer (juce::Rectangle<float> plot, double sampleRate);
    void renderResponseLayer (juce::Graphics& g, juce::Rectangle<float> plot, float strokeAccuracy);
    SceneInputs readSceneInputs() const noexcept;
    float hintAlpha() const noexcept;

    // One tick's worth of the dB range animation and the hint countdown, without painting.
    void advanceAnimation() noexcept;
    void catchUp (int missedTicks) override;
    // The analyser hand-over (never waiting) and one smoothing step with the frame taken.
    void takeAnalyserFrame() noexcept;
    void smoothAnalyser() noexcept;
    // The analyser line's points for the smoothing as it stands, worked out again only when the
    // smoothing, the plot or the view changed since they were last worked out.
    const std::vector<juce::Point<float>>& updateAnalyserPoints (juce::Rectangle<float> plot, double sampleRate);
    // Repaints, column band by column band, the rows between the highest and the lowest of the
    // two lines (with the widest stroke): below both the fill is the same, above both nothing.
    // Where the last paint could not cut the line into bands on device pixel edges, the whole
    // height down to the plot's bottom instead: a repaint must match a full one.
    void repaintAnalyserChange (const std::vector<juce::Point<float>>& before, const std::vector<juce::Point<float>>& after,
                                juce::Rectangle<float> plot);
    // The line through analyserPoints flattened within `tolerance`, as straight runs.
    void updateAnalyserOutline (float tolerance);
    // The analyser drawn pixel by pixel (see AnalyserLineRaster), the fill from its layer or,
    // without, from the gradients through the fill's coverage.
    void paintAnalyserOnDevicePixels (juce::Graphics& g, juce::Rectangle<float> plot, const DeviceMapping& device, bool fillFromLayer);
    void updateAnalyserLineColours (const DeviceMapping& device, juce::Range<int> columns);
    // The fill and the three strokes of the analyser line through `points` (left to right).
    void paintAnalyserPiece (juce::Graphics& g, juce::Rectangle<float> plot, const juce::Point<float>* points, size_t count,
                             float scale, const std::optional<DeviceMapping>& mapping);
    void appendAnalyserCurve (juce::Path& path) const;
    // The fill's horizontal colour gradient, then its vertical shade, over `area`.
    void paintAnalyserFillGradients (juce::Graphics& g, juce::Rectangle<float> area) const;
    void updateGradients (juce::Rectangle<float> plot);
    void paintGrid (juce::Graphics& g, juce::Rectangle<float> plot) const;
    void paintSoloRegions (juce::Graphics& g, juce::Rectangle<float> plot) const;
    void paintAnalyser (juce::Graphics& g, juce::Rectangle<float> plot, double sampleRate, float scale,
                        const std::optional<DeviceMapping>& mapping);
    void paintBandNodes (juce::Graphics& g, juce::Rectangle<float> plot) const;
    std::array<int, numBands> placeNodeNames (juce::Rectangle<float> plot, const juce::Font& nameFont, const juce::Font& slopeFont) const;
    void paintControls (juce::Graphics& g, juce::Rectangle<float> plot);

    //==============================================================================
    KestrelwaveAudioProcessor& processor;
    const SkinDefinition* skin = nullptr;
    float viewMinHz = 20.0f;
    float viewMaxHz = 20000.0f;
    float displayedDbRange = 6.0f;
    float targetDbRange = 6.0f;
    int draggedBand = -1;
    float dragStartY = 0.0f;
    float dragStartGainDb = 0.0f;
    float dragStartDbRange = 6.0f;
    int soloEdgeBand = -1;
    bool soloEdgeIsUpper = false;
    bool pointsLocked = true;
    int hintTicks = 0;
    std::array<float, numBands> shiftTargetsHz {};
    bool antiKeyMode = false;
    std::array<float, KestrelwaveAudioProcessor::analyserBinCount> smoothedMagnitudes {};

    std::array<BandHandles, numBands> handles {};

    // Where each band was parked when its Shift Bands target was remembered (0 = not parked), and
    // whether anything moved it away since. Written by the parameter listener on any thread.
    std::array<std::atomic<float>, numBands> parkedFrequencyHz {};
    std::array<std::atomic<bool>, numBands> parkedBandMoved {};

    // Parameters whose change gesture a drag holds open.
    std::array<juce::RangedAudioParameter*, 2> gestureParameters {};

    EqResponseColumns responseColumns;
    std::array<BandCurveInput, numBands> curveInputs {}; // as last read from the parameters
    ResponseLayer response;
    std::vector<juce::Point<float>> responsePoints;

    std::array<float, KestrelwaveAudioProcessor::analyserBinCount> analyserFrame {};
    std::vector<juce::Point<float>> analyserPoints;
    // What analyserPoints were worked out for: a count of smoothing steps, the plot, the view and
    // the sample rate.
    juce::uint64 smoothingSteps = 0, pointsSmoothingSteps = ~juce::uint64 {};
    bool smoothedOnFloor = true;
    juce::Rectangle<float> pointsPlot;
    float pointsViewMin = 0.0f, pointsViewMax = 0.0f;
    double pointsSampleRate = 0.0;
    juce::Path analyserLine, analyserFill, strokeScratch;
    std::vector<juce::Point<float>> analyserOutline, analyserRuns, analyserDevicePoints;
    AnalyserLineRaster analyserRaster;
    juce::Image analyserScratch, analyserMaskScratch;
    // The line stroke's gradient per device column, for the columns, plot and mapping noted.
    std::vector<juce::PixelARGB> analyserLineColours;
    juce::Rectangle<float> lineColoursPlot;
    float lineColoursScale = 0.0f, lineColoursOffset = 0.0f;
    juce::Range<int> lineColoursColumns;
    DevicePixelLayer analyserFillLayer; // both fill gradients, composed once per size

    // Background, grid, labels and solo regions: everything under the analyser, drawn again only
    // when the scene changed in anything but what moves the nodes alone.
    static SceneInputs backdropKey (SceneInputs scene) noexcept;
    DevicePixelLayer backdrop;
    SceneInputs backdropScene;
    juce::ColourGradient analyserLineGradient, analyserFillGradient, analyserShadeGradient, summedGradient;
    juce::Rectangle<float> gradientPlot;

    juce::TextLayout hintLayout;
    int hintLayoutWidth = -1;
    float hintLayoutAlpha = -1.0f;

    // What the last tick found, so the next one repaints only what changed since.
    TickedState<SceneInputs> tickedScene;
    std::vector<juce::Point<float>> tickedAnalyserPoints;
    float tickedHintAlpha = 0.0f;

    bool drawLayersDirectly = false;
    bool analyserPaintedInBands = false;
    // The analyser's column bands, for painting and the repaints that follow it: the widest
    // stroke's reach (4 px, and one more) past the line, and the bands' width and where their
    // grid starts in the last paint.
    static constexpr float analyserReach = 5.0f;
    static constexpr float analyserBandWidth = 128.0f;
    float analyserBandOrigin = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EQCurveComponent)
};
} // namespace kestrelwave
