// Undo steps on the message thread: one user action, and whatever the root-note and Anti-Key
// listeners do in answer to it, recorded as one transaction of the undo manager.
#include "engine/KestrelwaveAudioProcessor.h"

namespace kestrelwave
{
void KestrelwaveAudioProcessor::performUndoStep (const juce::String& name, const std::function<void()>& step, bool keepEarlierChangesOut)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const ScopedStateLock lock (*this);

    if (undoStepDepth > 0)
    {
        if (name.isNotEmpty())
            nameUndoStep (name);

        step();
        return;
    }

    if (keepEarlierChangesOut)
    {
        // A move still waiting and changes not yet in the state tree belong before this step.
        applyPendingRootMove();
        commitParameterChanges();
    }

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
    // The depth is the message thread's own: not read on any other.
    return juce::MessageManager::existsAndIsCurrentThread() && undoStepDepth > 0;
}

void KestrelwaveAudioProcessor::nameUndoStep (const juce::String& name)
{
    jassert (isInsideUndoStep());

    if (undoStepNamed)
        return;

    undoManager.beginNewTransaction (name);
    undoStepNamed = true;
}
} // namespace kestrelwave
