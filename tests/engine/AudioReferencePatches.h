/*
 * Builds a table of reference patches and runs each one through a fresh processor to fingerprint
 * how the engine behaves. runReferencePatch prepares the processor through preparePatch, then
 * works through the fixed list of block sizes. Before each block it calls the patch's automate
 * hook, fills a buffer with seeded swelling noise and processes it in place. It then folds the
 * main output channels and the per-band and output meter read-outs into two FNV-1a hashes, and
 * keeps the last sample of the first blocks as probes. Input, seed and block sizes are fixed, so
 * the ReferenceResult depends only on the patch and the engine and can be compared with a
 * RecordedReference.
 */
#pragma once

// A table of patches run on fixed pseudo-random input in blocks of varying size. The equivalence
// test compares what the engine gives today with outputs recorded from the engine before its
// audio path was reworked for speed (tests/engine/data/AudioReference.h).
#include "AudioTestSupport.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace kestrelwave::testing
{
// One case: a name, a setUp hook, an optional per-block automate hook, the bus layout, sample
// rate, prepared block size and tempo. makeReferencePatches fills these fields by position, so
// their order is part of every table entry.
struct ReferencePatch
{
    std::string name;
    // Runs once, from preparePatch, after the layout and play head are set and before
    // prepareToPlay. It is called without a check, so every patch must supply one.
    std::function<void (KestrelwaveAudioProcessor&)> setUp;
    // Called before every block (block index), for patches whose parameters move.
    std::function<void (KestrelwaveAudioProcessor&, int)> automate {};
    juce::AudioChannelSet main = juce::AudioChannelSet::stereo();
    // A disabled set is still added by makeLayout as the second input bus, but it contributes no
    // channels to the run's buffer, because its size is 0.
    juce::AudioChannelSet sidechain = juce::AudioChannelSet::disabled();
    double sampleRate = 48000.0;
    int maximumBlockSize = 512;
    // Negative values also leave the processor without a play head, since only a tempo above zero
    // attaches one.
    double tempo = 0.0; // 0: no play head
};

// What one run leaves: a hash over every output sample's bits, a hash over the read-outs after
// every block, and a few output samples to show how far a changed run is off.
struct ReferenceResult
{
    // Also the number of blocks whose last channel-0 sample is kept. The block list has fourteen
    // blocks, so every probe slot gets filled.
    static constexpr int numProbes = 8;

    // Both hashes start from the FNV-1a offset basis inside Fnv1a, not from these zeros, which
    // runReferencePatch overwrites at the end.
    std::uint64_t outputHash = 0;
    std::uint64_t readOutHash = 0;
    std::array<float, numProbes> probes {};
};

// Pairs a patch name with the same three values as ReferenceResult, holding the same number of
// probes, as plain members for a table of recorded results.
struct RecordedReference
{
    const char* name;
    std::uint64_t outputHash;
    std::uint64_t readOutHash;
    std::array<float, ReferenceResult::numProbes> probes;
};

// Blocks of varying size, some longer than the prepared size, 12000 samples in all: the analyser
// completes frames inside blocks and the 1/16 pump wraps twice at 120 bpm.
inline const std::vector<int>& referenceBlockSizes()
{
    // Fourteen blocks: 512 + 64 + 1 + 511 + 1024 + 37 + 2048 + 256 + 100 + 512 + 3000 + 7 + 1928 +
    // 2000 = 12000. Noise is drawn block by block, so changing any size changes the noise that
    // later samples receive and every recorded hash.
    static const std::vector<int> sizes { 512, 64, 1, 511, 1024, 37, 2048, 256, 100, 512, 3000, 7, 1928, 2000 };
    return sizes;
}

// 64-bit FNV-1a over the raw bit patterns of floats: each float adds its four bytes, lowest first,
// each XORed in and multiplied by the FNV prime. Hashing bits rather than values makes +0 and -0,
// or NaNs with different payloads, hash differently, so any bit change shows. The bytes are taken
// by shifts, so the result does not depend on the host's byte order.
class Fnv1a
{
public:
    void add (float value) noexcept
    {
        std::uint32_t bits;
        // Reads the float's representation into an integer without an aliasing cast.
        std::memcpy (&bits, &value, sizeof (bits));

        for (int byte = 0; byte < 4; ++byte)
        {
            hash ^= (bits >> (8 * byte)) & 0xffu;
            hash *= 0x100000001b3ull;
        }
    }

    std::uint64_t get() const noexcept { return hash; }

private:
    std::uint64_t hash = 0xcbf29ce484222325ull;
};

// Noise whose level swells and falls (so that the dynamics move), independent per channel; the
// sidechain channels get their own noise.
inline void fillReferenceInput (juce::AudioBuffer<float>& buffer, juce::Random& random, long long firstSample)
{
    // Noise is drawn channel by channel, then sample by sample, within each block. The value a
    // given sample gets therefore depends on the channel count and the block sizes as well as the
    // seed.
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto t = static_cast<double> (firstSample + i) / 48000.0;
            // The level 0.05 + 0.85·sin²(π(9t + 0.3·channel)) runs between 0.05 and 0.9 and peaks
            // nine times a second, with a period of 1/9 s or about 5333 samples. Each channel is
            // shifted by 0.3 of a period from the one before. t comes from the absolute sample
            // index at a fixed 48000, so the envelope continues across blocks and is the same for
            // the 44.1 kHz patch.
            const auto level = 0.05 + 0.85 * std::pow (std::sin (juce::MathConstants<double>::pi * (t * 9.0 + 0.3 * channel)), 2.0);
            buffer.setSample (channel, i, static_cast<float> (level) * (random.nextFloat() * 2.0f - 1.0f));
        }
    }
}

// Lays out, sets up and prepares a processor for the patch; the play head must outlive it.
inline void preparePatch (KestrelwaveAudioProcessor& p, const ReferencePatch& patch, FakePlayHead& playHead)
{
    // jassert vanishes in release builds, and ignoreUnused keeps the otherwise unused result from
    // raising a warning there.
    const auto layoutAccepted = p.setBusesLayout (makeLayout (patch.main, patch.sidechain));
    jassert (layoutAccepted);
    juce::ignoreUnused (layoutAccepted);

    if (patch.tempo > 0.0)
        p.setPlayHead (&playHead);

    patch.setUp (p);
    p.prepareToPlay (patch.sampleRate, patch.maximumBlockSize);
}

inline ReferenceResult runReferencePatch (const ReferencePatch& patch)
{
    // playHead is declared after p and so is destroyed first. That is why the play head is
    // detached before returning: p is never left holding a pointer to a destroyed object.
    KestrelwaveAudioProcessor p;
    FakePlayHead playHead (patch.tempo);
    preparePatch (p, patch, playHead);

    // AudioChannelSet::size() is the channel count: stereo 2, mono 1, disabled 0. The buffer holds
    // the main channels first, then the sidechain ones, for example four for stereo with a stereo
    // sidechain.
    const auto mainChannels = patch.main.size();
    const auto channels = mainChannels + patch.sidechain.size();
    // The same fixed seed serves every patch, so each run sees the same random stream.
    juce::Random random (20240611);
    Fnv1a output, readOuts;
    ReferenceResult result;
    long long position = 0;
    auto probe = 0;

    // With this list, the probes are the outputs at samples 511, 575, 576, 1087, 2111, 2148, 4196
    // and 4452.
    const auto& sizes = referenceBlockSizes();
    for (size_t block = 0; block < sizes.size(); ++block)
    {
        // Automation runs before the block is filled and processed, so block n is processed with
        // the values set for n.
        if (patch.automate)
            patch.automate (p, static_cast<int> (block));

        juce::AudioBuffer<float> buffer (channels, sizes[block]);
        fillReferenceInput (buffer, random, position);
        process (p, buffer);

        // Processing is in place, so the buffer now holds the output. Only the main channels are
        // hashed, in block, channel, sample order; sidechain channels never enter the hash.
        for (int channel = 0; channel < mainChannels; ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                output.add (buffer.getSample (channel, i));

        // Probes: the last sample of channel 0 in the first eight blocks.
        if (probe < ReferenceResult::numProbes)
            result.probes[static_cast<size_t> (probe++)] = buffer.getSample (0, buffer.getNumSamples() - 1);

        // Meters are read once per block, after processing. A change in when or how they update
        // alters readOutHash even if the audio is unchanged. Both output sides are read for mono
        // layouts too.
        for (int band = 0; band < numBands; ++band)
        {
            readOuts.add (p.limiterGainReductionDb[static_cast<size_t> (band)].load());
            readOuts.add (p.dynEqGainReductionDb[static_cast<size_t> (band)].load());
        }

        for (size_t side = 0; side < 2; ++side)
        {
            readOuts.add (p.outputPeak[side].load());
            readOuts.add (p.outputRmsDb[side].load());
        }

        // The absolute index of the next block's first sample, which keeps the input envelope
        // continuous.
        position += sizes[block];
    }

    // Detaches the play head while it still exists; see the note on the locals above.
    p.setPlayHead (nullptr);
    result.outputHash = output.get();
    result.readOutHash = readOuts.get();
    return result;
}

inline void setEveryBand (KestrelwaveAudioProcessor& p, const char* suffix, float value)
{
    for (int band = 0; band < numBands; ++band)
        setBandParameter (p, band, suffix, value);
}

inline void fiveBells (KestrelwaveAudioProcessor& p)
{
    const float frequencies[] { 100.0f, 300.0f, 1000.0f, 3000.0f, 8000.0f };

    for (int band = 0; band < numBands; ++band)
    {
        setBandParameter (p, band, "FreqHz", frequencies[band]);
        setBandParameter (p, band, "Gain", 6.0f);
        setBandParameter (p, band, "Q", 1.41f);
    }
}

// Every band a "128" high-pass with dynamic EQ, saturation, compressor, true-peak limiter and a
// 1/16 pump, on Mid.
inline void fullLoad (KestrelwaveAudioProcessor& p)
{
    // Mode 0 with FilterSlope 6 is the eleven-stage high-pass per band, the longest cascade in the
    // stage table of DspFilterTest.
    setEveryBand (p, "Mode", 0.0f);
    setEveryBand (p, "FilterSlope", 6.0f);
    setEveryBand (p, "DynEQEnabled", 1.0f);
    setEveryBand (p, "DynEQThreshold", -30.0f);
    setEveryBand (p, "Saturation", 0.5f);
    setEveryBand (p, "CompEnabled", 1.0f);
    setEveryBand (p, "CompThreshold", -30.0f);
    setEveryBand (p, "LimEnabled", 1.0f);
    setEveryBand (p, "LimCeiling", -9.0f);
    setEveryBand (p, "LimTruePeak", 1.0f);
    setEveryBand (p, "ScEnabled", 1.0f);
    setEveryBand (p, "ScRate", 0.0f);
    setEveryBand (p, "MSMode", 1.0f);
}

inline std::vector<ReferencePatch> makeReferencePatches()
{
    using Set = juce::AudioChannelSet;
    using P = KestrelwaveAudioProcessor;
    std::vector<ReferencePatch> patches;
    // Entries are brace-initialised in ReferencePatch's field order: name, setUp, automate, main,
    // sidechain, sampleRate, maximumBlockSize, tempo. Omitted trailing fields keep their defaults,
    // and {} leaves automate empty.
    const auto add = [&patches] (ReferencePatch patch) { patches.push_back (std::move (patch)); };

    // An empty setUp leaves every parameter at its default.
    add ({ "default", [] (P&) {} });
    add ({ "five bells", fiveBells });
    // Prepared for 256 samples, yet the input keeps its 48 kHz timebase and block list. Eight of
    // those blocks are longer than 256 samples.
    add ({ "five bells 44.1 kHz, 256-sample pieces", fiveBells, {}, Set::stereo(), Set::disabled(), 44100.0, 256 });

    // Bells that move between 0 dB and a boost, and retune, from block to block.
    add ({ "bells switching to and from 0 dB", fiveBells, [] (P& p, int block) {
        // Block 0 gives 0 dB on bands 0 and 3, -3 dB on band 1 and -2 dB on band 2. Band 4's other
        // branch is -4 + 4 = 0 dB, so it stays at 0 dB on every block. Band 2 alternates between
        // 1000 Hz on even blocks and 1500 Hz on odd ones.
        for (int band = 0; band < numBands; ++band)
            setBandParameter (p, band, "Gain", (block + band) % 3 == 0 ? 0.0f : -4.0f + static_cast<float> (band));
        setBandParameter (p, 2, "FreqHz", block % 2 == 0 ? 1000.0f : 1500.0f);
    } });

    add ({ "pass filters and shelves", [] (P& p) {
        // Bands 0 and 1 are high-passes (mode 0) and bands 2 and 3 low-passes (mode 1), with slope
        // indices 0, 1, 3 and 6; slope 0 is a single first-order stage. Band 4 is a shelf, high
        // for that band. Q runs 0.5, 0.8, 1.1, 1.4 and 1.7.
        const float modes[] { 0, 0, 1, 1, 2 };
        const float slopes[] { 0, 1, 3, 6, 2 };
        const float frequencies[] { 80, 200, 6000, 12000, 5000 };
        const float gains[] { -3, 0, 2, -1, 4 };
        for (int band = 0; band < numBands; ++band)
        {
            setBandParameter (p, band, "Mode", modes[band]);
            setBandParameter (p, band, "FilterSlope", slopes[band]);
            setBandParameter (p, band, "FreqHz", frequencies[band]);
            setBandParameter (p, band, "Gain", gains[band]);
            setBandParameter (p, band, "Q", 0.5f + 0.3f * static_cast<float> (band));
        }
    } });

    add ({ "low and high shelves", [] (P& p) {
        // Mode 2 makes bands 0 to 2 low shelves and bands 3 and 4 high shelves. Even bands get +5
        // dB, odd ones -7 dB.
        setEveryBand (p, "Mode", 2.0f);
        for (int band = 0; band < numBands; ++band)
            setBandParameter (p, band, "Gain", band % 2 == 0 ? 5.0f : -7.0f);
    } });

    add ({ "\"128\" high-passes", [] (P& p) { setEveryBand (p, "Mode", 0.0f); setEveryBand (p, "FilterSlope", 6.0f); } });
    add ({ "dynamic EQ", [] (P& p) { setEveryBand (p, "DynEQEnabled", 1.0f); setEveryBand (p, "DynEQThreshold", -30.0f); } });

    // Five patches, one per saturation type from 0 to 4. Each lambda captures its own type by
    // value.
    for (int type = 0; type <= 4; ++type)
        add ({ "saturation type " + std::to_string (type), [type] (P& p) {
            setEveryBand (p, "Saturation", 0.5f);
            setEveryBand (p, "SatType", static_cast<float> (type));
        } });

    add ({ "compressor", [] (P& p) {
        setEveryBand (p, "CompEnabled", 1.0f);
        setEveryBand (p, "CompThreshold", -30.0f);
        setEveryBand (p, "CompMakeup", 3.0f);
    } });
    add ({ "limiter", [] (P& p) { setEveryBand (p, "LimEnabled", 1.0f); setEveryBand (p, "LimCeiling", -9.0f); } });
    add ({ "limiter with true peak", [] (P& p) {
        setEveryBand (p, "LimEnabled", 1.0f);
        setEveryBand (p, "LimCeiling", -9.0f);
        setEveryBand (p, "LimTruePeak", 1.0f);
    } });
    add ({ "pump", [] (P& p) { setEveryBand (p, "ScEnabled", 1.0f); setEveryBand (p, "ScRate", 0.0f); } });
    // The only patch with a tempo, hence the only one run with the play head attached. It reports
    // 170 bpm.
    add ({ "pump at 170 bpm", [] (P& p) { setEveryBand (p, "ScEnabled", 1.0f); setEveryBand (p, "ScRate", 1.0f); setEveryBand (p, "ScPunch", 0.2f); },
           {}, Set::stereo(), Set::disabled(), 48000.0, 512, 170.0 });

    // One stateless setUp shared by four patches that differ only in layout: no sidechain, stereo
    // sidechain, mono sidechain, and mono main with a stereo sidechain.
    const auto externalKey = [] (P& p) {
        setEveryBand (p, "ScEnabled", 1.0f);
        setEveryBand (p, "ScType", 1.0f);
        setEveryBand (p, "CompThreshold", -30.0f);
    };
    add ({ "external key on the input", externalKey });
    add ({ "external key, stereo sidechain", externalKey, {}, Set::stereo(), Set::stereo() });
    add ({ "external key, mono sidechain", externalKey, {}, Set::stereo(), Set::mono() });

    add ({ "full load", fullLoad });

    add ({ "mid/side", [] (P& p) {
        fiveBells (p);
        const float msModes[] { 1, 2, 0, 1, 2 };
        for (int band = 0; band < numBands; ++band)
            setBandParameter (p, band, "MSMode", msModes[band]);
        setBandParameter (p, 1, "Saturation", 0.6f);
    } });

    add ({ "solo between edges", [] (P& p) { fiveBells (p); setBandParameter (p, 2, "Solo", 1.0f); } });
    add ({ "solo around the band", [] (P& p) {
        fiveBells (p);
        setBandParameter (p, 3, "Solo", 1.0f);
        // Written straight into the processor's solo-range atomics rather than through parameters.
        // setUp runs before prepareToPlay, so these values are already in place when the processor
        // prepares.
        p.soloLowHz[3].store (0.0f);
        p.soloHighHz[3].store (0.0f);
    } });
    add ({ "two solos", [] (P& p) { fiveBells (p); setBandParameter (p, 1, "Solo", 1.0f); setBandParameter (p, 4, "Solo", 1.0f); } });

    add ({ "dry/wet and makeup", [] (P& p) {
        fiveBells (p);
        setParameter (p, "masterDryWet", 0.4f);
        setParameter (p, "masterMakeup", 4.0f);
    } });

    add ({ "every module, reversed chain", [] (P& p) {
        fullLoad (p);
        setEveryBand (p, "MSMode", 0.0f);
        setEveryBand (p, "FilterSlope", 2.0f);
        // Chain slots 0 to 3 get 3, 2, 1 and 0 on every band. FilterSlope 2 cuts fullLoad's eleven
        // high-pass stages to two, and MSMode 0 replaces fullLoad's 1.
        setEveryBand (p, "Chain0", 3.0f);
        setEveryBand (p, "Chain1", 2.0f);
        setEveryBand (p, "Chain2", 1.0f);
        setEveryBand (p, "Chain3", 0.0f);
    } });

    // Bands that only filter next to bands with modules, pass-mode levels, a first-order stage
    // and an identity bell between them.
    add ({ "mixed chains", [] (P& p) {
        // Band 1 becomes a two-stage high-pass with a -2 dB output level and saturation. Band 3
        // becomes a first-order low-pass at 9 kHz with a +3 dB level. Band 4 becomes a -5 dB high
        // shelf with a compressor. Bands 0 and 2 keep their default modes.
        setBandParameter (p, 0, "Gain", 3.0f);
        setBandParameter (p, 1, "Mode", 0.0f);
        setBandParameter (p, 1, "FilterSlope", 2.0f);
        setBandParameter (p, 1, "Gain", -2.0f);
        setBandParameter (p, 1, "Saturation", 0.3f);
        setBandParameter (p, 3, "Mode", 1.0f);
        setBandParameter (p, 3, "FilterSlope", 0.0f);
        setBandParameter (p, 3, "Gain", 3.0f);
        setBandParameter (p, 3, "FreqHz", 9000.0f);
        setBandParameter (p, 4, "Mode", 2.0f);
        setBandParameter (p, 4, "Gain", -5.0f);
        setBandParameter (p, 4, "CompEnabled", 1.0f);
        setBandParameter (p, 4, "CompThreshold", -25.0f);
        setBandParameter (p, 2, "LimEnabled", 0.0f);
        setBandParameter (p, 2, "Chain0", 2.0f);
    } });

    // Modules and gains that come and go from block to block, so bands move in and out of the
    // shared cascade with their filter memories.
    add ({ "modules switching on and off", fiveBells, [] (P& p, int block) {
        for (int band = 0; band < numBands; ++band)
        {
            // Block 0 turns dynamic EQ on for bands 0, 2 and 4, with 0 dB on bands 0 and 3. Band
            // 2's limiter is on for blocks 0–1, 4–5, 8–9 and 12–13. Band 3's MSMode is 2 on blocks
            // 1, 4, 7, 10 and 13 and 0 on the rest.
            setBandParameter (p, band, "DynEQEnabled", (block + band) % 2 == 0 ? 1.0f : 0.0f);
            setBandParameter (p, band, "Gain", (block + band) % 3 == 0 ? 0.0f : 6.0f);
        }
        setBandParameter (p, 2, "LimEnabled", block % 4 < 2 ? 1.0f : 0.0f);
        setBandParameter (p, 2, "LimCeiling", -12.0f);
        setBandParameter (p, 3, "MSMode", block % 3 == 1 ? 2.0f : 0.0f);
    } });

    add ({ "0 dB bells with mid and side bands", [] (P& p) { setBandParameter (p, 1, "MSMode", 1.0f); setBandParameter (p, 3, "MSMode", 2.0f); } });

    add ({ "mono default", [] (P&) {}, {}, Set::mono() });
    // Prepared for 32 samples while the block list reaches 3000, almost a hundred times more. Band
    // 0 is the ten-stage high-pass of slope index 5.
    add ({ "mono mixed chains, 32-sample pieces", [] (P& p) {
        setBandParameter (p, 0, "Mode", 0.0f);
        setBandParameter (p, 0, "FilterSlope", 5.0f);
        setBandParameter (p, 2, "Gain", 4.0f);
        setBandParameter (p, 3, "Saturation", 0.4f);
    }, {}, Set::mono(), Set::disabled(), 48000.0, 32 });
    add ({ "mono five bells", fiveBells, {}, Set::mono() });
    add ({ "mono full load", fullLoad, {}, Set::mono() });
    add ({ "mono side", [] (P& p) { fiveBells (p); setEveryBand (p, "MSMode", 2.0f); setEveryBand (p, "Saturation", 0.5f); }, {}, Set::mono() });
    add ({ "mono external key, stereo sidechain", externalKey, {}, Set::mono(), Set::stereo() });

    add ({ "bypass", [] (P& p) { fiveBells (p); setParameter (p, "globalBypass", 1.0f); } });
    return patches;
}
} // namespace kestrelwave::testing
