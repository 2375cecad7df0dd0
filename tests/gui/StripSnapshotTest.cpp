// Paints a band strip with every panel unfolded and a level meter with signal into PNG files in
// the build tree (next to the test executable, folder "snapshots"), in several skins and scales, so
// that the views can be looked at. Each picture is also checked for what it is there to show.
#include "components/LevelMeterComponent.h"
#include "components/look/Scaling.h"
#include "tests/gui/DrawingRecorder.h"
#include "tests/gui/StripTestSupport.h"

#include <gtest/gtest.h>

using namespace kestrelwave;
using namespace kestrelwave::testing;

namespace
{
// Resolves the snapshots folder beside the running test executable and creates it when absent; it
// is called again for every file written.
juce::File snapshotFolder()
{
    auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory().getChildFile ("snapshots");
    folder.createDirectory();
    return folder;
}

// Writes one PNG into the snapshots folder. The old file is deleted first because
// juce::FileOutputStream appends to an existing file; if the stream cannot open, nothing is
// written and no test fails.
void writePng (const juce::Image& image, const juce::String& name)
{
    const auto file = snapshotFolder().getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream stream (file);

    if (stream.openedOk())
        juce::PNGImageFormat().writeImageToStream (image, stream);
}

struct SnapshotCase
{
    int skin;
    float scale;
};

// Builds the file stem from what is shown, the skin id and the scale with two decimals, so scale 1
// appears as 1.00 and 0.75 as 0.75.
juce::String caseName (const char* what, const SnapshotCase& c)
{
    return juce::String (what) + "-" + skinAt (c.skin).id + "-" + juce::String (c.scale, 2);
}
} // namespace

TEST (StripSnapshots, StripWithEveryPanelUnfolded)
{
    // Widths and heights as the editor gives them at scale 0.75 and 1.25 (fixed-pixel insides).
    for (const auto c : { SnapshotCase { 0, 0.75f }, SnapshotCase { 1, 1.25f }, SnapshotCase { 5, 1.0f }, SnapshotCase { 2, 1.25f } })
    {
        // The skin 5 case works on band 4 and the others on band 1; every setBandValue and the
        // gain-reduction store below must use the same band index as the harness.
        StripHarness harness (c.skin == 5 ? 4 : 1, c.skin, c.scale);
        auto& strip = *harness.strip;
        auto& processor = harness.processor;

        // Values chosen so that every panel has something to show: solo on, compressor enabled,
        // saturation type 2, and true peak on only for skin 1.
        setBandValue (processor, c.skin == 5 ? 4 : 1, "Mode", 0.0f);
        setBandValue (processor, c.skin == 5 ? 4 : 1, "Solo", 1.0f);
        setBandValue (processor, c.skin == 5 ? 4 : 1, "LimTruePeak", c.skin == 1 ? 1.0f : 0.0f);
        setBandValue (processor, c.skin == 5 ? 4 : 1, "CompEnabled", 1.0f);
        setBandValue (processor, c.skin == 5 ? 4 : 1, "SatType", 2.0f);
        // A -6 dB gain reduction, which the limiter panel must print as -6.0 dB in the checks
        // below.
        processor.limiterGainReductionDb[static_cast<size_t> (c.skin == 5 ? 4 : 1)].store (-6.0f);
        strip.setBounds (0, 0, 240, 830);
        strip.formatFrequency (1234.5);
        // The strip is ticked by hand here, so that it picks up the parameter changes before any
        // row is unfolded.
        strip.timerCallback();

        for (const int module : { saturationModule, dynEqModule, compModule, limiterModule, sidechainModule })
            unfoldRow (strip.getChainList(), module);

        // A second tick after unfolding, so the opened panels show the current values before the
        // picture is taken.
        strip.timerCallback();
        const auto image = strip.createComponentSnapshot (strip.getLocalBounds(), true, 2.0f);
        writePng (image, caseName ("strip-unfolded", c));

        // Every panel shows whole under its own row: its controls' captions, and the limiter its
        // gain reduction.
        struct Panel
        {
            int module;
            juce::StringArray captions;
        };

        const Panel panels[] = {
            { saturationModule, { "Tube", "Tape", "OD", "Soft", "Trans" } },
            { dynEqModule, { "Thr", "Range", "Atk", "Rel" } },
            { compModule, { "Thr", "Ratio", "Atk", "Rel", "MkUp" } },
            { limiterModule, { "Ceil", "Rel", "True Peak", "-6.0 dB" } },
            { sidechainModule, { "Internal", "1/4", "Mix", "Punch" } },
        };

        auto& list = strip.getChainList();
        // Captures the texts painted and where they went, in the strip's coordinates at the same
        // 2x scale as the snapshot; each panel's area below is searched in it.
        const auto drawing = recordDrawing (strip, 2.0f);

        for (const auto& panel : panels)
        {
            // A panel's area runs from the bottom of its own header to the top of the next shown
            // row's header, or to the list's bottom for the last row; moduleShownAt is used
            // because display positions need not follow module numbers.
            const auto position = list.getRow (panel.module).position;
            const auto top = list.getRowHeaderBounds (panel.module).getBottom();
            const auto bottom = position + 1 < numChainModules ? list.getRowHeaderBounds (list.moduleShownAt (position + 1)).getY() : list.getHeight();
            // The area is measured in the list and converted into the strip's coordinates, where
            // the drawing was recorded.
            const auto area = strip.getLocalArea (&list, juce::Rectangle<int> (0, top, list.getWidth(), bottom - top)).toFloat();
            juce::StringArray shown;

            for (const auto& text : drawing.textsIn (area))
                shown.add (text.text);

            // Each caption is looked for only inside its own panel, so a caption drawn under the
            // wrong row fails and the message lists what that panel did show.
            for (const auto& caption : panel.captions)
                EXPECT_TRUE (shown.contains (caption)) << caseName ("strip-unfolded", c) << ": the " << chainModuleNames[static_cast<size_t> (panel.module)]
                                                       << " panel shows [" << shown.joinIntoString ("|") << "], not \"" << caption << "\"";
        }
    }
}

TEST (StripSnapshots, StripAsTheEditorPlacesIt)
{
    for (const auto c : { SnapshotCase { 0, 1.0f }, SnapshotCase { 3, 0.75f } })
    {
        StripHarness harness (0, c.skin, c.scale);
        auto& strip = *harness.strip;
        // 508 high, as the editor places the strip, with every row folded.
        strip.setBounds (0, 0, 240, 508);
        strip.formatFrequency (harness.processor.getBandFrequency (0));
        strip.timerCallback();
        auto image = strip.createComponentSnapshot (strip.getLocalBounds(), true, 2.0f);
        writePng (image, caseName ("strip-default", c));

        // Below the folded rows the strip's own background shows; the light is lit in the band colour.
        const auto background = skinAt (c.skin).colour (SkinColour::panelBackground);
        EXPECT_TRUE (coloursMatch (pixelAt (image, 2.0f, 3.0f, 480.0f), background));
        EXPECT_TRUE (coloursMatch (pixelAt (image, 2.0f, 230.0f, 13.0f), bandColour (0)));

        // Two panels out: the list outgrows the viewport, which scrolls it.
        unfoldRow (strip.getChainList(), compModule);
        unfoldRow (strip.getChainList(), limiterModule);
        // Scrolled down by 120 to picture the middle of the list; the scroll bar must be visible
        // because two open panels make the list taller than the viewport.
        strip.getChainViewport().setViewPosition (0, 120);
        writePng (strip.createComponentSnapshot (strip.getLocalBounds(), true, 2.0f), caseName ("strip-scrolled", c));
        EXPECT_TRUE (strip.getChainViewport().getVerticalScrollBar().isVisible());
        // Back at the top before the header clicks, which fold both panels again so the off
        // picture starts from the folded layout.
        strip.getChainViewport().setViewPosition (0, 0);
        clickRowHeader (strip.getChainList(), compModule, 60.0f);
        clickRowHeader (strip.getChainList(), limiterModule, 60.0f);

        // The band is switched off and given an anti-key caption, and one tick lets the strip take
        // in both before the next snapshot.
        setBandValue (harness.processor, 0, "Enabled", 0.0f);
        strip.setAntiKeyCaption ("F# Tritone", "Clash 1 of 5");
        strip.timerCallback();
        image = strip.createComponentSnapshot (strip.getLocalBounds(), true, 2.0f);
        writePng (image, caseName ("strip-off", c));

        // Switched off: everything under the header darkened, the light dark.
        EXPECT_TRUE (coloursMatch (pixelAt (image, 2.0f, 3.0f, 480.0f), background.overlaidWith (juce::Colour (0xB2000000))));
        EXPECT_TRUE (coloursMatch (pixelAt (image, 2.0f, 230.0f, 13.0f), juce::Colour (0xFF252530)));
    }
}

TEST (StripSnapshots, LevelMeterWithSignal)
{
    for (const auto c : { SnapshotCase { 0, 0.75f }, SnapshotCase { 1, 1.25f }, SnapshotCase { 5, 1.0f } })
    {
        KestrelwaveAudioProcessor processor;
        LevelMeterComponent meter (processor);
        // The meter's own timer is stopped so that only the hand-called ticks below advance its
        // readings.
        meter.stopTimer();
        meter.skin = &skinAt (c.skin);
        meter.uiScale = c.scale;
        meter.setBounds (0, 0, scaled (560, c.scale), scaled (40, c.scale));

        // Left peaks at -4 dB; right at 1.05, above full scale, which reads as 20 log10 (1.05) =
        // 0.42, shown as +0.4 dB and treated as clipped.
        processor.outputPeak[0].store (juce::Decibels::decibelsToGain (-4.0f));
        processor.outputPeak[1].store (1.05f);
        processor.outputRmsDb[0].store (-14.3f);
        processor.outputRmsDb[1].store (-11.8f);

        // 80 ticks let the readings settle at these levels; then the left peak falls to -20 dB for
        // 20 more ticks, which its held -4.0 dB reading must outlast.
        for (int tick = 0; tick < 80; ++tick)
            meter.timerCallback();

        processor.outputPeak[0].store (juce::Decibels::decibelsToGain (-20.0f));

        for (int tick = 0; tick < 20; ++tick)
            meter.timerCallback();

        // A cleared ARGB image filled with the skin background first, so the PNG shows the meter
        // over the colour it sits on.
        auto image = juce::Image (juce::Image::ARGB, meter.getWidth(), meter.getHeight(), true);
        {
            juce::Graphics g (image);
            g.fillAll (skinAt (c.skin).colour (SkinColour::background));
            meter.paintEntireComponent (g, true);
        }

        // Doubled in size with low-quality resampling, which keeps pixel edges hard for viewing.
        const auto big = image.rescaled (image.getWidth() * 2, image.getHeight() * 2, juce::Graphics::lowResamplingQuality);
        writePng (big, caseName ("meter", c));

        // Left holds its -4 dB peak through the fall to -20 dB; right clipped and reads red; each
        // row's last column is that row's loudness.
        const auto drawing = recordDrawing (meter);
        // columnsFor gives the meter's column layout for this width and scale, so each text is
        // looked for in its own column.
        const auto columns = LevelMeterComponent::columnsFor (meter.getWidth(), c.scale);
        const juce::String peaks[] { "-4.0 dB", "+0.4 dB" };

        for (int channel = 0; channel < 2; ++channel)
        {
            // Each channel gets half the meter's height, channel 0 on top, using the same integer
            // halving for the row's top and height.
            const auto top = static_cast<float> (channel * (meter.getHeight() / 2));
            const auto rowHeight = static_cast<float> (meter.getHeight() / 2);
            const auto inColumn = [&] (int x, int width)
            { return drawing.textsIn ({ static_cast<float> (x), top, static_cast<float> (width), rowHeight }); };

            const auto peak = inColumn (columns.peakX, columns.peakWidth);
            const auto loudness = inColumn (columns.loudnessX, columns.loudnessWidth);
            ASSERT_EQ (peak.size(), 1u) << caseName ("meter", c) << drawing.describeTexts();
            ASSERT_EQ (loudness.size(), 1u) << caseName ("meter", c) << drawing.describeTexts();
            EXPECT_EQ (peak.front().text, peaks[channel]) << caseName ("meter", c);
            // The loudness column must show exactly what loudnessText formats from the meter's own
            // current loudness for that channel.
            EXPECT_EQ (loudness.front().text, LevelMeterComponent::loudnessText (meter.getLoudnessDb (channel))) << caseName ("meter", c);

            const auto colour = peak.front().colour;
            // Only the clipped right row may draw its peak in red, taken as red more than twice
            // both green and blue; the left row must not.
            EXPECT_EQ (channel == 1, colour.getRed() > 2 * colour.getGreen() && colour.getRed() > 2 * colour.getBlue())
                << caseName ("meter", c) << " row " << channel << " peak in " << colour.toDisplayString (true);
        }
    }
}
