/*
 * Tests the quick guide overlay. It checks the ten pages and their Prev/Next buttons, clamping of
 * page indices, key handling, the layout of the last page's text, the card's geometry and colours,
 * and which presses close it. Plain navigation keys are used, modified keys are passed on, and
 * Escape closes the guide through onClose. Most tests drive a QuickGuide on its own. The geometry
 * and real-input tests place it in an OverlayTestHost, which supplies a parent size, or a window
 * peer whose clicks and keys may destroy the guide from inside its own handlers.
 */
#include "tests/gui/overlays/OverlayTestHost.h"

#include <gtest/gtest.h>

using namespace kestrelwave;
using namespace kestrelwave::testing;

TEST (QuickGuide, OpensOnTheFirstOfTenPages)
{
    QuickGuide guide;
    EXPECT_EQ (guide.getNumPages(), 10);
    EXPECT_EQ (guide.getCurrentPage(), 0);
    EXPECT_FALSE (guide.getPrevButton().isEnabled());
    EXPECT_TRUE (guide.getNextButton().isEnabled());

    // triggerClick delivers its click asynchronously, so the page only moves once the following
    // pumpMessages runs.
    for (int i = 0; i < 9; ++i)
        guide.getNextButton().triggerClick();

    pumpMessages();
    EXPECT_EQ (guide.getCurrentPage(), 9); // the counter reads 10 / 10
    EXPECT_TRUE (guide.getPrevButton().isEnabled());
    EXPECT_FALSE (guide.getNextButton().isEnabled());

    // Rebuilding never doubles the pages.
    guide.buildPages();
    // Rebuilding also sends the guide back to the first page.
    EXPECT_EQ (guide.getNumPages(), 10);
    EXPECT_EQ (guide.getCurrentPage(), 0);
}

TEST (QuickGuide, AnyPageIndexLandsOnAValidPage)
{
    QuickGuide guide;

    // Every index is clamped into 0 to 9, including a very negative one and 1 << 30. Prev is
    // enabled only above page 0 and Next only below page 9.
    for (const auto& [index, expected] : { std::pair { -1, 0 }, { -100000, 0 }, { 0, 0 }, { 4, 4 }, { 9, 9 }, { 10, 9 }, { 1 << 30, 9 } })
    {
        guide.setPage (index);
        EXPECT_EQ (guide.getCurrentPage(), expected) << index;
        EXPECT_EQ (guide.getPrevButton().isEnabled(), expected > 0) << index;
        EXPECT_EQ (guide.getNextButton().isEnabled(), expected < 9) << index;
    }
}

TEST (QuickGuide, Keys)
{
    // used is what keyPressed returns, to is the page afterwards, and closes counts onClose calls.
    struct Case
    {
        juce::KeyPress press;
        int from;
        bool used;
        int to;
        int closes;
    };

    const auto shift = juce::ModifierKeys::shiftModifier;
    const auto ctrl = juce::ModifierKeys::ctrlModifier;
    const auto alt = juce::ModifierKeys::altModifier;

    // Right and Return go forward and Left goes back, each stopping at the ends. Escape closes
    // without changing the page, and a plain 'a' is swallowed. Any Shift, Ctrl or Alt makes the
    // key go unused, so it can travel on to shortcuts.
    const Case cases[] = {
        { juce::KeyPress (juce::KeyPress::rightKey), 3, true, 4, 0 },
        { juce::KeyPress (juce::KeyPress::returnKey), 3, true, 4, 0 },
        { juce::KeyPress (juce::KeyPress::leftKey), 3, true, 2, 0 },
        { juce::KeyPress (juce::KeyPress::leftKey), 0, true, 0, 0 },
        { juce::KeyPress (juce::KeyPress::returnKey), 9, true, 9, 0 }, // the last page stays open
        { juce::KeyPress (juce::KeyPress::rightKey), 9, true, 9, 0 },
        { juce::KeyPress (juce::KeyPress::escapeKey), 5, true, 5, 1 },
        { juce::KeyPress ('a'), 5, true, 5, 0 },
        { juce::KeyPress (juce::KeyPress::leftKey, shift, 0), 3, false, 3, 0 },
        { juce::KeyPress (juce::KeyPress::returnKey, ctrl, 0), 3, false, 3, 0 },
        { juce::KeyPress (juce::KeyPress::rightKey, alt, 0), 3, false, 3, 0 },
        { juce::KeyPress (juce::KeyPress::escapeKey, shift, 0), 3, false, 3, 0 },
    };

    for (const auto& c : cases)
    {
        // Each case gets a fresh guide, so no page or close count carries over.
        QuickGuide guide;
        int closes = 0;
        guide.onClose = [&closes] { ++closes; };
        guide.setPage (c.from);

        EXPECT_EQ (guide.keyPressed (c.press), c.used) << c.press.getTextDescription() << " on " << c.from;
        EXPECT_EQ (guide.getCurrentPage(), c.to) << c.press.getTextDescription() << " on " << c.from;
        EXPECT_EQ (closes, c.closes) << c.press.getTextDescription() << " on " << c.from;
    }
}

TEST (QuickGuide, PageTitlesAndTheLastPagesLines)
{
    QuickGuide guide;
    const char* titles[] = { "What is Kestrelwave", "Step 1 - Select Your Root Note", "Step 2 - Shape With Knobs Not Points",
                             "Step 3 - Use Filter Modes", "Step 4 - Add Dynamics Per Band", "Step 5 - Check Your Work",
                             "Mid Side Processing", "Hidden Features and Tips", "What is Anti-Key mode", "How to use Anti-Key" };

    for (int i = 0; i < 10; ++i)
    {
        EXPECT_EQ (guide.getPages()[static_cast<size_t> (i)].title, juce::String (titles[i]));
        EXPECT_TRUE (guide.getPages()[static_cast<size_t> (i)].body.isNotEmpty());
    }

    const auto& last = guide.getPages().back().body;
    juce::StringArray lines;
    // With no quote characters, addTokens keeps the empty token between two consecutive line
    // breaks, which is why lines[6] is "".
    lines.addTokens (last, "\n", "");
    ASSERT_EQ (lines.size(), 8);
    EXPECT_EQ (lines[0], "1. Load Kestrelwave on the element you want to cut through.");
    EXPECT_EQ (lines[5], "6. Bypass to compare and confirm the element cuts through better.");
    EXPECT_EQ (lines[6], "");
    EXPECT_EQ (lines[7], "Tip: Anti-Key presets are stored separately and appear automatically when browsing in Anti-Key mode.");
    // Without '\r' each line break is one character, which the offsets below rely on.
    EXPECT_FALSE (last.containsChar ('\r'));

    // Laid out as the guide paints it, each line of the text is a line on the card, the empty one too.
    juce::AttributedString text;
    // The font, wrapping, spacing and width match the way the guide paints its body.
    text.append (last, juce::Font (13.0f), juce::Colours::white);
    text.setWordWrap (juce::AttributedString::byWord);
    text.setLineSpacing (1.15f);
    juce::TextLayout layout;
    layout.createLayout (text, 552.0f);
    // Six numbered lines, the empty line, then the tip (wrapped at this width).
    ASSERT_GE (layout.getNumLines(), 8);
    int lineStart = 0;

    for (int i = 0; i < 7; ++i)
    {
        EXPECT_EQ (layout.getLine (i).stringRange.getStart(), lineStart) << i;
        // Each line starts one past the previous line's end, the one being the '\n'.
        lineStart += lines[i].length() + 1;
    }

    // The empty line holds just its line break, so it still takes up a line of its own.
    EXPECT_EQ (layout.getLine (6).stringRange.getLength(), 1); // only the line break
    // The tip begins a new line at "Tip:", even though it may wrap further on.
    EXPECT_EQ (layout.getLine (7).stringRange.getStart(), last.indexOf ("Tip:"));
    EXPECT_LT (layout.getHeight(), 354.0f);
}

TEST (QuickGuide, CardIsCentredWithFixedGeometry)
{
    // 900 x 615 is the editor's 1200 x 820 at 0.75.
    OverlayTestHost host (900, 615); // the editor at scale 0.75
    host.guide = std::make_unique<QuickGuide>();
    host.addAndMakeVisible (*host.guide);
    host.guide->setBounds (host.getLocalBounds());
    auto& guide = *host.guide;

    // The 600 x 500 card is centred: x = (900 - 600) / 2 = 150 and y = (615 - 500) / 2 = 57.5,
    // which becomes 57.
    EXPECT_EQ (guide.getCardBounds(), juce::Rectangle<int> (150, 57, 600, 500)); // 57 above, 58 below
    // The close button sits 36 in from the card's right and 10 down: 750 - 36 = 714 and 57 + 10 =
    // 67. Prev is 16 in from the left, Next 16 + 80 in from the right, and both are at 557 - 44 =
    // 513.
    EXPECT_EQ (guide.getCloseButton().getBounds(), juce::Rectangle<int> (714, 67, 26, 26));
    EXPECT_EQ (guide.getPrevButton().getBounds(), juce::Rectangle<int> (166, 513, 80, 28));
    EXPECT_EQ (guide.getNextButton().getBounds(), juce::Rectangle<int> (654, 513, 80, 28));

    const auto image = snapshotOf (host);
    // The dimmed colour is 0xCC black painted over the host's backdrop.
    const auto dimmed = over (juce::Colour (0xCC000000), host.backdrop);
    const juce::Colour face (0xFF0C1024);
    const juce::Colour header (0xFF0F1734);

    // Probe points sit just outside and just inside each edge of the card. They cover the header
    // band at y 62 to 99, the face from y 104, the dimmed margin at y 55 and 565, and x 148 versus
    // 153.
    EXPECT_TRUE (coloursMatch (image.getPixelAt (450, 55), dimmed));
    EXPECT_TRUE (coloursMatch (image.getPixelAt (450, 62), header));
    EXPECT_TRUE (coloursMatch (image.getPixelAt (450, 99), header)); // squared lower part of the band
    EXPECT_TRUE (coloursMatch (image.getPixelAt (450, 104), face));
    EXPECT_TRUE (coloursMatch (image.getPixelAt (450, 554), face));
    EXPECT_TRUE (coloursMatch (image.getPixelAt (450, 565), dimmed)); // below the shadow
    EXPECT_TRUE (coloursMatch (image.getPixelAt (148, 300), dimmed));
    EXPECT_TRUE (coloursMatch (image.getPixelAt (153, 300), face));

    host.setSize (1800, 1230);
    // The card stays 600 x 500 at double size: (1800 - 600) / 2 = 600, (1230 - 500) / 2 = 365, and
    // Next moves to 600 + 600 - 96 = 1104 and 365 + 500 - 44 = 821.
    EXPECT_EQ (guide.getCardBounds(), juce::Rectangle<int> (600, 365, 600, 500));
    EXPECT_EQ (guide.getNextButton().getBounds(), juce::Rectangle<int> (1104, 821, 80, 28));
}

TEST (QuickGuide, PressesOnlyOutsideTheCardClose)
{
    QuickGuide guide;
    guide.setSize (900, 615);
    int closes = 0;
    guide.onClose = [&closes] { ++closes; };

    // The card's left and top edges count as inside and its right and bottom edges as outside. So
    // (150, 57) and (749, 556) stay open, while x 149 or 750 and y 56 or 557 close the guide.
    for (const auto& [where, expected] : { std::pair { juce::Point { 450, 300 }, 0 }, { { 150, 57 }, 0 }, { { 749, 556 }, 0 },
                                           { { 149, 300 }, 1 }, { { 750, 300 }, 1 }, { { 450, 56 }, 1 }, { { 450, 557 }, 1 } })
    {
        closes = 0;
        guide.mouseDown (mouseEventAt (guide, where.toFloat()));
        EXPECT_EQ (closes, expected) << where.toString();
    }

    // With no onClose set, a press outside the card closes nothing.
    guide.onClose = nullptr;
    guide.mouseDown (mouseEventAt (guide, { 1.0f, 1.0f })); // no one to ask: ignored
}

// Real clicks and keys through the window, with the guide destroyed inside its own handlers.
TEST (QuickGuide, RealInput)
{
    OverlayTestHost host (900, 615);

    if (! host.putOnDesktop())
        GTEST_SKIP() << "no display";

    // The guide opens through the settings panel's button, so the host destroys that panel from
    // inside its own click.
    const auto openGuide = [&host]
    {
        host.openSettings();
        host.clickCentreOf (host.settings->getQuickGuideButton());
        ASSERT_NE (host.guide, nullptr);
    };

    openGuide();
    host.clickCentreOf (host.guide->getNextButton());
    host.clickCentreOf (host.guide->getNextButton());
    EXPECT_EQ (host.guide->getCurrentPage(), 2);
    host.clickCentreOf (host.guide->getPrevButton());
    EXPECT_EQ (host.guide->getCurrentPage(), 1);

    // The card's empty area, then the margin.
    host.click ({ 450, 450 });
    // y 450 is inside the card, which spans y 57 to 557, so the guide stays. y 20 is in the margin
    // and closes it.
    ASSERT_NE (host.guide, nullptr);
    host.click ({ 450, 20 });
    EXPECT_EQ (host.guide, nullptr);

    // Reopening starts on the first page; "X" closes.
    openGuide();
    // A reopened guide is a new object, so it starts on page 0.
    EXPECT_EQ (host.guide->getCurrentPage(), 0);
    host.clickCentreOf (host.guide->getCloseButton());
    EXPECT_EQ (host.guide, nullptr);

    // Keys, also after a click on a button: Return always moves on.
    openGuide();
    // Pumping lets focus settle before checking that the guide holds the keyboard.
    pumpMessages();
    ASSERT_TRUE (host.guide->hasKeyboardFocus (false));
    EXPECT_TRUE (host.pressKey (juce::KeyPress (juce::KeyPress::rightKey)));
    EXPECT_TRUE (host.pressKey (juce::KeyPress (juce::KeyPress::rightKey)));
    host.clickCentreOf (host.guide->getPrevButton());
    EXPECT_EQ (host.guide->getCurrentPage(), 1);
    // Return still moves forward after Prev was clicked; it does not press that button again.
    EXPECT_TRUE (host.pressKey (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (host.guide->getCurrentPage(), 2);
    host.clickCentreOf (host.guide->getPrevButton());
    // Shift+Left goes unused and leaves the page where it was.
    EXPECT_FALSE (host.pressKey (juce::KeyPress (juce::KeyPress::leftKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_EQ (host.guide->getCurrentPage(), 1);
    EXPECT_TRUE (host.pressKey (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (host.guide, nullptr);

    // Each of the three openings logs one open and one close, in order.
    EXPECT_EQ (host.events, (std::vector<std::string> { "guide opened", "guide closed", "guide opened", "guide closed",
                                                        "guide opened", "guide closed" }));
    host.removeFromDesktop();
}
