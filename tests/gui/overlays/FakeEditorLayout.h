#pragma once

// Rectangles where the editor's children sit, close to the editor's own layout at a given
// interface scale, so the tour can be aimed and looked at without the editor.
#include "components/look/Scaling.h"
#include "editor/overlays/TutorialSteps.h"

#include <vector>

namespace kestrelwave::testing
{
struct FakeEditorLayout
{
    explicit FakeEditorLayout (float s) : scale (s)
    {
        const auto k = [s] (int size) { return scaled (size, s); };
        width = k (1200);
        height = k (820);

        // This walks back from the right edge past two knob widths, the gaps and the logo. At
        // scale 1, taking k(n) as n, it gives 1200 - 68 - 10 - 64 - 6 - 8 - 60 = 984.
        const int dryWetX = width - 2 * k (34) - k (10) - k (64) - k (6) - k (8) - k (60);

        // The row holds twelve 28-wide buttons 2 apart, 12 * 28 + 22 wide, since there are 11 gaps
        // of 2. It is centred between x = k(200) and dryWetX, shifted right by k(44) and centred
        // in the k(64) header. At scale 1 the first button sits at 200 + (984 - 200 - 358) / 2 +
        // 44 = 457.
        for (int i = 0; i < 12; ++i)
            noteButtons.push_back ({ k (200) + (dryWetX - k (200) - (12 * k (28) + 22)) / 2 + k (44) + i * (k (28) + 2),
                                     (k (64) - k (28)) / 2, k (28), k (28) });

        t.firstRootNoteButton = noteButtons.front();
        t.lastRootNoteButton = noteButtons.back();
        t.antiKeyToggle = { k (200) + k (24), (k (64) - k (22)) / 2, k (118), k (22) };
        t.antiKeyToggleArea = t.antiKeyToggle;

        const int v = (k (64) - k (24)) / 2;
        // The help and settings pair is 2 * k(30) + k(4) wide and is centred in the gap between
        // the last note button and the dry/wet knob.
        const int xh = (noteButtons.back().getRight() + dryWetX - 2 * k (30) - k (4)) / 2;
        helpButton = { xh, v, k (30), k (24) };
        t.settingsButton = { xh + k (30) + k (4), v, k (30), k (24) };

        // A stack of k(13), k(11), k(34) and 2 pixels is centred in the header, and the knob
        // starts k(11) + 1 below the stack's top. At scale 1 that is (64 - 60) / 2 + 12 = 14.
        const int knobTop = (k (64) - k (13) - k (11) - k (34) - 2) / 2 + k (11) + 1;
        t.dryWetKnob = { dryWetX, knobTop, k (34), k (34) };
        t.makeupKnob = { dryWetX + k (6) + k (34), knobTop, k (34), k (34) };
        t.logoArea = { width - k (64), k (10) / 2, k (64) - k (10), k (64) - k (10) };

        t.eqCurve = { 0, k (64), width, k (180) };

        // Integer division splits the width into five equal strips. Any remainder is left unused
        // at the right edge; at scale 1 the strips are 1200 / 5 = 240 wide.
        const int stripWidth = width / 5;
        const int stripTop = k (64) + k (180);
        // The strips run from below the curve down to k(68) above the bottom edge, which leaves
        // room for the footer.
        const int stripHeight = height - k (68) - stripTop;

        for (int b = 0; b < 5; ++b)
            t.bandStrips[static_cast<size_t> (b)] = { b * stripWidth, stripTop, stripWidth, stripHeight };

        // Inside band strip 0, in the strip's own coordinates.
        t.bandStrip0Origin = t.bandStrips[0].getPosition();
        t.band0GainCaption = { k (12), k (30), k (60), k (12) };
        t.band0GainKnob = { k (12), k (44), k (48), k (48) };
        t.band0SatKnob = { k (170), k (44), k (48), k (48) };
        t.band0FirstModeButton = { k (10), k (100), k (50), k (20) };
        t.band0LastModeButton = { k (172), k (100), k (50), k (20) };
        t.band0WidthCaption = { k (10), k (130), k (20), k (14) };
        t.band0SoloRangeSlider = { k (32), k (128), k (190), k (18) };
        t.band0ChainViewport = { k (6), k (160), stripWidth - k (12), stripHeight - k (170) };

        // The footer is k(40) high and sits k(6) above the bottom. The buttons are k(24) high and
        // centred in it.
        const int footerY = height - k (40) - k (6);
        const int buttonY = footerY + (k (40) - k (24)) / 2;
        t.levelMeter = { k (16), footerY, k (560), k (40) };
        t.prevPresetButton = { t.levelMeter.getRight() + k (8) + k (4), buttonY, k (30), k (24) };
        // The init preset button is placed back from the right edge, past two k(56) items and two
        // button-and-gap widths.
        t.initPresetButton = { width - k (8) - k (56) - k (8) - k (56) - 2 * (k (8) + 8 + k (30)) - k (40), buttonY, k (40), k (24) };
    }

    // The areas the fake editor paints, so the dimming and the cut-out show.
    std::vector<juce::Rectangle<int>> blocks() const
    {
        // The curve and the strips are shrunk so that the gaps between neighbouring areas stay
        // visible in the pictures.
        std::vector<juce::Rectangle<int>> result (noteButtons.begin(), noteButtons.end());

        for (const auto& r : { t.antiKeyToggle, helpButton, t.settingsButton, t.dryWetKnob, t.makeupKnob, t.logoArea,
                               t.eqCurve.reduced (2), t.levelMeter, t.prevPresetButton, t.initPresetButton })
            result.push_back (r);

        for (const auto& strip : t.bandStrips)
            result.push_back (strip.reduced (3));

        return result;
    }

    float scale;
    int width = 0;
    int height = 0;
    std::vector<juce::Rectangle<int>> noteButtons;
    juce::Rectangle<int> helpButton;
    // These are the targets that buildTutorialSteps turns into the tour's steps.
    TutorialTargets t;
};
} // namespace kestrelwave::testing
