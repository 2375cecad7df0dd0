/*
 * Builds the CLAP view of the processor's parameters once. Each RangedAudioParameter becomes an
 * Entry in processor order, with an id from clapParameterId of its string id, flags from its JUCE
 * type and a plain range from its normalisable range. A second vector of id and position pairs,
 * sorted by id, answers find by binary search, and an invalid or repeated id found there clears
 * usable. The static helpers convert between the host's plain values and JUCE's 0..1 values and
 * route text through the parameter's own getText and getValueForText.
 */
#include "ClapParameterTable.h"

#include "ParameterIds.h"

#include "engine/ExternalXml.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kestrelwave::clapbridge
{
namespace
{
// Bool and choice parameters get stepped and enum, int parameters get stepped only, and any other
// type gets neither.
uint32_t flagsFor (const juce::RangedAudioParameter& parameter)
{
    uint32_t flags = 0;

    if (parameter.isAutomatable())
        flags |= clapabi::paramIsAutomatable;

    // Switches and choices are lists of named values; integers are stepped numbers.
    if (dynamic_cast<const juce::AudioParameterBool*> (&parameter) != nullptr
        || dynamic_cast<const juce::AudioParameterChoice*> (&parameter) != nullptr)
        flags |= clapabi::paramIsStepped | clapabi::paramIsEnum;
    else if (dynamic_cast<const juce::AudioParameterInt*> (&parameter) != nullptr)
        flags |= clapabi::paramIsStepped;

    return flags;
}

// A zero capacity leaves the buffer untouched, because there is no room even for the terminator.
void copyText (const juce::String& text, char* buffer, std::size_t capacity)
{
    if (capacity == 0)
        return;

    // copyToUTF8 truncates on a character boundary and always terminates.
    text.copyToUTF8 (buffer, capacity);
}
} // namespace

ClapParameterTable::ClapParameterTable (juce::AudioProcessor& processor)
{
    const auto& parameters = processor.getParameters();
    // Parameters that are not ranged are skipped, so entries can be fewer than the processor's
    // parameters and a position can differ from the index.
    entries.reserve (static_cast<size_t> (parameters.size()));

    for (auto* parameter : parameters)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);

        if (ranged == nullptr)
            continue;

        const auto& range = ranged->getNormalisableRange();
        const auto stringId = ranged->getParameterID().toStdString();

        Entry entry;
        entry.id = clapParameterId (stringId);
        entry.parameter = ranged;
        entry.index = ranged->getParameterIndex();
        entry.flags = flagsFor (*ranged);
        entry.minimum = static_cast<double> (range.start);
        entry.maximum = static_cast<double> (range.end);
        // Flags are filled in first, because toPlain checks isStepped.
        entry.defaultValue = toPlain (entry, ranged->getDefaultValue());
        entries.push_back (entry);
    }

    sortedIds.reserve (entries.size());

    for (size_t position = 0; position < entries.size(); ++position)
        sortedIds.push_back ({ entries[position].id, static_cast<uint32_t> (position) });

    std::sort (sortedIds.begin(), sortedIds.end(), [] (const IdSlot& a, const IdSlot& b) { return a.id < b.id; });

    for (size_t i = 0; i < sortedIds.size(); ++i)
    {
        // After sorting, equal ids are adjacent; ids 7, 7, 9 are caught at i = 1.
        if (sortedIds[i].id == clapabi::invalidId || (i > 0 && sortedIds[i - 1].id == sortedIds[i].id))
            usable = false;
    }
}

const ClapParameterTable::Entry* ClapParameterTable::entryAt (uint32_t position) const noexcept
{
    return position < entries.size() ? &entries[position] : nullptr;
}

// If parameter 2 was skipped, index 3 sits at position 2; the fast check fails and the scan below
// finds it.
const ClapParameterTable::Entry* ClapParameterTable::entryForProcessorIndex (int parameterIndex) const noexcept
{
    // Entries follow the processor's order, so the index is normally the position itself.
    if (parameterIndex >= 0 && static_cast<size_t> (parameterIndex) < entries.size()
        && entries[static_cast<size_t> (parameterIndex)].index == parameterIndex)
        return &entries[static_cast<size_t> (parameterIndex)];

    for (const auto& entry : entries)
        if (entry.index == parameterIndex)
            return &entry;

    return nullptr;
}

const ClapParameterTable::Entry* ClapParameterTable::find (clap_id id) const noexcept
{
    // lower_bound gives the first id not below the one wanted, so a match must still be checked
    // for equality.
    const auto slot = std::lower_bound (sortedIds.begin(), sortedIds.end(), id,
                                        [] (const IdSlot& s, clap_id wanted) { return s.id < wanted; });

    if (slot == sortedIds.end() || slot->id != id)
        return nullptr;

    return &entries[slot->position];
}

void ClapParameterTable::fillInfo (const Entry& entry, clap_param_info_t& info) const
{
    // Zeroing first leaves unused fields empty and the name buffer terminated.
    std::memset (&info, 0, sizeof (info));
    info.id = entry.id;
    info.flags = entry.flags;
    info.cookie = entry.parameter;
    // Asking for one character less than the buffer leaves room for the terminator; copyText still
    // truncates by bytes when multibyte characters need more.
    copyText (entry.parameter->getName (static_cast<int> (clapabi::nameSize) - 1), info.name, sizeof (info.name));
    info.min_value = entry.minimum;
    info.max_value = entry.maximum;
    info.default_value = entry.defaultValue;
}

float ClapParameterTable::toNormalised (const Entry& entry, double plainValue) noexcept
{
    // NaN or infinity falls back to the default, so the host can never push a non-number into the
    // parameter.
    if (! std::isfinite (plainValue))
        plainValue = entry.defaultValue;

    // trunc rounds toward zero before clamping, so 2.9 becomes 2.
    if (entry.isStepped())
        plainValue = std::trunc (plainValue);

    plainValue = juce::jlimit (entry.minimum, entry.maximum, plainValue);
    return entry.parameter->convertTo0to1 (static_cast<float> (plainValue));
}

double ClapParameterTable::toPlain (const Entry& entry, float normalisedValue) noexcept
{
    const auto clamped = juce::jlimit (0.0f, 1.0f, normalisedValue);

    // Stepped values are whole numbers; continuous ones are reported as stored, not snapped to
    // the interval (a default of 0.707 stays 0.707).
    if (entry.isStepped())
        return static_cast<double> (entry.parameter->convertFrom0to1 (clamped));

    return static_cast<double> (entry.parameter->getNormalisableRange().convertFrom0to1 (clamped));
}

double ClapParameterTable::currentPlainValue (const Entry& entry) noexcept
{
    return toPlain (entry, entry.parameter->getValue());
}

bool ClapParameterTable::valueToText (const Entry& entry, double plainValue, char* buffer, uint32_t capacity)
{
    if (buffer == nullptr || capacity == 0)
        return false;

    // capacity - 1 leaves room for the terminator that copyText writes.
    const auto text = entry.parameter->getText (toNormalised (entry, plainValue), static_cast<int> (capacity - 1));
    copyText (text, buffer, capacity);
    return true;
}

bool ClapParameterTable::textToValue (const Entry& entry, const char* text, double& plainValue)
{
    // The text must be UTF-8; JUCE's decoder reads past the end of a broken sequence.
    if (text == nullptr || ! external::isWellFormedUtf8 (text, std::strlen (text)))
        return false;

    const auto typed = juce::String::fromUTF8 (text);
    // getValueForText returns a normalised value, which toPlain turns back into the host's range
    // below.
    const float normalised = entry.parameter->getValueForText (typed);

    // "nan" and the like read as a number that is none.
    if (! std::isfinite (normalised))
        return false;

    // A choice's text parser falls back to the first choice for text it does not know; the host
    // is told the text was not understood instead of getting that choice.
    if (dynamic_cast<const juce::AudioParameterChoice*> (entry.parameter) != nullptr
        && entry.parameter->getText (normalised, 0) != typed)
        return false;

    plainValue = toPlain (entry, normalised);
    return true;
}
} // namespace kestrelwave::clapbridge
