#pragma once

#include "components/EqResponseColumns.h"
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
                         public juce::Timer,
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

    // Every 33 ms: dB range animation, hint countdown, repaint.
    void timerCallback() override;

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
    // audio thread) and advances the smoothing; buildResponseCurves draws the product of the
    // enabled bands (selector -1) or of the bands routed Stereo (0), Mid (1) or Side (2).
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

    // An image drawn at device-pixel resolution and placed at a device-pixel origin, so that it
    // lands on the screen's pixel grid unscaled.
    struct PixelLayer
    {
        juce::Image image;
        juce::Point<int> deviceOrigin;
        float scale = 0.0f;

        // Resizes and clears the image to cover a logical area at a scale, then runs `draw` on it
        // in component coordinates.
        void render (juce::Rectangle<float> area, float newScale, const std::function<void (juce::Graphics&)>& draw);
        void drawOnto (juce::Graphics& g) const;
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
        float scale = 0.0f;
        bool antiKey = false;
        bool built = false;
        PixelLayer pixels;

        juce::Path summedFill, curve, stroke;
    };

    // Parameter reads with the stated fallbacks.
    bool bandEnabled (int band) const noexcept;
    float bandGain (int band) const noexcept;
    int bandRouting (int band) const noexcept;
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
    void updateResponseLayer (juce::Rectangle<float> plot, double sampleRate, float scale);
    void renderResponseLayer (juce::Graphics& g, juce::Rectangle<float> plot, float strokeAccuracy);
    void buildAnalyserPoints (juce::Rectangle<float> plot, double sampleRate);
    void appendAnalyserCurve (juce::Path& path) const;
    void updateGradients (juce::Rectangle<float> plot);
    void paintGrid (juce::Graphics& g, juce::Rectangle<float> plot) const;
    void paintSoloRegions (juce::Graphics& g, juce::Rectangle<float> plot) const;
    void paintAnalyser (juce::Graphics& g, juce::Rectangle<float> plot, double sampleRate, float scale);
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
    juce::Path analyserLine, analyserFill, strokeScratch;
    PixelLayer analyserFillLayer; // both fill gradients, composed once per size
    juce::ColourGradient analyserLineGradient, analyserFillGradient, analyserShadeGradient, summedGradient;
    juce::Rectangle<float> gradientPlot;

    juce::TextLayout hintLayout;
    int hintLayoutWidth = -1;
    float hintLayoutAlpha = -1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EQCurveComponent)
};
} // namespace kestrelwave
