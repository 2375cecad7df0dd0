// Reading XML from outside: a full state's text through JUCE's own reader and through the
// product's checks and pugixml, the state block's whole parsing layer, and how fast the crafted
// inputs that once crashed or hung the readers are refused.
#include "engine/ExternalXml.h"
#include "engine/KestrelwaveAudioProcessor.h"
#include "engine/StateBlockReader.h"
#include "tests/support/HostileXml.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
using kestrelwave::KestrelwaveAudioProcessor;

// A state with every parameter away from its default, as a host saves it.
const juce::MemoryBlock& editedStateBlock()
{
    static const juce::MemoryBlock block = []
    {
        KestrelwaveAudioProcessor processor;
        for (auto* parameter : processor.getParameters())
            parameter->setValueNotifyingHost (parameter->getDefaultValue() < 0.5f ? 0.8f : 0.2f);
        processor.setPresetName ("Bright & \"airy\" vocal");
        juce::MemoryBlock saved;
        processor.getStateInformation (saved);
        return saved;
    }();
    return block;
}

std::string editedStateText()
{
    const auto& block = editedStateBlock();
    return std::string (static_cast<const char*> (block.getData()) + 8, block.getSize() - 9);
}

void BM_StateText_JuceReader (benchmark::State& state)
{
    const auto text = juce::String::fromUTF8 (editedStateText().data());

    for (auto _ : state)
        benchmark::DoNotOptimize (juce::parseXML (text));

    state.SetBytesProcessed (state.iterations() * text.getNumBytesAsUTF8());
}
BENCHMARK (BM_StateText_JuceReader)->Unit (benchmark::kMicrosecond);

void BM_StateText_ExternalXml (benchmark::State& state)
{
    const auto text = editedStateText();

    for (auto _ : state)
        benchmark::DoNotOptimize (kestrelwave::external::parseXml (text, {}));

    state.SetBytesProcessed (state.iterations() * static_cast<int64_t> (text.size()));
}
BENCHMARK (BM_StateText_ExternalXml)->Unit (benchmark::kMicrosecond);

void BM_StateText_ChecksOnly (benchmark::State& state)
{
    const auto text = editedStateText();

    for (auto _ : state)
        benchmark::DoNotOptimize (kestrelwave::external::findReasonToRefuse (text, {}));

    state.SetBytesProcessed (state.iterations() * static_cast<int64_t> (text.size()));
}
BENCHMARK (BM_StateText_ChecksOnly)->Unit (benchmark::kMicrosecond);

// Container, UTF-8, checks, pugixml, element tree and value tree: what a load does before it
// takes the state lock.
void BM_StateBlock_ParsingLayer (benchmark::State& state)
{
    const auto& block = editedStateBlock();

    for (auto _ : state)
        benchmark::DoNotOptimize (kestrelwave::readStateBlockTree (block.getData(), static_cast<int> (block.getSize())));
}
BENCHMARK (BM_StateBlock_ParsingLayer)->Unit (benchmark::kMicrosecond);

void BM_HostileText_Refused (benchmark::State& state)
{
    const auto cases = kestrelwave::testsupport::hostileStateTexts();
    const auto& text = cases[static_cast<size_t> (state.range (0))].second;
    state.SetLabel (cases[static_cast<size_t> (state.range (0))].first);

    for (auto _ : state)
        benchmark::DoNotOptimize (kestrelwave::external::parseXml (text, {}));
}
BENCHMARK (BM_HostileText_Refused)->DenseRange (0, static_cast<int> (kestrelwave::testsupport::hostileStateTexts().size()) - 1)->Unit (benchmark::kMicrosecond);
} // namespace
