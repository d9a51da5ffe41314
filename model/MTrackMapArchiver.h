#pragma once
// The host's archiver of a time domain's map track (tempo or signature): a shared object in
// binary archives, an object under the track's key in attribute trees. An object of any
// other class is refused, so a damaged file cannot hand a domain something else as its map.

#include "foundation/object/FArchive.h"
#include "persistence/attributes/FAttributes.h"
#include "transport/TMapStreamers.h"

namespace lumetra {

template <class Track>
class MTrackMapArchiver : public TMapStreamer {
public:
    CmObject* read(FArchive& archive) override
    {
        CmObject* object = archive.readSharedObject(Track::typeNames.name);
        if (object && !dynamic_cast<Track*>(object)) {
            object->release();
            return nullptr;
        }
        return object;
    }

    bool write(FArchive& archive, CmObject* map) override
    {
        return dynamic_cast<Track*>(map) && archive.writeSharedObject(map);
    }

    CmObject* loadAttributes(FAttributes& attributes) override
    {
        auto* map = dynamic_cast<Track*>(attributes.getObject(Track::kAttributeKey, Track::typeNames.name));
        if (!map)
            return nullptr;
        map->retain();
        return map;
    }

    bool saveAttributes(FAttributes& attributes, CmObject* map) override
    {
        return dynamic_cast<Track*>(map) && attributes.setObject(Track::kAttributeKey, map);
    }
};

} // namespace lumetra
