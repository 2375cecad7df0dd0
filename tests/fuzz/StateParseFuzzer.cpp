// Feeds arbitrary bytes to the parsing layer of the state load: the container, UTF-8, the
// product's XML checks, pugixml and the tree, without a processor, at thousands of inputs a
// second. An input that starts with the block magic is read as a block; any other input is read as
// a block (and must be refused) and then as the XML text of a well-formed block.
//
// Whatever is accepted must be a state tree that the product's own writer turns into a text its
// reader takes back unchanged: a state that loads once loads again after the next save.
#include "engine/ExternalXml.h"
#include "engine/KestrelwaveAudioProcessor.h"
#include "engine/StateBlockReader.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
[[noreturn]] void fail (const char* what)
{
    std::fprintf (stderr, "state parse fuzzer: %s\n", what);
    std::abort();
}

void checkBlock (const void* data, size_t size)
{
    const auto tree = kestrelwave::readStateBlockTree (data, static_cast<int> (size > INT_MAX ? INT_MAX : size));

    if (! tree.isValid())
        return;

    if (tree.getType().toString() != kestrelwave::KestrelwaveAudioProcessor::stateType)
        fail ("a tree of another type was accepted");

    const auto xml = tree.createXml();

    if (xml == nullptr)
        fail ("an accepted tree gives no XML");

    juce::MemoryBlock saved;
    juce::AudioProcessor::copyXmlToBinary (*xml, saved);

    // Escaping can make the written text longer than the one read; past the limit it is refused.
    if (saved.getSize() - 9 > kestrelwave::external::largestStateText)
        return;

    const auto again = kestrelwave::readStateBlockTree (saved.getData(), static_cast<int> (saved.getSize()));

    if (! again.isValid())
        fail ("the block written from an accepted tree was refused");

    if (! again.isEquivalentTo (tree))
        fail ("the block written from an accepted tree reads back differently");
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    static juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size >= 4 && std::memcmp (data, "VC2!", 4) == 0)
    {
        checkBlock (data, size);
        return 0;
    }

    if (kestrelwave::readStateBlockTree (data, static_cast<int> (size > INT_MAX ? INT_MAX : size)).isValid())
        fail ("a block without the magic was accepted");

    juce::MemoryOutputStream block;
    block.writeInt (0x21324356);
    block.writeInt (static_cast<int> (size > INT_MAX ? INT_MAX : size));
    block.write (data, size);
    block.writeByte (0);
    checkBlock (block.getData(), block.getDataSize());
    return 0;
}
