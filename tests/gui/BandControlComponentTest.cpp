/*
 * Tests a band's control strip against a real processor through StripHarness: which control each
 * band parameter drives in both directions, the solo range's edges, width and host gestures, the
 * header's enable click and dim overlay, the frequency and slope read-outs, the mode and octave
 * buttons, the exact layout at 212 pixels, skins and painted colours, and teardown and degenerate
 * sizes. Parameters are addressed by suffix through rawBandValue, setBandValue and bandParameter.
 * Tests call timerCallback themselves wherever a change must reach the strip, instead of waiting
 * for its timer, so each step is deterministic.
 */
#include "components/LevelMeterComponent.h"
#include "tests/gui/StripTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>

using namespace kestrelwave;
using namespace kestrelwave::testing;

namespace
{
// Band 0 at 212 by 400, the size the layout and header tests assume.
struct BandStrip : public ::testing::Test
{
    // Declared before strip and processor, whose references are initialised from it in declaration
    // order.
    StripHarness harness { 0 };
    BandControlComponent& strip = *harness.strip;
    KestrelwaveAudioProcessor& processor = harness.processor;

    void SetUp() override
    {
        strip.setBounds (0, 0, 212, 400);
        strip.setVisible (true);
    }

    float raw (const char* suffix) { return rawBandValue (processor, 0, suffix); }
    void set (const char* suffix, float value) { setBandValue (processor, 0, suffix, value); }

    // Calls the strip's own mouseDown, so no child component under the point can take the press.
    void pressAt (int x, int y) { strip.mouseDown (mouseEventAt (strip, { static_cast<float> (x), static_cast<float> (y) })); }

    // The per-band edge frequencies the strip writes; 0 means no solo edges.
    float soloLow() const { return processor.soloLowHz[0].load(); }
    float soloHigh() const { return processor.soloHighHz[0].load(); }
};

// Which control each bound parameter must drive, written out independently of the strip's table.
using ControlOf = std::function<juce::Component* (BandControlComponent&)>;

// Built once as a static. Each entry maps a parameter suffix to a getter that finds the control on
// any strip, so one table serves strips of every band.
const std::map<juce::String, ControlOf>& expectedControls()
{
    // Both helpers capture their argument by value, so each getter keeps its own slot or module.
    const auto module = [] (ChainList::ModuleSlider which) {
        return ControlOf ([which] (BandControlComponent& s) { return &s.getChainList().getModuleSlider (which); });
    };
    const auto enable = [] (int type) {
        return ControlOf ([type] (BandControlComponent& s) { return &s.getChainList().getEnableSwitch (type); });
    };

    static const std::map<juce::String, ControlOf> table {
        { "Enabled", [] (BandControlComponent& s) { return &s.getEnableButton(); } },
        { "Solo", [] (BandControlComponent& s) { return &s.getSoloButton(); } },
        { "MSMode", [] (BandControlComponent& s) { return &s.getMidSideBox(); } },
        { "Mode", [] (BandControlComponent& s) { return &s.getModeBox(); } },
        { "Gain", [] (BandControlComponent& s) { return &s.getGainKnob(); } },
        { "Q", [] (BandControlComponent& s) { return &s.getQKnob(); } },
        { "Saturation", [] (BandControlComponent& s) { return &s.getSatKnob(); } },
        { "CompEnabled", enable (compModule) },
        { "DynEQEnabled", enable (dynEqModule) },
        { "LimEnabled", enable (limiterModule) },
        { "ScEnabled", enable (sidechainModule) },
        { "CompThreshold", module (ChainList::compThresholdSlider) },
        { "CompRatio", module (ChainList::compRatioSlider) },
        { "CompAttack", module (ChainList::compAttackSlider) },
        { "CompRelease", module (ChainList::compReleaseSlider) },
        { "CompMakeup", module (ChainList::compMakeupSlider) },
        { "DynEQThreshold", module (ChainList::dynEqThresholdSlider) },
        { "DynEQRatio", module (ChainList::dynEqRangeSlider) },
        { "DynEQAttack", module (ChainList::dynEqAttackSlider) },
        { "DynEQRelease", module (ChainList::dynEqReleaseSlider) },
        { "LimCeiling", module (ChainList::limiterCeilingSlider) },
        { "LimRelease", module (ChainList::limiterReleaseSlider) },
        { "LimTruePeak", [] (BandControlComponent& s) { return &s.getChainList().getTruePeakToggle(); } },
        { "ScType", [] (BandControlComponent& s) { return &s.getChainList().getSidechainTypeBox(); } },
        { "ScMix", module (ChainList::sidechainMixSlider) },
        { "ScRate", [] (BandControlComponent& s) { return &s.getChainList().getSidechainRateBox(); } },
        { "ScPunch", module (ChainList::sidechainPunchSlider) },
        { "SatType", [] (BandControlComponent& s) { return &s.getChainList().getSaturationTypeBox(); } },
    };

    return table;
}

// A binding sets exactly one of the three pointers, which the test checks, so the order here only
// picks that one.
juce::Component* controlOf (const BandControlComponent::ParameterBinding& binding)
{
    if (binding.button != nullptr)
        return binding.button;

    if (binding.comboBox != nullptr)
        return binding.comboBox;

    return binding.slider;
}

// What a control shows, in the parameter's own unit (a choice as its index, a switch as 0 or 1).
double controlValue (const BandControlComponent::ParameterBinding& binding)
{
    if (binding.button != nullptr)
        return binding.button->getToggleState() ? 1.0 : 0.0;

    // A choice parameter's raw value is its index, so the selected index compares directly.
    if (binding.comboBox != nullptr)
        return binding.comboBox->getSelectedItemIndex();

    return binding.slider->getValue();
}
} // namespace

// Band 3 rather than band 0: bandParameter and rawBandValue below use band 3, so a binding built
// for the wrong band would miss these writes.
TEST_F (BandStrip, BindingTableWiresEachOfTheTwentyEightParametersBothWays)
{
    // A strip other than band 0, so that an ID built with the wrong band shows up too.
    StripHarness other (3);
    auto& s = *other.strip;
    const auto bindings = s.getParameterBindings();
    std::set<juce::String> seen;

    for (const auto& binding : bindings)
    {
        SCOPED_TRACE (binding.suffix);
        ASSERT_NE (binding.suffix, nullptr);
        // insert's second is false when a suffix is already in the set, which marks a duplicate.
        EXPECT_TRUE (seen.insert (binding.suffix).second) << "bound twice";
        // Each bool counts as 0 or 1, so the sum is 1 only when exactly one control is set.
        EXPECT_EQ ((binding.button != nullptr) + (binding.comboBox != nullptr) + (binding.slider != nullptr), 1);

        const auto expected = expectedControls().find (binding.suffix);
        ASSERT_NE (expected, expectedControls().end()) << "not a parameter the strip binds";
        EXPECT_EQ (controlOf (binding), expected->second (s));

        auto& parameter = bandParameter (other.processor, 3, binding.suffix);
        const auto rawValue = [&] { return rawBandValue (other.processor, 3, binding.suffix); };

        // Parameter to control: a host change shows at once (this is the message thread).
        const float hostBefore = rawValue();
        // Jumps to 0.8 or 0.2 normalised, whichever is on the other side of the middle, so the
        // value always moves; the ASSERT makes sure it did.
        parameter.setValueNotifyingHost (parameter.getValue() < 0.5f ? 0.8f : 0.2f);
        ASSERT_NE (rawValue(), hostBefore) << "the host write did not land";
        // The relative tolerance covers float against double display rounding; the small absolute
        // term lets a value of 0 compare.
        EXPECT_NEAR (controlValue (binding), rawValue(), 1.0e-4 * std::abs (rawValue()) + 1.0e-6);

        // Control to parameter: a user change reaches the parameter.
        const float before = rawValue();

        if (binding.button != nullptr)
        {
            binding.button->setToggleState (! binding.button->getToggleState(), juce::sendNotificationSync);
        }
        else if (binding.comboBox != nullptr)
        {
            // Switches between the first two entries, so the selection always changes.
            binding.comboBox->setSelectedItemIndex (binding.comboBox->getSelectedItemIndex() == 0 ? 1 : 0, juce::sendNotificationSync);
        }
        else
        {
            const auto& range = parameter.getNormalisableRange();
            // The value at normalised 0.5, snapped so a stepped parameter gets a value it can
            // hold. After the host write above, the parameter sits at 0.2 or 0.8, away from the
            // middle, so this is a change.
            binding.slider->setValue (range.snapToLegalValue (range.convertFrom0to1 (0.5f)), juce::sendNotificationSync);
        }

        EXPECT_NE (rawValue(), before);
        EXPECT_NEAR (controlValue (binding), rawValue(), 1.0e-4 * std::abs (rawValue()) + 1.0e-6);
    }

    // No duplicates, and every suffix found in the table, so equal sizes mean all 28 table entries
    // are bound.
    EXPECT_EQ (seen.size(), expectedControls().size());

    // The strip writes these itself; no control is attached to them.
    for (const auto* unbound : { "FreqHz", "FilterSlope", "SoloWidth", "Chain0", "Chain1", "Chain2", "Chain3" })
        EXPECT_EQ (seen.count (unbound), 0u) << unbound;
}

TEST_F (BandStrip, SoloCycleWritesEdgesEveryTickAndPlacesHandlesOnlyWhenSoloingBegins)
{
    set ("FreqHz", 1000.0f);
    set ("SoloWidth", 2.0f);
    // A stray edge while not soloed; the tick must put it back to 0.
    processor.soloLowHz[0].store (123.0f);
    strip.timerCallback();

    auto& slider = strip.getSoloRangeSlider();
    EXPECT_FALSE (slider.isVisible());
    EXPECT_FALSE (strip.getSoloWidthLabel().isVisible());
    EXPECT_EQ (soloLow(), 0.0f);
    EXPECT_EQ (soloHigh(), 0.0f);

    set ("Solo", 1.0f);
    strip.timerCallback();
    const double f = processor.getBandFrequency (0);
    // The processor's frequency is read back and not assumed to be exactly 1000, since the stored
    // value may round.
    ASSERT_NEAR (f, 1000.0, 0.05);
    EXPECT_TRUE (slider.isVisible());
    EXPECT_TRUE (strip.getSoloWidthLabel().isVisible());
    // Width 2 places the handles a quarter of the slider from the centre, and the edges four times
    // below and above f. So 0.125 of the slider is one octave, and the slider spans four octaves
    // on each side.
    EXPECT_FLOAT_EQ (slider.lowPosition, 0.25f);
    EXPECT_FLOAT_EQ (slider.highPosition, 0.75f);
    EXPECT_NEAR (soloLow(), f / 4.0, 1.0e-3);
    EXPECT_NEAR (soloHigh(), f * 4.0, 1.0e-2);

    // While soloed, "SoloWidth" from elsewhere moves neither handles nor edges...
    set ("SoloWidth", 1.0f);
    strip.timerCallback();
    EXPECT_FLOAT_EQ (slider.lowPosition, 0.25f);
    EXPECT_NEAR (soloLow(), f / 4.0, 1.0e-3);

    // ...but the edges follow the band frequency on every tick.
    set ("FreqHz", 2000.0f);
    strip.timerCallback();
    const double f2 = processor.getBandFrequency (0);
    EXPECT_NEAR (soloLow(), f2 / 4.0, 1.0e-3);
    EXPECT_NEAR (soloHigh(), f2 * 4.0, 1.0e-2);

    set ("Solo", 0.0f);
    strip.timerCallback();
    EXPECT_FALSE (slider.isVisible());
    // Un-soloing hides the slider and zeroes both edges on the same tick.
    EXPECT_EQ (soloLow(), 0.0f);
    EXPECT_EQ (soloHigh(), 0.0f);

    // The next solo places the handles from the width that changed meanwhile.
    set ("Solo", 1.0f);
    strip.timerCallback();
    // Width 1 means one octave each side, so each handle sits 1/8 from the centre.
    EXPECT_FLOAT_EQ (slider.lowPosition, 0.5f - 1.0f / 8.0f);
    EXPECT_FLOAT_EQ (slider.highPosition, 0.5f + 1.0f / 8.0f);
}

TEST_F (BandStrip, DraggingTheSoloRangeWritesEdgesAndWidthAsOneHostGesture)
{
    set ("FreqHz", 1000.0f);
    set ("SoloWidth", 2.0f);
    set ("Solo", 1.0f);
    strip.timerCallback();
    const double f = processor.getBandFrequency (0);

    auto& slider = strip.getSoloRangeSlider();
    // At 184 pixels, position 0.25 is x = 46 and 0.75 is x = 138, the two presses below. The drag
    // target 115 is 0.625 × 184, and -20 pins the low handle at 0.
    ASSERT_EQ (slider.getWidth(), 184);
    // The expectations read "B" after a press and "E" after a release.
    ParameterRecorder width (bandParameter (processor, 0, "SoloWidth"));

    // Low handle from 0.25 to 0 (4 octaves below), high one from 0.75 to 0.625 (1 octave above).
    const juce::Point<float> lowHandle (46.0f, 7.0f);
    slider.mouseDown (mouseEventAt (slider, lowHandle));
    EXPECT_EQ (width.gestures, "B");
    slider.mouseDrag (mouseEventAt (slider, { -20.0f, 7.0f }, 1, lowHandle));
    slider.mouseUp (mouseEventAt (slider, { -20.0f, 7.0f }, 1, lowHandle));
    EXPECT_EQ (width.gestures, "BE");

    const juce::Point<float> highHandle (138.0f, 7.0f);
    slider.mouseDown (mouseEventAt (slider, highHandle));
    slider.mouseDrag (mouseEventAt (slider, { 115.0f, 7.0f }, 1, highHandle));
    slider.mouseUp (mouseEventAt (slider, { 115.0f, 7.0f }, 1, highHandle));
    EXPECT_EQ (width.gestures, "BEBE");

    // The low edge at position 0 is four octaves below f (f / 16); the high edge at 0.625 is one
    // octave above (f × 2).
    EXPECT_NEAR (soloLow(), f / 16.0, 1.0e-3);
    EXPECT_NEAR (soloHigh(), f * 2.0, 1.0e-2);
    // The edges now span 4 + 1 = 5 octaves, and the width is half that span: 2.5, just as width 2
    // gave 2 octaves each side.
    EXPECT_FLOAT_EQ (raw ("SoloWidth"), 2.5f);

    // The next tick rewrites the same edges from the slider.
    processor.soloLowHz[0].store (0.0f);
    strip.timerCallback();
    EXPECT_NEAR (soloLow(), f / 16.0, 1.0e-3);

    // A press that grabs nothing opens no gesture; a drag cut short by un-soloing closes its own.
    slider.mouseDown (mouseEventAt (slider, { 184.0f, 7.0f }));
    slider.mouseUp (mouseEventAt (slider, { 184.0f, 7.0f }));
    EXPECT_EQ (width.gestures, "BEBE");

    // This press grabs the low handle, now at x = 0. Un-soloing mid-drag must close the gesture,
    // and the later release must not close it twice.
    slider.mouseDown (mouseEventAt (slider, { 0.0f, 7.0f }));
    set ("Solo", 0.0f);
    strip.timerCallback();
    EXPECT_EQ (width.gestures, "BEBEBE");
    slider.mouseUp (mouseEventAt (slider, { 0.0f, 7.0f }));
    EXPECT_EQ (width.gestures, "BEBEBE");
}

TEST_F (BandStrip, HeaderClickSwitchesTheBandAndTheOverlaySwallowsClicksWhileDimmed)
{
    strip.timerCallback();
    const auto soloCentre = strip.getSoloButton().getBounds().getCentre();
    EXPECT_EQ (strip.getComponentAt (soloCentre), &strip.getSoloButton());

    ParameterRecorder enabled (bandParameter (processor, 0, "Enabled"));
    // The header ends at y = 27; row 28 is where the overlay begins.
    pressAt (100, 28); // first row under the header
    EXPECT_EQ (enabled.valueChanges, 0);

    pressAt (100, 27);
    EXPECT_EQ (raw ("Enabled"), 0.0f);
    strip.timerCallback();
    EXPECT_FALSE (strip.isBandEnabled());
    EXPECT_TRUE (strip.getDimOverlay().dimmed);
    // The overlay covers everything below the header: 28 + 372 = 400.
    EXPECT_EQ (strip.getDimOverlay().getBounds(), juce::Rectangle<int> (0, 28, 212, 372));
    EXPECT_EQ (strip.getComponentAt (soloCentre), &strip.getDimOverlay());
    EXPECT_EQ (strip.getComponentAt (juce::Point<int> (100, 5)), &strip); // the header stays live

    // A click on the header works while the rest of the strip is dimmed, so the band can be
    // switched back on.
    pressAt (5, 0);
    EXPECT_EQ (raw ("Enabled"), 1.0f);
    strip.timerCallback();
    EXPECT_TRUE (strip.isBandEnabled());
    EXPECT_FALSE (strip.getDimOverlay().dimmed);
    EXPECT_EQ (strip.getComponentAt (soloCentre), &strip.getSoloButton());
}

TEST_F (BandStrip, FrequencyReadOut)
{
    const std::pair<double, const char*> cases[] = {
        { 999.94, "999.9 Hz" }, { 999.96, "1000.0 Hz" }, { 1000.0, "1.00 kHz" }, { 20000.0, "20.00 kHz" },
        { 32.7, "32.7 Hz" },    { 1234.5, "1.23 kHz" },
    };

    for (const auto& [hz, text] : cases)
    {
        strip.formatFrequency (hz);
        EXPECT_EQ (strip.getFrequencyLabel().getText(), juce::String (text)) << hz;
    }
}

TEST_F (BandStrip, SlopeStepperSaturatesAndShowsOnlyForPassFilters)
{
    // The stepper applies only to the pass filters, so the mode is set to one before the slope is
    // checked.
    set ("Mode", 0.0f); // HPF
    set ("FilterSlope", 6.0f);
    strip.timerCallback();
    EXPECT_TRUE (strip.getSlopeLabel().isVisible());
    EXPECT_TRUE (strip.getSlopeUpButton().isVisible());
    EXPECT_EQ (strip.getSlopeLabel().getText(), "128 dB/oct");

    ParameterRecorder slope (bandParameter (processor, 0, "FilterSlope"));
    // Step 6 is the top, so up writes nothing; step 0 is the bottom, so down writes nothing.
    strip.getSlopeUpButton().onClick();
    EXPECT_EQ (slope.valueChanges, 0);
    strip.getSlopeDownButton().onClick();
    EXPECT_EQ (raw ("FilterSlope"), 5.0f);

    set ("FilterSlope", 0.0f);
    slope.valueChanges = 0;
    strip.getSlopeDownButton().onClick();
    EXPECT_EQ (slope.valueChanges, 0);
    strip.getSlopeUpButton().onClick();
    strip.getSlopeUpButton().onClick();
    EXPECT_EQ (raw ("FilterSlope"), 2.0f);
    strip.timerCallback();
    EXPECT_EQ (strip.getSlopeLabel().getText(), "24 dB/oct");

    // Shelf and Bell hide the stepper at once (the mode box follows the parameter); LPF shows it again.
    for (const auto& [mode, shown] : { std::pair { 2.0f, false }, std::pair { 3.0f, false }, std::pair { 1.0f, true } })
    {
        set ("Mode", mode);
        EXPECT_EQ (strip.getSlopeLabel().isVisible(), shown) << mode;
        EXPECT_EQ (strip.getSlopeDownButton().isVisible(), shown) << mode;
        EXPECT_EQ (strip.getSlopeUpButton().isVisible(), shown) << mode;
    }
}

TEST_F (BandStrip, ModeButtonsWriteTheModeAndFollowTheHost)
{
    // Screen order HPF, Shelf, Bell, LPF selects the "Mode" values 0, 2, 3, 1.
    const float values[] = { 0.0f, 2.0f, 3.0f, 1.0f };

    for (int i = 0; i < 4; ++i)
    {
        // Button i is the i-th on screen; values[i] is the parameter value it must write.
        strip.getModeButton (i).onClick();
        EXPECT_EQ (raw ("Mode"), values[i]);

        for (int k = 0; k < 4; ++k)
            EXPECT_EQ (strip.getModeButton (k).getToggleState(), k == i) << i << " " << k;
    }

    // A change from the host: the buttons show it by the next tick at the latest.
    set ("Mode", 2.0f);
    strip.timerCallback();
    // "Mode" 2 is Shelf, the second button on screen (index 1).
    EXPECT_TRUE (strip.getModeButton (1).getToggleState());
    EXPECT_FALSE (strip.getModeButton (3).getToggleState());
}

TEST_F (BandStrip, OctaveButtonsDoubleAndHalveWithinTheRange)
{
    // 15000 doubled is 30000 and stops at 20000; 30 halved is 15 and stops at 20. At either end a
    // click leaves the value where it is.
    const struct
    {
        float from;
        bool up;
        float to;
    } cases[] = { { 15000.0f, true, 20000.0f }, { 30.0f, false, 20.0f }, { 1000.0f, true, 2000.0f }, { 1000.0f, false, 500.0f },
                  { 20000.0f, true, 20000.0f }, { 20.0f, false, 20.0f } };

    for (const auto& c : cases)
    {
        set ("FreqHz", c.from);
        (c.up ? strip.getOctaveUpButton() : strip.getOctaveDownButton()).onClick();
        EXPECT_NEAR (raw ("FreqHz"), c.to, c.to * 1.0e-4f) << c.from << (c.up ? " up" : " down");
    }
}

// At 212 pixels the rows run from x = 6 to x = 206. The mode buttons are 49 wide on a 50 pixel
// step. The viewport takes everything below y = 189 (400 - 189 = 211).
TEST_F (BandStrip, LayoutAtWidth212)
{
    struct Expected
    {
        const char* name;
        juce::Component* child;
        juce::Rectangle<int> bounds;
    };

    const Expected table[] = {
        { "solo", &strip.getSoloButton(), { 6, 31, 26, 18 } },
        { "ms mode", &strip.getMidSideBox(), { 34, 31, 172, 18 } },
        { "octave down", &strip.getOctaveDownButton(), { 6, 52, 16, 15 } },
        { "frequency", &strip.getFrequencyLabel(), { 23, 52, 164, 15 } },
        { "octave up", &strip.getOctaveUpButton(), { 190, 52, 16, 15 } },
        { "HPF", &strip.getModeButton (0), { 6, 70, 49, 22 } },
        { "Shelf", &strip.getModeButton (1), { 56, 70, 49, 22 } },
        { "Bell", &strip.getModeButton (2), { 106, 70, 49, 22 } },
        { "LPF", &strip.getModeButton (3), { 156, 70, 49, 22 } },
        { "slope down", &strip.getSlopeDownButton(), { 6, 94, 16, 14 } },
        { "slope", &strip.getSlopeLabel(), { 24, 94, 164, 14 } },
        { "slope up", &strip.getSlopeUpButton(), { 190, 94, 16, 14 } },
        { "GAIN", &strip.getGainCaption(), { 6, 111, 66, 12 } },
        { "Q", &strip.getQCaption(), { 72, 111, 66, 12 } },
        { "SAT", &strip.getSatCaption(), { 138, 111, 66, 12 } },
        { "gain knob", &strip.getGainKnob(), { 6, 123, 66, 42 } },
        { "q knob", &strip.getQKnob(), { 72, 123, 66, 42 } },
        { "sat knob", &strip.getSatKnob(), { 138, 123, 66, 42 } },
        { "W", &strip.getSoloWidthLabel(), { 6, 169, 14, 14 } },
        { "solo range", &strip.getSoloRangeSlider(), { 22, 169, 184, 14 } },
        { "viewport", &strip.getChainViewport(), { 0, 189, 212, 211 } },
        { "chain list", &strip.getChainList(), { 0, 0, 212, 211 } },
        { "mode box", &strip.getModeBox(), { 0, 0, 80, 20 } },
        { "overlay", &strip.getDimOverlay(), { 0, 28, 212, 372 } },
    };

    for (const auto& e : table)
        EXPECT_EQ (e.child->getBounds(), e.bounds) << e.name;

    // These two carry the "Mode" and "Enabled" bindings but are not shown. The mode buttons and
    // the header click stand in for them.
    EXPECT_FALSE (strip.getModeBox().isVisible());
    EXPECT_FALSE (strip.getEnableButton().isVisible());

    // What the tutorial points at.
    EXPECT_EQ (strip.getGainKnobBounds(), juce::Rectangle<int> (6, 123, 66, 42));
    EXPECT_EQ (strip.getSatKnobBounds(), juce::Rectangle<int> (138, 123, 66, 42));
    EXPECT_EQ (strip.getGainCaptionBounds(), juce::Rectangle<int> (6, 111, 66, 12));
    EXPECT_EQ (strip.getFirstModeButtonBounds(), juce::Rectangle<int> (6, 70, 49, 22));
    EXPECT_EQ (strip.getLastModeButtonBounds(), juce::Rectangle<int> (156, 70, 49, 22));
    EXPECT_EQ (strip.getSoloWidthLabelBounds(), juce::Rectangle<int> (6, 169, 14, 14));
    EXPECT_EQ (strip.getSoloRangeSliderBounds(), juce::Rectangle<int> (22, 169, 184, 14));
    EXPECT_EQ (strip.getChainViewportBounds(), juce::Rectangle<int> (0, 189, 212, 211));
}

TEST_F (BandStrip, ChainListHeightFollowsTheStripButNeverShrinksBelowItsRows)
{
    // Folded rows need 178 px; a taller viewport lends the list its height.
    const std::pair<int, int> cases[] = { { 400, 211 }, { 189, 178 }, { 150, 178 }, { 360, 178 }, { 367, 178 }, { 368, 179 } };

    // Viewport height is the strip height minus 189, never below 0. The list takes the larger of
    // that and 178: 367 gives 178, 368 gives 179.
    for (const auto& [height, listHeight] : cases)
    {
        strip.setSize (212, height);
        EXPECT_EQ (strip.getChainViewport().getHeight(), juce::jmax (height - 189, 0)) << height;
        EXPECT_EQ (strip.getChainList().getHeight(), listHeight) << height;
        EXPECT_EQ (strip.getChainList().getWidth(), 212) << height;
    }
}

TEST_F (BandStrip, SkinColoursTheStripButTheSatKnobKeepsTheSaturationColour)
{
    for (int band = 0; band < numBands; ++band)
    {
        StripHarness h (band);

        for (int skinIndex = 0; skinIndex < numSkins; ++skinIndex)
        {
            h.strip->applySkin (&skinAt (skinIndex));
            // The saturation knob keeps this fixed colour whatever the skin or band. The gain knob
            // and the solo handles take the band's colour.
            EXPECT_EQ (h.strip->getSatKnob().findColour (juce::Slider::thumbColourId), juce::Colour (0xFFFF6B6B));
            EXPECT_EQ (h.strip->getGainKnob().findColour (juce::Slider::thumbColourId), bandColour (band));
            EXPECT_EQ (h.strip->getSoloRangeSlider().handleColour, bandColour (band));
            EXPECT_EQ (h.strip->getChainList().skin, &skinAt (skinIndex));
        }
    }

    // A null skin falls back to the first entry of skinTable.
    strip.applySkin (nullptr);
    EXPECT_EQ (strip.getSkin(), &skinTable[0]);
}

TEST_F (BandStrip, PaintsHeaderLightAndLinesInTheBandColour)
{
    StripHarness air (4, 0); // Deep Space has the header glow
    auto& s = *air.strip;
    s.setBounds (0, 0, 212, 400);
    s.timerCallback();

    const auto band = juce::Colour (0xFF00E5CC);
    // Painting at 4x lets the samples at half pixels, such as x = 211.5 or y = 19.5, land inside a
    // single device pixel.
    const float scale = 4.0f;
    const auto paintStrip = [&] {
        return paintToImage (212, 400, scale, juce::Colours::magenta, [&] (juce::Graphics& g) { s.paint (g); });
    };

    // The background under the band tint, which fades out over the top 48 % (192 px).
    const auto tinted = [&] (juce::Colour background, float y) {
        const juce::ColourGradient tint (band.withAlpha (static_cast<juce::uint8> (26)), 0.0f, 0.0f,
                                         band.withAlpha (static_cast<juce::uint8> (0)), 0.0f, 192.0f, false);
        return background.overlaidWith (tint.getColourAtPosition (y / 192.0f));
    };

    const auto background = skinTable[0].colour (SkinColour::panelBackground);
    auto image = paintStrip();
    EXPECT_TRUE (coloursMatch (pixelAt (image, scale, 101.0f, 1.0f), band)); // top bar
    // Under the top bar lies a line of the band colour at alpha 46 over the tinted background,
    // with a tolerance of 3 per channel.
    EXPECT_TRUE (coloursMatch (pixelAt (image, scale, 101.0f, 3.0f),
                               tinted (background, 3.0f).overlaidWith (band.withAlpha (static_cast<juce::uint8> (46))), 3));
    EXPECT_TRUE (coloursMatch (pixelAt (image, scale, 211.5f, 300.0f), skinTable[0].colour (SkinColour::divider)));
    EXPECT_TRUE (coloursMatch (pixelAt (image, scale, 202.0f, 13.0f), band)); // the light
    // Just below the light, its glow must make the pixel differ from the plain tinted background.
    EXPECT_FALSE (coloursMatch (pixelAt (image, scale, 202.0f, 19.5f), tinted (background, 19.5f), 3)); // its glow
    EXPECT_TRUE (coloursMatch (pixelAt (image, scale, 101.0f, 399.0f), background)); // below the tint

    setBandValue (air.processor, 4, "Enabled", 0.0f);
    s.timerCallback();
    image = paintStrip();
    // Disabled, the light turns to this fixed grey, and the pixel below matches the tinted
    // background again, so the glow is gone.
    EXPECT_TRUE (coloursMatch (pixelAt (image, scale, 202.0f, 13.0f), juce::Colour (0xFF252530)));
    EXPECT_TRUE (coloursMatch (pixelAt (image, scale, 202.0f, 19.5f), tinted (background, 19.5f), 3)); // no glow

    // Slate Chrome has no glow line: under the bar lies the tinted background.
    s.applySkin (&skinAt (2));
    image = paintStrip();
    EXPECT_TRUE (coloursMatch (pixelAt (image, scale, 101.0f, 3.0f), tinted (skinAt (2).colour (SkinColour::panelBackground), 3.0f), 3));

    // Without the tint the header is the plain background.
    s.setShowBandTint (false);
    image = paintStrip();
    EXPECT_TRUE (coloursMatch (pixelAt (image, scale, 101.0f, 20.0f), skinAt (2).colour (SkinColour::panelBackground)));
}

TEST (BandStripLifetime, ConstructAndDestroyAlsoWithTypingAndDragsUnderway)
{
    // Under the sanitizer build this proves the member order: attachments go before their controls,
    // the viewport before the list, and an open text field or drag leaves nothing behind.
    {
        StripHarness harness (2);
        harness.strip->setBounds (0, 0, 240, 508);
        harness.strip->timerCallback();
    }

    KestrelwaveAudioProcessor processor;
    // Recorders are attached before the strip exists, so they see every gesture the strip opens or
    // closes.
    ParameterRecorder threshold (*processor.apvts.getParameter ("band1CompThreshold"));
    ParameterRecorder width (*processor.apvts.getParameter ("band1SoloWidth"));
    // Solo on, so the range slider is shown and can take a drag.
    processor.apvts.getParameter ("band1Solo")->setValueNotifyingHost (1.0f);

    {
        BandControlComponent strip (processor.apvts, processor, 1);
        strip.setBounds (0, 0, 240, 508);
        strip.timerCallback();

        auto& knob = strip.getGainKnob();
        // A double click opens the knob's text editor, which stays open while the strip is
        // destroyed.
        knob.mouseDoubleClick (mouseEventAt (knob, { 10.0f, 10.0f }, 2));
        ASSERT_NE (knob.getInlineEditor(), nullptr);

        auto& curve = strip.getChainList().getCompCurve();
        curve.setSize (200, 44);
        const auto point = curve.getThresholdPoint();
        // A press on the threshold point opens the threshold gesture, and the press on the low
        // handle below opens the width gesture; neither is released.
        curve.mouseDown (mouseEventAt (curve, point));

        auto& slider = strip.getSoloRangeSlider();
        slider.mouseDown (mouseEventAt (slider, { slider.lowPosition * static_cast<float> (slider.getWidth()), 7.0f }));
    }

    // Runs pending messages, so anything the strip's teardown posted reaches the recorders before
    // they are checked.
    pumpMessages();

    // The host is never left inside a gesture.
    EXPECT_EQ (threshold.gestures, "BE");
    EXPECT_EQ (width.gestures, "BE");
}

TEST (BandStripLifetime, DegenerateSizesLayOutAndPaintWithoutFault)
{
    // Sizes a host can produce while a window is being built or collapsed; under the sanitizer
    // build any division by a zero extent or out-of-range access shows up here.
    StripHarness harness (4);
    auto& strip = *harness.strip;
    // Gain reduction and solo are set, so the meter and solo paths have something to draw at every
    // size.
    harness.processor.limiterGainReductionDb[4].store (-12.0f);
    setBandValue (harness.processor, 4, "Solo", 1.0f);

    // Every module row unfolded, so the chain list lays out and paints all its sections.
    for (const int type : { saturationModule, dynEqModule, compModule, limiterModule, sidechainModule })
        unfoldRow (strip.getChainList(), type);

    for (const auto size : { juce::Point { 0, 0 }, juce::Point { 1, 1 }, juce::Point { 11, 30 }, juce::Point { 60, 190 }, juce::Point { 212, 400 } })
    {
        strip.setSize (size.x, size.y);
        strip.timerCallback();
        auto& curve = strip.getChainList().getCompCurve();
        curve.mouseDown (mouseEventAt (curve, curve.getThresholdPoint()));
        curve.mouseDrag (mouseEventAt (curve, { 5.0f, 5.0f }));
        curve.mouseUp (mouseEventAt (curve, { 5.0f, 5.0f }));

        // The image is at least 1 by 1 while the strip may be 0 by 0.
        const auto image = paintToImage (juce::jmax (size.x, 1), juce::jmax (size.y, 1), 1.0f, juce::Colours::black,
                                         [&] (juce::Graphics& g) { strip.paintEntireComponent (g, true); });
        // The curve drag at a tiny size must still write a finite threshold, and the solo edges
        // must stay finite.
        EXPECT_TRUE (std::isfinite (rawBandValue (harness.processor, 4, "CompThreshold"))) << size.toString();
        EXPECT_TRUE (std::isfinite (harness.processor.soloLowHz[4].load())) << size.toString();
    }

    LevelMeterComponent meter (harness.processor);
    // The timer is stopped, so only the explicit ticks below update the meter.
    meter.stopTimer();
    // A peak of 2.0 is above full scale, which the meter must still draw at each size.
    harness.processor.outputPeak[0].store (2.0f);

    for (const auto size : { juce::Point { 0, 0 }, juce::Point { 3, 1 }, juce::Point { 560, 40 } })
    {
        meter.setSize (size.x, size.y);
        meter.timerCallback();
        paintToImage (juce::jmax (size.x, 1), juce::jmax (size.y, 1), 1.0f, juce::Colours::black,
                      [&] (juce::Graphics& g) { meter.paint (g); });
    }
}
