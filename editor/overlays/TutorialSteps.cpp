/*
 * Turns rectangles measured by the editor into the ordered list of tour steps, each a highlight
 * area with its title and text. Band-0 controls arrive in that band strip's own coordinates and
 * are moved into editor coordinates by adding the strip origin. Related controls are merged with
 * unionOfTargets so one step can highlight a group. The push order below is the tour order that
 * setSteps indexes and the step counter shows.
 */
#include "editor/overlays/TutorialSteps.h"

#include "editor/overlays/OverlayStyle.h"

namespace kestrelwave
{
juce::Rectangle<int> unionOfTargets (juce::Rectangle<int> a, juce::Rectangle<int> b)
{
    // A rectangle under one pixel wide or tall counts as absent, so a control at {0, 0, 0, 0}
    // leaves the other highlight unchanged.
    const auto isEmpty = [] (juce::Rectangle<int> r) { return r.getWidth() < 1 || r.getHeight() < 1; };

    // b is tested first, so when both are empty a is returned.
    if (isEmpty (b))
        return a;

    if (isEmpty (a))
        return b;

    // For example, {10, 10, 20, 20} and {40, 10, 20, 20} give {10, 10, 50, 20}.
    return a.getUnion (b);
}

std::vector<TutorialStep> buildTutorialSteps (const TutorialTargets& t)
{
    // For example, a knob at {12, 40, 30, 30} in a strip whose origin is (200, 300) becomes {212,
    // 340, 30, 30}.
    const auto inBand0 = [&t] (juce::Rectangle<int> r) { return r + t.bandStrip0Origin; };

    // Strip 0 is read without a check, then the rest are folded in, so empty strips drop out of
    // the combined band highlight.
    auto allBands = t.bandStrips[0];

    for (size_t i = 1; i < t.bandStrips.size(); ++i)
        allBands = unionOfTargets (allBands, t.bandStrips[i]);

    // The toggle area is preferred; when it is under one pixel in either dimension, the toggle's
    // own bounds are used instead.
    const auto antiKey = (t.antiKeyToggleArea.getWidth() < 1 || t.antiKeyToggleArea.getHeight() < 1)
                             ? t.antiKeyToggle
                             : t.antiKeyToggleArea;

    // Gain, saturation and caption are each shifted out of strip coordinates before merging, so
    // the highlight covers all three in editor coordinates.
    const auto gainArea = unionOfTargets (unionOfTargets (inBand0 (t.band0GainKnob), inBand0 (t.band0SatKnob)),
                                          inBand0 (t.band0GainCaption));

    std::vector<TutorialStep> steps;
    // reserve only sizes the buffer; the thirteen push_back calls below fix the list length.
    steps.reserve (tutorialStepCount);

    // The first and last root-note buttons bound the row, so their union spans the buttons between
    // them.
    steps.push_back ({ unionOfTargets (t.firstRootNoteButton, t.lastRootNoteButton), "Root Note Selector",
                       "Click any of the 12 note buttons to set the root note of your track. Kestrelwave locks each "
                       "band's center frequency to a harmonically correct interval relative to this key." });

    steps.push_back ({ antiKey, "Anti-Key Mode",
                       "Anti-Key mode places bands at the five frequencies that clash hardest against your root key. "
                       "Use it on competing elements to help your mix cut through. The MAJ / MIN chip next to the "
                       "toggle picks the tonality so the cuts dodge your track's in-key notes." });

    steps.push_back ({ allBands, "Anti-Key Bands",
                       "Each band targets a scale-foreign interval against your root key. In Major mode that is "
                       "Tritone, Min 2nd, Min 3rd, Min 6th and Min 7th; flipping MIN swaps the 3rd / 6th / 7th to "
                       "their major equivalents so the cuts avoid in-key notes." });

    steps.push_back ({ t.eqCurve, "EQ Analyzer",
                       "Shows the combined frequency response of all active bands in real time. Unlock the points "
                       "with the lock at the top left, then drag a band point up or down to adjust gain, or left "
                       "and right to shift frequency. Ctrl+scroll on the analyzer to zoom the frequency axis. "
                       "Ctrl+scroll directly on an HPF or LPF band point to step through filter slopes: 6, 12, 24, "
                       "48, 96, 120, or 128 dB/oct." });

    steps.push_back ({ gainArea, "Band Gain, Q and Saturation",
                       "Gain sets boost or cut in dB. Q narrows or widens the frequency bell. Sat adds harmonic "
                       "saturation for analog warmth. Double-click any knob to type an exact value. Right-click a "
                       "knob to reset it to default." });

    // As with the root notes, the first and last mode buttons of band 0 mark the span of the mode
    // row.
    steps.push_back ({ unionOfTargets (inBand0 (t.band0FirstModeButton), inBand0 (t.band0LastModeButton)), "Filter Mode",
                       "HPF removes frequencies below the cutoff. LPF removes frequencies above it. Shelf boosts or "
                       "cuts a broad frequency range from the cutoff onward. Bell creates a peak or notch at a "
                       "specific frequency. Click a button to change modes." });

    // The caption and the solo range slider of band 0 are both moved by the strip origin and
    // merged into one highlight.
    steps.push_back ({ unionOfTargets (inBand0 (t.band0WidthCaption), inBand0 (t.band0SoloRangeSlider)), "Band Solo Width",
                       "Solo isolates this band for focused listening. The width slider only appears when the band "
                       "is soloed. On the analyzer, drag the left or right handles to set the frequency boundary of "
                       "the solo region. Drag the center handle up to widen or down to narrow it." });

    steps.push_back ({ inBand0 (t.band0ChainViewport), "Signal Chain",
                       "Each row is a processing stage within this band. Click the toggle on the right of a row to "
                       "enable or disable it. Drag a row by its left handle to reorder the list. The order is for "
                       "display only and does not change the processing." });

    steps.push_back ({ unionOfTargets (t.dryWetKnob, t.makeupKnob), "Master Dry/Wet and Makeup",
                       "Dry/Wet blends the processed signal with the unprocessed dry signal. Lower values create a "
                       "parallel blend useful for parallel EQ or compression. Makeup gain compensates for any level "
                       "change the EQ introduces. Double-click either knob to type a value." });

    steps.push_back ({ t.levelMeter, "Stereo Level Meter",
                       "Two rows: L on top, R below. Each row shows a peak bar with fast attack and slow fall, the "
                       "current peak in dB, and a stable LUFS readout to the right. Numbers turn amber near 0 dBFS "
                       "and red on clip so you can keep peaks below 0." });

    steps.push_back ({ unionOfTargets (t.prevPresetButton, t.initPresetButton), "Preset System",
                       "Use the arrow buttons to browse factory and saved presets. Save stores your current settings "
                       "as a new preset file. Browse opens a file dialog to load any preset from disk. Init resets "
                       "all parameters to their default values." });

    steps.push_back ({ t.settingsButton, "Settings",
                       "Open the Settings panel to change the screen resolution, switch skins, view system info, and "
                       "open the support log folder." });

    // The link text is built at run time from the same domain helper that the settings panel's
    // website button uses.
    steps.push_back ({ t.logoArea, "Fenwarp Audio",
                       "Click the logo to visit " + overlaystyle::makerWebDomain()
                           + ". Find more plugins, tutorials, preset packs, and support resources from Fenwarp Audio LLC." });

    return steps;
}
} // namespace kestrelwave
