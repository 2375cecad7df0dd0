/*
 * Gives GUI tests a processor with its real editor, opened and closed the way a plug-in wrapper
 * does. It also gives direct access to the editor's private controls and handlers. OpenEditor owns
 * both objects. open() closes any earlier editor before asking the processor for a new one, and
 * close() tells the processor before the editor is destroyed. EditorTestAccess works on the editor
 * a test gets from OpenEditor::editor(). snapshotOf and writeSnapshot render a component and store
 * it as a PNG for a person to inspect.
 */
#pragma once

// Opens the real editor on a processor, as a wrapper does, and reaches into it for the tests.

#include "editor/KestrelwaveAudioProcessorEditor.h"
#include "editor/overlays/QuickGuide.h"
#include "editor/overlays/SettingsPanel.h"
#include "editor/overlays/TutorialOverlay.h"
#include "engine/AntiKeyManager.h"
#include "engine/KestrelwaveAudioProcessor.h"
#include "tests/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace kestrelwave
{
// The editor's private parts that tests look at or drive. Add what a test needs.
struct EditorTestAccess
{
    using Editor = KestrelwaveAudioProcessorEditor;

    static auto& rootNoteButtons (Editor& e) { return e.rootNoteButtons; }
    static juce::ComboBox& rootNoteSelector (Editor& e) { return e.rootNoteSelector; }
    static KnobWithInput& dryWetKnob (Editor& e) { return e.dryWetKnob; }
    static KnobWithInput& makeupKnob (Editor& e) { return e.makeupKnob; }
    static juce::Label& dryWetValueLabel (Editor& e) { return e.dryWetValueLabel; }
    static juce::Label& makeupValueLabel (Editor& e) { return e.makeupValueLabel; }
    static juce::TextButton& bypassButton (Editor& e) { return e.bypassButton; }
    static juce::TextButton& helpButton (Editor& e) { return e.helpButton; }
    static GearIconButton& settingsButton (Editor& e) { return e.settingsButton; }
    // Returns the pointer held by the editor's unique_ptr, so it is null when the editor holds no
    // manager and stays owned by the editor.
    static AntiKeyManager* antiKeyManager (Editor& e) { return e.antiKeyManager.get(); }
    static AntiKeyToggleButton& antiKeyToggle (Editor& e) { return e.antiKeyToggle; }
    static MajMinToggleButton& majMinChip (Editor& e) { return e.majMinChip; }
    static AntiKeyInfoBar& antiKeyInfoBar (Editor& e) { return e.antiKeyInfoBar; }
    static juce::Label& antiKeyPresetsLabel (Editor& e) { return e.antiKeyPresetsLabel; }
    static juce::Rectangle<int> antiKeyToggleArea (Editor& e) { return e.antiKeyToggleArea; }
    static bool lastAntiKeyLayoutState (Editor& e) { return e.lastAntiKeyLayoutState; }
    static EQCurveComponent& eqCurve (Editor& e) { return e.eqCurve; }
    // The band is cast and used as an index with no range check, so it must name an existing
    // strip. The strip remains owned by the editor.
    static BandControlComponent* bandStrip (Editor& e, int band) { return e.bandStrips[static_cast<size_t> (band)].get(); }
    static LevelMeterComponent& levelMeter (Editor& e) { return e.levelMeter; }
    static juce::TextButton& prevPresetButton (Editor& e) { return e.prevPresetButton; }
    static juce::TextButton& nextPresetButton (Editor& e) { return e.nextPresetButton; }
    static juce::TextButton& savePresetButton (Editor& e) { return e.savePresetButton; }
    static juce::TextButton& browsePresetButton (Editor& e) { return e.browsePresetButton; }
    static juce::TextButton& initPresetButton (Editor& e) { return e.initPresetButton; }
    static juce::Label& presetNameLabel (Editor& e) { return e.presetNameLabel; }
    static juce::TextButton& undoButton (Editor& e) { return e.undoButton; }
    static juce::TextButton& redoButton (Editor& e) { return e.redoButton; }
    static juce::Rectangle<int> logoArea (Editor& e) { return e.logoArea; }
    static juce::Rectangle<int> titleArea (Editor& e) { return e.titleArea; }
    static bool titleHovered (Editor& e) { return e.titleHovered; }
    static int skinIndex (Editor& e) { return e.skinIndex; }
    static ExternalLinks& externalLinks (Editor& e) { return e.externalLinks; }
    static presets::PresetManager& presetManager (Editor& e) { return e.presetManager; }
    static juce::AlertWindow* resetPointsAlert (Editor& e) { return e.resetPointsAlert.get(); }

    // Does the steps a skin change needs, in order: the index, then the look built from it, then
    // the root-note buttons redrawn for it.
    static void setSkin (Editor& e, int index)
    {
        e.skinIndex = index;
        e.applySkin();
        e.updateRootNoteButtons();
    }

    static TutorialOverlay* tutorialOverlay (Editor& e) { return e.tutorialOverlay.get(); }
    static SettingsPanel* settingsPanel (Editor& e) { return e.settingsPanel.get(); }
    static QuickGuide* quickGuide (Editor& e) { return e.quickGuide.get(); }

    // Lays an overlay over the editor as its owner field holds it.
    static TutorialOverlay& adoptTutorialOverlay (Editor& e)
    {
        // Assigning the field destroys any overlay it held before, and JUCE takes a destroyed
        // component out of its parent.
        e.tutorialOverlay = std::make_unique<TutorialOverlay>();
        e.addAndMakeVisible (*e.tutorialOverlay);
        return *e.tutorialOverlay;
    }

    static SettingsPanel& adoptSettingsPanel (Editor& e)
    {
        e.settingsPanel = std::make_unique<SettingsPanel>();
        e.addAndMakeVisible (*e.settingsPanel);
        return *e.settingsPanel;
    }

    // Calls the handler directly, as a click on the note's button would, without any mouse event.
    static void clickNote (Editor& e, int note) { e.onRootNoteButtonClicked (note); }
    // Looks at once whether the window can be seen, as the watch's poll would.
    static void checkShowing (Editor& e) { e.showingWatch.check(); }
    // Detaches the views' refresh from the window's vertical blank, so a test ticks them alone.
    static void stopRefreshClock (Editor& e) { e.verticalBlank = juce::VBlankAttachment(); }
    // Passes the result as the reset question's alert would hand it over.
    static void answerResetQuestion (Editor& e, int result) { e.resetEqPointsForKey (result); }
    static void toggleAntiKey (Editor& e, bool on) { e.onAntiKeyToggled (on); }
    static void toggleMinor (Editor& e, bool minor) { e.onMajMinToggled (minor); }
};

namespace testing
{
// One processor with its editor opened and closed as the wrappers do.
class OpenEditor
{
public:
    // The editor opens during construction, so editor() is usable at once.
    OpenEditor() : processor (std::make_unique<KestrelwaveAudioProcessor>()) { open(); }

    // Lets a test set the processor up before the editor opens on it.
    explicit OpenEditor (const std::function<void (OpenEditor&)>& prepare)
        : processor (std::make_unique<KestrelwaveAudioProcessor>())
    {
        // Runs before open(), so parameter or state changes made here are already in place when
        // the editor is built.
        prepare (*this);
        open();
    }

    // Closes before the members are destroyed, so the processor hears of the editor's deletion;
    // processor is declared first and therefore outlives editorInstance anyway.
    ~OpenEditor() { close(); }

    void open()
    {
        // Closing first keeps at most one editor per processor, so calling open() again swaps in a
        // fresh editor.
        close();
        // The unique_ptr takes ownership, as a wrapper does. If the editor is of another type the
        // cast gives null, so get() returns null and editor() must not be called.
        editorInstance.reset (dynamic_cast<KestrelwaveAudioProcessorEditor*> (processor->createEditorIfNeeded()));
    }

    void close()
    {
        if (editorInstance != nullptr)
        {
            // Called before the reset, as a wrapper does, so the processor lets go of its editor
            // pointer while the object still exists.
            processor->editorBeingDeleted (editorInstance.get());
            editorInstance.reset();
        }
    }

    KestrelwaveAudioProcessorEditor& editor() { return *editorInstance; }
    KestrelwaveAudioProcessorEditor* get() { return editorInstance.get(); }

    // Dereferences without a check, so the id must name an existing parameter.
    juce::RangedAudioParameter& parameter (const juce::String& id) { return *processor->apvts.getParameter (id); }
    // Reads the atomic unnormalised value, not the 0..1 one.
    float raw (const juce::String& id) { return processor->apvts.getRawParameterValue (id)->load(); }

    void setRaw (const juce::String& id, float value)
    {
        auto& p = parameter (id);
        // convertTo0to1 maps the raw value onto the normalised range; with a linear range of
        // 0..10, a raw 5 is set as 0.5. Listeners are notified as with host automation.
        p.setValueNotifyingHost (p.convertTo0to1 (value));
    }

    std::vector<float> bandFrequencies()
    {
        std::vector<float> frequencies;

        // One entry per band, in band order, from 0 to numBands - 1.
        for (int band = 0; band < numBands; ++band)
            frequencies.push_back (raw (bandParameterId (band, "FreqHz")));

        return frequencies;
    }

    // Every parameter's normalised value, in the processor's order.
    std::vector<float> allParameterValues()
    {
        std::vector<float> values;

        // getValue gives each parameter's normalised 0..1 value.
        for (auto* p : processor->getParameters())
            values.push_back (p->getValue());

        return values;
    }

    std::unique_ptr<KestrelwaveAudioProcessor> processor;

private:
    std::unique_ptr<KestrelwaveAudioProcessorEditor> editorInstance;
};

// The whole editor painted into an image, children included.
inline juce::Image snapshotOf (juce::Component& component)
{
    // Passing true includes child components, and scale 1.0 makes the image the component's own
    // size.
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

// Writes a picture for a person to look at: into $KESTRELWAVE_SNAPSHOT_DIR, or the working folder.
inline void writeSnapshot (const juce::Image& image, const juce::String& name)
{
    // Null when the variable is unset, which selects the fallback folder.
    const char* folder = std::getenv ("KESTRELWAVE_SNAPSHOT_DIR");
    const auto dir = folder != nullptr ? juce::File (juce::String::fromUTF8 (folder))
                                       : juce::File::getCurrentWorkingDirectory().getChildFile ("snapshots");
    // Does nothing if the folder already exists.
    dir.createDirectory();
    const auto file = dir.getChildFile (name + ".png");
    // Deleted first because JUCE's file output stream writes on after existing content, which
    // would leave old PNG bytes in front.
    file.deleteFile();

    // If the stream cannot be opened, nothing is written and no error is reported.
    if (auto stream = file.createOutputStream())
        juce::PNGImageFormat().writeImageToStream (image, *stream);
}
} // namespace testing
} // namespace kestrelwave
