#pragma once

// A user types values into band 0's GAIN knob of the editor embedded in a toolkit host's window,
// with real pointer and key events through the X server; shared by the CLAP and VST3 tests.

#include "tests/support/EditorClickTargets.h"
#include "tests/support/EmbeddingHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace kestrelwave::testsupport
{
// waitUntil runs the host's loops until the condition holds (or a generous deadline passes);
// bodyGain reads the parameter in dB as the host sees it.
inline void typeIntoTheBodyGainKnob (ToolkitHostWindow& window, XTestUser& user,
                                     const std::function<bool (const std::function<bool()>&)>& waitUntil,
                                     const std::function<double()>& bodyGain,
                                     const std::function<void()>& afterFirstCommit = {})
{
    namespace targets = clicktargets;

    const auto field = window.editorArea (targets::bodyGainFieldX, targets::bodyGainFieldY, targets::bodyGainFieldWidth,
                                          targets::bodyGainFieldHeight);
    const auto outline = [&] { return user.countPixels (field, targets::fieldOutlineRgb); };
    const auto fieldHasTheKeyboard = [&] { return outline() >= targets::outlinePixelsFocused; };
    const auto fieldIsClosed = [&] { return outline() < targets::outlinePixelsOpen / 4; };
    const auto hostHasTheKeyboard = [&] { return user.focusHolder() == window.topLevel(); };
    const auto gainIs = [&] (double expected) { return [&, expected] { return std::abs (bodyGain() - expected) < 1.0e-3; }; };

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
    };

    const std::vector<Case> cases {
        { "Return commits", "4.5", [&] { user.key ("Return"); }, 4.5 },
        { "Escape discards", "7", [&] { user.key ("Escape"); }, 4.5 },
        { "a click elsewhere in the editor commits", "-2",
          [&] { user.click (window.editorPoint (targets::emptySpotX, targets::emptySpotY)); }, -2.0 },
        { "a click into the host's own window commits", "3", [&] { user.click (window.toolbarPoint()); }, 3.0 },
    };

    const auto knob = window.editorPoint (targets::bodyGainKnobX, targets::bodyGainKnobY);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.how);

        user.doubleClick (knob);
        EXPECT_TRUE (waitUntil (fieldHasTheKeyboard)) << "the field opens with the keyboard: " << outline() << " outline pixels";

        user.type (c.typed);
        c.finish();

        EXPECT_TRUE (waitUntil (gainIs (c.expected))) << "Body Gain reads " << bodyGain() << " dB";
        EXPECT_TRUE (waitUntil (fieldIsClosed)) << "the field stays open: " << outline() << " outline pixels";
        EXPECT_TRUE (waitUntil (hostHasTheKeyboard)) << "the keyboard stays with the editor";

        if (&c == &cases.front())
        {
            // The host's own keys work again once the value is typed.
            user.moveTo (window.toolbarPoint());
            const int keysBefore = window.keysReceived();
            user.key ("space");
            EXPECT_TRUE (waitUntil ([&] { return window.keysReceived() > keysBefore; })) << "the host's space bar";

            if (afterFirstCommit != nullptr)
                afterFirstCommit();
        }
    }
}
} // namespace kestrelwave::testsupport
