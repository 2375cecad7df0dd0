#pragma once

#include "engine/ExternalXml.h"

#include <juce_data_structures/juce_data_structures.h>

namespace kestrelwave
{
// The tree of a state block from outside (a host, a preset file), with every check that needs no
// processor: the container, UTF-8, the XML (through the product's XML checks, within limits), the
// root type. Attributes become text properties as they stand: nothing in them is decoded. An
// invalid tree when the block is refused. The processor's loadStateBlock starts here.
juce::ValueTree readStateBlockTree (const void* data, int sizeInBytes, const external::XmlLimits& limits = {});

// Whether the processor's state load takes the block, decided without a processor: what a load
// accepts depends on the block alone, never on the values an instance holds.
bool isLoadableStateBlock (const void* data, int sizeInBytes);

// The first PARAM entry of a state tree that carries the id, or an invalid tree. Entries of other
// kinds never count: they are no parameter's, whatever id they carry.
juce::ValueTree findParameterEntry (const juce::ValueTree& state, const juce::String& id);
} // namespace kestrelwave
