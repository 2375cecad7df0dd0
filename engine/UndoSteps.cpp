// Undo steps: one user action on the message thread, and the band moves the root follower makes
// in answer to it, recorded as one transaction of the undo manager; a host's change, and the moves
// that follow it, as a transaction of their own.
#include "engine/KestrelwaveAudioProcessor.h"

namespace kestrelwave
{
void KestrelwaveAudioProcessor::performUndoStep (const juce::String& name, const std::function<void()>& step)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const ScopedStateLock lock (*this);
    const RootFollower::Declaration declaration (*rootFollower, RootFollower::userStep);

    if (undoStepDepth > 0)
    {
        if (name.isNotEmpty())
            nameUndoStep (name);

        step();
        return;
    }

    // Changes not yet in the state tree belong before this step.
    commitParameterChanges();
    endHostStep();

    undoManager.beginNewTransaction (name);
    undoStepNamed = name.isNotEmpty();

    ++undoStepDepth;
    step();
    --undoStepDepth;

    commitParameterChanges();
    undoManager.beginNewTransaction();
    undoStepNamed = false;
}

bool KestrelwaveAudioProcessor::isInsideUndoStep() const noexcept
{
    // The depth is the stepping thread's own: not read on any other.
    return (rootFollower->declaredOnThisThread() & RootFollower::userStep) != 0 && undoStepDepth > 0;
}

void KestrelwaveAudioProcessor::nameUndoStep (const juce::String& name)
{
    if (! isInsideUndoStep() || undoStepNamed)
        return;

    undoManager.beginNewTransaction (name);
    undoStepNamed = true;
}

bool KestrelwaveAudioProcessor::undo()
{
    return restoreHistory ([this] { return undoManager.undo(); });
}

bool KestrelwaveAudioProcessor::redo()
{
    return restoreHistory ([this] { return undoManager.redo(); });
}

bool KestrelwaveAudioProcessor::restoreHistory (const std::function<bool()>& step)
{
    const ScopedStateLock lock (*this);
    endHostStep();

    bool done = false;
    {
        const RootFollower::Declaration declaration (*rootFollower, RootFollower::restoringHistory);
        done = step();
    }

    rootFollower->takeRestoredState();
    return done;
}

void KestrelwaveAudioProcessor::endHostStep() noexcept
{
    hostStepOpen.store (false);
    hostStepHoldsTrigger.store (false);
}

// Called while the tree state records a parameter's new value into the undo history (inside the
// undo manager's perform, so a transaction begun here holds that very change), and for every other
// change of the tree, which is let be.
void KestrelwaveAudioProcessor::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    static const juce::Identifier valueProperty ("value");
    static const juce::Identifier idProperty ("id");

    if (property != valueProperty || tree.getParent() != apvts.state || undoManager.isPerformingUndoRedo() || isLoadingState.load())
        return;

    bool isTrigger = false;
    const auto hostStep = rootFollower->hostStepOfRecordedChange (tree.getProperty (idProperty).toString(), isTrigger);

    if (hostStep.isNotEmpty())
    {
        // Each of a host's changes begins a step; the moves that follow it join that step.
        const bool joins = hostStepOpen.load() && ! (isTrigger && hostStepHoldsTrigger.load());

        if (! joins)
        {
            undoManager.beginNewTransaction (hostStep);
            hostStepHoldsTrigger.store (false);
        }

        hostStepOpen.store (true);

        if (isTrigger)
            hostStepHoldsTrigger.store (true);

        return;
    }

    // Anything else closes a host's step first (unless a step of the product's is about to begin).
    if (hostStepOpen.exchange (false))
    {
        hostStepHoldsTrigger.store (false);

        if (undoManager.getNumActionsInCurrentTransaction() > 0)
            undoManager.beginNewTransaction();
    }
}
} // namespace kestrelwave
