#include "model/MMarkerEvent.h"

#include "foundation/object/FClass.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "persistence/attributes/FAttributes.h"

namespace lumetra {

MMarkerEvent::MMarkerEvent()
{
    setFlags(uint16_t(getFlags() | kNotCopyable | kNotResizable | kNotMutable | kMarkerFlags));
}

MMarkerEvent::MMarkerEvent(const MMarkerEvent& other)
    : MEvent(other), start_(other.start_), name_(other.name_), id_(other.id_)
{
    setFlags(uint16_t(getFlags() | kNotCopyable | kNotResizable | kNotMutable | kMarkerFlags));
}

void MMarkerEvent::lockAfterRead() { setFlags(uint16_t(getFlags() | kNotCopyable | kNotResizable)); }

bool MMarkerEvent::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!stream)
        return false;
    CmStr name;
    int32_t id = 0;
    if (!name.read(archive) || !stream->readInt32(id))
        return false;
    name_ = std::move(name);
    id_ = id;
    const bool done = MEvent::read(archive);
    lockAfterRead();
    return done && archive.getError() == kArchiveNoError;
}

bool MMarkerEvent::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!stream || !name_.write(archive) || !stream->writeInt32(id_))
        return false;
    return MEvent::write(archive) && archive.getError() == kArchiveNoError;
}

bool MMarkerEvent::saveAttributes(FAttributes& attributes)
{
    MEvent::saveAttributes(attributes);
    attributes.setString("Name", name_, true);
    attributes.setInt("ID", int64_t(id_));
    return true;
}

bool MMarkerEvent::loadAttributes(FAttributes& attributes)
{
    CmStr name;
    if (attributes.getString("Name", name))
        name_ = std::move(name);
    int64_t id = 0;
    if (attributes.getInt64("ID", id))
        id_ = int32_t(id);
    MEvent::loadAttributes(attributes);
    lockAfterRead();
    return true;
}

void registerMarkerEventClasses()
{
    registerClass<MMarkerEvent>(MEvent::classRecord(), &createDefaultInstance<MMarkerEvent>, 0);
}

} // namespace lumetra
