#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace kestrelwave
{
// The tree of a state block from outside (a host, a preset file), with every check that needs no
// processor: the container, UTF-8, the XML (through the product's XML checks), the root type.
// An invalid tree when the block is refused. The processor's loadStateBlock starts here.
juce::ValueTree readStateBlockTree (const void* data, int sizeInBytes);
} // namespace kestrelwave
