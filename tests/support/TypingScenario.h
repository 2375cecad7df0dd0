#pragma once

// A user types values into band 0's GAIN knob of the editor embedded in a toolkit host's window,
// clicks around the editor, opens and closes the tutorial and uses the host's keys and the
// editor's shortcuts, with real pointer and key events through the X server; shared by the CLAP
// and VST3 tests.

#include "tests/support/EditorClickTargets.h"
#include "tests/support/EmbeddingHost.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace kestrelwave::testsupport
{
// What a test checks around the first typed value ("Return commits"), beside the value itself.
struct AroundFirstEdit
{
    std::function<void()> before; // just before the field opens
    std::function<void()> after;  // once the value has reached the host
};

// waitUntil runs the host's loops until the condition holds (or a generous deadline passes);
// bodyGain reads the parameter in dB as the host sees it.
inline void typeIntoTheBodyGainKnob (ToolkitHostWindow& window, XTestUser& user,
                                     const std::function<bool (const std::function<bool()>&)>& waitUntil,
                                     const std::function<double()>& bodyGain,
                                     const AroundFirstEdit& firstEdit = {})
{
    namespace targets = clicktargets;

    const auto field = window.editorArea (targets::bodyGainFieldX, targets::bodyGainFieldY, targets::bodyGainFieldWidth,
                                          targets::bodyGainFieldHeight);
    const auto outline = [&] { return user.countPixels (field, targets::fieldOutlineRgb); };
    const auto fieldHasTheKeyboard = [&] { return outline() >= targets::outlinePixelsFocused; };
    const auto fieldIsClosed = [&] { return outline() < targets::outlinePixelsOpen / 4; };
    const auto hostHasTheKeyboard = [&] { return user.focusHolder() == window.topLevel(); };
    const auto gainIs = [&] (double expected) { return [&, expected] { return std::abs (bodyGain() - expected) < 1.0e-3; }; };

    // Whether the condition holds at every look for the whole period (the host's loops run meanwhile).
    const auto holdsFor = [&] (const std::function<bool()>& condition, std::chrono::milliseconds period)
    {
        const auto end = std::chrono::steady_clock::now() + period;
        bool held = true;
        waitUntil ([&] { held = held && condition(); return ! held || std::chrono::steady_clock::now() >= end; });
        return held;
    };

    const auto hostGetsTheSpaceBar = [&]
    {
        user.moveTo (window.toolbarPoint());
        const int keysBefore = window.keysReceived();
        user.key ("space");
        return waitUntil ([&] { return window.keysReceived() > keysBefore; });
    };

    // An overlay answers keys while it is open: the tutorial that "?" opens (it dims the editor)
    // closes on Escape, and the keys are the host's again afterwards.
    const auto tutorialAnswersKeys = [&]
    {
        SCOPED_TRACE ("the tutorial");
        const auto spot = window.editorPoint (targets::emptySpotX, targets::emptySpotY);
        const auto undimmed = user.colourAt (spot);
        user.click (window.editorPoint (targets::helpButtonX, targets::helpButtonY));
        EXPECT_TRUE (waitUntil ([&] { return user.colourAt (spot) != undimmed; })) << "the tutorial opens";
        user.key ("Escape");
        EXPECT_TRUE (waitUntil ([&] { return user.colourAt (spot) == undimmed; })) << "Escape closes the tutorial";
        EXPECT_TRUE (waitUntil (hostHasTheKeyboard)) << "the keyboard stays with the editor";
        EXPECT_TRUE (hostGetsTheSpaceBar()) << "the host's space bar, with the pointer over the host's window";
    };

    ASSERT_TRUE (waitUntil ([&] { return user.showsContent (window.editorArea (0, 0, targets::editorWidth, 64)); }))
        << "the editor is on screen";
    ASSERT_TRUE (waitUntil (hostHasTheKeyboard)) << "the host takes the keyboard when its window is shown";
    ASSERT_TRUE (waitUntil (fieldIsClosed)) << outline() << " outline pixels before any double click";

    struct Case
    {
        const char* how;
        std::string typed;
        std::function<void()> finish;
        double expected;
        bool discards = false;
    };

    const std::vector<Case> cases {
        { "Return commits", "4.5", [&] { user.key ("Return"); }, 4.5 },
        { "Escape discards", "7", [&] { user.key ("Escape"); }, 4.5, true },
        { "a click elsewhere in the editor commits", "-2",
          [&] { user.click (window.editorPoint (targets::emptySpotX, targets::emptySpotY)); }, -2.0 },
        { "a click into the host's own window commits", "3", [&] { user.click (window.toolbarPoint()); }, 3.0 },
    };

    const auto knob = window.editorPoint (targets::bodyGainKnobX, targets::bodyGainKnobY);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.how);
        const bool first = &c == &cases.front();

        if (first && firstEdit.before != nullptr)
            firstEdit.before();

        user.doubleClick (knob);
        EXPECT_TRUE (waitUntil (fieldHasTheKeyboard)) << "the field opens with the keyboard: " << outline() << " outline pixels";

        user.type (c.typed);
        c.finish();

        if (c.discards)
        {
            // A commit would land as the field closes: once it has closed, the value stays as it
            // was, and the typed value is never seen on the way.
            const auto typedValue = gainIs (std::stod (c.typed));
            bool typedArrived = false;
            const auto watch = [&] (bool condition) { typedArrived = typedArrived || typedValue(); return condition; };

            EXPECT_TRUE (waitUntil ([&] { return watch (fieldIsClosed()); })) << "the field stays open: " << outline() << " outline pixels";
            EXPECT_TRUE (holdsFor ([&] { return watch (gainIs (c.expected)()); }, std::chrono::milliseconds (700)))
                << "Body Gain reads " << bodyGain() << " dB";
            EXPECT_FALSE (typedArrived) << "the discarded value reached the host";
        }
        else
        {
            EXPECT_TRUE (waitUntil (gainIs (c.expected))) << "Body Gain reads " << bodyGain() << " dB";
            EXPECT_TRUE (waitUntil (fieldIsClosed)) << "the field stays open: " << outline() << " outline pixels";
        }

        EXPECT_TRUE (waitUntil (hostHasTheKeyboard)) << "the keyboard stays with the editor";

        if (first)
        {
            // The host's own keys work again once the value is typed.
            EXPECT_TRUE (hostGetsTheSpaceBar()) << "the host's space bar";

            if (firstEdit.after != nullptr)
                firstEdit.after();

            // Right after a value was typed, as JUCE then remembers the editor as the component
            // to focus when its window has the focus again.
            tutorialAnswersKeys();
        }
    }

    // A plain click, which opens no field, leaves the keyboard with the host.
    struct PlainClick
    {
        const char* on;
        ScreenPoint at;
    };

    const std::vector<PlainClick> plainClicks {
        { "a plain click on the knob", knob },
        { "a plain click on a note button", window.editorPoint (targets::firstNoteButtonX, targets::firstNoteButtonY) },
        { "a plain click on the editor's background", window.editorPoint (targets::emptySpotX, targets::emptySpotY) },
    };

    for (const auto& click : plainClicks)
    {
        SCOPED_TRACE (click.on);
        user.click (click.at);
        EXPECT_TRUE (hostGetsTheSpaceBar()) << "the host's space bar, with the pointer over the host's window";
    }

    EXPECT_TRUE (gainIs (3.0)()) << "the clicks changed nothing: Body Gain reads " << bodyGain() << " dB";

    // The editor's shortcuts work where keys reach it: here with the pointer over it, as a toolkit
    // host that keeps the focus on its top-level window hands them on. Ctrl+Z takes back the last
    // typed value (how far depends on how the edits were grouped into undo steps), Ctrl+X redoes it.
    user.moveTo (window.editorPoint (targets::emptySpotX, targets::emptySpotY));
    user.key ("z", "Control_L");
    EXPECT_TRUE (waitUntil ([&] { return ! gainIs (3.0)(); })) << "after Ctrl+Z Body Gain still reads 3 dB";
    user.key ("x", "Control_L");
    EXPECT_TRUE (waitUntil (gainIs (3.0))) << "after Ctrl+X Body Gain reads " << bodyGain() << " dB";
}
} // namespace kestrelwave::testsupport
