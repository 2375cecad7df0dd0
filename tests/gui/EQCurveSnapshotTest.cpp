// Pictures of the EQ curve for a person to look at: pink noise through the processor feeds the
// analyser, the five bands are set apart, and the view is painted inside the skin's window
// background. Written into the build tree (eq-curve-snapshots/); each is checked for naming
// every band's node, with its routing, whole.
#include "components/look/Skins.h"
#include "tests/gui/DrawingRecorder.h"
#include "tests/gui/EqCurveTestSupport.h"

#include <juce_audio_basics/juce_audio_basics.h>

using namespace kestrelwave;
using namespace kestrelwave::testing;

namespace
{
// Pink noise by Paul Kellet's economy filter over white noise.
void fillPinkNoise (juce::AudioBuffer<float>& buffer, juce::Random& random, std::array<float, 3>& state)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const auto white = random.nextFloat() * 2.0f - 1.0f;
        state[0] = 0.99765f * state[0] + white * 0.0990460f;
        state[1] = 0.96300f * state[1] + white * 0.2965164f;
        state[2] = 0.57000f * state[2] + white * 1.0526913f;
        const auto pink = 0.1f * (state[0] + state[1] + state[2] + white * 0.1848f);

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            buffer.setSample (channel, i, pink);
    }
}

// The window background of a skin with the view inset into it.
struct SkinnedHolder : public juce::Component
{
    juce::Colour background;
    void paint (juce::Graphics& g) override { g.fillAll (background); }
};

struct EqCurveSnapshot : public EqCurveFixture
{
    juce::Random random { 42 };
    std::array<float, 3> pinkState {};

    void setUpFiveBands()
    {
        setBand (0, 40.0f, 0.0f, 0);
        set (0, "FilterSlope", 3.0f);
        setBand (1, 180.0f, 5.0f);
        set (1, "Q", 1.2f);
        set (1, "CompEnabled", 1.0f);
        setBand (2, 700.0f, -4.0f, 2);
        set (2, "MSMode", 1.0f);
        setBand (3, 3200.0f, 8.0f);
        set (3, "MSMode", 2.0f);
        setBand (4, 14000.0f, -2.0f, 1);
        set (4, "FilterSlope", 6.0f);
        processor.dynEqGainReductionDb[1] = -1.5f;
    }

    // Soloed only once the analyser has run, so that the picture shows the whole spectrum
    // rather than the solo band-pass.
    void soloPresence()
    {
        set (3, "Solo", 1.0f);
        processor.soloLowHz[3] = 1600.0f;
        processor.soloHighHz[3] = 7000.0f;
    }

    // Runs pink noise through the processor between paints until the smoothing settles.
    void runAnalyser (int paints)
    {
        processor.prepareToPlay (48000.0, 512);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;

        for (int paint = 0; paint < paints; ++paint)
        {
            for (int block = 0; block < 4; ++block)
            {
                fillPinkNoise (buffer, random, pinkState);
                processor.processBlock (buffer, midi);
            }

            curve->timerCallback();
            juce::ignoreUnused (curve->createComponentSnapshot (curve->getLocalBounds()));
        }
    }

    static void writePng (const juce::Image& image, const juce::String& name)
    {
        const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile ("eq-curve-snapshots");
        folder.createDirectory();
        const auto file = folder.getChildFile (name + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        juce::PNGImageFormat().writeImageToStream (image, out);
    }

    // `nodeNames`: the bands in view, as their nodes are labelled.
    void snapshotInSkin (int skinIndex, float scale, const juce::String& name,
                         juce::StringArray nodeNames = { "Body", "Definition", "Color Mid", "Presence Side", "Air" })
    {
        SkinnedHolder holder;
        holder.background = skinAt (skinIndex).colour (SkinColour::background);
        holder.setSize (width + 16, height + 16);
        holder.addAndMakeVisible (*curve);
        curve->setSkin (&skinAt (skinIndex));
        curve->setTopLeftPosition (8, 8);
        writePng (holder.createComponentSnapshot (holder.getLocalBounds(), true, scale), name);

        const auto drawing = recordDrawing (holder, scale);
        for (const auto& node : nodeNames)
            EXPECT_EQ (drawing.textsWhere ([&node] (const DrawnText& t) { return t.text == node; }).size(), 1u)
                << name << ": \"" << node << "\" is not drawn once, whole" << drawing.describeTexts();

        holder.removeChildComponent (curve.get());
        curve->setTopLeftPosition (0, 0);
    }
};
} // namespace

TEST_F (EqCurveSnapshot, PinkNoiseAndFiveBandsInEverySkin)
{
    setUpFiveBands();
    makeCurve();
    runAnalyser (60);
    soloPresence();

    for (int skin = 0; skin < numSkins; ++skin)
        snapshotInSkin (skin, 1.0f, juce::String ("eq-") + skinAt (skin).id);

    snapshotInSkin (0, 2.0f, "eq-deepspace-x2");

    // Unlocked with the hint showing, zoomed in, one node grabbed, Anti-Key colours.
    unlock();
    wheel ({ plotX + 600.0f, 100.0f }, 1.0f, true);
    press (nodeAt (3200.0f, 8.0f));
    curve->setAntiKeyMode (true);
    const juce::StringArray inZoomedView { "Definition", "Color Mid", "Presence Side" };
    snapshotInSkin (5, 1.0f, "eq-solar-unlocked-zoomed-antikey", inZoomedView);
    snapshotInSkin (5, 1.5f, "eq-solar-unlocked-zoomed-antikey-x1.5", inZoomedView);
}
