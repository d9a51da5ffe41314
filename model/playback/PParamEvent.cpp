/*
 * Parameter changes are built, compared, stored, trimmed and recycled here. Trimming treats an
 * event as a straight line from value to target over its length, so cutting either end moves that
 * end's value along the same line. This must happen before PRampQueue::addRamp, which turns length
 * and target into a step time and an increment. Memory comes from one shared block pool.
 */
#include "model/playback/PParamEvent.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FBlockPool.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"

#include <new>

namespace lumetra {

namespace {

// Process-wide and never destroyed: events may be dropped by output threads at exit.
FBlockPool& paramEventPool()
{
    static FBlockPool* pool = new FBlockPool(PParamEvent::kPoolKept, sizeof(PParamEvent));
    return *pool;
}

} // namespace

PParamEvent::PParamEvent(PDeviceNode* device, int32_t tag, double time, float value)
    : device_(device), tag_(tag), value_(value), target_(value), endValue_(value)
{
    setTime(time);
}

PParamEvent::PParamEvent(const PParamEvent& other)
    : PEvent(other), device_(other.device_), tag_(other.tag_), value_(other.value_), target_(other.target_),
      endValue_(other.endValue_)
{
}

// Value and length are ignored, so two different values for the same parameter at the same moment
// compare equal.
bool PParamEvent::isEqual(const CmObject* other) const
{
    auto* event = dynamic_cast<const PParamEvent*>(other);
    return event && event->tag_ == tag_ && event->device_ == device_ && event->getTime() == getTime();
}

bool PParamEvent::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    double time = 0.0;
    if (!stream || !stream->readInt32(tag_) || !stream->readDouble(time) || !stream->readFloat(value_))
        return false;
    // The time is set only after all three fields were read; a failed read may already have
    // changed the tag.
    setTime(time);
    return archive.getError() == kArchiveNoError;
}

bool PParamEvent::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!stream || !stream->writeInt32(tag_) || !stream->writeDouble(getTime()) || !stream->writeFloat(value_))
        return false;
    return archive.getError() == kArchiveNoError;
}

void* PParamEvent::operator new(std::size_t size)
{
    // A derived kind of another size comes from the heap.
    if (size != sizeof(PParamEvent))
        return ::operator new(size);
    return paramEventPool().allocate();
}

// The virtual destructor makes size that of the real object, so this test picks the same allocator
// as operator new did.
void PParamEvent::operator delete(void* block, std::size_t size)
{
    if (!block)
        return;
    if (size != sizeof(PParamEvent)) {
        ::operator delete(block);
        return;
    }
    paramEventPool().free(block);
}

void PParamEvent::advance(double d)
{
    const double length = getLength();
    // From 0 to 1 over 4 s, d = 1 gives value 0.25 with 3 s left.
    if (target_ != value_ && length > 0.0)
        value_ = float(double(value_) + d / length * (double(target_) - double(value_)));
    setTime(getTime() + d);
    setLength(length - d);
}

void PParamEvent::shortenEnd(double d)
{
    const double length = getLength();
    if (target_ != value_ && length > 0.0)
        target_ = float(double(target_) - d / length * (double(target_) - double(value_)));
    // Cutting 5 s from a 4 s ramp would push the target past the value, so it collapses onto it.
    if (length - d < 0.0) {
        setLength(0.0);
        target_ = value_;
    } else {
        setLength(length - d);
    }
}

// Source, origin, offset, chase and counter stay as they were.
void PParamEvent::copyFrom(const PParamEvent& other)
{
    setTime(other.getTime());
    setLength(other.getLength());
    setFlags(other.getFlags());
    tag_ = other.tag_;
    device_ = other.device_;
    value_ = other.value_;
    target_ = other.target_;
    endValue_ = other.endValue_;
}

int32_t PParamEvent::getPoolFreeCount() { return paramEventPool().getFreeCount(); }

void registerParamEventClasses()
{
    registerClass<PParamEvent>(PEvent::classRecord(), &createDefaultInstance<PParamEvent>);
}

} // namespace lumetra
