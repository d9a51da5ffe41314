#include "transport/TMapStreamers.h"

#include "foundation/misc/FHostClassEntry.h"
#include "foundation/misc/UniqueID.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FClass.h"
#include "persistence/attributes/FAttributes.h"
#include "transport/TSignatureMap.h"
#include "transport/TTempoMap.h"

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

int32_t TMapStreamer::faceQuery(const uint8_t* iid, void** object)
{
    if (!object)
        return kCmResultInvalidArgument;
    if (sameInterfaceID(iid, CmUnknownInterface::iidBytes) || sameInterfaceID(iid, iidBytes)) {
        ++count_;
        *object = static_cast<CmInterfaceFace*>(this);
        return kCmResultOk;
    }
    *object = nullptr;
    return kCmResultNoInterface;
}

uint32_t TMapStreamer::faceRelease()
{
    if (--count_ > 0)
        return count_;
    delete this;
    return 0;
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
        Map* map = dynamic_cast<Map*>(attributes.getObject(key_, Map::typeNames.name));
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

CmUnknownInterface* createTempoStreamer() { return new MapStreamer<TTempoMap>("Tempo Track"); }
CmUnknownInterface* createSignatureStreamer()
{
    return new MapStreamer<TSignatureMap>("Signature Track");
}
CmUnknownInterface* createTempoMap() { return (new TTempoMap)->getFace(); }
CmUnknownInterface* createSignatureMap() { return (new TSignatureMap)->getFace(); }

} // namespace

TMapStreamerHolder createMapStreamer(const UniqueID& classId)
{
    return TMapStreamerHolder(takeInterfaceObject<TMapStreamer>(FHostClassEntry::createStreamerByUID(classId)));
}

TTempoMap* createDefaultTempoMap()
{
    return takeInterfaceObject<TTempoMap>(FHostClassEntry::createByUID(tempoMapClassId()));
}

TSignatureMap* createDefaultSignatureMap()
{
    return takeInterfaceObject<TSignatureMap>(FHostClassEntry::createByUID(signatureMapClassId()));
}

void registerMapStreamers()
{
    FHostClassEntry::registerClass(tempoMapClassId(), &createTempoMap);
    FHostClassEntry::registerClass(signatureMapClassId(), &createSignatureMap);
    FHostClassEntry::registerStreamer(tempoMapClassId(), &createTempoStreamer);
    FHostClassEntry::registerStreamer(signatureMapClassId(), &createSignatureStreamer);
}

} // namespace lumetra
