// The audio side of ClapPluginInstance: process(), parameter events and params.flush().
// Runs on the host's audio thread; nothing here allocates or locks.
#include "ClapPluginInstance.h"

#include "engine/KestrelwaveAudioProcessor.h"

namespace kestrelwave::clapbridge
{
namespace
{
uint32_t eventCount (const clap_input_events_t* events) noexcept
{
    return events != nullptr && events->size != nullptr && events->get != nullptr ? events->size (events) : 0u;
}

bool hostGivesPort (const clap_process_t& process, uint32_t port) noexcept
{
    return process.audio_inputs != nullptr && port < process.audio_inputs_count
           && process.audio_inputs[port].data32 != nullptr && process.audio_inputs[port].channel_count > 0;
}

// The host channel feeding channel `channel` of a port: a port with fewer channels than ours
// repeats its last one; a missing port or buffer gives none.
const float* hostInputChannel (const clap_process_t& process, uint32_t port, uint32_t channel) noexcept
{
    if (! hostGivesPort (process, port))
        return nullptr;

    const auto& buffer = process.audio_inputs[port];
    return buffer.data32[juce::jmin (channel, buffer.channel_count - 1)];
}
} // namespace

int32_t ClapPluginInstance::process (const clap_process_t& processData) noexcept
{
    // Taken before `active` is read, so deactivate() either sees this call inside and waits for
    // it, or this call sees the instance inactive; a second process() at once is refused.
    if (audioCallInside.exchange (true))
        return clapabi::processError;

    const struct Leave
    {
        std::atomic<bool>& inside;
        ~Leave() { inside = false; }
    } leave { audioCallInside };

    if (! active || processor == nullptr)
        return clapabi::processError;

    const juce::ScopedNoDenormals noDenormals;
    const ClapParameterReporter::ScopedConsumer consumer;

    // The host's events of this call come in whole before the parameters follow what they change.
    const RootFollower::ScopedHostBatch hostChanges (ours->getRootFollower());

    playHead.beginBlock (processData.transport, sampleRate);

    const auto* events = processData.in_events;
    const uint32_t numEvents = eventCount (events);
    const uint32_t frames = processData.frames_count;
    uint32_t nextEvent = 0;
    uint32_t position = 0;

    // The block is split at every event time, and into slices no longer than the block size the
    // processor was prepared for, so events land on their sample and no buffer is overrun.
    while (position < frames)
    {
        uint32_t sliceEnd = frames;

        for (; nextEvent < numEvents; ++nextEvent)
        {
            const auto* event = events->get (events, nextEvent);

            if (event == nullptr)
                continue;

            if (event->time > position)
            {
                sliceEnd = juce::jmin (sliceEnd, event->time);
                break;
            }

            handleInputEvent (*event, position);
        }

        sliceEnd = juce::jmin (sliceEnd, position + maxSliceFrames);
        renderSlice (processData, position, sliceEnd - position);
        position = sliceEnd;
    }

    // Events at or beyond the block's end (and all of them in an empty block) still apply.
    for (; nextEvent < numEvents; ++nextEvent)
        if (const auto* event = events->get (events, nextEvent))
            handleInputEvent (*event, frames);

    if (reporter != nullptr)
        reporter->emitPending (processData.out_events, 0);

    return clapabi::processContinue;
}

void ClapPluginInstance::handleInputEvent (const clap_event_header_t& header, uint32_t sampleInBlock) noexcept
{
    if (header.space_id != clapabi::coreEventSpaceId)
        return;

    switch (header.type)
    {
        case clapabi::eventParamValue:
        {
            if (header.size < sizeof (clap_event_param_value_t))
                return;

            const auto& event = reinterpret_cast<const clap_event_param_value_t&> (header);

            if (const auto* entry = parameters->find (event.param_id))
                applyParameterValue (*entry, event.value);

            return;
        }

        case clapabi::eventTransport:
        {
            if (header.size >= sizeof (clap_event_transport_t))
                playHead.setTransport (reinterpret_cast<const clap_event_transport_t&> (header), sampleInBlock);

            return;
        }

        default:
            return; // notes, MIDI, modulation: this effect takes none
    }
}

void ClapPluginInstance::applyParameterValue (const ClapParameterTable::Entry& entry, double plainValue) noexcept
{
    auto& parameter = *entry.parameter;
    const float normalised = ClapParameterTable::toNormalised (entry, plainValue);

    if (parameter.getValue() == normalised)
        return;

    // Listeners (the processor's own, the editor's attachments) hear of it as they would from
    // any JUCE wrapper; the reporter knows not to send it back.
    const ClapParameterReporter::ScopedHostChange hostChange (parameter);
    parameter.setValue (normalised);
    parameter.sendValueChangedMessageToListeners (normalised);
}

void ClapPluginInstance::renderSlice (const clap_process_t& processData, uint32_t start, uint32_t frames) noexcept
{
    if (frames == 0)
        return;

    playHead.setSliceStart (start);

    const auto mainChannels = ports.mainChannels;
    const auto sidechainChannels = ports.sidechainChannels;
    const auto numSamples = static_cast<int> (frames);

    // The processor works in place on one buffer: main channels, then the sidechain's. It gets
    // copies, so the host's input buffers stay untouched and in-place host buffers are safe.
    const auto fetch = [&] (uint32_t port, uint32_t channels, uint32_t firstWorkChannel)
    {
        for (uint32_t channel = 0; channel < channels; ++channel)
        {
            auto* destination = workBuffer.getWritePointer (static_cast<int> (firstWorkChannel + channel));

            if (const auto* source = hostInputChannel (processData, port, channel))
                juce::FloatVectorOperations::copy (destination, source + start, numSamples);
            else
                juce::FloatVectorOperations::clear (destination, numSamples);
        }
    };

    fetch (0, mainChannels, 0);

    // The sidechain bus stays enabled while active. When the host hands no sidechain buffer at
    // all, the bus carries the block's unprocessed main input: the key and the level the engine
    // sees are then those it derives from the main input when there is no sidechain bus.
    if (hostGivesPort (processData, 1))
    {
        fetch (1, sidechainChannels, mainChannels);
    }
    else
    {
        for (uint32_t channel = 0; channel < sidechainChannels; ++channel)
            juce::FloatVectorOperations::copy (workBuffer.getWritePointer (static_cast<int> (mainChannels + channel)),
                                               workBuffer.getReadPointer (static_cast<int> (juce::jmin (channel, mainChannels - 1))),
                                               numSamples);
    }

    juce::AudioBuffer<float> block (workBuffer.getArrayOfWritePointers(),
                                    static_cast<int> (mainChannels + sidechainChannels),
                                    numSamples);

    if (processor->isSuspended())
        block.clear();
    else
        processor->processBlock (block, midiBuffer);

    midiBuffer.clear();

    if (processData.audio_outputs == nullptr || processData.audio_outputs_count == 0)
        return;

    auto& output = processData.audio_outputs[0];

    if (output.data32 == nullptr)
        return;

    for (uint32_t channel = 0; channel < output.channel_count; ++channel)
    {
        auto* destination = output.data32[channel];

        if (destination == nullptr)
            continue;

        if (channel < mainChannels)
            juce::FloatVectorOperations::copy (destination + start, workBuffer.getReadPointer (static_cast<int> (channel)), numSamples);
        else
            juce::FloatVectorOperations::clear (destination + start, numSamples);
    }

    output.constant_mask = 0;
}

void ClapPluginInstance::flushParameters (const clap_input_events_t* in, const clap_output_events_t* out) noexcept
{
    if (processor == nullptr)
        return;

    const ClapParameterReporter::ScopedConsumer consumer;
    const RootFollower::ScopedHostBatch hostChanges (ours->getRootFollower());
    const uint32_t numEvents = eventCount (in);

    // A transport is left to process(), which brings one with every block: the play head is the
    // audio thread's, and a careless host's flush on its main thread may run during a process().
    for (uint32_t i = 0; i < numEvents; ++i)
        if (const auto* event = in->get (in, i); event != nullptr && event->type != clapabi::eventTransport)
            handleInputEvent (*event, 0);

    if (reporter != nullptr)
        reporter->emitPending (out, 0);
}
} // namespace kestrelwave::clapbridge
