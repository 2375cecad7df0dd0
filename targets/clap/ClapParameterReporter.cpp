/*
 * Turns parameter changes and gestures seen through JUCE's processor listener into CLAP output
 * events. Listener callbacks on any thread go through mark, which ORs event bits into a
 * per-parameter slot, sets the shared anyPending flag and, when that flag was clear and the thread
 * is not a consumer, asks for a flush. emitPending runs for one consumer at a time: it takes each
 * slot's bits and pushes gesture-begin, value and gesture-end events, putting back whatever the
 * host's queue refused. Three thread-local markers, set by the scoped helpers and restored on
 * destruction so that they nest, decide whether a change is echoed, silenced or left without a
 * flush request.
 */
#include "ClapParameterReporter.h"

namespace kestrelwave::clapbridge
{
namespace
{
// Thread-local, so a host change applied on one thread does not hide changes made at the same time
// on another.
thread_local const juce::AudioProcessorParameter* parameterBeingAppliedByHost = nullptr;
thread_local const juce::AudioProcessor* processorBeingSilenced = nullptr;
thread_local bool insideConsumer = false;
} // namespace

// The previous marker is kept and restored by the destructor, so nested scopes unwind in reverse
// order.
ClapParameterReporter::ScopedHostChange::ScopedHostChange (const juce::AudioProcessorParameter& parameter) noexcept
    : previous (std::exchange (parameterBeingAppliedByHost, &parameter))
{
}

ClapParameterReporter::ScopedHostChange::~ScopedHostChange()
{
    parameterBeingAppliedByHost = previous;
}

ClapParameterReporter::ScopedSilence::ScopedSilence (const juce::AudioProcessor& processorToSilence) noexcept
    : previous (std::exchange (processorBeingSilenced, &processorToSilence))
{
}

ClapParameterReporter::ScopedSilence::~ScopedSilence()
{
    processorBeingSilenced = previous;
}

ClapParameterReporter::ScopedConsumer::ScopedConsumer() noexcept
    : previous (std::exchange (insideConsumer, true))
{
}

ClapParameterReporter::ScopedConsumer::~ScopedConsumer()
{
    insideConsumer = previous;
}

//==============================================================================
ClapParameterReporter::ClapParameterReporter (juce::AudioProcessor& processorToWatch,
                                              const ClapParameterTable& parameterTable,
                                              Callbacks callbacksToUse)
    : processor (processorToWatch),
      table (parameterTable),
      callbacks (std::move (callbacksToUse)),
      slots (std::make_unique<Slot[]> (parameterTable.size())),
      slotCount (parameterTable.size())
{
    // From here until the destructor removes it, listener callbacks may arrive on whichever thread
    // changes a parameter.
    processor.addListener (this);
}

ClapParameterReporter::~ClapParameterReporter()
{
    processor.removeListener (this);
}

// The processor's address is compared, so silencing one instance on a thread leaves other
// instances on that thread reporting.
bool ClapParameterReporter::isSilenced() const noexcept
{
    return processorBeingSilenced == &processor;
}

void ClapParameterReporter::mark (int parameterIndex, uint32_t bits)
{
    const auto* entry = table.entryForProcessorIndex (parameterIndex);

    if (entry == nullptr || isSilenced())
        return;

    // Entries sit contiguously in the table, so the pointer distance is the slot position; the
    // third entry gives 2.
    const auto position = static_cast<uint32_t> (entry - table.entryAt (0));

    if (position >= slotCount)
        return;

    auto& slot = slots[position];

    // gestureHeld keeps only the latest state, while the pending bits can hold both a begin and an
    // end that happened before the consumer ran.
    if ((bits & gestureBegan) != 0)
        slot.gestureHeld.store (true, std::memory_order_release);

    if ((bits & gestureEnded) != 0)
        slot.gestureHeld.store (false, std::memory_order_release);

    // Merged with bits not yet consumed; a gesture begin followed by a value change leaves
    // gestureBegan | valueChanged.
    slot.pending.fetch_or (bits, std::memory_order_acq_rel);

    // Only the change from nothing pending to something pending requests a flush, so a burst of
    // changes costs one request.
    const bool wasPending = anyPending.exchange (true, std::memory_order_acq_rel);

    if (! wasPending && ! insideConsumer && callbacks.requestFlush != nullptr)
        callbacks.requestFlush();
}

void ClapParameterReporter::audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float)
{
    // Read once, so both uses below see the same marker.
    const auto* applied = parameterBeingAppliedByHost;

    if (applied != nullptr || (callbacks.changeFollowsHost != nullptr && callbacks.changeFollowsHost()))
    {
        // The host's own change is not echoed; what follows from it, there and then or later (the
        // bands its root note moves), is shown but neither recorded nor taken for an edit of the
        // project, because replaying the host's automation reproduces it.
        if (applied != nullptr && processor.getParameters()[parameterIndex] == applied)
            return;

        // Without valueRecordable, the value event goes out with the don't-record flag.
        mark (parameterIndex, valueChanged);
        return;
    }

    mark (parameterIndex, valueChanged | valueRecordable);

    // Only parameters present in the table count as an edit of the project, and nothing counts
    // while the processor is silenced.
    if (! isSilenced() && table.entryForProcessorIndex (parameterIndex) != nullptr && callbacks.parameterEdited != nullptr)
        callbacks.parameterEdited();
}

void ClapParameterReporter::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex)
{
    mark (parameterIndex, gestureBegan);
}

void ClapParameterReporter::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex)
{
    mark (parameterIndex, gestureEnded);
}

void ClapParameterReporter::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details)
{
    if (details.nonParameterStateChanged && ! isSilenced() && callbacks.nonParameterStateChanged != nullptr)
        callbacks.nonParameterStateChanged();
}

//==============================================================================
bool ClapParameterReporter::emitPending (const clap_output_events_t* out, uint32_t time) noexcept
{
    if (out == nullptr || out->try_push == nullptr)
        return false;

    // The gesture state is the consumer's alone; a second consumer at once leaves it alone.
    if (consumerInside.exchange (true, std::memory_order_acquire))
        return false;

    // The destructor clears consumerInside on every return path, including the early ones below.
    const struct Leave
    {
        std::atomic<bool>& inside;
        ~Leave() { inside.store (false, std::memory_order_release); }
    } leave { consumerInside };

    // Cleared before the scan, so a mark made during it sets the flag again and is handled by a
    // later call.
    if (! anyPending.exchange (false, std::memory_order_acq_rel))
        return true;

    const auto push = [out] (const clap_event_header_t& header) { return out->try_push (out, &header); };

    for (uint32_t position = 0; position < slotCount; ++position)
    {
        auto& slot = slots[position];

        // A cheap relaxed check to skip idle slots; the exchange below is what takes the bits.
        if (slot.pending.load (std::memory_order_relaxed) == 0)
            continue;

        const auto bits = slot.pending.exchange (0, std::memory_order_acq_rel);
        // Read after the bits, so it reflects the editor's latest gesture state.
        const bool held = slot.gestureHeld.load (std::memory_order_acquire);
        const auto& entry = *table.entryAt (position);

        // Tracks the bits to restore on failure; gesture bits stay in it because hostGestureOpen
        // already records whether a begin or end reached the host.
        uint32_t unsent = bits;

        const auto gesture = [&] (uint16_t type)
        {
            clap_event_param_gesture_t event {};
            event.header = { sizeof (event), time, clapabi::coreEventSpaceId, type, 0 };
            event.param_id = entry.id;
            return push (event.header);
        };

        bool ok = true;

        // A begin is sent only when the host has no gesture open for this parameter, so repeated
        // begins collapse into one.
        if ((bits & gestureBegan) != 0 && ! slot.hostGestureOpen)
        {
            ok = gesture (clapabi::eventParamGestureBegin);
            slot.hostGestureOpen = ok;
        }

        if (ok && (bits & valueChanged) != 0)
        {
            clap_event_param_value_t event {};
            event.header = { sizeof (event), time, clapabi::coreEventSpaceId, clapabi::eventParamValue,
                             (bits & valueRecordable) != 0 ? 0u : clapabi::eventDontRecord };
            event.param_id = entry.id;
            // The cookie is the JUCE parameter, the same one fillInfo gives the host.
            event.cookie = entry.parameter;
            event.note_id = -1;
            event.port_index = -1;
            event.channel = -1;
            event.key = -1;
            // The value is read now, so several changes between calls become one event carrying
            // the latest value.
            event.value = ClapParameterTable::currentPlainValue (entry);
            ok = push (event.header);

            if (ok)
                unsent &= ~(valueChanged | valueRecordable);
        }

        // Closes the host's gesture when the editor ended it, or when no gesture is held; began,
        // value and ended all pending with held false give begin, value, end.
        if (ok && slot.hostGestureOpen && ((bits & gestureEnded) != 0 || ! held))
        {
            ok = gesture (clapabi::eventParamGestureEnd);
            slot.hostGestureOpen = ! ok;
        }

        // A gesture that ended and began again since the last call is open once more.
        if (ok && ! slot.hostGestureOpen && held && (bits & gestureBegan) != 0)
        {
            ok = gesture (clapabi::eventParamGestureBegin);
            slot.hostGestureOpen = ok;
        }

        if (! ok)
        {
            // The scan stops here; this slot's unsent bits and every later slot stay pending
            // because anyPending is set again.
            slot.pending.fetch_or (unsent, std::memory_order_acq_rel);
            anyPending.store (true, std::memory_order_release);
            return false;
        }
    }

    return true;
}
} // namespace kestrelwave::clapbridge
