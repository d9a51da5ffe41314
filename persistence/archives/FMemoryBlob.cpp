#include "persistence/archives/FMemoryBlob.h"

#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"

namespace lumetra {

namespace {
FMemoryStream* newBigEndianStream()
{
    auto* stream = new FMemoryStream;
    stream->byteOrder = 1;
    return stream;
}
} // namespace

void FMemoryBlob::clear()
{
    if (stream_)
        stream_->release();
    stream_ = nullptr;
}

bool FMemoryBlob::store(CmObject* object)
{
    clear();
    if (!object)
        return true;
    stream_ = newBigEndianStream();
    bool ok;
    {
        FBinaryArchive archive(stream_, true);
        ok = object->write(archive);
    }
    stream_->compact();
    return ok;
}

bool FMemoryBlob::restore(CmObject* object)
{
    if (stream_ && stream_->getSize() > 0) {
        stream_->rewind();
        if (!object)
            return false;
        FBinaryArchive archive(stream_, false);
        return object->read(archive);
    }
    clear();
    stream_ = newBigEndianStream();
    return true;
}

bool FMemoryBlob::write(FStream& stream)
{
    if (!stream_)
        return stream.writeInt32(0);
    const int64_t size = stream_->getSize();
    if (size > UINT32_MAX)
        return false;
    stream_->rewind();
    if (!stream.writeUInt32(uint32_t(size)))
        return false;
    return size == 0 || stream.writeBytes(stream_->getBuffer(), size);
}

bool FMemoryBlob::read(FStream& stream)
{
    clear();
    int32_t size;
    if (!stream.readInt32(size) || size < 0 || size > kMaxSize)
        return false;
    if (size == 0)
        return true;
    auto* held = newBigEndianStream();
    if (held->reserve(size))
        held->copyFrom(stream, size);
    if (held->getSize() != size) {
        held->release();
        return false;
    }
    held->rewind();
    stream_ = held;
    return true;
}

bool FMemoryBlob::skip(FStream& stream)
{
    int32_t size;
    if (!stream.readInt32(size) || size < 0)
        return false;
    if (size != 0)
        stream.seek(size, 1);
    return true;
}

} // namespace lumetra
