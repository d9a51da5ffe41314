/*
 * Looks up default tempo and signature maps and their archivers in the host-class registry by
 * class id, and counts the references that keep a streamer alive.
 */
#include "transport/TMapStreamers.h"

#include "foundation/misc/FHostClassEntry.h"
#include "foundation/misc/UniqueID.h"
#include "transport/TSignatureMap.h"
#include "transport/TTempoMap.h"

namespace lumetra {

const UniqueID& tempoMapClassId()
{
    static const UniqueID id = interfaceIdentifier<TTempoMap>();
    return id;
}

const UniqueID& signatureMapClassId()
{
    static const UniqueID id = interfaceIdentifier<TSignatureMap>();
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
    // The count starts at 1, so a query and its release go 1, 2, 1; the release that reaches 0
    // deletes the streamer, which must not be touched afterwards.
    if (--count_ > 0)
        return count_;
    delete this;
    return 0;
}

TMapStreamerHolder createMapStreamer(const UniqueID& classId)
{
    // takeInterfaceObject gives back the registry's reference, so the holder owns just the one the
    // query added; a null result makes an empty holder.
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

} // namespace lumetra
