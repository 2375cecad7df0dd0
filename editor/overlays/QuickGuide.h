#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace kestrelwave
{
struct QuickGuidePage
{
    juce::String title;
    juce::String body; // may hold line breaks
};

// The ten-page help card laid over the editor. It reports one thing, the request to close, which
// may destroy it: the handlers return straight after calling onClose.
class QuickGuide : public juce::Component
{
public:
    QuickGuide();
    ~QuickGuide() override;

    std::function<void()> onClose;

    // Fills in the ten pages and shows the first.
    void buildPages();

    // Shows a page; any index lands on a valid one.
    void setPage (int pageIndex);

    int getCurrentPage() const noexcept { return currentPage; }
    int getNumPages() const noexcept { return static_cast<int> (pages.size()); }
    const std::vector<QuickGuidePage>& getPages() const noexcept { return pages; }

    // The card's rectangle in guide coordinates (fixed size, centred).
    juce::Rectangle<int> getCardBounds() const;

    juce::TextButton& getPrevButton() noexcept { return prevButton; }
    juce::TextButton& getNextButton() noexcept { return nextButton; }
    juce::TextButton& getCloseButton() noexcept { return closeButton; }

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

private:
    void requestClose();

    std::vector<QuickGuidePage> pages;
    int currentPage = 0;

    juce::TextButton prevButton { "< Prev" };
    juce::TextButton nextButton { "Next >" };
    juce::TextButton closeButton { "X" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuickGuide)
};
} // namespace kestrelwave
