/*
 * Registers the plain filter and the named one, each with a function that creates a default
 * instance; the second names the first as its parent.
 */
#include "midi/io/MidiMessageFilter.h"

#include "foundation/object/FClass.h"

namespace lumetra {

void registerMidiMessageFilterClasses()
{
    registerClass<MidiMessageFilter>(FShared::classRecord(), &createDefaultInstance<MidiMessageFilter>);
    registerClass<MidiSpecificMessageFilter>(MidiMessageFilter::classRecord(),
                                             &createDefaultInstance<MidiSpecificMessageFilter>);
}

} // namespace lumetra
