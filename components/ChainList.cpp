/*
 * Builds a band's module list: a header row per module and, under each unfolded header, a panel of
 * that module's controls. The rows array holds each module's fold state and its place in the list.
 * moduleShownAt turns a place back into a module. layoutModules hides every panel control, then
 * walks the places from top to bottom, showing and placing only what unfolded panels need and
 * recording each header's rectangle in rowHeaderBounds. paint and the mouse handlers rely on those
 * rectangles, so any change to the rows must be followed by layoutModules before repainting. The
 * five SATURATION buttons mirror a hidden type box, and the LIMITER gain-reduction line repaints
 * on the owner's tick only when its bar or read-out changes.
 */
#include "components/ChainList.h"

#include "components/look/Fonts.h"
#include "components/look/SafeNumbers.h"
#include "components/look/TextContrast.h"
#include "engine/KestrelwaveAudioProcessor.h"

#include <cmath>

namespace kestrelwave
{
namespace
{
// Indexed by ModuleSlider. The repeated captions ("Thr" twice, "Rel" three times) belong to
// different modules, which moduleSliderOwners tells apart.
constexpr std::array<const char*, ChainList::numModuleSliders> moduleSliderCaptionTexts {
    "Thr", "Ratio", "Atk", "Rel", "MkUp", "Thr", "Range", "Atk", "Rel", "Ceil", "Rel", "Mix", "Punch"
};

// The module whose colour each slider and caption take, in the same ModuleSlider order as the
// captions.
constexpr std::array<int, ChainList::numModuleSliders> moduleSliderOwners {
    compModule, compModule, compModule, compModule, compModule,
    dynEqModule, dynEqModule, dynEqModule, dynEqModule,
    limiterModule, limiterModule,
    sidechainModule, sidechainModule
};

// Short button captions. Button i selects item index i of the type box, whose items carry the full
// names in the same order.
constexpr std::array<const char*, 5> saturationButtonTexts { "Tube", "Tape", "OD", "Soft", "Trans" };
} // namespace

// The light is a 6 px circle at the left edge, centred vertically, and the caption is
// right-aligned. While off, both the light and the text fade to low alpha instead of vanishing.
void CaptionSwitch::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool)
{
    const auto colour = findColour (juce::ToggleButton::tickColourId);
    const bool on = getToggleState();
    const auto bounds = getLocalBounds().toFloat();
    const juce::Rectangle<float> light (2.0f, bounds.getCentreY() - 3.0f, 6.0f, 6.0f);

    g.setColour (on ? colour : colour.withAlpha (0.12f));
    g.fillEllipse (light);
    g.setColour (on ? colour.brighter (0.5f) : colour.withAlpha (0.45f));
    g.drawEllipse (light, 0.9f);

    auto textColour = on ? colour.brighter (0.3f) : colour.withAlpha (0.6f);

    // Hover raises the alpha and brightens the colour, so even the faded off-state text reacts to
    // the pointer.
    if (shouldDrawButtonAsHighlighted)
        textColour = textColour.withMultipliedAlpha (1.25f).brighter (0.15f);

    // It sits on its module's panel in the list: the skin's control face tinted with the module colour.
    const auto* list = findParentComponentOfClass<ChainList>();
    const auto* skin = list != nullptr ? list->skin : nullptr;
    // The background handed to skinTextColour is the skin's control face under the module tint,
    // matching the panel fill in ChainList::paint. With no list or no skin, the tick colour itself
    // is passed as the background.
    const auto face = skin != nullptr ? skin->colour (SkinColour::controlBackground).overlaidWith (withAlphaByte (colour, 20)) : colour;
    g.setColour (skinTextColour (skin, textColour, face));
    g.setFont (makeFont (8.5f, true));
    g.drawText (getButtonText(), bounds, juce::Justification::centredRight, true);
}

// Each row starts folded at its default place. With chainModuleDefaultPositions {2, 1, 3, 4, 0},
// the list reads SATURATION, DYN EQ, COMP, LIMITER, SIDECHAIN from the top. Every panel control is
// added hidden; only the header enable switches start visible.
ChainList::ChainList (BandControlComponent& owningStrip, juce::AudioProcessorValueTreeState& parametersToUse, int band)
    : owner (&owningStrip), parameters (&parametersToUse), bandIndex (band)
{
    for (int type = 0; type < numChainModules; ++type)
    {
        auto& row = rows[static_cast<size_t> (type)];
        row.moduleType = type;
        row.expanded = false;
        row.position = chainModuleDefaultPositions[static_cast<size_t> (type)];
    }

    // The curve starts hidden. layoutModules shows it only while the COMP panel is unfolded.
    compCurve = std::make_unique<CompCurveDisplay> (*parameters, bandIndex, chainModuleColour (compModule));
    addChildComponent (*compCurve);

    for (int i = 0; i < numModuleSliders; ++i)
        initModuleControl (static_cast<ModuleSlider> (i), moduleSliderCaptionTexts[static_cast<size_t> (i)],
                           moduleSliderOwners[static_cast<size_t> (i)]);

    truePeakToggle.setButtonText ("True Peak");
    truePeakToggle.setClickingTogglesState (true);
    truePeakToggle.setColour (juce::ToggleButton::tickColourId, chainModuleColour (limiterModule));
    addChildComponent (truePeakToggle);

    // Item ids start at 1 because a ComboBox treats id 0 as no selection. layoutModules tests the
    // item index, where 0 is "Internal".
    sidechainTypeBox.addItem ("Internal", 1);
    sidechainTypeBox.addItem ("External", 2);
    // The choice changes the panel's height, since the rate box and Punch slider exist only for
    // Internal. So the rows below have to move.
    sidechainTypeBox.onChange = [this] {
        layoutModules();
        repaint();
    };
    addChildComponent (sidechainTypeBox);

    // The rates get ids 1 to 6 in the listed order.
    int rateId = 1;
    for (const auto* rate : { "1/16", "1/8", "1/4", "1/2", "1/1", "2 bar" })
        sidechainRateBox.addItem (rate, rateId++);
    addChildComponent (sidechainRateBox);

    int typeId = 1;
    for (const auto* type : { "Tube", "Tape", "Overdrive", "Soft Clip", "Transistor" })
        saturationTypeBox.addItem (type, typeId++);

    // The buttons follow the type box, so they show the parameter's choice however it changed
    // (opening, preset load, automation); lighting them sends nothing back.
    saturationTypeBox.onChange = [this] { syncSaturationButtons(); };
    addChildComponent (saturationTypeBox);

    for (int i = 0; i < 5; ++i)
    {
        auto& button = saturationButtons[static_cast<size_t> (i)];
        button.setButtonText (saturationButtonTexts[static_cast<size_t> (i)]);
        button.setClickingTogglesState (true);
        // The click has already toggled this button's own state. selectSaturationType then sets
        // all five buttons explicitly, so a click on the lit button leaves it lit.
        button.onClick = [this, i] { selectSaturationType (i); };
        addChildComponent (button);
    }

    for (int type = 0; type < numChainModules; ++type)
    {
        auto& toggle = enableSwitches[static_cast<size_t> (type)];
        // The header paints the module name itself, so the switch shows only its tick.
        toggle.setButtonText ({});
        toggle.setColour (juce::ToggleButton::tickColourId, chainModuleColour (type));
        addAndMakeVisible (toggle);
    }
}

ChainList::~ChainList() = default;

// The slider's track is the module colour at half alpha, and its thumb and caption use the full
// colour. Both start hidden until a panel unfolds.
void ChainList::initModuleControl (ModuleSlider which, const char* caption, int moduleType)
{
    const auto colour = chainModuleColour (moduleType);
    auto& slider = moduleSliders[static_cast<size_t> (which)];
    auto& label = moduleSliderCaptions[static_cast<size_t> (which)];

    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 56, 18);
    slider.setColour (juce::Slider::trackColourId, withAlphaByte (colour, 128));
    slider.setColour (juce::Slider::thumbColourId, colour);
    slider.setScrollWheelEnabled (false);
    addChildComponent (slider);

    label.setText (caption, juce::dontSendNotification);
    label.setFont (makeFont (10.0f, true));
    label.setColour (juce::Label::textColourId, colour);
    label.setJustificationType (juce::Justification::centredRight);
    // No side borders: a caption such as "Range" still fits its 36 px at larger interface scales.
    label.setBorderSize (juce::BorderSize<int> (1, 0, 1, 0));
    addChildComponent (label);
}

// Only the caption fonts and the header text in paint follow the scale. The pixel geometry of
// layoutModules does not change.
void ChainList::setUIScale (float scale)
{
    uiScale = scale;

    for (auto& label : moduleSliderCaptions)
        label.setFont (makeFont (10.0f * scale, true));

    repaint();
}

// Linear search over the five rows. It returns -1 when no row holds that place, so callers skip a
// negative result.
int ChainList::moduleShownAt (int position) const noexcept
{
    for (const auto& row : rows)
        if (row.position == position)
            return row.moduleType;

    return -1;
}

// Walks the places and tests only header rectangles, so a point inside an unfolded panel hits no
// row. The result is the module type, not its place.
int ChainList::rowAt (juce::Point<int> point) const
{
    for (int p = 0; p < numChainModules; ++p)
    {
        const int type = moduleShownAt (p);

        if (type >= 0 && rowHeaderBounds[static_cast<size_t> (type)].contains (point))
            return type;
    }

    return -1;
}

void ChainList::resized()
{
    layoutModules();
}

// The caption takes x 6 to 42 and the slider runs from x 44 to 2 px short of the right edge. Both
// are 22 px high inside the 24 px row pitch.
void ChainList::placeControlRow (ModuleSlider which, int y, int width)
{
    auto& label = moduleSliderCaptions[static_cast<size_t> (which)];
    auto& slider = moduleSliders[static_cast<size_t> (which)];
    label.setBounds (6, y, 36, 22);
    slider.setBounds (44, y, width - 46, 22);
    label.setVisible (true);
    slider.setVisible (true);
}

int ChainList::placeControlRows (std::initializer_list<ModuleSlider> sliders, int top, int width)
{
    for (auto which : sliders)
    {
        placeControlRow (which, top, width);
        top += controlRowPitch;
    }

    return top;
}

// Hiding everything first means a panel that has just folded cannot leave controls visible. With
// every row folded, the headers sit at y 4, 38, 72, 106 and 140 (30 px high plus a 4 px gap), and
// the list height is the larger of 178 and the parent's height.
void ChainList::layoutModules()
{
    const int w = getWidth();

    compCurve->setVisible (false);

    for (int i = 0; i < numModuleSliders; ++i)
    {
        moduleSliders[static_cast<size_t> (i)].setVisible (false);
        moduleSliderCaptions[static_cast<size_t> (i)].setVisible (false);
    }

    truePeakToggle.setVisible (false);
    sidechainTypeBox.setVisible (false);
    sidechainRateBox.setVisible (false);
    saturationTypeBox.setVisible (false);

    for (auto& button : saturationButtons)
        button.setVisible (false);

    int y = 4;
    int next = y;

    for (int p = 0; p < numChainModules; ++p)
    {
        const int type = moduleShownAt (p);

        if (type < 0)
            continue;

        const auto& row = rows[static_cast<size_t> (type)];
        // These rectangles are the only record of where the headers lie; rowAt, paint and
        // limiterMeterArea all read them.
        rowHeaderBounds[static_cast<size_t> (type)] = { 0, y, w, headerHeight };

        auto& toggle = enableSwitches[static_cast<size_t> (type)];
        toggle.setBounds (w - 34, y + 5, 30, 16);
        // SATURATION has no enable switch; its header only folds.
        toggle.setVisible (type != saturationModule);

        next = y + headerHeight;

        if (row.expanded)
        {
            switch (type)
            {
                case compModule:
                    // The curve fills y+30 to y+74 and the five sliders start at y+76. Five rows
                    // at pitch 24 give a panel that ends at y+196.
                    compCurve->setBounds (6, y + 30, w - 8, 44);
                    compCurve->setVisible (true);
                    next = placeControlRows ({ compThresholdSlider, compRatioSlider, compAttackSlider, compReleaseSlider, compMakeupSlider },
                                             y + 76, w);
                    break;

                case dynEqModule:
                    next = placeControlRows ({ dynEqThresholdSlider, dynEqRangeSlider, dynEqAttackSlider, dynEqReleaseSlider }, y + 30, w);
                    break;

                case limiterModule:
                    // The return value is not used: the panel height is fixed at y+100. The two
                    // slider rows end at y+76, leaving room for the 14 px gain-reduction line at
                    // y+30+50, which runs to y+94.
                    placeControlRows ({ limiterCeilingSlider, limiterReleaseSlider }, y + 30, w);
                    // The switch takes the caption box of the gain-reduction line, so it can be reached.
                    truePeakToggle.setBounds (6, y + headerHeight + limiterMeterOffset, 54, 14);
                    truePeakToggle.setVisible (true);
                    next = y + 100;
                    break;

                case sidechainModule:
                    sidechainTypeBox.setBounds (6, y + 30, w - 8, 20);
                    sidechainTypeBox.setVisible (true);
                    placeControlRow (sidechainMixSlider, y + 52, w);
                    next = y + 76;

                    // Index 0 is "Internal". With "External" the panel holds only the type box and
                    // Mix and ends at y+76.
                    if (sidechainTypeBox.getSelectedItemIndex() == 0)
                    {
                        sidechainRateBox.setBounds (6, y + 76, w - 8, 20);
                        sidechainRateBox.setVisible (true);
                        placeControlRow (sidechainPunchSlider, y + 98, w);
                        next = y + 122;
                    }
                    break;

                case saturationModule:
                {
                    // Five equal steps across the width less 8. For w = 208 the step is 40, giving
                    // 38 px buttons with 2 px gaps.
                    const int buttonStep = (w - 8) / 5;

                    for (int i = 0; i < 5; ++i)
                    {
                        auto& button = saturationButtons[static_cast<size_t> (i)];
                        button.setBounds (6 + i * buttonStep, y + 30, buttonStep - 2, 28);
                        button.setVisible (true);
                    }

                    next = y + 60;
                    break;
                }

                default:
                    break;
            }
        }

        // 4 px gap between one row's end and the next header.
        y = next + 4;
    }

    // Without a parent the floor is 200 px. A height change here makes JUCE call resized, which
    // runs layoutModules once more. That second pass computes the same height, so no further call
    // follows.
    const int parentHeight = getParentComponent() != nullptr ? getParentHeight() : 200;
    setBounds (getX(), getY(), w, juce::jmax (next + 8, parentHeight));
}

// A header press has three zones. The first 20 px (the grip) starts a drag. The middle toggles the
// fold. The last 30 px, where the enable switch lies, does nothing here. A drag records places,
// not module types.
void ChainList::mouseDown (const juce::MouseEvent& e)
{
    const auto point = e.getPosition();
    const int type = rowAt (point);

    if (type < 0)
        return;

    if (point.x < gripWidth)
    {
        dragging = true;
        dragFrom = dragTo = rows[static_cast<size_t> (type)].position;
    }
    else if (point.x <= getWidth() - switchAreaWidth)
    {
        auto& row = rows[static_cast<size_t> (type)];
        row.expanded = ! row.expanded;
        layoutModules();
        repaint();
    }
}

// The target follows the place of the header under the pointer. Over a panel or outside the list,
// the last target is kept.
void ChainList::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging)
        return;

    const int type = rowAt (e.getPosition());

    if (type >= 0)
        dragTo = rows[static_cast<size_t> (type)].position;

    repaint();
}

// The move shifts the rows between source and target by one place. With places SAT, DYN, COMP,
// LIM, SC, dragging from place 0 to 2 moves DYN and COMP up to 0 and 1 and puts SAT at 2, giving
// DYN, COMP, SAT, LIM, SC.
void ChainList::mouseUp (const juce::MouseEvent&)
{
    if (dragging && dragTo >= 0 && dragTo != dragFrom)
    {
        // A snapshot of the current order is needed because the loops below rewrite positions
        // while they still need the old mapping.
        std::array<int, numChainModules> shownAt {};

        for (int p = 0; p < numChainModules; ++p)
            shownAt[static_cast<size_t> (p)] = moduleShownAt (p);

        const int moved = shownAt[static_cast<size_t> (dragFrom)];

        if (dragFrom < dragTo)
        {
            for (int p = dragFrom + 1; p <= dragTo; ++p)
                rows[moduleIndex (shownAt[static_cast<size_t> (p)])].position = p - 1;
        }
        else
        {
            for (int p = dragTo; p < dragFrom; ++p)
                rows[moduleIndex (shownAt[static_cast<size_t> (p)])].position = p + 1;
        }

        rows[moduleIndex (moved)].position = dragTo;
        layoutModules();
        repaint();
    }

    // Reset in every case, including a grip press released on its own row.
    dragging = false;
    dragFrom = dragTo = -1;
}

// Route the choice through the box so its attachment stores it and its synchronous change callback
// lights the button. A programmatic change of the box takes the same path.
void ChainList::selectSaturationType (int index)
{
    // The box's attachment writes "SatType"; its change callback lights the matching button.
    saturationTypeBox.setSelectedItemIndex (index, juce::sendNotificationSync);

    // Also when the box did not change: clicking the lit button toggled it off, and it stays on.
    for (int k = 0; k < 5; ++k)
        saturationButtons[static_cast<size_t> (k)].setToggleState (k == index, juce::dontSendNotification);
}

// With no item selected (index -1), every button goes dark.
void ChainList::syncSaturationButtons()
{
    const int selected = saturationTypeBox.getSelectedItemIndex();

    for (int k = 0; k < 5; ++k)
        saturationButtons[static_cast<size_t> (k)].setToggleState (k == selected, juce::dontSendNotification);
}

// The full track stands for 24 dB of reduction, and the fraction is clamped at 1. For a list 208
// px wide the track is 140 px, so -6 dB gives 0.25 and a 35 px bar with the text "-6.0 dB". Any
// visible reduction draws at least 2 px. Below about 0.024 dB no bar is drawn and the text reads
// "0.0 dB". A narrow list yields a negative track width, which paintLimiterMeter checks.
ChainList::LimiterMeter ChainList::limiterMeterFor (float gainReductionDb, int listWidth)
{
    LimiterMeter meter;
    meter.trackWidth = listWidth - 68;
    meter.fraction = juce::jmin (std::abs (gainReductionDb) / 24.0f, 1.0f);

    if (meter.fraction > 0.001f)
    {
        meter.barWidth = juce::jmax (2, static_cast<int> (static_cast<float> (meter.trackWidth) * meter.fraction));
        meter.text = juce::String (gainReductionDb, 1) + " dB";
    }
    else
    {
        meter.text = "0.0 dB";
    }

    return meter;
}

// A band index outside 0..numBands-1 also reads as no reduction.
float ChainList::limiterGainReduction() const noexcept
{
    // A read-out that is not a number shows as no reduction.
    return processor != nullptr && juce::isPositiveAndBelow (bandIndex, numBands)
               ? finiteOr (processor->limiterGainReductionDb[static_cast<size_t> (bandIndex)].load(), 0.0f)
               : 0.0f;
}

// Uses the same 50 px offset from the header bottom as paintLimiterMeter uses from the panel top,
// which starts at that bottom. So the repainted area is exactly where the line is drawn.
juce::Rectangle<int> ChainList::limiterMeterArea() const
{
    if (! rows[limiterModule].expanded || processor == nullptr)
        return {};

    return { 0, rowHeaderBounds[limiterModule].getBottom() + limiterMeterOffset, getWidth(), 14 };
}

// Repaints only when the tick reports a changed bar width or text. The area grows by one pixel
// above and below to cover the track's outline.
void ChainList::refreshLimiterMeter()
{
    const auto meter = limiterMeterFor (limiterGainReduction(), getWidth());

    if (tickedLimiterMeter.tick ({ meter.barWidth, meter.text }))
        repaint (limiterMeterArea().expanded (0, 1));
}

void ChainList::setRefreshPaused (bool shouldPause)
{
    compCurve->setRefreshPaused (shouldPause);
}

void ChainList::setTickedByOwner (bool shouldBeTickedByOwner)
{
    compCurve->setTickedByOwner (shouldBeTickedByOwner);
}

// Records what it paints so the next tick compares against it. The track starts at x 62, just
// after the 54 px caption box at x 6, and the bar grows leftward from the track's right end.
void ChainList::paintLimiterMeter (juce::Graphics& g, int top, int width, juce::Colour m)
{
    const auto meter = limiterMeterFor (limiterGainReduction(), width);

    tickedLimiterMeter.notePainted ({ meter.barWidth, meter.text });

    const int my = top + limiterMeterOffset;
    const auto myf = static_cast<float> (my);
    const auto mw = static_cast<float> (meter.trackWidth);

    // The caption lies under the True Peak switch, which carries the same words.
    if (! truePeakToggle.isVisible())
    {
        // skin is dereferenced here; paint calls this only after returning early on a null skin.
        g.setColour (skinTextColour (skin, m.withAlpha (0.6f), skin->colour (SkinColour::controlBackground).overlaidWith (withAlphaByte (m, 20))));
        g.setFont (makeFont (8.5f, true));
        g.drawText ("True Peak", juce::Rectangle<int> (6, my, 54, 14), juce::Justification::centredRight, true);
    }

    // A list too narrow for the track shows the caption only.
    if (meter.trackWidth <= 0)
        return;

    g.setColour (juce::Colour (0xFF040608));
    g.fillRoundedRectangle (62.0f, myf, mw, 14.0f, 3.0f);
    g.setColour (juce::Colour (0x28000000));
    g.drawRoundedRectangle (62.5f, myf + 0.5f, mw - 1.0f, 13.0f, 2.5f, 0.8f);
    g.setColour (m.withAlpha (0.22f));
    g.drawRoundedRectangle (62.0f, myf, mw, 14.0f, 3.0f, 0.7f);

    if (meter.barWidth > 0)
    {
        const auto bw = static_cast<float> (meter.barWidth);
        g.setGradientFill (juce::ColourGradient (m.withAlpha (0.85f), 62.0f + mw - bw, 0.0f,
                                                 m.darker (0.35f).withAlpha (0.95f), 62.0f + mw, 0.0f, false));
        g.fillRoundedRectangle (62.0f + mw - bw + 1.0f, myf + 1.5f, bw - 1.0f, 11.0f, 2.5f);
    }

    g.setFont (makeFont (9.0f, true));
    // The read-out sits on the dark track, so contrast is judged against the track colour rather
    // than the panel.
    g.setColour (skinTextColour (skin, meter.barWidth > 0 ? m.brighter (0.3f) : m.withAlpha (0.28f), juce::Colour (0xFF040608)));
    g.drawText (meter.text, juce::Rectangle<int> (62, my, width - 72, 14), juce::Justification::centredRight, true);
}

// Paints in place order. A folded header alternates between two faces by place, an unfolded one
// uses the control face, and the number drawn at the right is the place plus one.
void ChainList::paint (juce::Graphics& g)
{
    if (skin == nullptr)
        return;

    const auto& s = *skin;
    const int w = getWidth();
    const auto fw = static_cast<float> (w);

    for (int p = 0; p < numChainModules; ++p)
    {
        const int type = moduleShownAt (p);

        if (type < 0)
            continue;

        const auto& row = rows[static_cast<size_t> (type)];
        const auto header = rowHeaderBounds[static_cast<size_t> (type)];

        // Skips headers that have no size yet, as before the first layout at a real width.
        if (header.getWidth() <= 0 || header.getHeight() <= 0)
            continue;

        const auto m = chainModuleColour (type);
        const auto x = static_cast<float> (header.getX());
        const auto y = static_cast<float> (header.getY());
        const auto rh = static_cast<float> (header.getHeight());
        const float cy = y + rh / 2.0f;

        const auto face = row.expanded ? s.colour (SkinColour::controlBackground)
                          : p % 2 == 0 ? s.colour (SkinColour::background)
                                       : s.colour (SkinColour::panelBackground).darker (0.08f);
        g.setColour (face);
        g.fillRect (header);

        g.setColour (m.withAlpha (row.expanded ? 0.3f : 0.15f));
        g.fillRect (x, y, 3.0f, rh);

        g.setColour (s.colour (SkinColour::divider));
        g.fillRect (0, static_cast<int> (y + rh) - 1, w, 1);

        g.setColour (withAlphaByte (s.colour (SkinColour::textDim), 153));
        for (int k = -1; k <= 1; ++k)
            g.fillRect (x + 6.0f, cy + 4.0f * static_cast<float> (k) - 0.5f, 7.0f, 1.5f);

        g.setColour (m);
        g.fillEllipse (x + 18.0f, cy - 3.5f, 7.0f, 7.0f);

        g.setColour (skinTextColour (skin, m, face));
        g.setFont (makeFont (11.0f * uiScale, true));
        g.drawText (chainModuleNames[static_cast<size_t> (type)],
                    juce::Rectangle<float> (x + 28.0f, y + 4.0f, fw - 60.0f, 18.0f),
                    juce::Justification::centredLeft, true);

        g.setFont (makeFont (9.0f * uiScale));
        g.setColour (skinTextColour (skin, withAlphaByte (s.colour (SkinColour::text), 115), face));
        g.drawText (juce::String (p + 1), juce::Rectangle<float> (fw - 50.0f, y + 6.0f, 18.0f, 14.0f),
                    juce::Justification::centred, true);

        if (! row.expanded)
            continue;

        const int top = static_cast<int> (y + rh);
        // A panel reaches down to the next header's top less the 4 px gap. The last panel reaches
        // to the list's height, which layoutModules keeps at least the parent's height.
        const int nextType = p + 1 < numChainModules ? moduleShownAt (p + 1) : -1;
        const int limit = nextType >= 0 ? rowHeaderBounds[static_cast<size_t> (nextType)].getY() : getHeight();
        const int panelHeight = juce::jmax (limit - top - 4, 0);

        if (panelHeight <= 0)
            continue;

        g.setColour (s.colour (SkinColour::controlBackground));
        g.fillRect (0, top, w, panelHeight);
        g.setColour (withAlphaByte (m, 20));
        g.fillRect (0, top, w, panelHeight);
        g.setColour (s.colour (SkinColour::divider));
        g.fillRect (0, top + panelHeight - 1, w, 1);

        if (type == limiterModule && processor != nullptr)
            paintLimiterMeter (g, top, w, m);
    }

    // The drop line goes above the target header when moving up and below it when moving down,
    // matching where mouseUp will put the row.
    if (dragging && dragFrom >= 0 && dragTo >= 0)
    {
        const int target = moduleShownAt (dragTo);
        const int moved = moduleShownAt (dragFrom);

        if (target >= 0 && moved >= 0)
        {
            const auto header = rowHeaderBounds[static_cast<size_t> (target)];
            const int ly = dragTo < dragFrom ? header.getY() : header.getBottom();
            g.setColour (withAlphaByte (chainModuleColour (moved), 230));
            g.fillRect (0, ly - 1, w, 2);
        }
    }
}
} // namespace kestrelwave
