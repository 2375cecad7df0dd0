/*
 * Checks the chain list inside a band strip: the layout of folded and unfolded rows, which parts
 * of a header fold a row or start a drag, reordering rows by dragging, and the saturation buttons,
 * true-peak switch and limiter meter. The fixture builds a StripHarness, sizes the strip in SetUp
 * and reads the list back through its helpers, which report places in display order rather than by
 * module type. Drags are always sent as mouseDown, mouseDrag, mouseUp, and later events carry the
 * press point along. Tests that compare parameters pump the message loop first, so that updates
 * posted asynchronously are caught too.
 */
#include "tests/gui/StripTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kestrelwave;
using namespace kestrelwave::testing;

namespace
{
// The members must keep this order, because each reference is bound from the harness declared
// above it.
struct ChainListInStrip : public ::testing::Test
{
    StripHarness harness { 1 };
    BandControlComponent& strip = *harness.strip;
    ChainList& list = strip.getChainList();
    KestrelwaveAudioProcessor& processor = harness.processor;

    // 200 px wide, with a viewport of 211 px: the list is at least that high.
    void SetUp() override
    {
        strip.setBounds (0, 0, 200, 400);
        // Keeps the strip visible, since getComponentAt ignores hidden components and the
        // true-peak test reaches its toggle through the strip.
        strip.setVisible (true);
    }

    // For each display place p, the module type shown there; a fresh list gives defaultOrder.
    std::vector<int> displayOrder() const
    {
        std::vector<int> order;

        for (int p = 0; p < numChainModules; ++p)
            order.push_back (list.moduleShownAt (p));

        return order;
    }

    // Header tops are read in display order, so they show where each place sits, whichever module
    // holds it.
    std::vector<int> headerTops() const
    {
        std::vector<int> tops;

        for (int p = 0; p < numChainModules; ++p)
            tops.push_back (list.getRowHeaderBounds (list.moduleShownAt (p)).getY());

        return tops;
    }

    // The default x of 10 lies in the grip zone, left of x 20, so a press here starts a drag
    // instead of folding the row.
    juce::Point<float> headerPoint (int moduleType, float x = 10.0f) const
    {
        return { x, static_cast<float> (list.getRowHeaderBounds (moduleType).getCentreY()) };
    }

    // Drags a row by its grip onto another row's header and lets go there.
    void dragRow (int moduleType, juce::Point<float> releaseAt)
    {
        // The press is always on the grip, and the release point decides the place the row is
        // dropped on.
        const auto start = headerPoint (moduleType);
        list.mouseDown (mouseEventAt (list, start));
        list.mouseDrag (mouseEventAt (list, releaseAt, 1, start));
        list.mouseUp (mouseEventAt (list, releaseAt, 1, start));
    }
};

// Display order of a new list; COMP sits at place 2, which is why a drag from COMP reports
// dragFrom 2.
const std::vector<int> defaultOrder { saturationModule, dynEqModule, compModule, limiterModule, sidechainModule };
} // namespace

TEST_F (ChainListInStrip, NewListShowsTheDefaultOrderFolded)
{
    EXPECT_EQ (displayOrder(), defaultOrder);
    // Folded headers are 30 px high with a 4 px gap, so they step by 34 from y 4.
    EXPECT_EQ (headerTops(), (std::vector<int> { 4, 38, 72, 106, 140 }));
    EXPECT_EQ (list.getHeight(), 211); // the viewport's height is larger than the 178 the rows need

    for (int type = 0; type < numChainModules; ++type)
    {
        EXPECT_FALSE (list.getRow (type).expanded);
        EXPECT_EQ (list.getRowHeaderBounds (type).getHeight(), 30);
        // SATURATION is the only row that shows no enable switch.
        EXPECT_EQ (list.getEnableSwitch (type).isVisible(), type != saturationModule) << type;
    }

    EXPECT_EQ (list.getEnableSwitch (compModule).getBounds(), juce::Rectangle<int> (166, 77, 30, 16));
    EXPECT_FALSE (list.getCompCurve().isVisible());
    EXPECT_FALSE (list.getModuleSlider (ChainList::compThresholdSlider).isVisible());
}

TEST_F (ChainListInStrip, UnfoldingPanelsMovesTheRowsBelowAndGrowsTheList)
{
    unfoldRow (list, compModule);
    // The COMP panel opens at its header's bottom, 72 + 30 = 102, and pushes the rows below it
    // down by 166, from 106 to 272.
    EXPECT_EQ (headerTops(), (std::vector<int> { 4, 38, 72, 272, 306 })); // 166 px more below COMP
    EXPECT_TRUE (list.getCompCurve().isVisible());
    EXPECT_EQ (list.getCompCurve().getBounds(), juce::Rectangle<int> (6, 102, 192, 44));
    EXPECT_EQ (list.getModuleSliderCaption (ChainList::compThresholdSlider).getBounds(), juce::Rectangle<int> (6, 148, 36, 22));
    EXPECT_EQ (list.getModuleSlider (ChainList::compMakeupSlider).getBounds(), juce::Rectangle<int> (44, 244, 154, 22));

    for (int i = ChainList::compThresholdSlider; i <= ChainList::compMakeupSlider; ++i)
        EXPECT_TRUE (list.getModuleSlider (static_cast<ChainList::ModuleSlider> (i)).isVisible()) << i;

    // The rows now need 178 + 166 = 344, which is more than the viewport's 211, so the list takes
    // the larger value.
    EXPECT_EQ (list.getHeight(), 344);

    // Every panel out (SIDECHAIN on "Internal"): 632 px, more than the viewport shows, so it scrolls.
    for (const int type : defaultOrder)
        unfoldRow (list, type);

    // Panel heights follow from the steps between headers minus 34: SATURATION 30, DYN EQ 96, COMP
    // 166 and LIMITER 70.
    EXPECT_EQ (headerTops(), (std::vector<int> { 4, 68, 198, 398, 502 }));
    EXPECT_EQ (list.getHeight(), 632);
    EXPECT_TRUE (strip.getChainViewport().canScrollVertically());

    const std::pair<ChainList::ModuleSlider, int> rowTops[] = {
        { ChainList::dynEqThresholdSlider, 98 },  { ChainList::dynEqReleaseSlider, 170 },
        { ChainList::limiterCeilingSlider, 428 }, { ChainList::limiterReleaseSlider, 452 },
        { ChainList::sidechainMixSlider, 554 },   { ChainList::sidechainPunchSlider, 600 },
    };

    for (const auto& [slider, top] : rowTops)
        EXPECT_EQ (list.getModuleSlider (slider).getY(), top) << slider;

    EXPECT_EQ (list.getSidechainTypeBox().getBounds(), juce::Rectangle<int> (6, 532, 192, 20));
    EXPECT_EQ (list.getSidechainRateBox().getBounds(), juce::Rectangle<int> (6, 578, 192, 20));
    EXPECT_EQ (list.getSaturationButton (0).getBounds(), juce::Rectangle<int> (6, 34, 36, 28));
    EXPECT_EQ (list.getSaturationButton (4).getBounds(), juce::Rectangle<int> (158, 34, 36, 28));
    EXPECT_FALSE (list.getSaturationTypeBox().isVisible());

    // "External" drops the rate box and Punch: 46 px less.
    setBandValue (processor, 1, "ScType", 1.0f);
    EXPECT_EQ (list.getHeight(), 586);
    EXPECT_FALSE (list.getSidechainRateBox().isVisible());
    EXPECT_FALSE (list.getModuleSlider (ChainList::sidechainPunchSlider).isVisible());

    // Folding everything again gives the viewport's height back.
    for (const int type : defaultOrder)
        clickRowHeader (list, type, 60.0f);

    EXPECT_EQ (headerTops(), (std::vector<int> { 4, 38, 72, 106, 140 }));
    EXPECT_EQ (list.getHeight(), 211);
}

TEST_F (ChainListInStrip, HeaderClickZones)
{
    // Grip: starts a drag, folds nothing.
    const auto grip = headerPoint (compModule, 10.0f);
    list.mouseDown (mouseEventAt (list, grip));
    EXPECT_TRUE (list.isDragging());
    // dragFrom is the display place of the pressed row, and it goes back to -1 once the mouse is
    // released.
    EXPECT_EQ (list.getDragFrom(), 2);
    EXPECT_FALSE (list.getRow (compModule).expanded);
    list.mouseUp (mouseEventAt (list, grip));
    EXPECT_FALSE (list.isDragging());
    EXPECT_EQ (list.getDragFrom(), -1);
    EXPECT_EQ (displayOrder(), defaultOrder);

    // From x 20 to w - 30 a click folds and unfolds; right of that it does nothing.
    const std::pair<float, bool> cases[] = { { 19.0f, false }, { 20.0f, true }, { 100.0f, true }, { 170.0f, true }, { 171.0f, false }, { 199.0f, false } };

    for (const auto& [x, folds] : cases)
    {
        clickRowHeader (list, saturationModule, x);
        EXPECT_EQ (list.getRow (saturationModule).expanded, folds) << x;

        // Folds the row again, so that every case starts from a folded row.
        if (list.getRow (saturationModule).expanded)
            clickRowHeader (list, saturationModule, 60.0f);

        // Ends any drag that a click in the grip zone, such as x 19, began.
        list.mouseUp (mouseEventAt (list, { x, 10.0f }));
    }

    // Below the last header, and between headers, nothing happens.
    list.mouseDown (mouseEventAt (list, { 60.0f, 190.0f }));
    // y 190 lies below the last header, which ends at 170, and y 36 lies in the gap between the
    // first header (4 to 34) and the second (38).
    list.mouseDown (mouseEventAt (list, { 60.0f, 36.0f }));
    EXPECT_FALSE (list.isDragging());

    for (int type = 0; type < numChainModules; ++type)
        EXPECT_FALSE (list.getRow (type).expanded);
}

TEST_F (ChainListInStrip, DraggingRowsReordersBothWays)
{
    // COMP (2) onto SATURATION (0), then back onto place 2.
    dragRow (compModule, headerPoint (saturationModule, 100.0f));
    // The dragged row takes the target's place, and the rows between move down by one.
    EXPECT_EQ (displayOrder(), (std::vector<int> { compModule, saturationModule, dynEqModule, limiterModule, sidechainModule }));
    EXPECT_EQ (list.getRow (compModule).position, 0);

    // SATURATION now sits at place 2, so dropping COMP on it restores the default order.
    dragRow (compModule, headerPoint (dynEqModule, 100.0f));
    EXPECT_EQ (displayOrder(), defaultOrder);

    // Down to the bottom, and a release outside every header drops where the mouse last passed one.
    const auto start = headerPoint (saturationModule);
    list.mouseDown (mouseEventAt (list, start));
    list.mouseDrag (mouseEventAt (list, headerPoint (sidechainModule), 1, start));
    // dragTo follows the place of the header last passed; at y 300 no header is hit, so it keeps
    // 4.
    EXPECT_EQ (list.getDragTo(), 4);
    list.mouseDrag (mouseEventAt (list, { 10.0f, 300.0f }, 1, start));
    EXPECT_EQ (list.getDragTo(), 4);
    list.mouseUp (mouseEventAt (list, { 10.0f, 300.0f }, 1, start));
    EXPECT_EQ (displayOrder(), (std::vector<int> { dynEqModule, compModule, limiterModule, sidechainModule, saturationModule }));
    // Reordering changes no geometry while all rows are folded, so the header tops stay as before.
    EXPECT_EQ (headerTops(), (std::vector<int> { 4, 38, 72, 106, 140 }));
    EXPECT_EQ (list.getRowHeaderBounds (saturationModule).getY(), 140);

    // A release over the starting row changes nothing.
    dragRow (limiterModule, headerPoint (limiterModule, 120.0f));
    EXPECT_EQ (displayOrder(), (std::vector<int> { dynEqModule, compModule, limiterModule, sidechainModule, saturationModule }));
    EXPECT_FALSE (list.isDragging());
}

TEST_F (ChainListInStrip, ReorderingAndFoldingChangeNoParameter)
{
    const auto before = allParameterValues (processor);
    ParameterRecorder chain0 (bandParameter (processor, 1, "Chain0"));

    // Both drags change the order, and the folding loop then unfolds every row.
    dragRow (compModule, headerPoint (saturationModule, 100.0f));
    dragRow (sidechainModule, headerPoint (compModule, 100.0f));

    for (const int type : defaultOrder)
        clickRowHeader (list, type, 60.0f);

    pumpMessages();
    EXPECT_EQ (allParameterValues (processor), before);
    // Chain0 is also watched on its own, so that a value written and written back still counts as
    // a change.
    EXPECT_EQ (chain0.valueChanges, 0);
}

TEST_F (ChainListInStrip, SaturationButtonsFollowTheTypeWithoutWritingItBack)
{
    unfoldRow (list, saturationModule);

    // Returns the index of the only lit button, -1 when none is lit, and -2 when more than one is.
    const auto lit = [this] {
        int which = -1;

        for (int i = 0; i < 5; ++i)
            if (list.getSaturationButton (i).getToggleState())
                which = which == -1 ? i : -2;

        return which;
    };

    EXPECT_EQ (lit(), 0); // "Tube" from the start

    ParameterRecorder satType (bandParameter (processor, 1, "SatType"));
    setBandValue (processor, 1, "SatType", 3.0f);
    EXPECT_EQ (lit(), 3);
    // Only the host's own write counts; updating the buttons writes nothing back.
    EXPECT_EQ (satType.valueChanges, 1); // the host's write only

    // A loaded state (a preset) lights its type too.
    juce::MemoryBlock state;
    setBandValue (processor, 1, "SatType", 4.0f);
    processor.getStateInformation (state);
    setBandValue (processor, 1, "SatType", 1.0f);
    EXPECT_EQ (lit(), 1);
    // Restores the state saved with type 4 after the type was moved to 1, so the buttons must
    // follow the loaded value.
    processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    pumpMessages();
    EXPECT_EQ (rawBandValue (processor, 1, "SatType"), 4.0f);
    EXPECT_EQ (lit(), 4);

    // A list opened on a stored type shows it at once.
    {
        // Builds a second component for band 1 on the same processor; its buttons are set from the
        // stored value as soon as it is built.
        BandControlComponent reopened (processor.apvts, processor, 1);
        auto& other = reopened.getChainList();
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ (other.getSaturationButton (i).getToggleState(), i == 4) << i;
    }

    // A click selects; a click on the lit button keeps it lit.
    auto& od = list.getSaturationButton (2);
    // onClick is called directly, so the toggling that a real click does is done here by hand
    // first.
    od.setToggleState (! od.getToggleState(), juce::dontSendNotification); // what the click's own toggling does
    od.onClick();
    EXPECT_EQ (rawBandValue (processor, 1, "SatType"), 2.0f);
    EXPECT_EQ (lit(), 2);

    od.setToggleState (! od.getToggleState(), juce::dontSendNotification);
    // The toggle above switched the lit button off, and onClick lights it again without changing
    // the value from 2.
    od.onClick();
    EXPECT_EQ (rawBandValue (processor, 1, "SatType"), 2.0f);
    EXPECT_EQ (lit(), 2);
}

TEST_F (ChainListInStrip, TruePeakSwitchSitsOverTheMeterCaptionAndCanBeReached)
{
    // A 900 px strip is tall enough for the whole unfolded list to be in view.
    strip.setSize (200, 900); // the whole list in view
    auto& toggle = list.getTruePeakToggle();
    EXPECT_FALSE (toggle.isVisible());

    unfoldRow (list, limiterModule);
    const int panelTop = list.getRowHeaderBounds (limiterModule).getBottom();
    EXPECT_TRUE (toggle.isVisible());
    // The toggle is 14 px high at panel top + 50, the same band as the meter, whose middle the
    // paint test takes as + 50 + 7.
    EXPECT_EQ (toggle.getBounds(), juce::Rectangle<int> (6, panelTop + 50, 54, 14));
    EXPECT_EQ (toggle.getButtonText(), "True Peak");

    // Reached through the strip, the viewport and the list.
    const auto inStrip = strip.getLocalPoint (&list, toggle.getBounds().getCentre());
    EXPECT_EQ (strip.getComponentAt (inStrip), &toggle);

    toggle.triggerClick();
    pumpMessages();
    EXPECT_EQ (rawBandValue (processor, 1, "LimTruePeak"), 1.0f);
}

TEST (ChainListLimiterMeter, BarAndReadOut)
{
    // At a width of 200 the track is 132 px for 24 dB, so -6 gives 33 px, and -3.2 gives 17.6,
    // shown as 17. Below -24 the bar stays full, -0.03 still shows 2 px, and -0.02 shows nothing
    // and reads "0.0 dB".
    const struct
    {
        float reductionDb;
        int barWidth;
        const char* text;
    } cases[] = {
        { -6.0f, 33, "-6.0 dB" }, { 0.0f, 0, "0.0 dB" },   { -0.02f, 0, "0.0 dB" }, { -0.03f, 2, "-0.0 dB" },
        { -24.0f, 132, "-24.0 dB" }, { -40.0f, 132, "-40.0 dB" }, { -3.2f, 17, "-3.2 dB" },
    };

    for (const auto& c : cases)
    {
        const auto meter = ChainList::limiterMeterFor (c.reductionDb, 200);
        EXPECT_EQ (meter.trackWidth, 132);
        EXPECT_EQ (meter.barWidth, c.barWidth) << c.reductionDb;
        EXPECT_EQ (meter.text, juce::String (c.text)) << c.reductionDb;
    }
}

TEST_F (ChainListInStrip, LimiterMeterBarGrowsFromTheRight)
{
    unfoldRow (list, limiterModule);
    // Sets band 1's reduction to -6 dB, which the table above maps to a 33 px bar.
    processor.limiterGainReductionDb[1].store (-6.0f);

    const float scale = 4.0f;
    // Paints at 4x scale over magenta, so that any pixel left unpainted stands out.
    const auto image = paintToImage (200, list.getHeight(), scale, juce::Colours::magenta, [&] (juce::Graphics& g) { list.paint (g); });
    const float meterMiddle = static_cast<float> (list.getRowHeaderBounds (limiterModule).getBottom() + 50) + 7.0f;
    const auto limiterColour = chainModuleColour (limiterModule);

    // Track 62..194 with the bar in its last 33 px (x 162..194): left of it the bare track (above the
    // read-out's glyphs), in it the bar's gradient from 0.85 alpha at x 161 to 0.95 alpha darker at 194.
    const float aboveText = meterMiddle - 5.0f;
    EXPECT_TRUE (coloursMatch (pixelAt (image, scale, 80.0f, aboveText), juce::Colour (0xFF040608)));
    EXPECT_TRUE (coloursMatch (pixelAt (image, scale, 160.0f, aboveText), juce::Colour (0xFF040608)));
    const juce::ColourGradient bar (limiterColour.withAlpha (0.85f), 161.0f, 0.0f,
                                    limiterColour.darker (0.35f).withAlpha (0.95f), 194.0f, 0.0f, false);
    // A tolerance of 6 allows for gradient interpolation and antialiasing at the sampled point.
    EXPECT_TRUE (coloursMatch (pixelAt (image, scale, 192.5f, meterMiddle),
                               juce::Colour (0xFF040608).overlaidWith (bar.getColourAtPosition ((192.6 - 161.0) / 33.0)), 6));
    EXPECT_TRUE (coloursMatch (pixelAt (image, scale, 170.0f, aboveText),
                               juce::Colour (0xFF040608).overlaidWith (bar.getColourAtPosition ((170.1 - 161.0) / 33.0)), 6));

    // Nothing of the meter without a processor to read.
    list.processor = nullptr;
    const auto without = paintToImage (200, list.getHeight(), scale, juce::Colours::magenta, [&] (juce::Graphics& g) { list.paint (g); });
    EXPECT_FALSE (coloursMatch (pixelAt (without, scale, 80.0f, meterMiddle), juce::Colour (0xFF040608)));
}

TEST_F (ChainListInStrip, PaintsHeadersInModuleColoursOverAlternatingRows)
{
    // Expects the list to paint with the first skin.
    const auto& skin = skinTable[0];
    const float scale = 4.0f;
    const auto image = paintToImage (200, list.getHeight(), scale, juce::Colours::magenta, [&] (juce::Graphics& g) { list.paint (g); });

    // Folded rows alternate: even places on `background`, odd ones on `panelBackground` darkened.
    EXPECT_TRUE (coloursMatch (pixelAt (image, scale, 150.0f, 10.0f), skin.colour (SkinColour::background)));
    // y 44 falls in the row at place 1, an odd place, which is drawn darker.
    EXPECT_TRUE (coloursMatch (pixelAt (image, scale, 150.0f, 44.0f), skin.colour (SkinColour::panelBackground).darker (0.08f)));
    EXPECT_TRUE (coloursMatch (pixelAt (image, scale, 150.0f, 33.0f), skin.colour (SkinColour::divider))); // header's bottom line
    // y 35 lies in the 4 px gap between rows, which the list leaves unpainted.
    EXPECT_TRUE (coloursMatch (pixelAt (image, scale, 150.0f, 35.0f), juce::Colours::magenta));              // gap between rows

    // Each row's dot in its module's colour, centred at (21.5, header middle).
    for (int type = 0; type < numChainModules; ++type)
        EXPECT_TRUE (coloursMatch (pixelAt (image, scale, 21.5f, static_cast<float> (list.getRowHeaderBounds (type).getY()) + 15.0f),
                                   chainModuleColour (type)))
            << type;
}
