#pragma once
// The streamers of the musical domain's maps: how a time stores the tempo and signature
// maps it is over. Each map class has a class id in the host-class registry, under which
// its default map and its streamer are registered.

#include <cstdint>

namespace lumetra {

class CmObject;
class FArchive;
class FAttributes;
class UniqueID;

const UniqueID& tempoMapClassId();
const UniqueID& signatureMapClassId();

// Reads and writes one map; the caller deletes it after one use.
class TMapStreamer {
public:
    virtual ~TMapStreamer() = default;
    // The map, with one reference for the caller, or null.
    virtual CmObject* read(FArchive& archive) = 0;
    virtual bool write(FArchive& archive, CmObject* map) = 0;
    // The map stored under the streamer's key, with one reference for the caller, or null.
    virtual CmObject* loadAttributes(FAttributes& attributes) = 0;
    virtual bool saveAttributes(FAttributes& attributes, CmObject* map) = 0;
};

// A new streamer for the class id, or null when none is registered.
TMapStreamer* createMapStreamer(const UniqueID& classId);
// A new default map of the class id, with one reference for the caller, or null.
CmObject* createDefaultMap(const UniqueID& classId);

} // namespace lumetra
