// What the views write and ring, read from their paint: the curve's dB labels, slope labels,
// solo captions and compressor rings, the meter's read-outs, the chain rows' numbers and the
// strip's frequency read-out at every interface scale.
#include "components/LevelMeterComponent.h"
#include "tests/gui/DrawingRecorder.h"
#include "tests/gui/EqCurveTestSupport.h"
#include "tests/gui/StripTestSupport.h"

#include <gtest/gtest.h>

using namespace kestrelwave;
using namespace kestrelwave::testing;

namespace
{
// Joins the texts in the order the list holds them, one space between each, so every expectation
// below can be a single string.
juce::String joined (const std::vector<DrawnText>& texts)
{
    juce::StringArray list;

    for (const auto& t : texts)
        list.add (t.text);

    return list.joinIntoString (" ");
}

struct PaintedCurve : public EqCurveFixture
{
    // The dB labels left of the plot, top to bottom.
    juce::String gainLabels (const Drawing& drawing) const
    {
        // The box runs from the left edge to two pixels short of the plot's left edge, and from
        // the top to two pixels below the plot's bottom, so labels level with the plot's top and
        // bottom edges are caught while nothing inside the plot is.
        return joined (drawing.textsIn ({ 0.0f, 0.0f, plotX - 2.0f, plotY + plotH + 2.0f }));
    }

    // The texts drawn under a node (component coordinates), within a few pixels of its column.
    std::vector<DrawnText> textsBelow (const Drawing& drawing, juce::Point<float> node) const
    {
        // A box 60 wide centred on the node's x, starting 4 pixels below the node and 16 tall; a
        // node at (200, 100) gives x 170 to 230 and y 104 to 120.
        return drawing.textsIn ({ node.x - 30.0f, node.y + 4.0f, 60.0f, 16.0f });
    }
};
} // namespace

TEST_F (PaintedCurve, GainLabelsFollowTheDbRangeAndTheThreesShowOnTheFinestOnly)
{
    struct Case
    {
        float largestGainDb;
        const char* labels; // top to bottom
    };

    // Band 2 takes the largest gain and band 3 half of it; a cut counts by its size, so -6 dB gets
    // the same labels as +4 dB, and -18 dB reaches ±24.
    const Case cases[] = {
        { 4.0f, "+6 +3 0 -3 -6" },
        { -6.0f, "+6 +3 0 -3 -6" },
        { 9.0f, "+12 +6 0 -6 -12" },
        { -18.0f, "+24 +12 +6 0 -6 -12 -24" },
    };

    for (const auto& c : cases)
    {
        setBand (2, 1000.0f, c.largestGainDb);
        setBand (3, 4000.0f, c.largestGainDb / 2.0f);
        // The curve is made after each case's bands are set, so the drawing shows this case's
        // gains and not the previous case's.
        makeCurve();
        const auto drawing = recordDrawing (*curve);
        EXPECT_EQ (gainLabels (drawing), juce::String (c.labels)) << "largest gain " << c.largestGainDb << " dB; texts:" << drawing.describeTexts();
    }
}

TEST_F (PaintedCurve, FilterNodesNameTheirSlopeAndShelvesAndBellsNone)
{
    auto& slope = *processor.apvts.getParameter (bandParameterId (0, "FilterSlope"));
    const auto options = slope.getNumSteps();
    // The step count is read from band 0's parameter; asserting seven makes the loop cover each
    // slope option.
    ASSERT_EQ (options, 7);

    for (int option = 0; option < options; ++option)
    {
        setBand (0, 100.0f, 0.0f, static_cast<int> (BandFilterMode::highPass));
        setBand (1, 500.0f, 0.0f, static_cast<int> (BandFilterMode::shelf));
        setBand (2, 1000.0f, 0.0f, static_cast<int> (BandFilterMode::bell));
        setBand (4, 8000.0f, 0.0f, static_cast<int> (BandFilterMode::lowPass));
        set (0, "FilterSlope", static_cast<float> (option));
        // Band 4 runs through the options in reverse, so the two filters mostly show different
        // slopes; with seven options, option 3 is the one pass where both get 3.
        set (4, "FilterSlope", static_cast<float> (options - 1 - option));
        makeCurve();
        const auto drawing = recordDrawing (*curve);

        // The label names the option the band's own parameter shows.
        const auto expected = [this] (int band)
        { return processor.apvts.getParameter (bandParameterId (band, "FilterSlope"))->getCurrentValueAsText() + "/oct"; };

        // Nodes are looked up at 0 dB, the gain every band was given above.
        EXPECT_EQ (joined (textsBelow (drawing, nodeAt (100.0f, 0.0f))), expected (0)) << "high-pass, option " << option << drawing.describeTexts();
        EXPECT_EQ (joined (textsBelow (drawing, nodeAt (8000.0f, 0.0f))), expected (4)) << "low-pass, option " << options - 1 - option;
        // Shelf and bell nodes must have no text under them at all.
        EXPECT_EQ (joined (textsBelow (drawing, nodeAt (500.0f, 0.0f))), juce::String()) << "shelf";
        EXPECT_EQ (joined (textsBelow (drawing, nodeAt (1000.0f, 0.0f))), juce::String()) << "bell";
    }
}

TEST_F (PaintedCurve, SoloCaptionSaysOctavesBelowThenAboveTheBand)
{
    struct Case
    {
        float centreHz, lowHz, highHz;
        const char* caption;
    };

    // Octaves are log2 of each edge against the centre: 1000 over 500 is 1.0 and 4000 over 1000 is
    // 2.0; 1414.2 is 1000 times √2, giving 0.5; 300 times √8 is 2 to the power 1.5 above 300,
    // giving 1.5.
    const Case cases[] = {
        { 1000.0f, 500.0f, 4000.0f, "1.0/2.0 oct" },
        { 1000.0f, 250.0f, 1414.2f, "2.0/0.5 oct" },
        { 300.0f, 212.1f, 300.0f * std::sqrt (8.0f), "0.5/1.5 oct" },
    };

    for (const auto& c : cases)
    {
        setBand (2, c.centreHz, 3.0f);
        set (2, "Solo", 1.0f);
        soloEdges (2, c.lowHz, c.highHz);
        makeCurve();
        const auto drawing = recordDrawing (*curve);

        // The caption runs along the top of the soloed region.
        const auto left = plotX + curve->frequencyToX (c.lowHz, plotW);
        // frequencyToX gives an x within the plot, so plotX is added to reach component
        // coordinates.
        const auto right = plotX + curve->frequencyToX (c.highHz, plotW);
        EXPECT_EQ (joined (drawing.textsIn ({ left, plotY, right - left, 16.0f })), juce::String (c.caption))
            << c.centreHz << " Hz soloed from " << c.lowHz << " to " << c.highHz << " Hz" << drawing.describeTexts();
    }
}

TEST_F (PaintedCurve, CompressorRingsCircleTheBandsWhoseCompressorIsOn)
{
    const float frequencies[numBands] { 80.0f, 300.0f, 1000.0f, 3000.0f, 10000.0f };
    // None, the odd bands, the even bands, then all: across the sets each band is seen both with
    // its compressor on and off.
    const std::vector<std::vector<int>> compressed { {}, { 1, 3 }, { 0, 2, 4 }, { 0, 1, 2, 3, 4 } };

    for (const auto& on : compressed)
    {
        for (int band = 0; band < numBands; ++band)
        {
            setBand (band, frequencies[band], 0.0f);
            // Every band's switch is written on each pass, so a band left on by the previous set
            // is turned off again.
            set (band, "CompEnabled", std::find (on.begin(), on.end(), band) != on.end() ? 1.0f : 0.0f);
        }

        makeCurve();
        const auto drawing = recordDrawing (*curve);

        for (int band = 0; band < numBands; ++band)
        {
            const bool expected = std::find (on.begin(), on.end(), band) != on.end();
            // Exactly one is expected when on, so a second ring drawn around the same node also
            // fails.
            EXPECT_EQ (drawing.ringsAround (nodeAt (frequencies[band], 0.0f), 12.0f), expected ? 1 : 0)
                << "band " << band << " with its compressor " << (expected ? "on" : "off");
        }
    }
}

TEST (PaintedMeter, PeakColumnShowsTheHeldPeakAndTheLoudnessColumnTheLoudness)
{
    struct Case
    {
        float peakDb, loudnessDb;
        const char* peak;
        const char* loudness;
    };

    // Loudness far from the peak on each row, so that one column cannot pass for the other.
    const Case rows[] = { { -6.0f, -20.0f, "-6.0 dB", "-20.0 LUFS" }, { -30.0f, -9.5f, "-30.0 dB", "-9.5 LUFS" } };

    for (const float scale : { 0.75f, 1.0f, 1.5f })
    {
        KestrelwaveAudioProcessor processor;
        LevelMeterComponent meter (processor);
        // With the timer stopped, only the timerCallback calls below advance the meter.
        meter.stopTimer();
        meter.uiScale = scale;
        // The size follows the scale: 0.75 gives 420 by 30, 1.5 gives 840 by 60.
        meter.setBounds (0, 0, juce::roundToInt (560.0f * scale), juce::roundToInt (40.0f * scale));

        for (size_t channel = 0; channel < 2; ++channel)
        {
            // The peak is stored as linear gain and the loudness in dB; each row of the table
            // feeds the channel of the same index.
            processor.outputPeak[channel].store (juce::Decibels::decibelsToGain (rows[channel].peakDb));
            processor.outputRmsDb[channel].store (rows[channel].loudnessDb);
        }

        // Driven by hand 400 times, so the paint comes after many timer steps on the stored
        // levels.
        for (int tick = 0; tick < 400; ++tick)
            meter.timerCallback();

        const auto drawing = recordDrawing (meter);
        // The column boxes come from the meter's own columnsFor with the same width and scale.
        const auto columns = LevelMeterComponent::columnsFor (meter.getWidth(), scale);

        for (size_t channel = 0; channel < 2; ++channel)
        {
            // Channel 0 is read from the top half, channel 1 from the bottom; at 0.75 the height
            // 30 splits into rows of 15 starting at 0 and 15.
            const auto top = static_cast<float> (channel == 0 ? 0 : meter.getHeight() / 2);
            const auto rowHeight = static_cast<float> (meter.getHeight() / 2);
            const auto inColumn = [&] (int x, int width)
            { return joined (drawing.textsIn ({ static_cast<float> (x), top, static_cast<float> (width), rowHeight })); };

            EXPECT_EQ (inColumn (columns.peakX, columns.peakWidth), juce::String (rows[channel].peak)) << "row " << channel << " at " << scale << drawing.describeTexts();
            EXPECT_EQ (inColumn (columns.loudnessX, columns.loudnessWidth), juce::String (rows[channel].loudness)) << "row " << channel << " at " << scale;
        }
    }
}

TEST (PaintedChainList, RowsAreNumberedOneToFiveTopToBottomWhateverTheOrder)
{
    StripHarness harness (1);
    auto& strip = *harness.strip;
    strip.setBounds (0, 0, 240, 508);
    auto& list = strip.getChainList();

    // The default order, then the limiter dragged by its grip onto the first row.
    for (const bool reordered : { false, true })
    {
        if (reordered)
        {
            // A grip point sits at x 10, level with the centre of a row's header.
            const auto grip = [&list] (int type) { return juce::Point<float> (10.0f, static_cast<float> (list.getRowHeaderBounds (type).getCentreY())); };
            // The drag starts on the limiter's row and ends on whichever row is shown first.
            const auto from = grip (limiterModule), to = grip (list.moduleShownAt (0));
            list.mouseDown (mouseEventAt (list, from));
            // The drag and release events are built with the press point as their origin.
            list.mouseDrag (mouseEventAt (list, to, 1, from));
            list.mouseUp (mouseEventAt (list, to, 1, from));
            ASSERT_EQ (list.moduleShownAt (0), limiterModule);
        }

        const auto drawing = recordDrawing (list);

        for (int position = 0; position < numChainModules; ++position)
        {
            const auto type = list.moduleShownAt (position);
            auto header = list.getRowHeaderBounds (type).toFloat();

            // Left of the row's on/off switch, which writes its own caption.
            if (const auto& toggle = list.getEnableSwitch (type); toggle.isVisible())
                header.setRight (static_cast<float> (toggle.getX()));

            // Each header reads the module's name then its position counted from one, so after the
            // drag the limiter's row ends in 1.
            EXPECT_EQ (joined (drawing.textsIn (header)), juce::String (chainModuleNames[static_cast<size_t> (type)]) + " " + juce::String (position + 1))
                << "row " << position << (reordered ? " after the drag" : "") << drawing.describeTexts();
        }
    }
}

TEST (PaintedStrip, FrequencyReadoutGrowsWithTheInterfaceScale)
{
    const auto readoutHeight = [] (float scale)
    {
        // A new harness is made for each scale, so no state carries from one measurement to the
        // next.
        StripHarness harness (0, 0, scale);
        auto& strip = *harness.strip;
        strip.setBounds (0, 0, 240, 508);
        strip.formatFrequency (1234.5);
        const auto drawing = recordDrawing (strip);
        const auto found = drawing.textsWhere ([] (const DrawnText& t) { return t.text == "1.23 kHz"; });
        EXPECT_EQ (found.size(), 1u) << "at " << scale << drawing.describeTexts();
        // Exactly one "1.23 kHz" must be drawn; its font height is returned, or 0 when none was
        // found, which the check at scale one rejects.
        return found.empty() ? 0.0f : found.front().fontHeight;
    };

    const auto atOne = readoutHeight (1.0f);
    ASSERT_GT (atOne, 0.0f);

    // The harness sets each scale on a strip made at 100 %, as the settings menu does.
    for (const float scale : { 0.75f, 1.25f, 1.5f })
        EXPECT_NEAR (readoutHeight (scale), atOne * scale, 0.05f) << "at " << scale;
}
