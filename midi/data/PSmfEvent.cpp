/*
 * Builds and copies playback meta events, each marked with kMetaFlag on construction.
 */
#include "midi/data/PSmfEvent.h"

#include "foundation/object/FClass.h"

namespace lumetra {

PSmfEvent::PSmfEvent() { setFlag(kMetaFlag, true); }

PSmfEvent::PSmfEvent(uint8_t type, const uint8_t* bytes, int32_t count, int32_t value)
    : type_(type), count_(count), value_(value)
{
    setFlag(kMetaFlag, true);
    // count_ may be set without bytes: a tempo given as 500000 with null bytes keeps that count
    // while getDataLength() is 0.
    if (bytes && count > 0)
        data_.assign(bytes, bytes + count);
}

PSmfEvent::PSmfEvent(const PSmfEvent& other)
    : PEvent(other), type_(other.type_), count_(other.count_), value_(other.value_), data_(other.data_)
{
}

void registerSmfPlaybackEventClasses()
{
    registerClass<PSmfEvent>(PEvent::classRecord(), &createDefaultInstance<PSmfEvent>, 0);
}

} // namespace lumetra
