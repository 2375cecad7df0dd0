/*
 * Runs the processor's audio path. processBlock reads the host transport, updates each band's DSP
 * once per block for the current root, then hands the buffer to processPiece in pieces no longer
 * than the prepared scratch size. Each piece copies the dry signal and the key sources. The five
 * bands then add EQ stages to one shared cascade and run their dynamic EQ and chain modules, after
 * which the cascade is flushed and a single-solo band-pass, the master makeup and the dry/wet mix
 * follow.
 */
#include "engine/BandModules.h"
#include "engine/KestrelwaveAudioProcessor.h"
#include "engine/RootNote.h"

namespace kestrelwave
{
namespace
{
// 1/sqrt(2) is used on both encode and decode, so a round trip restores the input: L = 1, R = 0
// gives mid = side = 0.7071, which decodes back to 1 and 0.
constexpr float midSideScale = 0.70710677f;
constexpr double defaultTempo = 120.0;

void copyChannels (juce::AudioBuffer<float>& destination, const juce::AudioBuffer<float>& source,
                   int firstSourceChannel, int channels, int startSample, int numSamples) noexcept
{
    // Destination channels start at sample 0, so a piece always lands at the start of the scratch
    // buffer, whatever its offset in the host buffer.
    for (int channel = 0; channel < channels; ++channel)
        destination.copyFrom (channel, 0, source, firstSourceChannel + channel, startSample, numSamples);
}

// Writes mid (channel 0) and side (channel 1) of the main block into the scratch buffer.
void encodeMidSide (const juce::dsp::AudioBlock<float>& main, juce::AudioBuffer<float>& midSide) noexcept
{
    const auto numSamples = static_cast<int> (main.getNumSamples());
    auto* mid = midSide.getWritePointer (0);
    auto* side = midSide.getWritePointer (1);

    if (main.getNumChannels() >= 2)
    {
        const auto* left = main.getChannelPointer (0);
        const auto* right = main.getChannelPointer (1);

        for (int i = 0; i < numSamples; ++i)
        {
            mid[i] = (left[i] + right[i]) * midSideScale;
            side[i] = (left[i] - right[i]) * midSideScale;
        }
    }
    else
    {
        // Mono is doubled into mid so that decodeMidSide's single output, (mid + side) * 0.7071,
        // gives the input back unchanged.
        const auto* mono = main.getChannelPointer (0);

        for (int i = 0; i < numSamples; ++i)
        {
            mid[i] = (mono[i] + mono[i]) * midSideScale;
            side[i] = 0.0f;
        }
    }
}

// Whether the band's dynamic EQ and chain slots leave its signal alone in this block, judged by
// the same enable rules the modules apply. `namesLimiter` tells whether a slot names the limiter,
// whose read-out a switched-off limiter still clears.
bool chainLeavesSignalAlone (const BandParameterPointers& params, bool& namesLimiter) noexcept
{
    namesLimiter = false;

    // An enabled dynamic EQ always counts as touching the signal, whatever its other settings.
    if (readSwitch (params.dynEqEnabled))
        return false;

    for (int slot = 0; slot < 4; ++slot)
    {
        // A missing or non-finite slot falls back to its own index, so the default order is
        // saturation, compressor, limiter, sidechain.
        switch (static_cast<ChainModule> (readChoice (params.chainSlot (slot), slot, 3)))
        {
            case ChainModule::saturation: if (readRaw (params.saturation, 0.0f) >= 0.001f) return false; break;
            case ChainModule::compressor: if (readSwitch (params.compEnabled)) return false; break;
            // Only a switched-off limiter sets namesLimiter; an enabled one has already returned.
            case ChainModule::limiter:    if (readSwitch (params.limEnabled)) return false; namesLimiter = true; break;
            case ChainModule::sidechain:  if (readSwitch (params.scEnabled)) return false; break;
            default: break;
        }
    }

    return true;
}

// The channel pointers of a block (at most two).
struct ChannelPointers
{
    explicit ChannelPointers (const juce::dsp::AudioBlock<float>& block) noexcept
        : count (juce::jmin (2, static_cast<int> (block.getNumChannels()))),
          samples (static_cast<int> (block.getNumSamples()))
    {
        for (int channel = 0; channel < count; ++channel)
            pointers[static_cast<size_t> (channel)] = block.getChannelPointer (static_cast<size_t> (channel));
    }

    std::array<float*, 2> pointers {};
    int count;
    int samples;
};

void runCascade (BandEqCascade& cascade, const juce::dsp::AudioBlock<float>& block) noexcept
{
    const ChannelPointers channels (block);
    cascade.run (channels.pointers.data(), channels.count, channels.samples);
}

void decodeMidSide (const juce::AudioBuffer<float>& midSide, const juce::dsp::AudioBlock<float>& main) noexcept
{
    const auto numSamples = static_cast<int> (main.getNumSamples());
    const auto* mid = midSide.getReadPointer (0);
    const auto* side = midSide.getReadPointer (1);

    if (main.getNumChannels() >= 2)
    {
        auto* left = main.getChannelPointer (0);
        auto* right = main.getChannelPointer (1);

        for (int i = 0; i < numSamples; ++i)
        {
            left[i] = (mid[i] + side[i]) * midSideScale;
            right[i] = (mid[i] - side[i]) * midSideScale;
        }
    }
    else
    {
        auto* mono = main.getChannelPointer (0);

        for (int i = 0; i < numSamples; ++i)
            mono[i] = (mid[i] + side[i]) * midSideScale;
    }
}
} // namespace

void KestrelwaveAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    // Until prepareToPlay has finished, the output is silence; hasBeenCleared avoids clearing a
    // buffer the host already zeroed.
    if (! prepared.load())
    {
        if (! buffer.hasBeenCleared())
            buffer.clear();
        return;
    }

    const auto mainChannels = juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels());
    const auto numSamples = buffer.getNumSamples();

    if (mainChannels <= 0 || numSamples <= 0)
        return;

    double tempo = defaultTempo;
    bool playing = false;
    // Tempo and play state are read even when bypassed, so the root follower always knows whether
    // the host is playing.
    readHostTransport (tempo, playing);
    rootFollower->setHostPlaying (playing);

    // Bypass leaves the buffer untouched but still feeds the meters and the analyser.
    if (readSwitch (globalBypassParam))
    {
        updateOutputMeters (buffer, mainChannels);
        pushAnalyserSamples (buffer);
        return;
    }

    // One root for the whole block: every band is heard as the root follower places it for it.
    const int root = rootNoteParam != nullptr ? rootNoteFromValue (rootNoteParam->load()) : 0;

    // Band DSP is refreshed once here, not per piece, so every piece of a long block uses the same
    // settings.
    for (int band = 0; band < numBands; ++band)
        updateBandDsp (band, root);

    // The scratch buffers hold the block size given to prepareToPlay: a longer block is
    // processed in pieces of at most that size.
    const auto pieceLength = dryBuffer.getNumSamples();

    if (pieceLength <= 0)
        return;

    // With a prepared size of 512, a 1200-sample block runs as pieces of 512, 512 and 176.
    for (int start = 0; start < numSamples; start += pieceLength)
        processPiece (buffer, mainChannels, start, juce::jmin (pieceLength, numSamples - start), tempo);

    updateOutputMeters (buffer, mainChannels);
    pushAnalyserSamples (buffer);
}

void KestrelwaveAudioProcessor::readHostTransport (double& tempo, bool& playing) const noexcept
{
    tempo = defaultTempo;
    playing = false;

    if (auto* head = getPlayHead())
    {
        if (const auto position = head->getPosition())
        {
            playing = position->getIsPlaying();

            if (const auto bpm = position->getBpm())
                tempo = *bpm < 20.0 ? 20.0 : juce::jmin (*bpm, 400.0);
        }
    }
}

void KestrelwaveAudioProcessor::processPiece (juce::AudioBuffer<float>& buffer, int mainChannels,
                                              int startSample, int numSamples, double tempo) noexcept
{
    const auto fs = sampleRate.load();
    const auto stereoChannels = juce::jmin (2, mainChannels);
    // The block covers only the main channels and this piece's samples, so band processing never
    // sees extra input channels or samples outside the piece.
    const auto mainBlock = juce::dsp::AudioBlock<float> (buffer)
                               .getSubsetChannelBlock (0, static_cast<size_t> (mainChannels))
                               .getSubBlock (static_cast<size_t> (startSample), static_cast<size_t> (numSamples));

    auto anySolo = false;
    auto soloCount = 0;
    auto soloBand = 0;
    auto anySidechain = false;

    for (int band = 0; band < numBands; ++band)
    {
        const auto& params = bandParams[static_cast<size_t> (band)];

        // soloBand ends up as the last soloed band; it is used only when exactly one band is
        // soloed.
        if (readSwitch (params.solo))
        {
            anySolo = true;
            ++soloCount;
            soloBand = band;
        }

        anySidechain = anySidechain || readSwitch (params.scEnabled);
    }

    const auto wet = readRaw (masterDryWetParam, 1.0f);
    // A wet level of 0.999 or more skips both the dry copy and the mix.
    const auto mixDry = wet < 0.999f;

    if (mixDry)
        copyChannels (dryBuffer, buffer, 0, stereoChannels, startSample, numSamples);

    BandBlockContext context;
    context.sampleRate = fs;
    context.tempo = tempo;
    context.keyBuffer = &keyBuffer;
    context.keyChannels = stereoChannels;

    // The key source is a copy of the input taken before any band changes it, made only when some
    // band's sidechain is on.
    if (anySidechain)
    {
        copyChannels (inputCopyBuffer, buffer, 0, stereoChannels, startSample, numSamples);
        context.keySource = &inputCopyBuffer;
        context.keySourceChannels = stereoChannels;
    }

    // A second input bus with channels replaces that key source, even when no band enables its
    // sidechain.
    if (getBusCount (true) >= 2)
    {
        const auto busChannels = getChannelCountOfBus (true, 1);
        const auto firstChannel = getChannelIndexInProcessBlockBuffer (true, 1, 0);
        // Channels are limited to what the buffer holds from the bus's first channel on: a stereo
        // bus starting at channel 2 of a three-channel buffer yields one.
        const auto channels = juce::jmin (2, busChannels, buffer.getNumChannels() - firstChannel);

        if (busChannels > 0 && channels > 0)
        {
            copyChannels (sidechainBuffer, buffer, firstChannel, channels, startSample, numSamples);
            context.keySource = &sidechainBuffer;
            context.keySourceChannels = channels;
        }
    }

    // One cascade serves every band of the piece; stages a band adds stay queued until a later
    // band or the end of the piece runs it.
    BandEqCascade cascade;

    for (int band = 0; band < numBands; ++band)
        processBand (band, mainBlock, anySolo, context, cascade);

    runCascade (cascade, mainBlock);

    // With two or more bands soloed, the other bands are only muted in processBand; no band-pass
    // is applied.
    if (anySolo && soloCount == 1)
        applySoloBandPass (soloBand, mainBlock, fs);

    if (masterMakeupParam != nullptr)
    {
        // x * gain, as juce::dsp::Gain computes it without a ramp.
        masterGain.setGainDecibels (masterMakeupParam->load());
        // masterMakeupParam is in decibels: 6 dB multiplies the piece by about 1.995.
        mainBlock.multiplyBy (masterGain.getGainLinear());
    }

    if (mixDry)
    {
        for (int channel = 0; channel < stereoChannels; ++channel)
        {
            auto* processed = mainBlock.getChannelPointer (static_cast<size_t> (channel));
            const auto* dry = dryBuffer.getReadPointer (channel);

            // This is a linear crossfade over the first two channels only: wet 0.25 with dry 1 and
            // processed 0 gives 0.75.
            for (int i = 0; i < numSamples; ++i)
                processed[i] = (1.0f - wet) * dry[i] + wet * processed[i];
        }
    }
}

void KestrelwaveAudioProcessor::processBand (int band, const juce::dsp::AudioBlock<float>& mainBlock, bool anySolo,
                                             const BandBlockContext& context, BandEqCascade& cascade) noexcept
{
    const auto index = static_cast<size_t> (band);
    const auto& params = bandParams[index];
    auto& state = bandStates[index];

    // A disabled band, or one muted by another band's solo, adds no EQ stage and zeroes its
    // read-outs.
    if (! readSwitch (params.enabled) || (anySolo && ! readSwitch (params.solo)))
    {
        state.limiterReductionDb = 0.0f;
        state.dynEqReductionDb = 0.0f;
        limiterGainReductionDb[index].store (0.0f);
        dynEqGainReductionDb[index].store (0.0f);
        return;
    }

    const auto numSamples = mainBlock.getNumSamples();
    const auto midSideMode = readChoice (params.msMode, 0, 2);
    const auto mode = readChoice (params.mode, 3, 3);
    // Shelf and bell run the first stage only; the pass modes run the whole cascade and then the
    // band's output level.
    const auto passMode = mode == static_cast<int> (BandFilterMode::highPass) || mode == static_cast<int> (BandFilterMode::lowPass);
    // An unprepared band skips its EQ stages but still runs its dynamic EQ and chain modules.
    const auto runsEq = state.prepared && numSamples > 0;
    auto bandBlock = mainBlock;

    if (midSideMode == static_cast<int> (MidSideMode::stereo))
    {
        if (runsEq)
            cascade.addBand (state, passMode, static_cast<int> (mainBlock.getNumChannels()));

        // Nothing after the EQ touches the signal: the stages wait for the next band's.
        auto namesLimiter = false;

        // The early return leaves this band's stages queued in the cascade. The limiter read-out
        // is kept unless a slot names the switched-off limiter, in which case it is cleared.
        if (state.prepared && chainLeavesSignalAlone (params, namesLimiter))
        {
            state.dynEqReductionDb = 0.0f;
            dynEqGainReductionDb[index].store (0.0f);

            if (namesLimiter)
                state.limiterReductionDb = 0.0f;

            limiterGainReductionDb[index].store (state.limiterReductionDb);
            return;
        }

        // Queued stages, this band's included, must be applied before the dynamic EQ and the chain
        // modules read the signal.
        runCascade (cascade, mainBlock);
    }
    else
    {
        // Mid/side rebuilds both channels from the main block as earlier bands left it.
        runCascade (cascade, mainBlock);
        // Mid/side mode 1 processes channel 0 (mid) and mode 2 processes channel 1 (side); the
        // other channel is only carried through to the decode.
        encodeMidSide (mainBlock, midSideBuffer);
        bandBlock = juce::dsp::AudioBlock<float> (midSideBuffer)
                        .getSingleChannelBlock (static_cast<size_t> (midSideMode - 1))
                        .getSubBlock (0, numSamples);

        if (runsEq)
        {
            cascade.addBand (state, passMode, 1);
            runCascade (cascade, bandBlock);
        }
    }

    processDynamicEq (state, params, bandBlock, context.sampleRate);
    dynEqGainReductionDb[index].store (state.dynEqReductionDb);

    for (int slot = 0; slot < 4; ++slot)
        processChainModule (static_cast<ChainModule> (readChoice (params.chainSlot (slot), slot, 3)), state, params, bandBlock, context);

    if (midSideMode != static_cast<int> (MidSideMode::stereo))
        decodeMidSide (midSideBuffer, mainBlock);

    limiterGainReductionDb[index].store (state.limiterReductionDb);
}

void KestrelwaveAudioProcessor::applySoloBandPass (int band, const juce::dsp::AudioBlock<float>& mainBlock, double fs) noexcept
{
    const auto index = static_cast<size_t> (band);
    auto low = static_cast<double> (soloLowHz[index].load());
    const auto high = static_cast<double> (soloHighHz[index].load());
    auto centre = 0.0;
    auto width = 0.0;

    // The stored range is used only when it is ordered, positive and reaches above 20 Hz;
    // otherwise the filters centre on the band frequency with the band's own width.
    if (high > low && low > 0.0 && high > 20.0)
    {
        // A lower edge below 20 Hz is drawn at the curve's left border: the high-pass sits
        // there too, instead of the whole range falling back to the band frequency. The filters
        // then sit on the edges whenever the range spans half an octave or more.
        low = juce::jmax (low, 20.0);
        centre = std::sqrt (low * high);
        // For 10..160 Hz, low becomes 20, the centre is sqrt(20 * 160) = 56.6 Hz and the width is
        // log2(8) = 3 octaves; a 100..120 Hz range's 0.26 octaves is raised to 0.5.
        width = juce::jmax (std::log2 (high / low), 0.5);
    }
    else
    {
        centre = static_cast<double> (bandStates[index].frequencyHz);
        width = getBandWidthOctaves (band);
    }

    auto& state = bandStates[index];
    updateSoloFilters (state, fs, centre, width);

    if (state.soloFiltersReady && mainBlock.getNumSamples() > 0)
    {
        IirStage* const soloFilters[] { &state.soloHighPass, &state.soloLowPass };
        IirStage::processSeries (soloFilters, 2, mainBlock);
    }
}

void KestrelwaveAudioProcessor::updateBandDsp (int band, int root) noexcept
{
    const auto index = static_cast<size_t> (band);
    // The root follower supplies the frequency for this band and root, which is passed with the
    // sample rate to the shared per-band update.
    kestrelwave::updateBandDsp (bandStates[index], bandCaches[index], bandParams[index], band, sampleRate.load(), rootFollower->bandFrequency (band, root));
}
} // namespace kestrelwave
