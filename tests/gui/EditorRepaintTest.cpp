// The editor repaints only what changed, and only while it can be seen. Whatever it shows after any
// sequence of changes must still be, pixel for pixel, what a full paint would show at that moment:
// a scripted session (analyser and meters moving and stopping, node drag, host automation, dynamic
// EQ and limiter read-outs, solo with its edges dragged on the curve, chain panels, skins and scales, Anti-Key, overlays, zoom, hint)
// is painted as a window paints it, where the views ask and nowhere else, and every frame is
// compared with a full paint. The same window stand-in shows that a still editor asks for nothing
// and that a hidden one stops and catches up.
#include "tests/gui/EditorTestSupport.h"
#include "tests/gui/PaintRecorder.h"

#include <cmath>
#include <thread>

using namespace kestrelwave;
using namespace kestrelwave::testing;

namespace
{
class EditorRepaint : public ::testing::TestWithParam<float>
{
protected:
    void SetUp() override
    {
        session.editor().setGuiScale (1.0f, false);
        window = std::make_unique<PaintRecorder> (session.editor(), GetParam());
        window->beforeFullPaint = [this] { curve().forgetCachedLayers(); };
        pumpMessages (5);
    }

    void TearDown() override { window.reset(); }

    KestrelwaveAudioProcessorEditor& editor() { return session.editor(); }
    KestrelwaveAudioProcessor& processor() { return *session.processor; }
    EQCurveComponent& curve() { return EditorTestAccess::eqCurve (editor()); }
    BandControlComponent& strip (int band) { return *EditorTestAccess::bandStrip (editor(), band); }

    // One refresh of every view, as the window's clock gives it, after the messages that are due.
    void tickViews()
    {
        pumpMessages (2);
        curve().timerCallback();
        EditorTestAccess::levelMeter (editor()).timerCallback();

        for (int band = 0; band < numBands; ++band)
        {
            strip (band).timerCallback();

            if (auto& compCurve = strip (band).getChainList().getCompCurve(); compCurve.isVisible())
                compCurve.timerCallback();
        }

        editor().timerCallback();
    }

    // A frame: the views refresh, the window paints what they asked for, and that must match a
    // full paint.
    void frame (const juce::String& step)
    {
        tickViews();
        ASSERT_TRUE (window->flushAndCompare (step));
    }

    // The picture the repaints built, for a person to look at.
    void snapshotScreen (const juce::String& name)
    {
        writeSnapshot (window->getScreen(), "repaint-" + name + "-x" + juce::String (juce::roundToInt (GetParam() * 100.0f)));
    }

    void setBand (int band, const char* suffix, float value) { session.setRaw (bandParameterId (band, suffix), value); }

    // Analyser frames and output levels as the audio thread leaves them.
    void feedAudio (juce::Random& random, float level)
    {
        for (size_t bin = 0; bin < processor().analyserMagnitudes.size(); ++bin)
            processor().analyserMagnitudes[bin] = level * 600.0f / std::sqrt (static_cast<float> (bin) + 1.0f) * (0.3f + random.nextFloat());

        for (size_t c = 0; c < 2; ++c)
        {
            processor().outputPeak[c] = level * (0.2f + 0.9f * random.nextFloat());
            processor().outputRmsDb[c] = level > 0.0f ? -30.0f + 20.0f * random.nextFloat() : -100.0f;
        }
    }

    juce::Point<float> nodePosition (int band)
    {
        const auto plot = curve().getPlotBounds();
        const auto hz = static_cast<float> (processor().getBandFrequency (band));
        const auto gain = session.raw (bandParameterId (band, "Gain"));
        return { plot.getX() + curve().frequencyToX (hz, plot.getWidth()), plot.getY() + curve().gainToY (gain, plot.getHeight()) };
    }

    void pressChainRow (int band, int moduleType)
    {
        auto& list = strip (band).getChainList();
        const auto header = list.getRowHeaderBounds (moduleType);
        list.mouseDown (mouseEventAt (list, { 60.0f, static_cast<float> (header.getCentreY()) }));
    }

    OpenEditor session;
    std::unique_ptr<PaintRecorder> window;
};

TEST_P (EditorRepaint, EveryFrameOfAScriptedSessionMatchesAFullPaint)
{
    juce::Random random (99);
    frame ("opened");

    // Audio arrives: the analyser and the meters move, then the audio stops and they settle.
    for (int i = 0; i < 12; ++i)
    {
        feedAudio (random, 1.0f);
        frame ("audio " + juce::String (i));
    }

    processor().outputPeak[0] = 1.2f; // clipping
    frame ("clip");

    for (int i = 0; i < 8; ++i)
    {
        feedAudio (random, 0.0f);
        frame ("audio stopped " + juce::String (i));
    }

    // Node drag on the unlocked curve, with the dB range opening as the gain grows.
    setBand (2, "Enabled", 1.0f);
    frame ("band 2 on");
    curve().mouseDown (mouseEventAt (curve(), { 58.0f, 28.0f }));
    frame ("unlocked");
    const auto start = nodePosition (2);
    curve().mouseDown (mouseEventAt (curve(), start));

    for (int i = 1; i <= 6; ++i)
    {
        curve().mouseDrag (mouseEventAt (curve(), start + juce::Point<float> (15.0f * static_cast<float> (i), -12.0f * static_cast<float> (i)), 1, start));
        frame ("drag " + juce::String (i));
    }

    curve().mouseUp (mouseEventAt (curve(), start));
    frame ("released");

    // Host automation, from the audio thread as hosts send it.
    std::thread host ([this]
    {
        setBand (0, "Gain", -9.0f);
        setBand (1, "Mode", 1.0f);
        setBand (1, "FilterSlope", 5.0f);
        setBand (3, "Q", 4.0f);
        setBand (3, "MSMode", 2.0f);
        setBand (4, "Enabled", 0.0f);
        setBand (2, "CompEnabled", 1.0f);
        session.setRaw (ids::masterDryWet, 0.4f);
    });
    host.join();
    frame ("automation");
    frame ("automation settled");

    // Dynamic EQ and limiter read-outs move nodes and the LIMITER panel's line.
    pressChainRow (1, limiterModule);
    frame ("limiter panel");

    for (int i = 0; i < 4; ++i)
    {
        processor().dynEqGainReductionDb[2] = -1.5f * static_cast<float> (i);
        processor().limiterGainReductionDb[1] = -2.0f * static_cast<float> (i);
        frame ("reductions " + juce::String (i));
    }

    // Chain panels: the compressor curve follows its threshold; rows fold and move.
    pressChainRow (1, compModule);
    frame ("comp panel");
    setBand (1, "CompThreshold", -36.0f);
    frame ("threshold");
    auto& list = strip (1).getChainList();
    const auto grip = list.getRowHeaderBounds (saturationModule).getCentre().toFloat().withX (8.0f);
    const auto target = list.getRowHeaderBounds (dynEqModule).getCentre().toFloat().withX (8.0f);
    list.mouseDown (mouseEventAt (list, grip));
    list.mouseDrag (mouseEventAt (list, target, 1, grip));
    frame ("row drag");
    list.mouseUp (mouseEventAt (list, target, 1, grip));
    frame ("row dropped");
    pressChainRow (1, compModule);
    frame ("comp folded");

    // Solo: the strip's slider and the curve's region, then a drag of the range.
    setBand (2, "Solo", 1.0f);
    frame ("solo");
    frame ("solo edges");
    strip (2).getSoloRangeSlider().onRangeChanged (0.1f, 0.7f);
    frame ("solo range");

    // The region's edges dragged on the curve: the drawn region, its caption and the strip's
    // handles follow, tick by tick.
    for (const auto upper : { false, true })
    {
        const auto plot = curve().getPlotBounds();
        const auto edgeHz = upper ? processor().soloHighHz[2].load() : processor().soloLowHz[2].load();
        const juce::Point<float> grab (plot.getX() + curve().frequencyToX (edgeHz, plot.getWidth()), plot.getCentreY());
        curve().mouseDown (mouseEventAt (curve(), grab));
        ASSERT_EQ (curve().getSoloEdgeBand(), 2);

        for (int i = 1; i <= 4; ++i)
        {
            const auto to = grab + juce::Point<float> ((upper ? -9.0f : 11.0f) * static_cast<float> (i), 0.0f);
            curve().mouseDrag (mouseEventAt (curve(), to, 1, grab));
            frame ((upper ? "upper" : "lower") + juce::String (" solo edge drag ") + juce::String (i));
        }

        curve().mouseUp (mouseEventAt (curve(), grab));
        frame ((upper ? "upper" : "lower") + juce::String (" solo edge released"));
    }
    setBand (2, "Solo", 0.0f);
    frame ("unsolo");
    frame ("unsolo edges");

    // A band switched off from its header, and on again.
    strip (3).mouseDown (mouseEventAt (strip (3), { 40.0f, 10.0f }));
    frame ("band 3 off");
    strip (3).mouseDown (mouseEventAt (strip (3), { 40.0f, 10.0f }));
    frame ("band 3 on");

    // Zoom and reset, Shift Bands.
    curve().mouseWheelMove (mouseEventAt (curve(), { 500.0f, 100.0f }, 1, {}, juce::ModifierKeys::ctrlModifier), { 0.0f, 1.0f, false, false, false });
    frame ("zoomed");
    curve().mouseDoubleClick (mouseEventAt (curve(), { 500.0f, 100.0f }));
    frame ("zoom reset");
    curve().shiftBands (1);
    frame ("shifted");

    // Anti-Key on and off, minor, another root.
    EditorTestAccess::toggleAntiKey (editor(), true);
    frame ("anti-key");
    frame ("anti-key settled");
    EditorTestAccess::toggleMinor (editor(), true);
    frame ("minor");
    EditorTestAccess::clickNote (editor(), 5);
    frame ("root F");
    frame ("root F settled");
    EditorTestAccess::toggleAntiKey (editor(), false);
    frame ("anti-key off");
    frame ("anti-key off settled");

    // The title's version bubble.
    const auto title = EditorTestAccess::titleArea (editor()).getCentre().toFloat();
    editor().mouseMove (mouseEventAt (editor(), title));
    frame ("title hovered");
    editor().mouseExit (mouseEventAt (editor(), title));
    frame ("title left");

    // Overlays over the moving views.
    auto& help = EditorTestAccess::helpButton (editor());
    help.setToggleState (true, juce::dontSendNotification);
    editor().toggleTutorial();
    feedAudio (random, 0.7f);
    frame ("tutorial");
    ASSERT_NE (EditorTestAccess::tutorialOverlay (editor()), nullptr);
    EditorTestAccess::tutorialOverlay (editor())->nextStep();
    frame ("tutorial step 2");
    help.setToggleState (false, juce::dontSendNotification);
    editor().toggleTutorial();
    frame ("tutorial closed");
    editor().toggleSettingsPanel();
    frame ("settings");
    editor().closeSettingsPanel();
    frame ("settings closed");
    editor().toggleQuickGuide();
    frame ("quick guide");
    editor().closeQuickGuide();
    frame ("quick guide closed");

    // Skins and scales.
    for (int skin = 1; skin < numSkins; ++skin)
    {
        EditorTestAccess::setSkin (editor(), skin);
        feedAudio (random, 0.5f);
        frame ("skin " + juce::String (skin));
    }

    snapshotScreen ("solar-audio");

    EditorTestAccess::setSkin (editor(), 0);
    frame ("skin 0");

    for (const auto scale : { 0.75f, 1.0f, 1.25f })
    {
        editor().setGuiScale (scale, false);
        feedAudio (random, 0.5f);
        frame ("scale " + juce::String (scale));
        snapshotScreen ("deepspace-scale" + juce::String (juce::roundToInt (scale * 100.0f)));
    }

    // The light skin, whose labels on the curve and the meter take other colours, at two scales,
    // with a node moving in it; then back.
    EditorTestAccess::setSkin (editor(), numSkins - 1);
    frame ("light skin");
    setBand (0, "Gain", 5.0f);
    frame ("light skin automation");
    editor().setGuiScale (1.0f, false);
    frame ("light skin scale 1");
    snapshotScreen ("solar-scale100");
    EditorTestAccess::setSkin (editor(), 0);
    frame ("dark again");

    // The unlock hint counts down and fades while the meters' holds fall.
    feedAudio (random, 0.0f);

    for (int i = 0; i < EQCurveComponent::hintDurationTicks + 2; ++i)
    {
        tickViews();

        if (i % 10 == 0 || i > EQCurveComponent::hintDurationTicks - EQCurveComponent::hintFadeTicks)
        {
            ASSERT_TRUE (window->flushAndCompare ("hint " + juce::String (i)));
        }
    }
}

TEST_P (EditorRepaint, AParameterThatMovesBetweenTickAndPaintIsDrawnWholeByTheNextTick)
{
    juce::Random random (5);
    setBand (1, "Enabled", 1.0f);
    frame ("start");

    // The tick asks for the analyser's area only; the node moves before the window paints it.
    feedAudio (random, 1.0f);
    tickViews();
    setBand (1, "Gain", 9.0f);
    window->flush();

    frame ("next tick");
}

TEST_P (EditorRepaint, AStillEditorAsksForNothing)
{
    // A fresh editor without audio settles within a few ticks...
    for (int i = 0; i < 5; ++i)
        frame ("settling " + juce::String (i));

    // ...and from then on its ticks find nothing to repaint.
    for (int i = 0; i < 20; ++i)
    {
        tickViews();
        ASSERT_FALSE (window->hasPendingRepaints()) << "tick " << i << " asked for " << window->getLastFlushedRegions().getBounds().toString();
        window->flush();
    }

    // The same after the audio stopped, once the analyser, the meters and their holds settled.
    juce::Random random (11);

    for (int i = 0; i < 10; ++i)
    {
        feedAudio (random, 1.0f);
        tickViews();
    }

    feedAudio (random, 0.0f);

    for (int i = 0; i < LevelMeterComponent::maxCatchUpTicks; ++i)
        tickViews();

    window->flush();

    for (int i = 0; i < 20; ++i)
    {
        tickViews();
        ASSERT_FALSE (window->hasPendingRepaints()) << "tick " << i << " after the audio stopped";
    }
}

TEST_P (EditorRepaint, AHiddenEditorStopsAndCatchesUpWhenShownAgain)
{
    juce::Random random (3);
    setBand (2, "Enabled", 1.0f);
    frame ("shown");

    window->setMinimisedState (true);
    EditorTestAccess::checkShowing (editor());
    ASSERT_TRUE (editor().isRefreshPaused());
    EXPECT_TRUE (curve().isRefreshPaused());

    // Nothing keeps a timer of its own while hidden.
    EXPECT_FALSE (curve().isTimerRunning());
    EXPECT_FALSE (EditorTestAccess::levelMeter (editor()).isTimerRunning());
    EXPECT_FALSE (editor().isTimerRunning());

    for (int band = 0; band < numBands; ++band)
        EXPECT_FALSE (strip (band).isTimerRunning()) << band;

    // The window's clock finds nothing to do.
    window->flush();
    editor().onVerticalBlank();
    EXPECT_FALSE (window->hasPendingRepaints());

    // Meanwhile the audio plays and the host moves things; a soloed band's edges, which the audio
    // follows, are still written.
    feedAudio (random, 1.0f);
    setBand (2, "Gain", -6.0f);
    setBand (2, "Solo", 1.0f);
    pumpMessages (160);
    EXPECT_GT (processor().soloLowHz[2].load(), 0.0f);
    EXPECT_TRUE (strip (2).isTimerRunning());

    window->setMinimisedState (false);
    EditorTestAccess::checkShowing (editor());
    ASSERT_FALSE (editor().isRefreshPaused());
    EXPECT_FALSE (strip (2).isTimerRunning()); // ticked by the window's clock again
    ASSERT_TRUE (window->flushAndCompare ("shown again"));
    frame ("after");
}

INSTANTIATE_TEST_SUITE_P (DeviceScales, EditorRepaint, ::testing::Values (1.0f, 1.25f, 1.5f),
                          [] (const ::testing::TestParamInfo<float>& info)
                          { return "x" + std::to_string (juce::roundToInt (info.param * 100.0f)); });
} // namespace
