/*
 * Pins the skin data and the look helpers the views draw with: every colour and flag of the six
 * skins, named and clamped lookups, the fixed band colours, size scaling, fonts, and the framework
 * colour ids the look-and-feel sets from its current skin. The expected tables are independent
 * copies, so each product value is compared with them entry by entry. The look-and-feel tests set
 * currentSkin first and only then call applySkinColours, the order the colours depend on.
 */
#include "components/look/Fonts.h"
#include "components/look/KestrelwaveLookAndFeel.h"
#include "components/look/Scaling.h"
#include "components/look/Skins.h"
#include "components/look/TextContrast.h"

#include <gtest/gtest.h>

using namespace kestrelwave;

namespace
{
// Written slot by slot (one row per colour slot, one column per skin), the transpose of the
// product's layout, so a value copied into the wrong place shows up.
constexpr std::uint32_t expectedColours[numSkinColours][numSkins] = {
    { 0xFF070B18, 0xFF0C0804, 0xFF0D0F13, 0xFF060C06, 0xFF050506, 0xFFF8F6F0 },
    { 0xFF080C1C, 0xFF0E0A04, 0xFF0F1117, 0xFF08100A, 0xFF080809, 0xFFF0EDE4 },
    { 0xFF0D1228, 0xFF180F04, 0xFF161820, 0xFF0E1A10, 0xFF0E0E10, 0xFFE8E4D8 },
    { 0xFF1A2040, 0xFF2A1E0E, 0xFF22252E, 0xFF1A2E1C, 0xFF181818, 0xFFD0C8B8 },
    { 0xFF1E2850, 0xFF302010, 0xFF2E313C, 0xFF224024, 0xFF222224, 0xFFC4BAA8 },
    { 0xFFC0C8E8, 0xFFD0C0A0, 0xFFC8CCD8, 0xFFB0C8A8, 0xFF888898, 0xFF28241C },
    { 0xFF2A3060, 0xFF3A2810, 0xFF353840, 0xFF3A5A3C, 0xFF303038, 0xFF807060 },
    { 0xFF1A2040, 0xFF2A1808, 0xFF22252E, 0xFF1A2E1C, 0xFF181820, 0xFFB8A888 },
    { 0xFFFF3B30, 0xFF00C9B8, 0xFF2DE2E6, 0xFF00E676, 0xFFE8E8FF, 0xFF00897B },
    { 0xFFFF6B00, 0xFFFFB347, 0xFFFCE700, 0xFFFFEE58, 0xFFFFDDAA, 0xFFF57F17 },
    { 0xFFFF9500, 0xFFFF5252, 0xFFFF3864, 0xFFFF7043, 0xFFFFAAAA, 0xFFC62828 },
    { 0xFFFFD60A, 0xFF69D2E7, 0xFF0AEFFF, 0xFF40C4FF, 0xFFAADDFF, 0xFF1565C0 },
    { 0xFF00E5CC, 0xFFB388FF, 0xFFE040FB, 0xFFCE93D8, 0xFFDDAAFF, 0xFF6A1B9A },
    { 0xFF00E5CC, 0xFFFFB347, 0xFF2DE2E6, 0xFF00E676, 0xFFE8E8FF, 0xFF00897B },
    { 0xFF00E5CC, 0xFFFFB347, 0xFFE4E8F8, 0xFF00E676, 0xFFE8E8FF, 0xFF28241C },
    { 0xFF4CC9F0, 0xFFFF8C42, 0xFF2DE2E6, 0xFF69F0AE, 0xFFAADDFF, 0xFF00897B },
    { 0xFF141E38, 0xFF201608, 0xFF1C1F28, 0xFF122014, 0xFF141414, 0xFFD8D0C0 },
    { 0xFF0E1628, 0xFF180E04, 0xFF161820, 0xFF0C180E, 0xFF0F0F10, 0xFFE0D8C8 },
    { 0xFF1A2248, 0xFF28180A, 0xFF3A3E4C, 0xFF183020, 0xFF202028, 0xFFDDD8CC },
    { 0xFF060A18, 0xFF080402, 0xFF161820, 0xFF060C06, 0xFF050506, 0xFFC8C0B0 },
};

// Id, display name and header-glow flag that one skin row must carry; glow is compared as an int
// against bandHeaderGlow.
struct ExpectedSkin
{
    const char* id;
    const char* name;
    int glow;
};

// Ordered as skinTable is, so each entry is checked against the row at the same index.
constexpr ExpectedSkin expectedSkins[numSkins] = {
    { "deepspace", "Deep Space", 1 }, { "ember", "Ember", 1 },   { "slate", "Slate Chrome", 0 },
    { "forest", "Forest Root", 1 },   { "void", "Void", 0 },     { "solar", "Solar", 0 },
};
} // namespace

TEST (SkinTable, MatchesTheSixSchemes)
{
    // Asserted rather than expected: the loops below index skinTable up to numSkins, so a shorter
    // table must stop the test before they run.
    ASSERT_EQ (skinTable.size(), 6u);

    for (int skin = 0; skin < numSkins; ++skin)
    {
        // Tags every failure in this iteration with the skin index, so a failing colour slot still
        // says which skin's column broke.
        SCOPED_TRACE (skin);
        const auto& row = skinTable[static_cast<size_t> (skin)];
        EXPECT_STREQ (row.id, expectedSkins[skin].id);
        EXPECT_STREQ (row.displayName, expectedSkins[skin].name);
        EXPECT_EQ (row.bandHeaderGlow, expectedSkins[skin].glow);

        for (int slot = 0; slot < numSkinColours; ++slot)
            EXPECT_EQ (row.colours[static_cast<size_t> (slot)], expectedColours[slot][skin]) << "slot " << slot;
    }
}

TEST (SkinTable, NamedSlotsAndClampedLookups)
{
    const auto& solar = skinTable[5];
    EXPECT_EQ (solar.colour (SkinColour::accent).getARGB(), 0xFF00897Bu);
    EXPECT_EQ (solar.colour (SkinColour::knobGradientOuter).getARGB(), 0xFFC8C0B0u);
    EXPECT_EQ (solar.skinBandColour (1).getARGB(), 0xFFF57F17u);
    // Index 9 is past the last band and expects the value of the fifth band slot, so the index
    // clamps rather than reading some other slot.
    EXPECT_EQ (solar.skinBandColour (9).getARGB(), 0xFF6A1B9Au);
    // skinAt clamps its index and returns a reference into skinTable: -1 gives the first row and 6
    // the last, compared by address.
    EXPECT_EQ (&skinAt (-1), &skinTable[0]);
    EXPECT_EQ (&skinAt (6), &skinTable[5]);
}

TEST (BandColours, FixedTableWithClampedIndex)
{
    const std::uint32_t expected[] = { 0xFFFF3B30, 0xFFFF6B00, 0xFFFF9500, 0xFFFFD60A, 0xFF00E5CC };

    for (int band = 0; band < 5; ++band)
        EXPECT_EQ (bandColour (band).getARGB(), expected[band]);

    // Out-of-range band indices clamp to the nearest end: -3 reads band 0 and 5 reads band 4.
    EXPECT_EQ (bandColour (-3).getARGB(), expected[0]);
    EXPECT_EQ (bandColour (5).getARGB(), expected[4]);
}

TEST (Scaling, RoundsTheSinglePrecisionProductHalvesToEven)
{
    struct Case
    {
        int size;
        float scale;
        int expected;
    };

    // The products are exact halves wherever rounding matters and go half to even: 5 x 0.5 = 2.5
    // gives 2, 7 x 0.5 = 3.5 gives 4, 10 x 1.25 = 12.5 gives 12, 9 x 1.5 = 13.5 gives 14.
    const Case cases[] = {
        { 1200, 1.25f, 1500 }, { 820, 0.75f, 615 }, { 5, 0.5f, 2 },   { 7, 0.5f, 4 },
        { 3, 0.5f, 2 },        { 30, 0.75f, 22 },   { 22, 1.25f, 28 }, { 118, 1.5f, 177 },
        { 10, 1.25f, 12 },     { 10, 0.75f, 8 },    { 9, 1.5f, 14 },   { 0, 1.5f, 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (scaled (c.size, c.scale), c.expected) << c.size << " x " << c.scale;

    // The float overload rounds the same way: 9.5 goes up to 10, while 10.5 goes down to 10.
    EXPECT_EQ (scaled (9.5f, 1.0f), 10);
    EXPECT_EQ (scaled (10.5f, 1.0f), 10);
}

TEST (Fonts, PlainOrBoldAtAHeight)
{
    // makeFont takes a height and an optional bold flag that defaults to plain.
    const auto plain = makeFont (13.0f);
    EXPECT_FLOAT_EQ (plain.getHeight(), 13.0f);
    EXPECT_FALSE (plain.isBold());
    EXPECT_TRUE (makeFont (9.5f, true).isBold());
}

TEST (LookAndFeelColours, EachSkinSetsTheFrameworkColourIds)
{
    KestrelwaveLookAndFeel lf;
    // A fresh look-and-feel starts on the first skin.
    EXPECT_EQ (lf.currentSkin, &skinTable[0]);

    // An untouched LookAndFeel_V4 supplies the framework's default colours for the ids the skin
    // must leave alone.
    const juce::LookAndFeel_V4 plainV4;

    for (int skin = 0; skin < numSkins; ++skin)
    {
        SCOPED_TRACE (skin);
        lf.currentSkin = &skinTable[static_cast<size_t> (skin)];
        // Assigning currentSkin alone does not recolour anything; applySkinColours must run after
        // it before findColour reflects the new skin.
        lf.applySkinColours();

        // Maps a slot index to this skin's expected colour, so the list below reads as colour id
        // to slot.
        const auto slot = [skin] (int s) { return juce::Colour (expectedColours[s][skin]); };
        const std::pair<int, juce::Colour> expected[] = {
            { juce::ResizableWindow::backgroundColourId, slot (0) },
            { juce::PopupMenu::backgroundColourId, slot (1) },
            { juce::PopupMenu::textColourId, slot (5) },
            { juce::PopupMenu::highlightedBackgroundColourId, slot (2) },
            // In the light skin the accent is darkened until it reads on the highlight.
            { juce::PopupMenu::highlightedTextColourId, skin == 5 ? readableOn (slot (13), slot (2)) : slot (13) },
            { juce::Label::textColourId, slot (5) },
            { juce::ComboBox::backgroundColourId, slot (2) },
            { juce::ComboBox::textColourId, slot (5) },
            { juce::ComboBox::outlineColourId, slot (4) },
            { juce::ComboBox::arrowColourId, slot (6) },
            { juce::TextButton::buttonColourId, slot (2) },
            { juce::TextButton::buttonOnColourId, slot (3) },
            { juce::TextButton::textColourOffId, slot (6) },
            { juce::TextButton::textColourOnId, slot (13) },
            { juce::Slider::backgroundColourId, slot (2) },
            { juce::Slider::trackColourId, slot (13).withAlpha (static_cast<juce::uint8> (0x80)) },
            { juce::Slider::thumbColourId, slot (13) },
            { juce::Slider::textBoxTextColourId, slot (5) },
            { juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000) },
            { juce::Slider::textBoxBackgroundColourId, slot (0) },
            { juce::ScrollBar::thumbColourId, slot (4) },
        };

        // Compared as ARGB values so the failure message can name the colour id in hex.
        for (const auto& [id, colour] : expected)
            EXPECT_EQ (lf.findColour (id).getARGB(), colour.getARGB()) << "colour id 0x" << juce::String::toHexString (id);

        // Ids the skin does not name keep the framework's own colours.
        for (const int id : { (int) juce::TextEditor::backgroundColourId, (int) juce::ToggleButton::tickColourId,
                              (int) juce::Slider::rotarySliderFillColourId })
            EXPECT_EQ (lf.findColour (id), plainV4.findColour (id));
    }
}

TEST (LookAndFeelColours, WithoutASkinNothingChanges)
{
    KestrelwaveLookAndFeel lf;
    const auto before = lf.findColour (juce::TextButton::buttonColourId);
    // With no skin, applySkinColours must return without changing any colour.
    lf.currentSkin = nullptr;
    lf.applySkinColours();
    EXPECT_EQ (lf.findColour (juce::TextButton::buttonColourId), before);
}
