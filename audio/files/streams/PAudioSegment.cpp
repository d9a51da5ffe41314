/*
 * Keeps the base stream retained, copies and stores a segment's times, and turns a range of frames
 * into segments to play. A cluster is asked for its own events, while another stream gets one
 * segment laid over itself. The stored form holds the three times and nothing of the source, gain
 * or base stream.
 */
#include "audio/files/streams/PAudioSegment.h"

#include "audio/files/streams/AudioCluster.h"
#include "audio/files/streams/AudioStream.h"
#include "foundation/containers/CmIDLinkedList.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"

namespace lumetra {

PAudioSegment::PAudioSegment(AudioStream* source) { setSource(source); }

PAudioSegment::PAudioSegment(const PAudioSegment& other, bool copyTimes)
    : PEvent(other), gain_(other.gain_), priority_(other.priority_), lane_(other.lane_)
{
    setChase(other.getChase());
    // Goes through the setter so that the copy takes its own reference; base_ is still null here,
    // so nothing is released.
    setBaseStream(other.base_);
    if (!copyTimes) {
        setTime(-1.0);
        setLength(0.0);
        setOffset(0.0);
    }
}

PAudioSegment::~PAudioSegment() { setBaseStream(nullptr); }

void PAudioSegment::setBaseStream(AudioStream* stream)
{
    if (stream == base_)
        return;
    // The new stream is retained first, since releasing the old one may destroy it along with the
    // references it holds.
    if (stream)
        stream->retain();
    if (base_)
        base_->release();
    base_ = stream;
}

AudioStream* PAudioSegment::getSourceStream() const
{
    CmObject* source = getSource();
    return source && source->isA("AudioStream") ? static_cast<AudioStream*>(source) : nullptr;
}

bool PAudioSegment::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    return stream && stream->writeDouble(getTime()) && stream->writeDouble(getLength()) &&
           stream->writeDouble(getOffset());
}

bool PAudioSegment::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    double start = 0, length = 0, offset = 0;
    // Read into locals, so that a short archive leaves the segment's times as they were.
    if (!stream || !stream->readDouble(start) || !stream->readDouble(length) || !stream->readDouble(offset))
        return false;
    setTime(start);
    setLength(length);
    setOffset(offset);
    return true;
}

void registerAudioSegmentClasses()
{
    registerClass<PAudioSegment>(PEvent::classRecord(), &createDefaultInstance<PAudioSegment>);
}

void collectStreamSegments(AudioStream& stream, int64_t start, int64_t count, CmIDLinkedList& list)
{
    list.setOwnershipMode(CmContainer::kModeShared);
    if (stream.isA("AudioCluster")) {
        static_cast<AudioCluster&>(stream).collectEvents(list, start, count);
        return;
    }
    if (count <= 0)
        return;
    // At rate 48000, start 24000 and count 48000 give offset 0.5 and length 1.0.
    const double rate = stream.getSampleRate();
    auto* segment = new PAudioSegment(&stream);
    segment->setStart(0.0);
    segment->setLength(double(count) / rate);
    segment->setOffset(double(start) / rate);
    list.add(segment);
    segment->release();
}

} // namespace lumetra
