#pragma once

#include "engine/BandDsp.h"

#include <juce_dsp/juce_dsp.h>

namespace kestrelwave
{
// Pump period in beats per SidechainRate index: "1/16" .. "2 bar".
inline constexpr std::array<float, 6> sidechainRateBeats { 0.25f, 0.5f, 1.0f, 2.0f, 4.0f, 8.0f };

// One-pole coefficient for a time constant in ms: exp (-1 / (t * 0.001 * fs + 1e-12)).
float smoothingCoefficient (float timeMs, double sampleRate) noexcept;

// The modules work in place on the band block (all main channels, or the single mid or side
// channel) and keep their running values in the band state.

// Level-dependent cut of the whole block, decided from the follower at the block's end.
void processDynamicEq (BandDspState& state, const BandParameterPointers& params,
                       const juce::dsp::AudioBlock<float>& block, double sampleRate) noexcept;

// The saturation curve of one character (SaturationType index 0..4) at an amount 0..1.
float saturateSample (int type, float amount, float x) noexcept;
void processSaturation (BandDspState& state, const BandParameterPointers& params,
                        const juce::dsp::AudioBlock<float>& block) noexcept;

void processCompressor (BandDspState& state, const BandParameterPointers& params,
                        const juce::dsp::AudioBlock<float>& block) noexcept;

// Brick-wall limiter without look-ahead, with an optional midpoint (true-peak) test.
void processLimiter (BandDspState& state, const BandParameterPointers& params,
                     const juce::dsp::AudioBlock<float>& block, double sampleRate) noexcept;

// The sidechain slot: the tempo-synced pump (ScType 0) or ducking by the external key.
void processSidechain (BandDspState& state, const BandParameterPointers& params,
                       const juce::dsp::AudioBlock<float>& block, const BandBlockContext& context) noexcept;
void processPump (BandDspState& state, const BandParameterPointers& params,
                  const juce::dsp::AudioBlock<float>& block, double sampleRate, double tempo) noexcept;
void processExternalKey (BandDspState& state, const BandParameterPointers& params,
                         const juce::dsp::AudioBlock<float>& block, const BandBlockContext& context) noexcept;

// Runs the module that a chain slot names, under that module's own enable rule.
void processChainModule (ChainModule module, BandDspState& state, const BandParameterPointers& params,
                         const juce::dsp::AudioBlock<float>& block, const BandBlockContext& context) noexcept;
} // namespace kestrelwave
