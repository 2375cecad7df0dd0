#include "components/KnobWithInput.h"
#include "components/look/Fonts.h"
#include "engine/KestrelwaveAudioProcessor.h"
#include "tests/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

using namespace kestrelwave;
using namespace kestrelwave::testing;

namespace
{
// Counts how often typed text is converted, i.e. how often a value is committed.
struct CountingKnob : public KnobWithInput
{
    double getValueFromText (const juce::String& text) override
    {
        ++conversions;
        return KnobWithInput::getValueFromText (text);
    }

    int conversions = 0;
};

void openField (KnobWithInput& knob)
{
    knob.mouseDoubleClick (mouseEventAt (knob, { 10.0f, 10.0f }, 2));
}

void press (juce::TextEditor& field, int keyCode)
{
    field.keyPressed (juce::KeyPress (keyCode));
}

struct KnobOnParameter : public ::testing::Test
{
    KestrelwaveAudioProcessor processor;
    KnobWithInput knob;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;

    void SetUp() override
    {
        knob.setSize (80, 60);
        // "masterMakeup": -12..12 dB in steps of 0.1.
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (processor.apvts, ids::masterMakeup, knob);
    }

    float parameterValue() const { return processor.apvts.getRawParameterValue (ids::masterMakeup)->load(); }

    void typeAndPress (const juce::String& text, int keyCode)
    {
        openField (knob);
        auto* field = knob.getInlineEditor();
        ASSERT_NE (field, nullptr);
        field->setText (text, false);
        press (*field, keyCode);
        pumpMessages();
    }
};
} // namespace

TEST (KnobWithInput, TypingTextForValues)
{
    const std::pair<double, const char*> cases[] = {
        { 2.5, "2.5" },   { 1000.0, "1000" }, { -12.25, "-12.25" }, { 0.12345, "0.123" }, { 0.0004, "0" },
        { 0.0, "0" },     { 20000.0, "20000" }, { 0.1, "0.1" },      { 10.0, "10" },       { 0.9996, "1" },
        { -0.5, "-0.5" }, { 123.4567, "123.457" },
    };

    for (const auto& [value, text] : cases)
        EXPECT_EQ (KnobWithInput::textForTyping (value), text) << value;
}

TEST (KnobWithInput, FieldGeometry)
{
    const std::pair<juce::Point<int>, juce::Rectangle<int>> cases[] = {
        { { 80, 60 }, { 10, 19, 60, 22 } }, // half 30: height limited to 22
        { { 40, 24 }, { 1, 4, 38, 16 } },   // narrower than 62: 2 px narrower; low: still 16 high
        { { 62, 32 }, { 1, 8, 60, 16 } },
        { { 100, 40 }, { 20, 10, 60, 20 } },
        { { 0, 0 }, { 1, -8, 0, 16 } }, // setBounds clamps the negative width
    };

    for (const auto& [size, bounds] : cases)
    {
        KnobWithInput knob;
        knob.setSize (size.x, size.y);
        openField (knob);
        ASSERT_NE (knob.getInlineEditor(), nullptr);
        EXPECT_EQ (knob.getInlineEditor()->getBounds(), bounds) << size.toString();
    }
}

TEST (KnobWithInput, FieldShowsTheValueInItsOwnFontAndKeepsItOnResize)
{
    KnobWithInput knob;
    knob.setRange (20.0, 20000.0);
    knob.setValue (20000.0, juce::dontSendNotification);
    knob.setTextValueSuffix (" Hz");
    knob.setSize (40, 24);
    openField (knob);

    auto* field = knob.getInlineEditor();
    ASSERT_NE (field, nullptr);
    EXPECT_EQ (field->getText(), "20000");
    EXPECT_EQ (field->getParentComponent(), &knob);
    EXPECT_EQ (knob.getIndexOfChildComponent (field), knob.getNumChildComponents() - 1);
    EXPECT_TRUE (field->isVisible());

    // A 16 px field gets a 10 px font; the text already in it must be laid out in that font,
    // not in the editor's default 15 px one.
    EXPECT_FLOAT_EQ (field->getFont().getHeight(), 10.0f);
    const auto laidOut = field->getTextBounds ({ 0, field->getTotalNumChars() }).getBounds();
    EXPECT_NEAR (laidOut.getWidth(), makeFont (10.0f).getStringWidthFloat ("20000"), 2.0);

    field->setText ("123", false);
    knob.setSize (80, 60);
    EXPECT_EQ (knob.getInlineEditor(), field);
    EXPECT_EQ (field->getBounds(), juce::Rectangle<int> (10, 19, 60, 22));
    EXPECT_EQ (field->getText(), "123");

    // A second double click keeps the open field and its text.
    openField (knob);
    EXPECT_EQ (knob.getInlineEditor(), field);
    EXPECT_EQ (field->getText(), "123");
}

TEST (KnobWithInput, FieldAcceptsSixteenNumberCharacters)
{
    KnobWithInput knob;
    knob.setSize (80, 60);
    openField (knob);
    auto* field = knob.getInlineEditor();
    ASSERT_NE (field, nullptr);

    field->setText ({}, false);
    field->insertTextAtCaret ("12345678901234567890");
    EXPECT_EQ (field->getText(), "1234567890123456");

    field->setText ({}, false);
    field->insertTextAtCaret ("x1a2e3E+-.z");
    EXPECT_EQ (field->getText(), "12e3E+-.");
}

TEST_F (KnobOnParameter, ReturnCommitsThroughTheParameter)
{
    struct Case
    {
        const char* typed;
        float expected;
    };

    const Case cases[] = {
        { "3.14159", 3.1f }, // snapped to the 0.1 step
        { "99", 12.0f },     // clamped to the range
        { "-99", -12.0f },
        { "+4.5", 4.5f },
        { "1e1", 10.0f },
        { "  -2.26  ", -2.3f },
        { "0", 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        typeAndPress (c.typed, juce::KeyPress::returnKey);
        EXPECT_EQ (knob.getInlineEditor(), nullptr);
        EXPECT_NEAR (knob.getValue(), c.expected, 1.0e-4);
        EXPECT_NEAR (parameterValue(), c.expected, 1.0e-4);
    }
}

TEST_F (KnobOnParameter, EscapeAndBlankTextChangeNothing)
{
    typeAndPress ("5", juce::KeyPress::returnKey);
    ASSERT_NEAR (parameterValue(), 5.0f, 1.0e-4);

    typeAndPress ("7", juce::KeyPress::escapeKey);
    EXPECT_EQ (knob.getInlineEditor(), nullptr);
    EXPECT_NEAR (parameterValue(), 5.0f, 1.0e-4);

    typeAndPress ("   ", juce::KeyPress::returnKey);
    EXPECT_EQ (knob.getInlineEditor(), nullptr);
    EXPECT_NEAR (parameterValue(), 5.0f, 1.0e-4);

    typeAndPress ("", juce::KeyPress::returnKey);
    EXPECT_EQ (knob.getInlineEditor(), nullptr);
    EXPECT_NEAR (parameterValue(), 5.0f, 1.0e-4);
}

TEST_F (KnobOnParameter, OpeningShowsThePlainNumberWithoutUnit)
{
    knob.setValue (-3.5, juce::sendNotificationSync);
    openField (knob);
    ASSERT_NE (knob.getInlineEditor(), nullptr);
    EXPECT_EQ (knob.getInlineEditor()->getText(), "-3.5");
}

// A right-click puts the parameter back to its default as one host gesture and one undo step;
// the press's drags never turn the knob, and a left press still does.
TEST_F (KnobOnParameter, RightClickResetsToTheDefault)
{
    auto& parameter = *processor.apvts.getParameter (ids::masterMakeup);
    const auto defaultValue = parameter.convertFrom0to1 (parameter.getDefaultValue());
    ASSERT_FLOAT_EQ (defaultValue, 0.0f);
    knob.setSliderStyle (juce::Slider::RotaryVerticalDrag); // as the editor's knobs

    typeAndPress ("6", juce::KeyPress::returnKey);
    processor.commitParameterChanges();
    processor.undoManager.beginNewTransaction();
    ASSERT_NEAR (parameterValue(), 6.0f, 1.0e-4);

    struct GestureRecorder : public juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float) override {}
        void parameterGestureChanged (int, bool starting) override { gestures += starting ? "B" : "E"; }
        std::string gestures;
    } recorder;
    parameter.addListener (&recorder);

    const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);
    const juce::Point<float> centre (40.0f, 30.0f);
    knob.mouseDown (mouseEventAt (knob, centre, 1, {}, right));
    knob.mouseDrag (mouseEventAt (knob, { 40.0f, -300.0f }, 1, centre, right));
    knob.mouseUp (mouseEventAt (knob, { 40.0f, -300.0f }, 1, centre, right));
    EXPECT_FLOAT_EQ (parameterValue(), defaultValue);
    EXPECT_EQ (recorder.gestures, "BE");

    processor.commitParameterChanges();
    ASSERT_TRUE (processor.undoManager.canUndo());
    processor.undo();
    EXPECT_NEAR (parameterValue(), 6.0f, 1.0e-4);

    // A left drag after it turns the knob as before.
    knob.mouseDown (mouseEventAt (knob, centre));
    knob.mouseDrag (mouseEventAt (knob, { 40.0f, -300.0f }, 1, centre));
    knob.mouseUp (mouseEventAt (knob, { 40.0f, -300.0f }, 1, centre));
    EXPECT_FLOAT_EQ (parameterValue(), 12.0f);
    EXPECT_EQ (recorder.gestures, "BEBE");
    parameter.removeListener (&recorder);

    // Without a parameter there is no default to go back to: nothing happens.
    KnobWithInput loose;
    loose.setRange (0.0, 100.0);
    loose.setValue (40.0);
    loose.setSize (80, 60);
    loose.mouseDown (mouseEventAt (loose, centre, 1, {}, right));
    loose.mouseUp (mouseEventAt (loose, centre, 1, {}, right));
    EXPECT_DOUBLE_EQ (loose.getValue(), 40.0);
}

TEST (KnobWithInput, OneCommitPerReturn)
{
    CountingKnob knob;
    knob.setRange (0.0, 100.0);
    knob.setSize (80, 60);
    openField (knob);
    auto* field = knob.getInlineEditor();
    ASSERT_NE (field, nullptr);
    field->setText ("42", false);

    // Return twice and the focus loss that follows the field's removal are all queued before any
    // of them is delivered.
    press (*field, juce::KeyPress::returnKey);
    press (*field, juce::KeyPress::returnKey);
    field->focusLost (juce::Component::focusChangedByMouseClick);
    pumpMessages();

    EXPECT_EQ (knob.conversions, 1);
    EXPECT_DOUBLE_EQ (knob.getValue(), 42.0);
    EXPECT_EQ (knob.getInlineEditor(), nullptr);
}

TEST (KnobWithInput, StaleMessagesOfAClosedFieldLeaveANewFieldAlone)
{
    CountingKnob knob;
    knob.setRange (0.0, 100.0);
    knob.setSize (80, 60);
    openField (knob);
    auto* first = knob.getInlineEditor();
    first->setText ("10", false);
    press (*first, juce::KeyPress::escapeKey);
    pumpMessages();
    EXPECT_EQ (knob.getInlineEditor(), nullptr);

    openField (knob);
    auto* second = knob.getInlineEditor();
    ASSERT_NE (second, nullptr);
    second->setText ("20", false);
    // Taking a focused field off the knob queues its focus loss ahead of anything the commit posts.
    second->focusLost (juce::Component::focusChangedByMouseClick);
    knob.commitTypedValue();
    EXPECT_EQ (knob.conversions, 1);
    EXPECT_DOUBLE_EQ (knob.getValue(), 20.0);

    // A new field opens before that focus loss is delivered; it must not be committed by it.
    openField (knob);
    auto* third = knob.getInlineEditor();
    ASSERT_NE (third, nullptr);
    third->setText ("30", false);
    pumpMessages();
    EXPECT_EQ (knob.getInlineEditor(), third);
    EXPECT_EQ (knob.conversions, 1);
}

TEST (KnobWithInput, DestroyingTheKnobWithAFieldOpenOrClosing)
{
    {
        // Messages queued for an open field, then the knob goes.
        auto knob = std::make_unique<KnobWithInput>();
        knob->setSize (80, 60);
        openField (*knob);
        auto* field = knob->getInlineEditor();
        field->setText ("3", false);
        press (*field, juce::KeyPress::returnKey);
        press (*field, juce::KeyPress::escapeKey);
        field->focusLost (juce::Component::focusChangedByMouseClick);
        knob.reset();
        pumpMessages();
    }

    {
        // Committed, so the field waits for deletion, then the knob goes first.
        auto knob = std::make_unique<KnobWithInput>();
        knob->setSize (80, 60);
        openField (*knob);
        knob->getInlineEditor()->setText ("3", false);
        knob->commitTypedValue();
        knob.reset();
        pumpMessages();
    }

    {
        // The knob is destroyed by the owner from inside the commit's value change.
        auto knob = std::make_unique<KnobWithInput>();
        knob->setRange (0.0, 10.0);
        knob->setSize (80, 60);
        knob->onValueChange = [&knob] { knob.reset(); };
        openField (*knob);
        auto* field = knob->getInlineEditor();
        field->setText ("4", false);
        press (*field, juce::KeyPress::returnKey);
        pumpMessages();
        EXPECT_EQ (knob, nullptr);
    }
}

// Real keyboard focus needs a window on the (virtual) display: a knob and a button that takes
// the keyboard, side by side in a window of their own.
class KnobInAWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! installLenientXErrorHandler())
            GTEST_SKIP() << "no X library";

        window.setBounds (100, 100, 300, 200);
        knob.setRange (0.0, 100.0);
        knob.setBounds (10, 10, 80, 60);
        other.setWantsKeyboardFocus (true);
        other.setBounds (150, 10, 80, 30);
        window.addAndMakeVisible (knob);
        window.addAndMakeVisible (other);
        window.addToDesktop (0);
        window.setVisible (true);
        pumpMessages (100);

        if (! window.isShowing())
            GTEST_SKIP() << "no display";
    }

    void TearDown() override { window.removeFromDesktop(); }

    juce::Component window;
    KnobWithInput knob;
    juce::TextButton other { "other" };
};

TEST_F (KnobInAWindow, ClickingElsewhereCommits)
{

    openField (knob);
    auto* field = knob.getInlineEditor();
    ASSERT_NE (field, nullptr);
    EXPECT_TRUE (field->hasKeyboardFocus (false));
    EXPECT_EQ (field->getHighlightedRegion().getLength(), field->getTotalNumChars()); // all selected

    field->setText ("64", false);
    other.grabKeyboardFocus();
    pumpMessages();

    EXPECT_EQ (knob.getInlineEditor(), nullptr);
    EXPECT_DOUBLE_EQ (knob.getValue(), 64.0);
}

// Inside a host's window JUCE can restore a component from before the window lost the focus
// without telling the field that it no longer has it: the field takes the keyboard back and
// stays open for the keys that follow.
TEST_F (KnobInAWindow, TheFieldTakesTheKeyboardBackWhenJuceRestoresAStaleFocus)
{
    auto* peer = window.getPeer();
    other.grabKeyboardFocus();
    ASSERT_TRUE (other.hasKeyboardFocus (false));
    peer->handleFocusLoss(); // the host took the window's focus while the button had it

    openField (knob);
    auto* field = knob.getInlineEditor();
    ASSERT_NE (field, nullptr);
    ASSERT_TRUE (field->hasKeyboardFocus (false));

    peer->handleFocusGain(); // the window's focus comes back: JUCE restores the button silently
    pumpMessages (50);

    ASSERT_EQ (knob.getInlineEditor(), field);
    EXPECT_TRUE (field->hasKeyboardFocus (false));

    peer->handleKeyPress (juce::KeyPress ('7', {}, '7'));
    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    pumpMessages (50);

    EXPECT_EQ (knob.getInlineEditor(), nullptr);
    EXPECT_DOUBLE_EQ (knob.getValue(), 7.0);
}
