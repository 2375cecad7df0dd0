// A parameter or a read-out holding NaN, an infinity or an enormous number (a crafted state, a
// careless host) never makes a view misbehave. With any one kind of them odd, in every band at
// once, the views refresh and paint in bounded time, the whole editor and the EQ curve alone,
// without undefined behaviour (the sanitizer build runs these tests too); the views come back to
// normal once the value does; and the curve draws a band with a nonsense value as it draws the
// value's fallback, or the edge of the parameter's range. A value that is not a number and stays
// put asks for no repaint.
#include "components/look/SafeNumbers.h"
#include "tests/gui/EditorTestSupport.h"
#include "tests/gui/EqCurveTestSupport.h"
#include "tests/gui/PaintRecorder.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace kestrelwave;
using namespace kestrelwave::testing;

namespace
{
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

struct OddValue
{
    const char* name;
    float value;
};

constexpr OddValue oddValues[] { { "NaN", notANumber }, { "+inf", infinity }, { "-inf", -infinity }, { "1e30", 1.0e30f } };

// Ends the process when the work of one case has not finished within a generous deadline: a paint
// caught in a search of 2^31 steps fails the test by not finishing instead of hanging the suite.
class Deadline
{
public:
    Deadline (std::string caseName, std::chrono::seconds limit)
        : watcher ([this, name = std::move (caseName), limit]
          {
              std::unique_lock lock (mutex);

              if (! finished.wait_for (lock, limit, [this] { return done; }))
              {
                  std::fprintf (stderr, "\n%s: did not finish within %d s\n", name.c_str(), static_cast<int> (limit.count()));
                  std::fflush (stderr);
                  std::_Exit (EXIT_FAILURE);
              }
          })
    {
    }

    ~Deadline()
    {
        {
            const std::lock_guard lock (mutex);
            done = true;
        }

        finished.notify_one();
        watcher.join();
    }

private:
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::thread watcher;
};

constexpr std::chrono::seconds caseDeadline { 60 };

::testing::AssertionResult samePoints (const std::vector<juce::Point<float>>& actual, const std::vector<juce::Point<float>>& expected)
{
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << actual.size() << " points, expected " << expected.size();

    for (size_t k = 0; k < actual.size(); ++k)
        if (actual[k] != expected[k])
            return ::testing::AssertionFailure() << "point " << k << " is " << actual[k].toString() << ", expected " << expected[k].toString();

    return ::testing::AssertionSuccess();
}

// One kind of value the views read: every band's parameter of one suffix, a global parameter, or
// one of the engine's read-outs.
struct ValueKind
{
    juce::String name;
    std::function<void (KestrelwaveAudioProcessor&, float)> set;
};

std::vector<ValueKind> everyKindOfValue()
{
    std::vector<ValueKind> kinds;

    for (const auto& row : globalParameterDefinitions())
        kinds.push_back ({ row.id, [id = juce::String (row.id)] (KestrelwaveAudioProcessor& p, float v)
                           { p.apvts.getRawParameterValue (id)->store (v); } });

    for (const auto& row : bandParameterDefinitions())
        kinds.push_back ({ juce::String ("band*") + row.id, [suffix = row.id] (KestrelwaveAudioProcessor& p, float v)
                           {
                               for (int band = 0; band < numBands; ++band)
                                   p.apvts.getRawParameterValue (bandParameterId (band, suffix))->store (v);
                           } });

    const auto every = [] (auto& values, float v)
    {
        for (auto& value : values)
            value = v;
    };

    kinds.push_back ({ "limiterGainReductionDb", [every] (KestrelwaveAudioProcessor& p, float v) { every (p.limiterGainReductionDb, v); } });
    kinds.push_back ({ "dynEqGainReductionDb", [every] (KestrelwaveAudioProcessor& p, float v) { every (p.dynEqGainReductionDb, v); } });
    kinds.push_back ({ "outputPeak", [every] (KestrelwaveAudioProcessor& p, float v) { every (p.outputPeak, v); } });
    kinds.push_back ({ "outputRmsDb", [every] (KestrelwaveAudioProcessor& p, float v) { every (p.outputRmsDb, v); } });
    kinds.push_back ({ "analyserMagnitudes", [every] (KestrelwaveAudioProcessor& p, float v) { every (p.analyserMagnitudes, v); } });
    kinds.push_back ({ "sampleRate", [] (KestrelwaveAudioProcessor& p, float v) { p.sampleRate.store (static_cast<double> (v)); } });
    return kinds;
}

// Everything ValueKind writes, to put back after a case.
struct SavedValues
{
    explicit SavedValues (KestrelwaveAudioProcessor& p) : processor (p)
    {
        for (auto* parameter : p.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                raw.push_back (p.apvts.getRawParameterValue (ranged->paramID)->load());

        for (int band = 0; band < numBands; ++band)
        {
            limiter[static_cast<size_t> (band)] = p.limiterGainReductionDb[static_cast<size_t> (band)].load();
            dynEq[static_cast<size_t> (band)] = p.dynEqGainReductionDb[static_cast<size_t> (band)].load();
        }

        for (size_t c = 0; c < 2; ++c)
        {
            peak[c] = p.outputPeak[c].load();
            rms[c] = p.outputRmsDb[c].load();
        }

        magnitudes = p.analyserMagnitudes;
        sampleRate = p.sampleRate.load();
    }

    void restore() const
    {
        auto& p = processor;
        size_t i = 0;

        for (auto* parameter : p.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                p.apvts.getRawParameterValue (ranged->paramID)->store (raw[i++]);

        for (size_t band = 0; band < numBands; ++band)
        {
            p.limiterGainReductionDb[band].store (limiter[band]);
            p.dynEqGainReductionDb[band].store (dynEq[band]);
        }

        for (size_t c = 0; c < 2; ++c)
        {
            p.outputPeak[c].store (peak[c]);
            p.outputRmsDb[c].store (rms[c]);
        }

        p.analyserMagnitudes = magnitudes;
        p.sampleRate.store (sampleRate);
    }

    KestrelwaveAudioProcessor& processor;
    std::vector<float> raw;
    std::array<float, numBands> limiter {}, dynEq {};
    std::array<float, 2> peak {}, rms {};
    std::array<float, KestrelwaveAudioProcessor::analyserBinCount> magnitudes {};
    double sampleRate = 0.0;
};

// The editor with as much on show as the views can draw: every band on, pass filters with their
// slope labels, a shelf, two soloed bands with their ranges, compressor, dynamic EQ and limiter
// on with the COMP and LIMITER panels unfolded, the analyser, meters and read-outs moving.
class OddValues : public ::testing::Test
{
protected:
    void SetUp() override
    {
        editor().setGuiScale (1.0f, false);
        EditorTestAccess::stopRefreshClock (editor());

        const float modes[] { 0.0f, 3.0f, 2.0f, 3.0f, 1.0f };

        for (int band = 0; band < numBands; ++band)
        {
            const auto set = [this, band] (const char* suffix, float value) { session.setRaw (bandParameterId (band, suffix), value); };
            set ("Enabled", 1.0f);
            set ("Mode", modes[band]);
            set ("Gain", band % 2 == 0 ? 4.0f : -3.0f);
            set ("Solo", band == 1 || band == 3 ? 1.0f : 0.0f);
            set ("CompEnabled", 1.0f);
            set ("DynEQEnabled", 1.0f);
            set ("LimEnabled", 1.0f);

            auto& list = strip (band).getChainList();

            for (const auto module : { compModule, limiterModule })
            {
                const auto header = list.getRowHeaderBounds (module);
                list.mouseDown (mouseEventAt (list, { static_cast<float> (ChainList::gripWidth + 10), static_cast<float> (header.getCentreY()) }));
            }

            processor().limiterGainReductionDb[static_cast<size_t> (band)] = -2.5f;
            processor().dynEqGainReductionDb[static_cast<size_t> (band)] = -1.5f;
        }

        processor().sampleRate = 48000.0;

        for (size_t bin = 0; bin < processor().analyserMagnitudes.size(); ++bin)
            processor().analyserMagnitudes[bin] = 300.0f / std::sqrt (static_cast<float> (bin) + 1.0f);

        for (size_t c = 0; c < 2; ++c)
        {
            processor().outputPeak[c] = 0.5f;
            processor().outputRmsDb[c] = -18.0f;
        }

        for (int tick = 0; tick < 5; ++tick)
            tickViews();
    }

    KestrelwaveAudioProcessorEditor& editor() { return session.editor(); }
    KestrelwaveAudioProcessor& processor() { return *session.processor; }
    EQCurveComponent& curve() { return EditorTestAccess::eqCurve (editor()); }
    LevelMeterComponent& meter() { return EditorTestAccess::levelMeter (editor()); }
    BandControlComponent& strip (int band) { return *EditorTestAccess::bandStrip (editor(), band); }

    // One refresh of every view, as the window's clock gives it.
    void tickViews()
    {
        curve().timerCallback();
        meter().timerCallback();

        for (int band = 0; band < numBands; ++band)
        {
            strip (band).timerCallback();

            if (auto& compCurve = strip (band).getChainList().getCompCurve(); compCurve.isVisible())
                compCurve.timerCallback();
        }

        editor().timerCallback();
    }

    OpenEditor session;
};

TEST_F (OddValues, EveryViewRefreshesAndPaintsInBoundedTimeWithAnyKindOfValueOdd)
{
    ASSERT_TRUE (strip (1).getChainList().getCompCurve().isVisible());

    const SavedValues normal (processor());

    for (const auto& kind : everyKindOfValue())
    {
        for (const auto& odd : oddValues)
        {
            const auto name = kind.name + " = " + odd.name;
            SCOPED_TRACE (name);
            const Deadline deadline (name.toStdString(), caseDeadline);

            kind.set (processor(), odd.value);

            for (int tick = 0; tick < 3; ++tick)
                tickViews();

            // The soloed bands' edges tune the audio band-pass.
            for (const auto band : { 1, 3 })
                EXPECT_TRUE (std::isfinite (processor().soloLowHz[static_cast<size_t> (band)].load())
                             && std::isfinite (processor().soloHighHz[static_cast<size_t> (band)].load())) << band;

            EXPECT_TRUE (snapshotOf (editor()).isValid());
            EXPECT_TRUE (curve().createComponentSnapshot (curve().getLocalBounds(), true, 1.25f).isValid());

            normal.restore();
        }
    }

    // Nothing odd stays behind in the views' smoothing once the values are normal again.
    for (int tick = 0; tick < 3; ++tick)
        tickViews();

    for (int c = 0; c < 2; ++c)
    {
        EXPECT_TRUE (std::isfinite (meter().getSmoothedDb (c))) << c;
        EXPECT_TRUE (std::isfinite (meter().getPeakHold (c))) << c;
        EXPECT_TRUE (std::isfinite (meter().getLoudnessDb (c))) << c;
    }

    const auto plot = curve().getPlotBounds();
    const auto analyser = curve().buildAnalyserPath (plot, 48000.0).getBounds();
    EXPECT_TRUE (plot.expanded (1.0f).contains (analyser)) << analyser.toString();
}

// A host hands over normalised values, which JUCE's parameters take as they come: the controls
// attached to the parameters then hold the odd values themselves.
TEST_F (OddValues, EveryControlPaintsWithOddValuesFromTheHost)
{
    std::vector<float> normal;

    for (auto* parameter : processor().getParameters())
        normal.push_back (parameter->getValue());

    for (const auto& odd : oddValues)
    {
        SCOPED_TRACE (odd.name);
        const Deadline deadline (juce::String ("every parameter from the host = ").toStdString() + odd.name, caseDeadline);

        for (auto* parameter : processor().getParameters())
            parameter->setValueNotifyingHost (odd.value);

        for (int tick = 0; tick < 3; ++tick)
            tickViews();

        EXPECT_TRUE (snapshotOf (editor()).isValid());

        for (size_t i = 0; i < normal.size(); ++i)
            processor().getParameters()[static_cast<int> (i)]->setValueNotifyingHost (normal[i]);
    }
}

// A value that is not a number differs from itself: a view that compared what it reads with what
// it read a tick before would repaint on every tick while a parameter holds one.
TEST (OddValuesOnAStillEditor, ANotANumberThatStaysPutAsksForNothing)
{
    OpenEditor session;
    auto& processor = *session.processor;
    session.editor().setGuiScale (1.0f, false);
    EditorTestAccess::stopRefreshClock (session.editor());
    PaintRecorder window (session.editor(), 1.0f);

    const auto tickViews = [&]
    {
        auto& editor = session.editor();
        EditorTestAccess::eqCurve (editor).timerCallback();
        EditorTestAccess::levelMeter (editor).timerCallback();

        for (int band = 0; band < numBands; ++band)
            EditorTestAccess::bandStrip (editor, band)->timerCallback();

        editor.timerCallback();
    };

    const auto settle = [&]
    {
        for (int tick = 0; tick < 3; ++tick)
        {
            tickViews();
            window.flush();
        }
    };

    settle();
    const SavedValues normal (processor);

    for (const auto& kind : everyKindOfValue())
    {
        SCOPED_TRACE (kind.name);
        const Deadline deadline ((kind.name + " = NaN on a still editor").toStdString(), caseDeadline);
        kind.set (processor, notANumber);
        settle();

        for (int tick = 0; tick < 5; ++tick)
        {
            tickViews();
            ASSERT_FALSE (window.hasPendingRepaints()) << "tick " << tick << " asked for " << window.getLastFlushedRegions().getBounds().toString();
        }

        normal.restore();
        settle();
    }
}

// Pictures for a person to look at: bands with a nonsense gain and frequency, in a dark and a
// light skin, at 100 % and 125 % device scale.
TEST_F (OddValues, EditorWithNonsenseBandValuesForALook)
{
    const Deadline deadline ("the pictures", caseDeadline);
    processor().apvts.getRawParameterValue (bandParameterId (1, "Gain"))->store (notANumber);
    processor().apvts.getRawParameterValue (bandParameterId (1, "FreqHz"))->store (notANumber);
    processor().apvts.getRawParameterValue (bandParameterId (2, "Gain"))->store (infinity);
    processor().apvts.getRawParameterValue (bandParameterId (3, "Gain"))->store (1.0e30f);
    processor().apvts.getRawParameterValue (bandParameterId (3, "FreqHz"))->store (infinity);
    processor().apvts.getRawParameterValue (bandParameterId (4, "Q"))->store (notANumber);

    for (const auto skin : { 0, 5 })
    {
        EditorTestAccess::setSkin (editor(), skin);

        for (int tick = 0; tick < 40; ++tick) // the dB range settles
            tickViews();

        for (const auto scale : { 1.0f, 1.25f })
        {
            const auto image = editor().createComponentSnapshot (editor().getLocalBounds(), true, scale);
            ASSERT_TRUE (image.isValid());
            writeSnapshot (image, "odd-values-" + juce::String (skinAt (skin).id) + "-x" + juce::String (juce::roundToInt (scale * 100.0f)));
        }
    }
}

//==============================================================================
// The conversions the views use agree with the plain ones wherever those are defined, and give
// an answer within the bounds for everything else.
TEST (SafeNumbers, ConversionsAgreeWithTheCastsOnOrdinaryValuesAndHoldTheRestToTheirBounds)
{
    juce::Random random (3);

    for (int i = 0; i < 10000; ++i)
    {
        const auto v = (random.nextFloat() - 0.5f) * 2000.0f;
        ASSERT_EQ (truncateToInt (v, -1000, 1000, 7), static_cast<int> (v)) << v;
        ASSERT_EQ (roundToIntWithin (v, -1000, 1000, 7), juce::roundToInt (v)) << v;
        ASSERT_EQ (truncateToPixel (v), static_cast<int> (v)) << v;
    }

    struct Case
    {
        float value;
        int truncated, rounded;
    };

    const Case cases[] { { notANumber, 7, 7 }, { infinity, 1000, 1000 }, { -infinity, -1000, -1000 }, { 1.0e30f, 1000, 1000 },
                         { -3.0e9f, -1000, -1000 }, { 1000.7f, 1000, 1000 }, { -1000.7f, -1000, -1000 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        EXPECT_EQ (truncateToInt (c.value, -1000, 1000, 7), c.truncated);
        EXPECT_EQ (roundToIntWithin (c.value, -1000, 1000, 7), c.rounded);
        EXPECT_EQ (truncateToInt (static_cast<double> (c.value), -1000, 1000, 7), c.truncated);
    }

    EXPECT_EQ (truncateToPixel (notANumber), 0);
    EXPECT_EQ (truncateToPixel (1.0e30f), maxPixelReach);
    EXPECT_EQ (truncateToPixel (-infinity), -maxPixelReach);
    EXPECT_EQ (limitOr (0.0f, 1.0f, notANumber, 0.25f), 0.25f);
    EXPECT_EQ (limitOr (0.0f, 1.0f, infinity, 0.25f), 1.0f);
    EXPECT_TRUE (sameNumber (notANumber, notANumber));
    EXPECT_FALSE (sameNumber (notANumber, 0.0f));
}

TEST (SafeNumbers, FloorAndCeilAgreeWithTheMathsLibraryWithinTheirBoundsAndStayInsideThem)
{
    juce::Random random (5);

    for (int i = 0; i < 10000; ++i)
    {
        const auto v = (random.nextFloat() - 0.5f) * 2000.0f;
        const auto whole = static_cast<float> (random.nextInt ({ -999, 1000 }));
        SCOPED_TRACE (v);

        for (const auto value : { v, whole })
        {
            ASSERT_EQ (floorToIntWithin (value, -1000, 1000, 7), static_cast<int> (std::floor (value)));
            ASSERT_EQ (ceilToIntWithin (value, -1000, 1000, 7), static_cast<int> (std::ceil (value)));
            ASSERT_EQ (floorToPixel (value), static_cast<int> (std::floor (value)));
            ASSERT_EQ (ceilToPixel (value), static_cast<int> (std::ceil (value)));
        }
    }

    // Beyond a bound, even by less than a whole step, the bound itself.
    const struct
    {
        float value;
        int floor, ceil;
    } cases[] { { notANumber, 7, 7 },      { infinity, 1000, 1000 },  { -infinity, -1000, -1000 }, { 1.0e30f, 1000, 1000 },
                { -3.0e9f, -1000, -1000 }, { 1000.0f, 1000, 1000 },   { 1000.5f, 1000, 1000 },     { 999.5f, 999, 1000 },
                { -1000.0f, -1000, -1000 }, { -1000.5f, -1000, -1000 }, { -999.5f, -1000, -999 },   { -0.0f, 0, 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        EXPECT_EQ (floorToIntWithin (c.value, -1000, 1000, 7), c.floor);
        EXPECT_EQ (ceilToIntWithin (c.value, -1000, 1000, 7), c.ceil);
        EXPECT_EQ (floorToIntWithin (static_cast<double> (c.value), -1000, 1000, 7), c.floor);
        EXPECT_EQ (ceilToIntWithin (static_cast<double> (c.value), -1000, 1000, 7), c.ceil);
    }

    EXPECT_EQ (floorToPixel (notANumber), 0);
    EXPECT_EQ (ceilToPixel (infinity), maxPixelReach);
    EXPECT_EQ (floorToPixel (-1.0e30f), -maxPixelReach);
}

//==============================================================================
// How the curve draws a band with a nonsense value: as if the parameter held its fallback (NaN and
// the infinities, where the filters put them too) or the nearer edge of its range (an enormous
// value).
using OddCurveValues = EqCurveFixture;

TEST_F (OddCurveValues, ABandWithANonsenseValueIsDrawnAsItsFallbackOrTheRangeEdge)
{
    constexpr int band = 2;
    constexpr double rate = 48000.0;
    constexpr float hz = 1000.0f, gainDb = 6.0f;

    struct Case
    {
        const char* suffix;
        float odd;
        float drawnAs;
    };

    const Case cases[] {
        { "Gain", notANumber, 0.0f }, { "Gain", infinity, 0.0f }, { "Gain", -infinity, 0.0f },
        { "Gain", 1.0e30f, 24.0f }, { "Gain", -1.0e30f, -24.0f },
        { "FreqHz", notANumber, bandDefaultFrequency (band) }, { "FreqHz", infinity, bandDefaultFrequency (band) },
        { "FreqHz", -infinity, bandDefaultFrequency (band) },
        { "FreqHz", 1.0e30f, 20000.0f }, { "FreqHz", -1.0e30f, 20.0f },
        { "Q", notANumber, 0.707f }, { "Q", infinity, 0.707f }, { "Q", -infinity, 0.707f }, { "Q", 1.0e30f, 10.0f }, { "Q", -1.0e30f, 0.1f },
        { "Mode", notANumber, 3.0f }, { "Mode", -infinity, 3.0f }, { "Mode", 1.0e30f, 3.0f },
        { "FilterSlope", notANumber, 1.0f }, { "FilterSlope", infinity, 1.0f }, { "FilterSlope", 1.0e30f, 6.0f },
        { "MSMode", notANumber, 0.0f }, { "MSMode", infinity, 0.0f }, { "MSMode", 1.0e30f, 2.0f },
    };

    const juce::Rectangle<float> plot (plotX, plotY, plotW, plotH);

    // The summed response and the three routings' curves, one after the other.
    const auto curves = [this, &plot]
    {
        std::vector<juce::Point<float>> points;

        for (const auto selector : { -1, 0, 1, 2 })
            for (const auto point : pathPoints (curve->buildResponseCurves (plot, rate, selector)))
                points.push_back (point);

        return points;
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.suffix) + " = " + juce::String (c.odd));
        SetUp();
        setBand (band, hz, gainDb, 0); // a 48 dB/oct high-pass: mode, slope, Q and level all show
        set (band, "FilterSlope", 3.0f);
        set (band, "Q", 2.0f);
        makeCurve();

        auto* raw = processor.apvts.getRawParameterValue (bandParameterId (band, c.suffix));
        raw->store (c.drawnAs);
        const auto expected = curves();

        raw->store (c.odd);
        EXPECT_TRUE (samePoints (curves(), expected));

        // The node sits where the value it is drawn as puts it (and can be grabbed there).
        const auto nodeHz = juce::String (c.suffix) == "FreqHz" ? c.drawnAs : hz;
        const auto nodeDb = juce::String (c.suffix) == "Gain" ? c.drawnAs : gainDb;
        EXPECT_EQ (curve->bandNodeAt (eqMouseEvent (*curve, nodeAt (nodeHz, nodeDb)), 1.0f), band);
    }
}
} // namespace
