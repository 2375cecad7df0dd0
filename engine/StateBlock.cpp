#include "engine/KestrelwaveAudioProcessor.h"

#include "engine/ExternalXml.h"
#include "engine/ParameterLayout.h"
#include "engine/ProductVersion.h"
#include "engine/RootNote.h"
#include "engine/StateBlockReader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kestrelwave
{
namespace
{
constexpr const char* presetNameProperty = "presetName";
constexpr const char* pluginVersionProperty = "pluginVersion";
constexpr const char* stateVersionProperty = "stateVersion";
constexpr int stateVersionNumber = 4;

const juce::Identifier paramType ("PARAM");
const juce::Identifier idProperty ("id");
const juce::Identifier valueProperty ("value");

constexpr juce::uint32 blockMagic = 0x21324356; // "VC2!" read as a little-endian uint32

bool isWellFormedText (const juce::String& text) noexcept
{
    return external::isWellFormedUtf8 (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

// Character references can still bring code points that UTF-8 cannot carry (surrogates, values
// beyond U+10FFFF); a tree holding one would be saved as a block that no load accepts.
bool holdsOnlyWellFormedText (const juce::ValueTree& tree)
{
    if (! isWellFormedText (tree.getType().toString()))
        return false;

    for (int i = 0; i < tree.getNumProperties(); ++i)
    {
        const auto name = tree.getPropertyName (i);
        const auto& value = tree.getProperty (name);

        if (! isWellFormedText (name.toString()) || (value.isString() && ! isWellFormedText (value.toString())))
            return false;
    }

    for (const auto& child : tree)
        if (! holdsOnlyWellFormedText (child))
            return false;

    return true;
}

// The XML text of a block, or an empty text when the container is unusable. Only the bytes that
// are really there are read, and the text stops at the first NUL; anything after it (the VST3
// wrapper's trailer, say) is not looked at.
std::string_view extractBlockText (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8)
        return {};

    const auto* bytes = static_cast<const char*> (data);

    if (juce::ByteOrder::littleEndianInt (bytes) != blockMagic)
        return {};

    const auto declaredLength = static_cast<juce::int32> (juce::ByteOrder::littleEndianInt (bytes + 4));

    if (declaredLength <= 0)
        return {};

    const auto available = static_cast<size_t> (juce::jmin (sizeInBytes - 8, static_cast<int> (declaredLength)));
    const auto* text = bytes + 8;

    size_t length = available;
    if (const auto* nul = static_cast<const char*> (std::memchr (text, 0, available)))
        length = static_cast<size_t> (nul - text);

    return { text, length };
}

// The tree of an element, built without JUCE's ValueTree::fromXml, which interprets what it reads:
// it decodes every attribute named "base64:..." into a binary block sized by the number in the
// text before reading any data, so a few bytes of crafted state could ask for gigabytes. Here
// the tag is the type, each attribute a text property (the first of a name counts, as the tree
// state reads it; the XML door already keeps only that one) and each element a child.
juce::ValueTree treeFromElement (const juce::XmlElement& element)
{
    juce::ValueTree tree { juce::Identifier (element.getTagName()) };

    for (int i = 0; i < element.getNumAttributes(); ++i)
    {
        const juce::Identifier name (element.getAttributeName (i));

        if (! tree.hasProperty (name))
            tree.setProperty (name, element.getAttributeValue (i), nullptr);
    }

    for (const auto* child : element.getChildIterator())
        tree.appendChild (treeFromElement (*child), nullptr);

    return tree;
}

bool isBlank (char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool isDecimalDigit (char c) noexcept
{
    return c >= '0' && c <= '9';
}

// A PARAM value as a number, or nothing when its text is not one. A number is written as the
// product writes one: an optional sign, decimal digits with an optional fraction, an optional
// exponent, with blanks around it at most. Anything else ("C#", "abc", "0x10", "2.5dB", "e5",
// digits of other scripts) is no number, so the parameter keeps its value; reading such a text
// as far as it looks like a number would set the parameter to whatever it starts with, or to 0.
// Not JUCE's reader either, whose exponent overflows an int on texts like "1e9999999999".
std::optional<double> parameterValueFromVar (const juce::var& value)
{
    if (! value.isString())
        return static_cast<double> (value);

    const auto text = value.toString();
    std::string_view bytes (text.toRawUTF8(), text.getNumBytesAsUTF8());

    while (! bytes.empty() && isBlank (bytes.front()))
        bytes.remove_prefix (1);

    while (! bytes.empty() && isBlank (bytes.back()))
        bytes.remove_suffix (1);

    bool negative = false;
    if (! bytes.empty() && (bytes.front() == '+' || bytes.front() == '-'))
    {
        negative = bytes.front() == '-';
        bytes.remove_prefix (1);
    }

    // The form itself, checked here: from_chars would also take "inf", "nan" and a number
    // followed by anything.
    std::size_t position = 0, mantissaDigits = 0;
    const auto skipDigits = [&]
    {
        std::size_t count = 0;
        for (; position < bytes.size() && isDecimalDigit (bytes[position]); ++position)
            ++count;
        return count;
    };

    mantissaDigits += skipDigits();

    if (position < bytes.size() && bytes[position] == '.')
    {
        ++position;
        mantissaDigits += skipDigits();
    }

    if (mantissaDigits == 0)
        return std::nullopt;

    if (position < bytes.size() && (bytes[position] == 'e' || bytes[position] == 'E'))
    {
        ++position;

        if (position < bytes.size() && (bytes[position] == '+' || bytes[position] == '-'))
            ++position;

        if (skipDigits() == 0)
            return std::nullopt;
    }

    if (position != bytes.size())
        return std::nullopt;

    double number = 0.0;
    const auto [end, error] = std::from_chars (bytes.data(), bytes.data() + bytes.size(), number);
    juce::ignoreUnused (end);

    // Out of a double's range either way: no value a save ever holds.
    if (error != std::errc())
        return std::nullopt;

    return negative ? -number : number;
}

// NaN passes every clamp of a parameter and would reach the audio path; it, the infinities and
// numbers beyond float's range (which no save writes) count as no value at all, so the parameter
// keeps its current value.
bool isUsableValue (double value)
{
    return std::isfinite (value) && std::isfinite (static_cast<float> (value));
}

// The value a parameter holds once the tree state has given it `value`: the tree state takes it to
// the parameter's normalised form and back, and the parameter does the same as it reports it, so
// it comes out snapped to the parameter's grid and clamped to its range, a choice or a switch as
// its index. The tree keeps exactly that: the tree state writes a value back only when the
// parameter changed, so a root note of "0.6" loaded into an instance already on C# would stay in
// the tree as 0.6, and the save (which reads the root from the tree) would hold C with the bands
// still at C#.
float heldValue (const juce::RangedAudioParameter& parameter, float value)
{
    const auto once = parameter.convertFrom0to1 (parameter.convertTo0to1 (value));
    return parameter.convertFrom0to1 (parameter.convertTo0to1 (once));
}

// The block of a copy of the state tree: the copy, stamped with the versions, as XML.
void writeStateBlock (juce::ValueTree& copy, juce::MemoryBlock& destData)
{
    copy.setProperty (pluginVersionProperty, productVersion, nullptr);
    copy.setProperty (stateVersionProperty, stateVersionNumber, nullptr);

    if (auto xml = copy.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, destData);
}

// The ids of the product's parameters, in host order.
const std::vector<juce::String>& parameterIdsInHostOrder()
{
    static const auto ids = []
    {
        std::vector<juce::String> list;

        for (const auto& row : globalParameterDefinitions())
            list.emplace_back (row.id);

        for (int band = 0; band < numBands; ++band)
            for (const auto& row : bandParameterDefinitions())
                list.push_back (bandParameterId (band, row.id));

        return list;
    }();

    return ids;
}

bool isParameterId (const juce::String& id)
{
    static const std::unordered_set<juce::String> ids (parameterIdsInHostOrder().begin(), parameterIdsInHostOrder().end());
    return ids.count (id) != 0;
}

// Only one PARAM entry per parameter reaches it: the tree state attaches a parameter to every
// child of the root that carries its id, whatever the child's kind, and the last one wins, while
// the save's root move reads the first. An entry of another kind with one of our ids, or a second
// PARAM for a parameter, is dropped; the first PARAM counts, as the first of a repeated attribute
// does. Other children are kept as they are and saved again. Returns the ids that have an entry.
std::unordered_set<juce::String> keepOneEntryPerParameter (juce::ValueTree& tree)
{
    std::unordered_set<juce::String> named;
    std::vector<juce::ValueTree> kept;
    kept.reserve (static_cast<size_t> (tree.getNumChildren()));

    for (const auto& child : tree)
    {
        const auto id = child.getProperty (idProperty).toString();

        if (! isParameterId (id))
            kept.push_back (child); // an element of some other version: kept as it is and saved again
        else if (child.hasType (paramType) && named.insert (id).second)
            kept.push_back (child);
    }

    if (static_cast<int> (kept.size()) != tree.getNumChildren())
    {
        tree.removeAllChildren (nullptr);

        for (auto& child : kept)
            tree.appendChild (child, nullptr);
    }

    return named;
}

// The longest text a value of ours is written with: our values are floats, written as JUCE
// writes a double, at most with a sign, "0." and 20 decimals (for magnitudes between 1e-5 and
// 1e-4; larger ones get fewer decimals, smaller ones 15 digits and an exponent).
constexpr std::string_view longestValueText = "-0.00001234567890123456";

// The longest name the preset bar gives a state is a preset file's name: at most 255 bytes on the
// file systems the product runs on, each written at most as "&quot;".
constexpr int longestPresetFileName = 255;

std::size_t writtenLength (const juce::String& attributeValue)
{
    juce::XmlElement element ("a");
    element.setAttribute ("v", attributeValue);
    return element.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()).getNumBytesAsUTF8();
}

// Whether every block saved from a loaded tree loads again, after any edits and under any name
// the preset bar gives it. Edits change only what the product writes of its own, the values and
// the name; what it keeps of content it does not know (unknown attributes and elements, entries
// of other versions) stays as it was read. So the tree is written with every value at the
// longest text a value is written with, and with the longer of its own name and the longest a
// preset file gives, stamped and with an entry for every parameter; when that passes the reader,
// every save does, and so does every save of a load of one. The verdict depends on the block
// alone, not on the values the loading instance holds. A state over the bound is refused as a
// whole, so that a host's project, a preset or an undo step never holds a block that a load
// refuses.
bool saveLoadsAgain (const juce::ValueTree& tree)
{
    auto longest = tree.createCopy();
    const juce::String longestValue (longestValueText.data(), longestValueText.size());
    std::unordered_set<juce::String> named;

    for (auto child : longest)
    {
        const auto id = child.getProperty (idProperty).toString();

        if (child.hasType (paramType) && isParameterId (id) && named.insert (id).second)
            child.setProperty (valueProperty, longestValue, nullptr);
    }

    for (const auto& id : parameterIdsInHostOrder())
    {
        if (named.count (id) != 0)
            continue;

        juce::ValueTree child (paramType);
        child.setProperty (idProperty, id, nullptr);
        child.setProperty (valueProperty, longestValue, nullptr);
        longest.appendChild (child, nullptr);
    }

    const juce::String longestFileName = juce::String::repeatedString ("\"", longestPresetFileName);
    const auto ownName = longest.getProperty (presetNameProperty).toString();

    if (! longest.hasProperty (presetNameProperty) || writtenLength (ownName) < writtenLength (longestFileName))
        longest.setProperty (presetNameProperty, longestFileName, nullptr);

    juce::MemoryBlock block;
    writeStateBlock (longest, block);
    return readStateBlockTree (block.getData(), static_cast<int> (block.getSize())).isValid();
}
} // namespace

//==============================================================================
juce::ValueTree KestrelwaveAudioProcessor::copyStateForSaving()
{
    const ScopedStateLock lock (*this);
    auto copy = apvts.copyState();

    // The bands as the audio plays them at the copy's root: a move that the parameters have not
    // followed yet is in the copy, and the save changes nothing.
    if (const auto rootEntry = findParameterEntry (copy, ids::rootNote); rootEntry.isValid())
    {
        const int root = rootNoteFromValue (static_cast<float> (rootEntry.getProperty (valueProperty)));

        for (int band = 0; band < numBands; ++band)
            if (auto entry = findParameterEntry (copy, bandParameterId (band, "FreqHz")); entry.isValid())
                entry.setProperty (valueProperty, rootFollower->bandFrequency (band, root), nullptr);
    }

    return copy;
}

void KestrelwaveAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto copy = copyStateForSaving();
    writeStateBlock (copy, destData);
}

void KestrelwaveAudioProcessor::getStateInformationWithName (juce::MemoryBlock& destData, const juce::String& presetName)
{
    // Set on the copy as setPresetName sets it on the tree (in place when the state has a name,
    // appended when not), so the block is the one a save after setPresetName would give.
    auto copy = copyStateForSaving();
    copy.setProperty (presetNameProperty, presetName, nullptr);
    writeStateBlock (copy, destData);
}

void KestrelwaveAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    loadStateBlock (data, sizeInBytes);
}

juce::ValueTree readStateBlockTree (const void* data, int sizeInBytes, const external::XmlLimits& limits)
{
    const auto text = extractBlockText (data, sizeInBytes);

    if (text.empty())
        return {};

    const auto xml = external::parseXml (text, limits);

    if (xml == nullptr)
        return {};

    auto tree = treeFromElement (*xml);

    if (! tree.isValid() || tree.getType().toString() != juce::String (KestrelwaveAudioProcessor::stateType) || ! holdsOnlyWellFormedText (tree))
        return {};

    return tree;
}

bool isLoadableStateBlock (const void* data, int sizeInBytes)
{
    auto tree = readStateBlockTree (data, sizeInBytes);

    if (! tree.isValid())
        return false;

    keepOneEntryPerParameter (tree);
    return saveLoadsAgain (tree);
}

juce::ValueTree findParameterEntry (const juce::ValueTree& state, const juce::String& id)
{
    for (const auto& child : state)
        if (child.hasType (paramType) && child.getProperty (idProperty).toString() == id)
            return child;

    return {};
}

bool KestrelwaveAudioProcessor::loadStateBlock (const void* data, int sizeInBytes)
{
    auto tree = readStateBlockTree (data, sizeInBytes);

    if (! tree.isValid())
        return false;

    const ScopedStateLock lock (*this);
    completeLoadedTree (tree);

    if (! saveLoadsAgain (tree))
        return false;

    isLoadingState.store (true);
    replaceStateTree (tree);
    isLoadingState.store (false);

    if (rootNoteParam != nullptr)
        lastRootNote.store (rootNoteFromValue (rootNoteParam->load()));

    // The loaded state brings its own band frequencies: a move the parameters had still to follow
    // belongs to the state it replaced.
    rootFollower->takeLoadedState();

    return true;
}

void KestrelwaveAudioProcessor::completeLoadedTree (juce::ValueTree& tree) const
{
    std::vector<const juce::RangedAudioParameter*> hostOrder;
    std::unordered_map<juce::String, const juce::RangedAudioParameter*> byId;

    for (const auto* parameter : getParameters())
    {
        if (const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (parameter))
        {
            hostOrder.push_back (ranged);
            byId.emplace (ranged->paramID, ranged);
        }
    }

    const auto currentValue = [this] (const juce::String& id) -> float
    {
        if (const auto* raw = apvts.getRawParameterValue (id))
            return raw->load();
        return 0.0f;
    };

    const auto named = keepOneEntryPerParameter (tree);

    for (auto child : tree)
    {
        if (! child.hasType (paramType))
            continue;

        const auto id = child.getProperty (idProperty).toString();
        const auto found = byId.find (id);

        if (found == byId.end())
            continue;

        // From here on the entry holds the value the parameter will hold, so nothing else reads
        // its text. An entry without a value stands for the default, written out so that a later
        // save keeps it; one whose value is not a usable number leaves the parameter as it is.
        const auto& parameter = *found->second;
        auto value = currentValue (id);

        if (! child.hasProperty (valueProperty))
            value = heldValue (parameter, parameter.convertFrom0to1 (parameter.getDefaultValue()));
        else if (const auto number = parameterValueFromVar (child.getProperty (valueProperty)); number.has_value() && isUsableValue (*number))
            value = heldValue (parameter, static_cast<float> (*number));

        child.setProperty (valueProperty, value, nullptr);
    }

    // A parameter the block does not name keeps its value, and its new entry carries that value.
    for (const auto* parameter : hostOrder)
    {
        if (named.count (parameter->paramID) != 0)
            continue;

        juce::ValueTree child (paramType);
        child.setProperty (idProperty, parameter->paramID, nullptr);
        child.setProperty (valueProperty, currentValue (parameter->paramID), nullptr);
        tree.appendChild (child, nullptr);
    }
}

void KestrelwaveAudioProcessor::replaceStateTree (const juce::ValueTree& tree)
{
    // replaceState clears the undo history. Inside the undo manager's own undo or redo that would
    // delete the very action that is loading this state while it still runs, and leave the
    // manager's position behind its emptied list, so there the history is kept as it is.
    endHostStep();

    if (undoManager.isPerformingUndoRedo())
        apvts.state = tree;
    else
        apvts.replaceState (tree);
}

//==============================================================================
// The name lives in the state tree, which a host's load may replace on its own thread meanwhile.
juce::String KestrelwaveAudioProcessor::getPresetName() const
{
    const ScopedStateLock lock (*this);

    if (apvts.state.hasProperty (presetNameProperty))
        return apvts.state.getProperty (presetNameProperty).toString();

    return "Default";
}

void KestrelwaveAudioProcessor::setPresetName (const juce::String& name)
{
    const ScopedStateLock lock (*this);
    apvts.state.setProperty (presetNameProperty, name, nullptr);
}

void KestrelwaveAudioProcessor::commitParameterChanges()
{
    const ScopedStateLock lock (*this);
    juce::ignoreUnused (apvts.copyState());
}
} // namespace kestrelwave
