#pragma once
// The archivers of the musical domain's maps: how a time stores the tempo and signature
// maps it is over. Each map has a class id in the host-class registry, under which the
// layer that implements it registers its default map (first list) and its archiver
// (second list).

#include "foundation/misc/CmUnknown.h"
#include "transport/TInterfaceObject.h"

#include <cstdint>
#include <memory>

namespace lumetra {

class CmObject;
class FArchive;
class FAttributes;
class TSignatureMap;
class TTempoMap;
class UniqueID;

const UniqueID& tempoMapClassId();
const UniqueID& signatureMapClassId();

// Reads and writes one map; the caller gives it back after one use. Streamers are made
// and used on one thread.
class TMapStreamer : public CmInterfaceFace {
public:
    static constexpr uint8_t iidBytes[16] = {0x4C, 0x54, 0x4D, 0x50, 0x4D, 0x61, 0x70, 0x53,
                                             0x74, 0x72, 0x65, 0x61, 0x6D, 0x65, 0x72, 0x31};
    TMapStreamer() = default;
    TMapStreamer(const TMapStreamer&) = delete;
    TMapStreamer& operator=(const TMapStreamer&) = delete;
    virtual ~TMapStreamer() = default;

    // The map's object, with one reference for the caller, or null.
    virtual CmObject* read(FArchive& archive) = 0;
    // `map` is the object behind the map interface (getMapObject).
    virtual bool write(FArchive& archive, CmObject* map) = 0;
    // The map stored under the streamer's key, with one reference for the caller, or null.
    virtual CmObject* loadAttributes(FAttributes& attributes) = 0;
    virtual bool saveAttributes(FAttributes& attributes, CmObject* map) = 0;

    template <class T>
    static T* fromFace(void* face)
    {
        return static_cast<T*>(static_cast<CmInterfaceFace*>(face));
    }

protected:
    int32_t faceQuery(const uint8_t* iid, void** object) override;
    uint32_t faceAddRef() override { return ++count_; }
    // The last release deletes the streamer.
    uint32_t faceRelease() override;

private:
    uint32_t count_ = 1;
};

struct TMapStreamerRelease {
    void operator()(TMapStreamer* streamer) const { streamer->release(); }
};
using TMapStreamerHolder = std::unique_ptr<TMapStreamer, TMapStreamerRelease>;

// A new streamer for the class id from the host-class registry, or none when no
// streamer is registered for it.
TMapStreamerHolder createMapStreamer(const UniqueID& classId);
// A new default map from the host-class registry, with one reference for the caller, or
// null when no layer registered one.
TTempoMap* createDefaultTempoMap();
TSignatureMap* createDefaultSignatureMap();

} // namespace lumetra
