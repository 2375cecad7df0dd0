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

    // Changes not yet in the state tree belong before this step. (Work that follows a host's
    // change and still waits is the host's; it runs when the host is done.)
    if (keepEarlierChangesOut)
        commitParameterChanges();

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
    return isMessageThread() && undoStepDepth > 0;
}

void KestrelwaveAudioProcessor::nameUndoStep (const juce::String& name)
{
    if (ScopedHostFollowUp::isActiveOnThisThread() && ! isInsideUndoStep())
    {
        // Off the message thread the undo manager is not touched: the name waits for the message
        // thread's call (under the state lock, which performHostFollowUps holds).
        if (hostFollowUpStepName.isEmpty())
            hostFollowUpStepName = name;

        return;
    }

    jassert (isInsideUndoStep());

    if (undoStepNamed)
        return;

    undoManager.beginNewTransaction (name);
    undoStepNamed = true;
}
} // namespace kestrelwave
