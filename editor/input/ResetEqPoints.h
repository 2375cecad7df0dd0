#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace kestrelwave
{
class KestrelwaveAudioProcessor;
}

// The two ways a root-note button puts the bands back on the key: the "Reset EQ Points" question
// (double click) and the right-click menu.
namespace kestrelwave::input
{
inline constexpr const char* resetEqPointsTransaction = "Reset EQ Points for Key";
inline constexpr int confirmResult = 1;
inline constexpr int cancelResult = 0;
inline constexpr int resetBandOffsetsMenuItem = 1;

// The question, with "Confirm" (Return) and "Cancel" (Escape). The editor owns and shows it.
std::unique_ptr<juce::AlertWindow> createResetEqPointsQuestion();

// The question's answer: confirming snaps the bands to the root as one named undo step.
void applyResetEqPointsAnswer (KestrelwaveAudioProcessor& processor, int result);

// The note button's right-click menu: a "Root Note" header and one reset item.
juce::PopupMenu createRootNoteMenu();

// The menu's result: the reset item snaps the bands to the root, without naming a transaction.
void applyRootNoteMenuResult (KestrelwaveAudioProcessor& processor, int result);
} // namespace kestrelwave::input
