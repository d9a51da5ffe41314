#pragma once
// The device manager's filter side: the registry of standard filters that keeps every
// creator of a known message alive, the one Roland checksum that stored filters refer to,
// the standard filter for any filter, filter equality, and known messages turned into the
// events a MIDI output sends. One process-wide instance between startUp and shutDown.

#include <cstdint>
#include <vector>

#include "foundation/text/CmStr.h"

namespace lumetra {

class CmObject;
class MidiMessageFilter;
class MidiStandardMessageFilter;
class PMidiString;
class RolandChecksum;

class MidiFilterRegistry {
public:
    MidiFilterRegistry();
    MidiFilterRegistry(const MidiFilterRegistry&) = delete;
    MidiFilterRegistry& operator=(const MidiFilterRegistry&) = delete;
    ~MidiFilterRegistry();

    // Null before startUp and after shutDown.
    static MidiFilterRegistry* get();
    // Makes the registry and registers every catalogue entry, in order.
    static void startUp();
    static void shutDown();

    RolandChecksum* getChecksum() const { return checksum_; }
    // Retains the filter; false for null.
    bool addFilter(MidiStandardMessageFilter* filter);
    int32_t getFilterCount() const { return int32_t(filters_.size()); }
    MidiStandardMessageFilter* getFilter(int32_t index) const;
    // The registered standard filter for the filter, with one more reference, registering
    // a new one named by a sample message's bytes when none is equal; null for null.
    MidiStandardMessageFilter* getStandardFilter(MidiMessageFilter* filter);

    static bool filtersEqual(const MidiMessageFilter* a, const MidiMessageFilter* b);
    // "%02X " for every byte of a message the filter creates, its first main value at
    // its minimum.
    static CmStr sampleBytesName(const MidiMessageFilter& filter);
    // One string of events from the known messages among the objects (their checksums
    // applied), each at the time; null when none converts or one is malformed.
    static PMidiString* makeMidiString(CmObject* const* objects, int32_t count, double time);

private:
    std::vector<MidiStandardMessageFilter*> filters_;
    RolandChecksum* checksum_;
};

} // namespace lumetra
