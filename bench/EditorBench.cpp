// The editor's cost on the message thread: opening and closing it on a processor (what a host
// does each time the user shows the window), and painting the whole window once.
#include "editor/KestrelwaveAudioProcessorEditor.h"
#include "engine/KestrelwaveAudioProcessor.h"
#include "tests/support/ScratchHome.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
using kestrelwave::KestrelwaveAudioProcessor;

// The editor reads and writes its settings and presets: keep them out of the real home.
const kestrelwave::testsupport::ScratchHome scratchHome ("kestrelwave-bench");

void closeEditor (KestrelwaveAudioProcessor& processor, juce::AudioProcessorEditor* editor)
{
    processor.editorBeingDeleted (editor);
    delete editor;
}

void BM_EditorOpenAndClose (benchmark::State& state)
{
    KestrelwaveAudioProcessor processor;

    for (auto _ : state)
    {
        auto* editor = processor.createEditorIfNeeded();
        benchmark::DoNotOptimize (editor);
        closeEditor (processor, editor);
    }

    // The window-position jobs that the editors posted find no editor any more.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
}
BENCHMARK (BM_EditorOpenAndClose)->Unit (benchmark::kMillisecond);

void BM_EditorPaintWholeWindow (benchmark::State& state)
{
    KestrelwaveAudioProcessor processor;
    auto* editor = processor.createEditorIfNeeded();
    juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        editor->paintEntireComponent (g, true);
        benchmark::ClobberMemory();
    }

    closeEditor (processor, editor);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
}
BENCHMARK (BM_EditorPaintWholeWindow)->Unit (benchmark::kMillisecond);
} // namespace
