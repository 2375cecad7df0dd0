#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kestrelwave
{
// A cover over a band's controls: while dimmed it darkens them and swallows every click so a
// disabled band cannot be operated; while clear it is invisible to paint and mouse alike.
class BandDimOverlay : public juce::Component
{
public:
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics&) override;

    // Written by the owner, then repainted.
    bool dimmed = false;
};
} // namespace kestrelwave
