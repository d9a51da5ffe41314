#include "audio/files/streams/PAudioSegment.h"

#include "audio/files/streams/AudioStream.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"

namespace lumetra {

PAudioSegment::PAudioSegment(AudioStream* source) { setSource(source); }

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

} // namespace lumetra
