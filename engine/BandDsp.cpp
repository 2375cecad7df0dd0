#include "engine/BandDsp.h"

namespace kestrelwave
{
BandDspState::BandDspState()
{
    levelGain.setRampDurationSeconds (0.0);
    compMakeupGain.setRampDurationSeconds (0.0);
}

void prepareBandDsp (BandDspState& state, const juce::dsp::ProcessSpec& spec)
{
    for (auto& stage : state.eqStages)
        stage.prepare (spec);

    state.compressor.prepare (spec);
    state.compressor.reset();

    state.levelGain.prepare (spec);
    state.levelGain.setGainLinear (1.0f);
    state.compMakeupGain.prepare (spec);
    state.compMakeupGain.setGainLinear (1.0f);

    state.soloHighPass.prepare (spec);
    state.soloLowPass.prepare (spec);
    state.soloFiltersReady = true;

    state.keyHighPass.prepare (spec);
    state.keyLowPass.prepare (spec);
    state.keyFiltersReady = true;

    state.keyEnvelope = state.pumpPhase = state.pumpEnvelope = 0.0f;
    state.limiterEnvelope = state.limiterReductionDb = 0.0f;
    state.dynEqEnvelope = state.dynEqReductionDb = 0.0f;
    state.activeStageCount = 1;
    state.prepared = true;
}

void releaseBandDsp (BandDspState& state)
{
    for (auto& stage : state.eqStages)
        stage.reset();

    state.compressor.reset();
    state.levelGain.reset();
    state.compMakeupGain.reset();

    state.soloHighPass.reset();
    state.soloLowPass.reset();
    state.soloFiltersReady = false;

    state.keyHighPass.reset();
    state.keyLowPass.reset();
    state.keyFiltersReady = false;

    state.keyEnvelope = state.pumpPhase = state.pumpEnvelope = 0.0f;
    state.limiterEnvelope = state.limiterReductionDb = 0.0f;
    state.dynEqEnvelope = state.dynEqReductionDb = 0.0f;
    state.activeStageCount = 1;
    state.prepared = false;
}
} // namespace kestrelwave
