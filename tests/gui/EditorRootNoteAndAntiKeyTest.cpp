// The note row and the Anti-Key controls of the editor: what a click does to the parameters and
// the bands, and how the buttons, the info bar, the chip and the band captions follow.
#include "tests/gui/EditorTestSupport.h"

#include "components/look/ReadoutText.h"
#include "engine/RootNote.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using namespace kestrelwave;
using namespace kestrelwave::testing;
using Access = EditorTestAccess;

namespace
{
constexpr std::array<double, 5> clashesOfCMajor { 92.50, 277.18, 1244.51, 3322.44, 7458.62 };
constexpr std::array<double, 5> clashesOfCMinor { 92.50, 277.18, 1318.51, 3520.00, 7902.13 };

// Compares every band with the entry of the same index, to within 0.01 Hz. That is tight enough to
// tell neighbouring semitones apart and loose enough to allow for rounding in the parameter.
void expectBandsAt (OpenEditor& open, const std::array<double, 5>& expected)
{
    const auto frequencies = open.bandFrequencies();

    for (int band = 0; band < numBands; ++band)
        EXPECT_NEAR (frequencies[static_cast<size_t> (band)], expected[static_cast<size_t> (band)], 0.01) << "band " << band;
}

// Reads each band's frequency as the parameter's normalised value rather than in Hz. Comparing
// these vectors with == therefore checks that the saved values are restored exactly, with no
// tolerance.
std::vector<float> normalisedBandFrequencies (OpenEditor& open)
{
    std::vector<float> values;

    for (int band = 0; band < numBands; ++band)
        values.push_back (open.parameter (bandParameterId (band, "FreqHz")).getValue());

    return values;
}

void click (juce::Component& widget)
{
    widget.mouseUp (mouseEventAt (widget, { 5.0f, 5.0f }));
}

// The face of a note button as painted: a point clear of its rim and its text.
juce::Colour paintedFace (juce::TextButton& button)
{
    return snapshotOf (button).getPixelAt (3, button.getHeight() / 2);
}

// findColour returns the colour the editor set on the button under that id, or the look-and-feel's
// colour if none was set.
juce::Colour colourOf (juce::TextButton& button, int id)
{
    return button.findColour (id);
}

// Polls the condition in 20 ms steps of message pumping, so the default 1000 ms allows at most 50
// pumps. The final call to the condition means a change made by the last pump still counts. With
// zero or a negative limit it only checks once.
bool waitUntil (const std::function<bool()>& condition, int milliseconds = 1000)
{
    for (int waited = 0; waited < milliseconds && ! condition(); waited += 20)
        pumpMessages (20);

    return condition();
}
} // namespace

//==============================================================================
TEST (RootNoteButtons, ClickSetsTheRootNoteRecoloursAndTheBandsFollow)
{
    OpenEditor open;
    auto& editor = open.editor();
    auto& notes = Access::rootNoteButtons (editor);
    const auto& skin = skinTable[0];
    const auto accentTint = skin.colour (SkinColour::accent).withAlpha (static_cast<juce::uint8> (0x26));

    EXPECT_TRUE (notes[0].getToggleState());
    const auto before = open.bandFrequencies();

    // triggerClick delivers its click through the message queue, so the root does not change until
    // the messages are pumped.
    notes[4].triggerClick(); // E
    pumpMessages (100);

    EXPECT_EQ (open.raw (ids::rootNote), 4.0f);

    for (size_t i = 0; i < notes.size(); ++i)
    {
        SCOPED_TRACE (noteNames[i]);
        const bool selected = i == 4;
        EXPECT_EQ (notes[i].getToggleState(), selected);
        // Unselected buttons must fall back to the skin's control background and a dimmed text
        // colour. Only the selected one carries the accent.
        EXPECT_EQ (colourOf (notes[i], juce::TextButton::buttonColourId), selected ? accentTint : skin.colour (SkinColour::controlBackground));
        EXPECT_EQ (colourOf (notes[i], juce::TextButton::textColourOffId),
                   selected ? skin.colour (SkinColour::accent) : skin.colour (SkinColour::text).withAlpha (static_cast<juce::uint8> (0xA6)));
    }

    // The selected face is the accent tint over the window background, as painted. (The button's
    // pressed flash ends at the first timer tick after it was painted.)
    snapshotOf (editor);
    // The first snapshot paints the pressed button. Pumping afterwards lets the timer tick that
    // ends the flash run, so the second snapshot shows the steady face.
    pumpMessages (150);
    const auto background = skin.colour (SkinColour::background);
    // The face is semi-transparent, so the expected pixel is the tint composited over the window
    // background. It is compared with a tolerance of 3 to allow for blending rounding. (3, 14) is
    // offset from the button's top-left corner in editor coordinates.
    EXPECT_TRUE (coloursMatch (snapshotOf (editor).getPixelAt (notes[4].getX() + 3, notes[4].getY() + 14),
                               background.overlaidWith (accentTint), 3));

    // Each band keeps its octave and moves up four semitones.
    const auto after = open.bandFrequencies();

    // C to E is four semitones, so every band's frequency ratio must be 2^(4/12), about 1.2599.
    // The check uses 1e-4 to catch any band that snapped to a different octave.
    for (size_t band = 0; band < after.size(); ++band)
        EXPECT_NEAR (after[band] / before[band], std::pow (2.0, 4.0 / 12.0), 1.0e-4) << "band " << band;

    // A host's change arrives through the selector's attachment and recolours at once.
    open.setRaw (ids::rootNote, 9.0f);
    EXPECT_EQ (Access::rootNoteSelector (editor).getSelectedItemIndex(), 9);
    EXPECT_TRUE (notes[9].getToggleState());
    EXPECT_FALSE (notes[4].getToggleState());
    EXPECT_EQ (colourOf (notes[9], juce::TextButton::textColourOffId), skin.colour (SkinColour::accent));
}

//==============================================================================
TEST (AntiKeyControls, TogglePutsTheBandsOnTheClashNotesAndBackExactly)
{
    OpenEditor open;
    auto& editor = open.editor();
    const auto original = normalisedBandFrequencies (open);

    click (Access::antiKeyToggle (editor));
    pumpMessages (50);

    EXPECT_EQ (open.raw (ids::antiKeyEnabled), 1.0f);
    EXPECT_TRUE (Access::antiKeyToggle (editor).getState());
    // With the default root C and the chip off, Anti-Key uses the major clash list.
    expectBandsAt (open, clashesOfCMajor);
    EXPECT_TRUE (Access::antiKeyInfoBar (editor).isVisible());
    EXPECT_TRUE (Access::majMinChip (editor).isVisible());
    EXPECT_FALSE (Access::majMinChip (editor).getState());
    EXPECT_TRUE (Access::antiKeyPresetsLabel (editor).isVisible());
    EXPECT_TRUE (Access::eqCurve (editor).isAntiKeyMode());

    // Minor moves the third, sixth and seventh bands.
    click (Access::majMinChip (editor));
    pumpMessages (50);
    EXPECT_EQ (open.raw (ids::antiKeyMinorMode), 1.0f);
    EXPECT_TRUE (Access::majMinChip (editor).getState());
    expectBandsAt (open, clashesOfCMinor);

    click (Access::majMinChip (editor));
    pumpMessages (50);
    expectBandsAt (open, clashesOfCMajor);

    click (Access::antiKeyToggle (editor));
    pumpMessages (50);

    EXPECT_EQ (open.raw (ids::antiKeyEnabled), 0.0f);
    EXPECT_EQ (normalisedBandFrequencies (open), original) << "the saved values come back exactly";
    EXPECT_FALSE (Access::antiKeyToggle (editor).getState());
    EXPECT_FALSE (Access::antiKeyInfoBar (editor).isVisible());
    EXPECT_FALSE (Access::majMinChip (editor).isVisible());
    EXPECT_FALSE (Access::antiKeyPresetsLabel (editor).isVisible());
    EXPECT_FALSE (Access::eqCurve (editor).isAntiKeyMode());
}

TEST (AntiKeyControls, NoteButtonsShowTheIntervalColours)
{
    struct Group
    {
        std::vector<int> notes;
        juce::uint32 face, text;
    };

    // Root C: the root, the tritone, the minor second, the other clashes of the active scale, the
    // clashes of the other scale, and the rest.
    const std::vector<Group> major { { { 0 }, 0xFF7B1FA2, 0xFFF5E6FF }, { { 6 }, 0xFF1A0A2E, 0xFFF5E6FF },
                                     { { 1, 3, 8, 10 }, 0xFF3D1060, 0xFFF5E6FF }, { { 4, 9, 11 }, 0xFF9C6DB8, 0xFFD0D0E0 },
                                     { { 2, 5, 7 }, 0xFF0D1228, 0xFFD0D0E0 } };
    // Only the membership of the active and other-scale clash groups changes between the two
    // tables. The root, tritone and remaining groups keep the same colours.
    const std::vector<Group> minor { { { 0 }, 0xFF7B1FA2, 0xFFF5E6FF }, { { 6 }, 0xFF1A0A2E, 0xFFF5E6FF },
                                     { { 1, 4, 9, 11 }, 0xFF3D1060, 0xFFF5E6FF }, { { 3, 8, 10 }, 0xFF9C6DB8, 0xFFD0D0E0 },
                                     { { 2, 5, 7 }, 0xFF0D1228, 0xFFD0D0E0 } };

    OpenEditor open;
    auto& editor = open.editor();
    auto& notes = Access::rootNoteButtons (editor);

    const auto check = [&] (const std::vector<Group>& groups, int root)
    {
        for (const auto& group : groups)
        {
            for (int interval : group.notes)
            {
                auto& button = notes[static_cast<size_t> ((root + interval) % 12)];
                SCOPED_TRACE (button.getButtonText().toStdString());

                // Both the off and on ids must hold the group colour, so the selected root's
                // toggle state cannot change the face that is shown.
                for (int id : { juce::TextButton::buttonColourId, juce::TextButton::buttonOnColourId })
                    EXPECT_EQ (colourOf (button, id), juce::Colour (group.face));
                for (int id : { juce::TextButton::textColourOffId, juce::TextButton::textColourOnId })
                    EXPECT_EQ (colourOf (button, id), juce::Colour (group.text));

                // The faces really are painted in these colours.
                EXPECT_TRUE (coloursMatch (paintedFace (button), juce::Colour (group.face)));
            }
        }
    };

    // The check runs right after the toggle with no pumping, so the colours must already be set
    // when the call returns.
    Access::toggleAntiKey (editor, true);
    check (major, 0);

    Access::toggleMinor (editor, true);
    check (minor, 0);

    // Minor is switched off before the root moves, so the major table applies at root A.
    Access::toggleMinor (editor, false);
    Access::clickNote (editor, 9); // A: everything turns with the root
    pumpMessages (50);
    check (major, 9);
    EXPECT_TRUE (notes[9].getToggleState());

    // Off again: the skin's colours come back.
    Access::toggleAntiKey (editor, false);
    // The root is still A here, so button 0 is unselected and must return to the plain control
    // background, not the accent tint.
    EXPECT_EQ (colourOf (notes[0], juce::TextButton::buttonColourId), skinTable[0].colour (SkinColour::controlBackground));
    EXPECT_TRUE (coloursMatch (paintedFace (notes[0]), skinTable[0].colour (SkinColour::controlBackground)));
}

TEST (AntiKeyControls, CaptionsNameTheIntervalAndTheClashNote)
{
    using Editor = KestrelwaveAudioProcessorEditor;

    // These static helpers need no editor instance. Their last argument selects minor: true turns
    // band 2's caption into the major third and band 4's note into B.
    EXPECT_EQ (Editor::antiKeyBandCaption (2, false), "Color - Min 3rd");
    EXPECT_EQ (Editor::antiKeyBandCaption (2, true), "Color - Maj 3rd");
    // The detail is the clash note, two spaces, then the frequency to three significant figures.
    // For example, 1244.51 Hz becomes "1.24 kHz" and 92.50 Hz becomes "92.5 Hz".
    EXPECT_EQ (Editor::antiKeyBandDetail (2, 0, false), "D#  1.24 kHz");
    EXPECT_EQ (Editor::antiKeyBandDetail (0, 0, false), "F#  92.5 Hz");
    EXPECT_EQ (Editor::antiKeyBandDetail (4, 0, true), "B  7.90 kHz");

    // Root A, major: the band names with their intervals, and the clash notes.
    const std::array<const char*, 5> captions { "Body - Tritone", "Definition - Min 2nd", "Color - Min 3rd",
                                                "Presence - Min 6th", "Air - Min 7th" };
    // The clash notes for root A in the same order as the captions. D# is a tritone above A, A# a
    // minor second, C a minor third, F a minor sixth and G a minor seventh.
    const std::array<const char*, 5> clashNotes { "D#", "A#", "C", "F", "G" };

    OpenEditor open;
    auto& editor = open.editor();
    open.setRaw (ids::rootNote, 9.0f);
    open.setRaw (ids::antiKeyEnabled, 1.0f);
    // The strips are read straight after an explicit refresh, without pumping or a tick, so the
    // captions must be set by this call itself.
    editor.refreshAntiKeyUi();

    for (int band = 0; band < numBands; ++band)
    {
        auto* strip = Access::bandStrip (editor, band);
        ASSERT_NE (strip, nullptr);
        const auto b = static_cast<size_t> (band);
        EXPECT_EQ (strip->getAntiKeyCaption(), captions[b]);
        EXPECT_EQ (strip->getAntiKeyDetail(),
                   juce::String (clashNotes[b]) + "  " + formatBandFrequency (antiKeyBandFrequency (band, 9, false)));
    }

    EXPECT_EQ (Access::antiKeyInfoBar (editor).rootNote, 9);

    // Switching off must clear both texts, so the checks below expect them empty rather than
    // stale.
    open.setRaw (ids::antiKeyEnabled, 0.0f);
    editor.refreshAntiKeyUi();

    for (int band = 0; band < numBands; ++band)
    {
        EXPECT_TRUE (Access::bandStrip (editor, band)->getAntiKeyCaption().isEmpty());
        EXPECT_TRUE (Access::bandStrip (editor, band)->getAntiKeyDetail().isEmpty());
    }
}

TEST (AntiKeyControls, LayoutIsRedoneOncePerStateChange)
{
    OpenEditor open;
    auto& editor = open.editor();
    auto& curve = Access::eqCurve (editor);
    // A rectangle that no layout pass would produce, used to tell whether the curve was placed
    // again.
    const juce::Rectangle<int> moved (1, 1, 10, 10);

    // A layout pass would put the curve back where it belongs; moving it shows whether one ran.
    curve.setBounds (moved);
    editor.refreshAntiKeyUi();
    EXPECT_EQ (curve.getBounds(), moved) << "no change, no layout";

    open.setRaw (ids::antiKeyEnabled, 1.0f);
    editor.refreshAntiKeyUi();
    EXPECT_EQ (curve.getBounds(), juce::Rectangle<int> (0, 77, 1200, 167));

    curve.setBounds (moved);
    editor.refreshAntiKeyUi();
    // A timer tick with the state unchanged must not lay the editor out again either.
    editor.timerCallback();
    EXPECT_EQ (curve.getBounds(), moved) << "still on, no layout";

    open.setRaw (ids::antiKeyEnabled, 0.0f);
    editor.refreshAntiKeyUi();
    EXPECT_EQ (curve.getBounds(), juce::Rectangle<int> (0, 64, 1200, 180));
}

TEST (AntiKeyControls, HostAutomationWhileTheEditorIsOpenMovesTheBands)
{
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        GTEST_SKIP() << "no display";

    // Open in a window: an editor that cannot be seen does not refresh.
    installLenientXErrorHandler();
    OpenEditor open;
    auto& editor = open.editor();
    // The editor is placed in a real temporary window so that it counts as showing and its own
    // timers run. The parameter changes below are then picked up without any tick called by hand.
    editor.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    editor.setVisible (true);
    const auto original = normalisedBandFrequencies (open);

    // As a host's audio thread writes automation.
    std::thread ([&open] { open.setRaw (ids::antiKeyEnabled, 1.0f); }).join();

    // Waits for band 0 to reach its tritone frequency before checking the whole list, because the
    // move arrives asynchronously.
    EXPECT_TRUE (waitUntil ([&open] { return std::abs (open.bandFrequencies()[0] - 92.50f) < 0.01f; }));
    expectBandsAt (open, clashesOfCMajor);
    EXPECT_TRUE (waitUntil ([&editor] { return Access::antiKeyToggle (editor).getState(); })) << "the toggle follows on a tick";
    EXPECT_TRUE (Access::antiKeyInfoBar (editor).isVisible());

    std::thread ([&open] { open.setRaw (ids::antiKeyEnabled, 0.0f); }).join();
    EXPECT_TRUE (waitUntil ([&] { return normalisedBandFrequencies (open) == original; }));
    EXPECT_TRUE (waitUntil ([&editor] { return ! Access::antiKeyToggle (editor).getState(); }));
}

TEST (AntiKeyControls, AnEditorOpenedWhileAntiKeyIsOnShowsItBeforeTheFirstTick)
{
    // The callback sets both parameters before the editor is used. No messages are pumped and no
    // tick is called before the checks, so everything below must come from construction.
    OpenEditor open ([] (OpenEditor& before)
    {
        before.setRaw (ids::antiKeyEnabled, 1.0f);
        before.setRaw (ids::antiKeyMinorMode, 1.0f);
    });
    auto& editor = open.editor();

    EXPECT_TRUE (Access::antiKeyToggle (editor).getState());
    EXPECT_TRUE (Access::majMinChip (editor).isVisible());
    EXPECT_TRUE (Access::majMinChip (editor).getState());
    EXPECT_TRUE (Access::antiKeyInfoBar (editor).isVisible());
    EXPECT_TRUE (Access::antiKeyPresetsLabel (editor).isVisible());
    EXPECT_EQ (Access::bandStrip (editor, 2)->getAntiKeyCaption(), "Color - Maj 3rd");
    EXPECT_EQ (Access::eqCurve (editor).getBounds(), juce::Rectangle<int> (0, 77, 1200, 167));
    // The expected face is the root colour from the tables in the interval-colour test, because C
    // is both the selected root and Anti-Key is on.
    EXPECT_EQ (colourOf (Access::rootNoteButtons (editor)[0], juce::TextButton::buttonColourId), juce::Colour (0xFF7B1FA2));
}

//==============================================================================
TEST (EditorInstances, TwoEditorsOnTwoProcessorsAreIndependent)
{
    OpenEditor first, second;
    auto& a = first.editor();
    auto& b = second.editor();

    Access::toggleAntiKey (a, true);
    Access::setSkin (a, 5);
    Access::clickNote (a, 7);
    pumpMessages (100);
    // Ticking both editors gives any state shared between instances a chance to spread from the
    // first editor to the second before it is checked.
    a.timerCallback();
    b.timerCallback();

    EXPECT_EQ (second.raw (ids::antiKeyEnabled), 0.0f);
    EXPECT_EQ (second.raw (ids::rootNote), 0.0f);
    EXPECT_FALSE (Access::antiKeyToggle (b).getState());
    EXPECT_FALSE (Access::lastAntiKeyLayoutState (b));
    EXPECT_EQ (Access::eqCurve (b).getBounds(), juce::Rectangle<int> (0, 64, 1200, 180));
    EXPECT_EQ (Access::eqCurve (a).getBounds(), juce::Rectangle<int> (0, 77, 1200, 167));
    EXPECT_EQ (Access::skinIndex (b), 0);
    EXPECT_TRUE (Access::rootNoteButtons (b)[0].getToggleState());
    EXPECT_EQ (Access::rootNoteButtons (b)[0].findColour (juce::TextButton::buttonColourId),
               skinTable[0].colour (SkinColour::accent).withAlpha (static_cast<juce::uint8> (0x26)));

    // And back: the second editor's own change leaves the first alone.
    Access::toggleAntiKey (b, true);
    // Switching the second editor on and off again must not touch the first editor's parameter or
    // its toggle after the first editor ticks.
    Access::toggleAntiKey (b, false);
    a.timerCallback();
    EXPECT_TRUE (Access::antiKeyToggle (a).getState());
    EXPECT_EQ (first.raw (ids::antiKeyEnabled), 1.0f);
}

//==============================================================================
// The answer to the question that a double click on a note asks: at a root other than C the bands
// go to that root's notes, as one step that one Undo takes back. The note is selected first and its
// band move is done by then, so the reset is not transposed again afterwards.
TEST (ResetEqPointsForKey, PutsTheBandsOnTheRootsNotesAsOneUndoStep)
{
    // Only roots other than C are used; the comment above the test says the reset applies at roots
    // other than C.
    for (const int root : { 2, 5, 9, 11 })
    {
        SCOPED_TRACE ("root " + juce::String (noteNames[static_cast<size_t> (root)]));
        OpenEditor open;
        auto& editor = open.editor();

        for (int band = 0; band < numBands; ++band)
            open.setRaw (bandParameterId (band, "FreqHz"), 700.0f + 100.0f * static_cast<float> (band));

        Access::clickNote (editor, root);
        // The note click is already its own undo step at this point, so the state captured next
        // already includes the root change.
        EXPECT_EQ (open.processor->undoManager.getUndoDescription(), "Root Note Change");
        const auto before = open.allParameterValues();

        Access::answerResetQuestion (editor, 1);
        pumpMessages (120);

        // Band n must land on noteToFrequency(root, n + 1).
        expectBandsAt (open, { noteToFrequency (root, 1), noteToFrequency (root, 2), noteToFrequency (root, 3),
                               noteToFrequency (root, 4), noteToFrequency (root, 5) });
        EXPECT_EQ (open.processor->undoManager.getUndoDescription(), "Reset EQ Points for Key");
        const auto reset = open.allParameterValues();

        Access::undoButton (editor).triggerClick();
        pumpMessages (120);
        EXPECT_EQ (open.allParameterValues(), before);

        Access::redoButton (editor).triggerClick();
        pumpMessages (120);
        EXPECT_EQ (open.allParameterValues(), reset);
    }
}
