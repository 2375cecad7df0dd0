/*
 * Sets up the processor's lifetime and its parameter plumbing: a stereo main bus with an optional
 * sidechain, a state tree rebuilt in parameter order, raw parameter atomics cached for the audio
 * thread, and a root follower tied to the root-note and Anti-Key parameters. The constructor needs
 * the tree state before it caches pointers, and the pointers before it builds the follower. The
 * destructor stops follow-ups before it removes listeners. prepareToPlay resets the meters, the
 * analyser and every band's DSP, sizes the scratch buffers and only then sets prepared;
 * releaseResources clears it. The band getters clamp the cached values and fall back to each
 * band's octave C.
 */
#include "engine/KestrelwaveAudioProcessor.h"

#include "engine/RootNote.h"
#include "engine/SupportLog.h"

#include <cmath>

namespace kestrelwave
{
namespace
{
// Initial solo-range edges: 20 * 1000^x Hz, per band (low, high).
constexpr std::array<std::array<float, 2>, numBands> initialSoloExponents { {
    { 0.15f, 0.44f },
    { 0.46f, 0.62f },
    { 0.64f, 0.76f },
    { 0.10f, 0.38f },
    { 0.20f, 0.75f },
} };

// Maps an exponent in 0..1 onto 20 Hz..20 kHz on a log scale. For example, 0.15 gives 20 *
// 1000^0.15 ≈ 20 * 2.82 ≈ 56 Hz, and 1.0 gives 20000 Hz.
float soloEdgeHz (float exponent)
{
    return 20.0f * std::pow (1000.0f, exponent);
}

// The buffers always have two channels, whatever the bus layout.
void sizeScratchBuffer (juce::AudioBuffer<float>& buffer, int samplesPerBlock)
{
    // A buffer that already has the right shape returns here, so it is neither reallocated nor
    // cleared.
    if (buffer.getNumChannels() == 2 && buffer.getNumSamples() == samplesPerBlock)
        return;

    buffer.setSize (2, samplesPerBlock, false, true, true);
    buffer.clear();
}
} // namespace

// The sidechain is declared stereo but disabled by default, so it carries audio only when a host
// enables it.
juce::AudioProcessor::BusesProperties KestrelwaveAudioProcessor::makeBusesProperties()
{
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withInput ("Sidechain", juce::AudioChannelSet::stereo(), false)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
}

// The member order puts undoManager before apvts, so the undo manager exists when the tree state
// takes its address.
KestrelwaveAudioProcessor::KestrelwaveAudioProcessor()
    : juce::AudioProcessor (makeBusesProperties()),
      apvts (*this, &undoManager, stateType, createParameterLayout())
{
    // This runs before any listener is attached, so replacing the state triggers none of this
    // processor's callbacks.
    installHostOrderedStateTree();

    for (auto& value : limiterGainReductionDb)
        value.store (0.0f);
    for (auto& value : dynEqGainReductionDb)
        value.store (0.0f);
    for (auto& value : outputPeak)
        value.store (0.0f);
    // The RMS readouts start at -70 dB, the silence level, rather than at 0 dB.
    for (auto& value : outputRmsDb)
        value.store (-70.0f);

    // A zero ramp makes every gain change take effect at once.
    masterGain.setRampDurationSeconds (0.0);

    for (size_t band = 0; band < numBands; ++band)
    {
        soloLowHz[band].store (soloEdgeHz (initialSoloExponents[band][0]));
        soloHighHz[band].store (soloEdgeHz (initialSoloExponents[band][1]));
    }

    // Slots are reset first, so a slot whose ID lookup fails keeps its default state rather than
    // stale data.
    clearBandParameterPointers();
    cacheParameterPointers();
    // The follower is built after the pointers are cached, because it works through this
    // processor.
    rootFollower = std::make_unique<RootFollower> (*this);

    for (const auto* id : { ids::rootNote, ids::antiKeyEnabled, ids::antiKeyMinorMode })
        apvts.addParameterListener (id, this);

    apvts.state.addListener (this);

    logLoadBanner (wrapperTypeName (static_cast<int> (wrapperType)));
}

// The order matters. Follow-ups are stopped first, then the listeners are removed, and only then
// is the follower freed.
KestrelwaveAudioProcessor::~KestrelwaveAudioProcessor()
{
    // The follow-up of a host's change is finished or never starts: it uses what goes below.
    rootFollower->stopFollowUps();
    apvts.state.removeListener (this);

    for (const auto* id : { ids::rootNote, ids::antiKeyEnabled, ids::antiKeyMinorMode })
        apvts.removeParameterListener (id, this);

    rootFollower.reset();
    prepared.store (false);
}

// JUCE builds the state tree with its PARAM children sorted by ID; hosts, files and the rest of
// the product expect them in host order, so the tree is rebuilt once, before anyone sees it.
void KestrelwaveAudioProcessor::installHostOrderedStateTree()
{
    // getParameters yields the layout's order: the globals, then each band's rows. That order
    // becomes the order of the children.
    juce::ValueTree tree (stateType);

    for (auto* parameter : getParameters())
    {
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            juce::ValueTree child ("PARAM");
            child.setProperty ("id", ranged->paramID, nullptr);

            // A parameter with no raw value atomic gets an entry with an id only.
            if (auto* raw = apvts.getRawParameterValue (ranged->paramID))
                child.setProperty ("value", raw->load(), nullptr);

            tree.appendChild (child, nullptr);
        }
    }

    apvts.replaceState (tree); // under the tree state's lock: its timer may already be running
}

// Every band's pointer set goes back to its default-constructed state.
void KestrelwaveAudioProcessor::clearBandParameterPointers() noexcept
{
    for (auto& band : bandParams)
        band = BandParameterPointers {};
}

void KestrelwaveAudioProcessor::cacheParameterPointers()
{
    rootNoteParam = apvts.getRawParameterValue (ids::rootNote);
    antiKeyEnabledParam = apvts.getRawParameterValue (ids::antiKeyEnabled);
    antiKeyMinorModeParam = apvts.getRawParameterValue (ids::antiKeyMinorMode);
    globalBypassParam = apvts.getRawParameterValue (ids::globalBypass);
    masterMakeupParam = apvts.getRawParameterValue (ids::masterMakeup);
    masterDryWetParam = apvts.getRawParameterValue (ids::masterDryWet);
    masterOutputTrimParam = apvts.getRawParameterValue (ids::masterOutputTrim);

    // Each band is paired with each slot. For example, band 2 and the "FreqHz" slot store the
    // atomic of "band2FreqHz" in bandParams[2].freqHz.
    for (int band = 0; band < numBands; ++band)
        for (const auto& slot : bandPointerSlots)
            bandParams[static_cast<size_t> (band)].*(slot.member) = apvts.getRawParameterValue (bandParameterId (band, slot.suffix));
}

juce::String KestrelwaveAudioProcessor::wrapperTypeName (int wrapperTypeValue)
{
    static constexpr std::array<const char*, 9> names { "Undefined", "VST", "VST3", "AU", "AUv3", "AAX", "Standalone", "Unity", "LV2" };

    // The names are indexed by the wrapper type's integer value; anything outside 0..8 gives an
    // empty string.
    if (wrapperTypeValue < 0 || wrapperTypeValue >= static_cast<int> (names.size()))
        return {};

    return names[static_cast<size_t> (wrapperTypeValue)];
}

//==============================================================================
const juce::String KestrelwaveAudioProcessor::getName() const { return "Kestrelwave"; }
double KestrelwaveAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool KestrelwaveAudioProcessor::acceptsMidi() const { return false; }
bool KestrelwaveAudioProcessor::producesMidi() const { return false; }
bool KestrelwaveAudioProcessor::hasEditor() const { return true; }
int KestrelwaveAudioProcessor::getNumPrograms() { return 1; }
int KestrelwaveAudioProcessor::getCurrentProgram() { return 0; }
void KestrelwaveAudioProcessor::setCurrentProgram (int) {}
const juce::String KestrelwaveAudioProcessor::getProgramName (int) { return "Default"; }
void KestrelwaveAudioProcessor::changeProgramName (int, const juce::String&) {}

// The main output must be mono or stereo, and the main input must match it. A sidechain that is
// absent or disabled is accepted; otherwise it must be mono or stereo. So stereo in and out with a
// mono sidechain passes, while mono out with stereo in fails.
bool KestrelwaveAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto mainOutput = layouts.getMainOutputChannelSet();

    if (mainOutput != juce::AudioChannelSet::mono() && mainOutput != juce::AudioChannelSet::stereo())
        return false;

    if (layouts.getMainInputChannelSet() != mainOutput)
        return false;

    // A layout with no second input bus has no sidechain to check.
    if (layouts.inputBuses.size() < 2)
        return true;

    const auto sidechain = layouts.getChannelSet (true, 1);

    if (sidechain.size() == 0)
        return true;

    return sidechain == juce::AudioChannelSet::mono() || sidechain == juce::AudioChannelSet::stereo();
}

//==============================================================================
void KestrelwaveAudioProcessor::prepareToPlay (double newSampleRate, int samplesPerBlock)
{
    // prepared drops first, so the audio thread sees an unprepared processor while the reset runs.
    prepared.store (false);

    // A zero or negative rate, or an empty block, leaves the processor unprepared and changes
    // nothing more.
    if (newSampleRate <= 0.0 || samplesPerBlock < 1)
        return;

    sampleRate.store (newSampleRate);

    // Every cache is marked stale, so the next update applies the band settings again.
    for (auto& cache : bandCaches)
        cache.markNotApplied();

    analyserFifoIndex = 0;
    analyserFifo.fill (0.0f);
    fftData.fill (0.0f);

    rmsSumLeft = rmsSumRight = 0.0;
    rmsSampleCount = 0;
    // The RMS window is 0.4 seconds, which is 19200 samples at 48 kHz.
    rmsWindowSamples = juce::roundToInt (0.4 * newSampleRate);

    for (auto& value : limiterGainReductionDb)
        value.store (0.0f);
    for (auto& value : dynEqGainReductionDb)
        value.store (0.0f);

    // The channel count is at least 1, even when the output has no channels.
    const juce::dsp::ProcessSpec spec { newSampleRate,
                                        static_cast<juce::uint32> (samplesPerBlock),
                                        static_cast<juce::uint32> (juce::jmax (1, getTotalNumOutputChannels())) };

    // The root falls back to note 0 when the root-note parameter was not found.
    const int root = rootNoteParam != nullptr ? rootNoteFromValue (rootNoteParam->load()) : 0;

    for (int band = 0; band < numBands; ++band)
    {
        // Each band is prepared and then configured at once for the current root.
        prepareBandDsp (bandStates[static_cast<size_t> (band)], spec);
        updateBandDsp (band, root);
    }

    masterGain.prepare (spec);
    masterGain.setGainLinear (1.0f);

    for (auto* buffer : { &midSideBuffer, &inputCopyBuffer, &keyBuffer, &dryBuffer, &sidechainBuffer })
        sizeScratchBuffer (*buffer, samplesPerBlock);

    prepared.store (true);

    // A VST3 host has its controller again: what waited for it follows now.
    if (wrapperType == wrapperType_VST3)
        rootFollower->releaseFollowUps();
}

void KestrelwaveAudioProcessor::releaseResources()
{
    // JUCE's VST3 controller takes the values the follow-up reports, and a host tears it down
    // after deactivating the component: no follow-up reaches it until the host activates again
    // (it would see nothing before its next block anyway).
    if (wrapperType == wrapperType_VST3)
        rootFollower->holdFollowUps();

    // Clearing this before the band DSP is released tells readers that the state is no longer
    // usable.
    prepared.store (false);

    for (auto& state : bandStates)
        releaseBandDsp (state);
}

//==============================================================================
double KestrelwaveAudioProcessor::getBandFrequency (int band) const noexcept
{
    // An out-of-range band gets the lowest fallback, note 0 in octave 1.
    if (band < 0 || band >= numBands)
        return noteToFrequency (0, 1);

    // A value that is no number (which a clamp lets through) counts as a missing one.
    const auto fallback = noteToFrequency (0, band + 1);
    return juce::jlimit (20.0, 20000.0, static_cast<double> (readRaw (bandParams[static_cast<size_t> (band)].freqHz, static_cast<float> (fallback))));
}

// Reads the current root and lets the follower say where the band sits for that root.
double KestrelwaveAudioProcessor::bandFrequencyAsHeard (int band) const noexcept
{
    const int root = rootNoteParam != nullptr ? rootNoteFromValue (rootNoteParam->load()) : 0;
    return rootFollower->bandFrequency (band, root);
}

// An out-of-range band gets the 2-octave default.
double KestrelwaveAudioProcessor::getBandWidthOctaves (int band) const noexcept
{
    if (band < 0 || band >= numBands)
        return 2.0;

    return juce::jlimit (0.5, 4.0, static_cast<double> (readRaw (bandParams[static_cast<size_t> (band)].soloWidth, 2.0f)));
}
} // namespace kestrelwave

// The plug-in entry hook that every wrapper calls.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // Ownership of the new processor passes to the calling wrapper.
    return new kestrelwave::KestrelwaveAudioProcessor();
}
