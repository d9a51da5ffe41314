/*
 * Stores and restores a three-field record through an archive's byte stream, in one fixed order
 * that write and read must share.
 */
#include "audio/files/streams/AudioFormat.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"

namespace lumetra {

bool AudioFormat::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    return stream && stream->writeFloat(sampleRate) && stream->writeInt16(first) && stream->writeInt16(second);
}

bool AudioFormat::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    float rate = 0;
    int16_t a = 0;
    int16_t b = 0;
    // Values go into locals first, so a stream that ends early leaves the record's fields as they
    // were.
    if (!stream || !stream->readFloat(rate) || !stream->readInt16(a) || !stream->readInt16(b))
        return false;
    sampleRate = rate;
    first = a;
    second = b;
    return true;
}

void registerAudioFormatClasses()
{
    registerClass<AudioFormat>(CmObject::classRecord(), &createDefaultInstance<AudioFormat>);
}

} // namespace lumetra
