#pragma once

#include "components/BandControlComponent.h"
#include "components/EQCurveComponent.h"
#include "components/HostKeyboard.h"
#include "components/KnobWithInput.h"
#include "components/LevelMeterComponent.h"
#include "editor/ExternalLinks.h"
#include "editor/HeaderWidgets.h"
#include "editor/WindowClock.h"
#include "components/look/KestrelwaveLookAndFeel.h"
#include "editor/RootNoteButton.h"
#include "editor/ShowingWatch.h"
#include "editor/input/ShortcutRelay.h"
#include "editor/presets/PresetManager.h"
#include "editor/settings/WindowPosition.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>
#include <vector>

namespace kestrelwave
{
class AntiKeyManager;
class KestrelwaveAudioProcessor;
class QuickGuide;
class SettingsPanel;
class TutorialOverlay;
struct TutorialStep;

// The plug-in window: header with the root-note row, the Anti-Key controls and the master
// section, the EQ curve, five band strips, and the footer with the level meter and the preset bar.
//
// The code is split by concern:
//   KestrelwaveAudioProcessorEditor.cpp  construction and teardown
//   EditorLayout.cpp                     layout, painting and skin application
//   EditorRootNoteAndAntiKey.cpp         root-note buttons, Anti-Key controls and band captions
//   EditorInput.cpp                      mouse, keyboard and the 100 ms timer
//   EditorPresets.cpp                    the preset bar, undo and redo, factory presets
//   EditorUiSettings.cpp                 interface scale and window position
//   EditorOverlays.cpp                   tutorial, settings panel and quick guide
class KestrelwaveAudioProcessorEditor : public juce::AudioProcessorEditor,
                                        public juce::Timer
{
public:
    static constexpr int baseWidth = 1200;
    static constexpr int baseHeight = 820;

    explicit KestrelwaveAudioProcessorEditor (KestrelwaveAudioProcessor& processorToEdit);
    ~KestrelwaveAudioProcessorEditor() override;

    //==============================================================================
    // juce::Component
    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

    // juce::Timer: the 100 ms refresh.
    void timerCallback() override;

    // Stops every view's refresh while the window cannot be seen (hidden, minimised, unmapped or
    // not on the desktop at all) and catches up when it shows again. The solo edges of a soloed
    // band, which the audio follows, keep being written.
    void setRefreshPaused (bool shouldPause);
    bool isRefreshPaused() const noexcept { return refreshPaused; }

    // The views' refresh clock. JUCE calls every window back at each vertical blank of its
    // display anyway; ticking the views from there, each at its own period (curve, meter and
    // compressor curves 33 ms, strips 50 ms, editor 100 ms), costs no wake-ups of their own, and
    // what a tick asks to repaint is painted in the same blank.
    void onVerticalBlank();

    //==============================================================================
    // Layout, painting and skin.

    // Draws the header band: logo ring and monogram, title, version bubble and the "ROOT" caption.
    void paintHeader (juce::Graphics&);
    // What paintHeader can touch: the header band and, while shown, the version bubble.
    juce::Rectangle<int> headerPaintArea() const;
    juce::Rectangle<float> versionBubbleBounds() const;

    // Pushes skin row skinIndex to the look-and-feel and to every child that keeps its own colours.
    void applySkin();

    //==============================================================================
    // Root note and Anti-Key.

    // Selects note i (0..11) as a click on its button does.
    void selectRootNote (int noteIndex);

    // Toggle states and colours of the 12 note buttons, from the selector and the Anti-Key state.
    void updateRootNoteButtons();

    // Brings the Anti-Key widgets, the band captions and the layout in line with the parameters.
    void refreshAntiKeyUi();

    // The two Anti-Key caption lines of a band strip: "Color - Min 3rd", and the clash note with
    // its frequency ("D#  1.24 kHz").
    static juce::String antiKeyBandCaption (int band, bool minor);
    static juce::String antiKeyBandDetail (int band, int root, bool minor);

    //==============================================================================
    // Presets, undo and redo.
    juce::File getPresetFolder() const;
    juce::File getAntiKeyPresetFolder() const;
    void scanPresetFolder();
    void selectPreviousPreset();
    void selectNextPreset();
    void openSavePresetChooser();
    void onSavePresetChosen (const juce::FileChooser&);
    void openLoadPresetChooser();
    void onLoadPresetChosen (const juce::FileChooser&);
    void initPreset();
    void onUndoClicked();
    void onRedoClicked();
    void loadPresetUndoable (const juce::MemoryBlock& stateBlock, const juce::String& name, int index,
                             const juce::String& transactionName);
    void refreshPresetLabel();
    void writeFactoryAntiKeyPresets();

    //==============================================================================
    // Interface scale and window position.
    juce::File getUiSettingsFile() const;
    void saveWindowPosition();
    void saveWindowPositionAsync();
    void restoreWindowPosition();
    bool isPositionOnScreen (int x, int y, int width, int height) const;
    float getRecommendedGuiScale() const;
    void setGuiScale (float scale, bool save);
    void loadGuiScale();
    float getGuiScale() const noexcept { return guiScale; }

    //==============================================================================
    // Tutorial, settings panel and quick guide.
    std::vector<TutorialStep> buildTutorialSteps() const;
    void toggleTutorial();
    void onTutorialStepChanged (int step);
    void onTutorialDismissed (bool band0SoloAtOpening);
    void setAntiKeyForTour (bool enabled); // the tour's own Anti-Key switching, shown at once
    void toggleSettingsPanel();
    void onSettingsScaleChosen (float scale);
    void onSettingsSkinChosen (int index);
    float getMaxGuiScale() const;
    juce::File getUserDataFolder() const;
    void closeSettingsPanel();
    void toggleQuickGuide();
    void closeQuickGuide();

private:
    friend struct EditorTestAccess;

    //==============================================================================
    // Callbacks wired by the constructor.
    void onRootNoteButtonClicked (int noteIndex);
    void onRootNoteSelectorChanged();
    void onAntiKeyToggled (bool state);
    void onMajMinToggled (bool state);
    void resetEqPointsForKey (int result);
    void onRootNoteMenuResult (int result);

    // Once a dialog, menu or overlay has closed: the editor's window and the editor have the
    // keyboard again (without a window manager nobody else gives it back), or, embedded in a
    // host's window with no overlay open, the host has it (see HostKeyboard).
    void takeKeyboardBack();

    // The open tutorial, settings panel or quick guide, or null: they answer keys.
    juce::Component* openOverlay() const noexcept;

    // A key that reached the editor's window while nothing in it has JUCE's focus (a host keeps the
    // focus on its own window): the open overlay has it first, as it would with the focus, then
    // the editor's shortcuts.
    bool keyPressedWithoutFocus (const juce::KeyPress&);

    // Anti-Key counts as on while a manager exists and "antiKeyEnabled" is above 0.5.
    bool antiKeyIsOn() const;

    // Gives the open overlays the editor's bounds again; part of every layout pass.
    void layoutOverlays();

    //==============================================================================
    // Members in construction order: each attachment follows its widget, the look-and-feel outlives
    // every child, and the overlays and dialogs go first when the editor closes.
    KestrelwaveAudioProcessor& processorRef;
    KestrelwaveLookAndFeel lookAndFeel;
    int skinIndex = 0;

    std::array<RootNoteButton, 12> rootNoteButtons;
    juce::ComboBox rootNoteSelector;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> rootNoteAttachment;

    KnobWithInput dryWetKnob, makeupKnob;
    juce::Label dryWetLabel, makeupLabel;
    juce::Label dryWetValueLabel, makeupValueLabel;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> dryWetAttachment, makeupAttachment;

    juce::TextButton bypassButton;
    juce::TextButton helpButton;
    GearIconButton settingsButton;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> bypassAttachment;

    std::unique_ptr<AntiKeyManager> antiKeyManager;
    AntiKeyToggleButton antiKeyToggle;
    MajMinToggleButton majMinChip;
    AntiKeyInfoBar antiKeyInfoBar;
    juce::Label antiKeyPresetsLabel;
    juce::Rectangle<int> antiKeyToggleArea;
    bool savedAntiKeyEnabled = false;
    bool lastAntiKeyLayoutState = false;

    EQCurveComponent eqCurve;
    std::array<std::unique_ptr<BandControlComponent>, 5> bandStrips;
    LevelMeterComponent levelMeter;

    juce::TextButton prevPresetButton, nextPresetButton, savePresetButton, browsePresetButton, initPresetButton;
    juce::Label presetNameLabel;
    juce::TextButton undoButton, redoButton;
    // The preset bar's behaviour: the scanned list, the name shown last and the open file chooser.
    presets::PresetManager presetManager;

    float guiScale = 1.0f;
    juce::Rectangle<int> logoArea;
    juce::Rectangle<int> titleArea;
    bool titleHovered = false;
    // The last window position saved or restored, and whether the restore at start has run.
    settings::WindowPositionKeeper windowPositions;
    int timerTicks = 0;

    // The web site the logo opens goes through here, so tests can watch instead of browsing.
    ExternalLinks externalLinks;

    // Keys that reach the editor's window while nothing in it has JUCE's focus still reach an
    // open overlay and the editor's shortcuts.
    input::ShortcutRelay shortcutRelay { *this, [this] (const juce::KeyPress& key) { return keyPressedWithoutFocus (key); } };

    // Who has the keyboard while a host embeds the editor: the host, unless a value field or an
    // overlay is open.
    HostKeyboard hostKeyboard { *this };

    std::unique_ptr<TutorialOverlay> tutorialOverlay;
    std::unique_ptr<SettingsPanel> settingsPanel;
    std::unique_ptr<QuickGuide> quickGuide;
    std::unique_ptr<juce::AlertWindow> resetPointsAlert;

    // A period on the vertical-blank clock.
    struct Cadence
    {
        double periodMs;
        double dueMs = 0.0;

        // True (and the next tick scheduled) when a tick is due at `nowMs`. A blank a little early
        // still counts, so that 33 ms at 60 Hz lands on every other blank; a clock that fell more
        // than a period behind starts afresh instead of ticking in a burst.
        bool isDue (double nowMs) noexcept;
        void restartAt (double nowMs) noexcept { dueMs = nowMs + periodMs; }
    };

    Cadence curveCadence { 33.0 }, stripCadence { 50.0 }, editorCadence { 100.0 };

    // Last, so they go first: they drive, pause and resume the views above.
    bool refreshPaused = false;
    WindowClock windowClock { *this };
    ShowingWatch showingWatch { *this, [this] (bool showing) { windowClock.setHidden (! showing); setRefreshPaused (! showing); } };
    juce::VBlankAttachment verticalBlank { this, [this] { onVerticalBlank(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KestrelwaveAudioProcessorEditor)
};
} // namespace kestrelwave
