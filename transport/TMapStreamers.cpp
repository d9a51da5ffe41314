#include "transport/TMapStreamers.h"

#include "foundation/misc/UniqueID.h"
#include "foundation/object/FArchive.h"
#include "persistence/attributes/FAttributes.h"
#include "transport/TSignatureMap.h"
#include "transport/TTempoMap.h"

#include <vector>

namespace lumetra {

namespace {

UniqueID classId(uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3)
{
    UniqueID made;
    made.fromWords(w0, w1, w2, w3);
    return made;
}

} // namespace

const UniqueID& tempoMapClassId()
{
    static const UniqueID id = classId(0x4C544D50, 0x54656D70, 0x6F4D6170, 0x00000001); // "LTMPTempoMap"
    return id;
}

const UniqueID& signatureMapClassId()
{
    static const UniqueID id = classId(0x4C544D50, 0x5369676E, 0x4D617073, 0x00000001); // "LTMPSignMaps"
    return id;
}

namespace {

// A map is stored as a shared object of its class, so that times over one map share it
// again when read; in an attribute tree it is lent under the streamer's key.
template <class Map>
class MapStreamer : public TMapStreamer {
public:
    explicit MapStreamer(const char* key) : key_(key) {}

    CmObject* read(FArchive& archive) override
    {
        CmObject* object = archive.readSharedObject(Map::typeNames.name);
        if (object && !dynamic_cast<Map*>(object)) {
            object->release();
            return nullptr;
        }
        return object;
    }

    bool write(FArchive& archive, CmObject* map) override
    {
        return dynamic_cast<Map*>(map) && archive.writeSharedObject(map);
    }

    CmObject* loadAttributes(FAttributes& attributes) override
    {
        CmObject* object = attributes.getObject(key_, Map::typeNames.name);
        Map* map = dynamic_cast<Map*>(object);
        if (!map)
            return nullptr;
        map->addRef();
        return map;
    }

    bool saveAttributes(FAttributes& attributes, CmObject* map) override
    {
        return dynamic_cast<Map*>(map) && attributes.setObject(key_, map);
    }

private:
    const char* key_;
};

TMapStreamer* createTempoStreamer() { return new MapStreamer<TTempoMap>("Tempo Track"); }
TMapStreamer* createSignatureStreamer() { return new MapStreamer<TSignatureMap>("Signature Track"); }
CmObject* createTempoMap() { return new TTempoMap; }
CmObject* createSignatureMap() { return new TSignatureMap; }

// The map classes' entries: until the host-class registry keeps streamers, this small
// list does.
struct MapEntry {
    const UniqueID* classId;
    TMapStreamer* (*streamer)();
    CmObject* (*defaultMap)();
};

std::vector<MapEntry>& entries()
{
    static auto* list = new std::vector<MapEntry>;
    return *list;
}

const MapEntry* find(const UniqueID& classId)
{
    for (const MapEntry& entry : entries())
        if (*entry.classId == classId)
            return &entry;
    return nullptr;
}

} // namespace

TMapStreamer* createMapStreamer(const UniqueID& classId)
{
    const MapEntry* entry = find(classId);
    return entry ? entry->streamer() : nullptr;
}

CmObject* createDefaultMap(const UniqueID& classId)
{
    const MapEntry* entry = find(classId);
    return entry ? entry->defaultMap() : nullptr;
}

void registerMapStreamers()
{
    entries().push_back({&tempoMapClassId(), &createTempoStreamer, &createTempoMap});
    entries().push_back({&signatureMapClassId(), &createSignatureStreamer, &createSignatureMap});
}

} // namespace lumetra
