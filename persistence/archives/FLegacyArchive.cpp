/*
 * Reads objects from sections that open with a header and a list of classes. The section readers
 * call beginSection, read their content, and let endSection move the stream past whatever was not
 * read. Object records name their class by index into classes_ and earlier objects by index into
 * objects_, so neither table may be reordered or compacted while the archive lives. Each record's
 * body is read through an FReadStream limited to the record's size; stream_ is the innermost such
 * window, while own_ stays the underlying stream.
 */
#include "persistence/archives/FLegacyArchive.h"

#include "foundation/object/ByteOrder.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FClassRegistry.h"
#include "foundation/text/CmStr.h"
#include "persistence/archives/ArchiveSupport.h"

#include <algorithm>
#include <cstring>

namespace lumetra {

FReadStream::FReadStream(FStream* source, int32_t length)
    : source_(source), length_(std::max(length, 0))
{
    // Numbers read through the window must decode as they would from the source itself.
    if (source_)
        byteOrder = source_->byteOrder;
}

// Leaves the source at the end of the window, where the next record begins, however little the
// body took. With length 200 and 60 consumed, it drops 64, 64 and 12 bytes.
FReadStream::~FReadStream()
{
    // What the object left unread, in small pieces; a source that has ended stops it.
    unsigned char drop[64];
    while (source_ && consumed_ < length_) {
        const int32_t piece = std::min<int32_t>(length_ - consumed_, sizeof drop);
        consumed_ += piece;
        if (source_->read(drop, piece) <= 0)
            break;
    }
}

int64_t FReadStream::read(void* buffer, int64_t count)
{
    if (!source_ || !buffer || count <= 0)
        return 0;
    const int64_t before = consumed_;
    // A read past the end is filled up with zeros and reported as complete, so a body shorter than
    // its reader expects still loads. With length 10 and 8 consumed, a read of 4 gives 2 stored
    // bytes, 2 zeros and returns 4.
    if (before + count > length_) {
        const int64_t left = std::max<int64_t>(length_ - before, 0);
        zeroFilled_ += count - left;
        // The zeros are totalled over the window's life. Beyond the limit a read returns just the
        // stored bytes left, then 0, so a reader looping on damaged counts meets a failure.
        if (zeroFilled_ > kMaxZeroFill) {
            consumed_ = length_;
            return left > 0 ? source_->read(buffer, left) : 0;
        }
        std::memset(buffer, 0, size_t(count));
        if (left > 0)
            source_->read(buffer, left);
        consumed_ = length_;
        return count;
    }
    consumed_ = int32_t(before + count);
    return source_->read(buffer, count);
}

int64_t FReadStream::seek(int64_t offset, int32_t mode) { return source_ ? source_->seek(offset, mode) : -1; }

int64_t FReadStream::tell() { return source_ ? source_->tell() : -1; }

void FReadStream::rewind()
{
    if (source_)
        source_->rewind();
}

void FReadStream::addConsumed(int32_t count)
{
    // Added in 64 bits and capped at the length: with length 100 and 90 consumed, a count of 20
    // gives 100. Negative counts add nothing.
    consumed_ = int32_t(std::min<int64_t>(int64_t(consumed_) + std::max(count, 0), length_));
}

FLegacyArchive::FLegacyArchive(FStream* stream, bool writing) : FArchive(stream, writing), own_(stream)
{
    classes_.reserve(256);
    objects_.reserve(256);
}

FLegacyArchive::~FLegacyArchive()
{
    for (auto object = objects_.rbegin(); object != objects_.rend(); ++object)
        if (*object)
            (*object)->release(); // the table's own reference
}

const FClassEntry* FLegacyArchive::getClassEntry(int32_t index) const
{
    // The pointer goes into classes_, so it may dangle once another section appends classes.
    return index >= 0 && index < getClassCount() ? &classes_[size_t(index)] : nullptr;
}

bool FLegacyArchive::readName(std::string& name)
{
    int32_t n;
    if (!own_->readLong(n) || n < 0 || n > archive_support::kMaxClassNameLength)
        return false;
    name.assign(size_t(n), '\0');
    if (n > 0 && !own_->readBytes(name.data(), n))
        return false;
    // Cuts the name at its first zero byte, so that stored padding or a terminator does not spoil
    // the comparison with registered names.
    name.resize(std::strlen(name.c_str()));
    return true;
}

bool FLegacyArchive::beginSection(int64_t& start, int64_t& size)
{
    if (!own_ || writing_)
        return false;
    start = own_->tell();
    int32_t magic, stored, count;
    if (!own_->readInt32(magic) || !own_->readInt32(stored) || !own_->readInt32(count) || count < 0)
        return false;
    if (magic == int32_t(fourcc("aRcH"))) {
        // Classes are appended to those of earlier sections, so the limit applies to the whole
        // table. Subtracting keeps a large count from overflowing the sum.
        if (count > kMaxClasses - getClassCount())
            return false;
        for (int32_t i = 0; i < count; ++i) {
            std::string name;
            int32_t fixedSize;
            int16_t version;
            if (!readName(name) || !own_->readInt32(fixedSize) || !own_->readInt16(version))
                return false;
            classes_.emplace_back(name.c_str(), fixedSize, version, int16_t(-1));
        }
        size = stored;
        return true;
    }
    if (magic == int32_t(fourcc("Arch"))) {
        int32_t unused;
        if (!own_->readInt32(unused) || count > kMaxClasses)
            return false;
        int64_t names = 0;
        for (int32_t i = 0; i < count; ++i) {
            std::string name;
            uint16_t a;
            int16_t b, c;
            if (!readName(name) || !own_->readUInt16(a) || !own_->readInt16(b) || !own_->readInt16(c))
                return false;
            names += int64_t(name.size()) + 6;
        }
        // Here the stored size is extended by the four 32-bit header fields (16 bytes) and by each
        // name with its three 16-bit fields: stored 100 and one name of 5 bytes give 127. The
        // entries themselves are not kept.
        size = int64_t(stored) + 16 + names;
        return true;
    }
    return false;
}

void FLegacyArchive::endSection(int64_t start, int64_t size)
{
    // Moves forward only. For start 100 and size 50, a stream at 130 goes to 150, and one at 160
    // stays.
    if (own_->tell() - start < size)
        own_->seek(start + size, kSeekFromStart);
}

CmObject* FLegacyArchive::readSharedObject(const char* expectedClassName)
{
    int64_t start, size;
    if (!beginSection(start, size))
        return nullptr;
    CmObject* object = readObject(expectedClassName, true);
    endSection(start, size);
    return object;
}

bool FLegacyArchive::readContents(CmObject* object)
{
    int64_t start, size;
    if (!object || !beginSection(start, size))
        return false;
    const bool ok = readBody(object);
    endSection(start, size);
    return ok;
}

bool FLegacyArchive::readString(CmStr& text)
{
    int64_t start, size;
    if (!beginSection(start, size))
        return false;
    const bool ok = text.read(*this);
    endSection(start, size);
    return ok;
}

CmObject* FLegacyArchive::readObject(const char* expectedClassName, bool)
{
    // Once an error is set, every later call returns null without touching the stream. Null
    // without an error can be a stored null or a class the registry does not know.
    if (!own_ || writing_ || error_ != kArchiveNoError || !stream_)
        return nullptr;
    if (depth_ >= kMaxNestingDepth) {
        setError(kInvalidTag);
        return nullptr;
    }
    uint16_t tag;
    if (!stream_->readUInt16(tag)) {
        setError(kInvalidTag);
        return nullptr;
    }
    if (tag == kNullTag)
        return nullptr;
    if (tag == kReferenceTag) {
        int32_t index;
        if (!stream_->readInt32(index) || index < 0 || index >= int32_t(objects_.size()) ||
            !objects_[size_t(index)]) {
            setError(kInvalidTag);
            return nullptr;
        }
        if (expectedClassName && !objects_[size_t(index)]->isA(expectedClassName)) {
            setError(kArchiveWrongClass);
            return nullptr;
        }
        // The caller gets a reference of its own, as it does for a newly read object.
        objects_[size_t(index)]->retain();
        return objects_[size_t(index)];
    }
    // The low part of the tag is the class index; the flag bit tells that the size comes from the
    // class table instead of following the tag.
    const int32_t classIndex = tag & ~kFixedSizeBit;
    const FClassEntry* entry = getClassEntry(classIndex);
    if (!entry) {
        setError(kInvalidTag);
        return nullptr;
    }
    int32_t size = entry->fixedSize;
    if (!(tag & kFixedSizeBit) && !stream_->readInt32(size)) {
        setError(kInvalidTag);
        return nullptr;
    }
    if (size < 0) { // a damaged size, or a fixed size the table never stored
        setError(kInvalidTag);
        return nullptr;
    }
    CmObject* object = nullptr;
    {
        // Lives to the end of this block, so its destructor skips the rest of the record even when
        // no object was made or its body failed.
        FReadStream window(own_, size);
        FByteStream* savedStream = stream_;
        const int32_t savedVersion = classVersion_;
        stream_ = &window;
        classVersion_ = entry->version;
        const FClass* record = FClassRegistry::getRegistry().findClass(entry->name.c_str());
        // Old files come from elsewhere too: a class the filter refuses, or one that is not
        // what the caller expects, is refused before it is made; nothing more is read.
        if (record && (!allowsClass(*record) || !archive_support::mayBeOfClass(*record, expectedClassName)))
            setError(kArchiveWrongClass);
        else if (record)
            object = archive_support::madeInstance(*record);
        if (object && expectedClassName && !object->isA(expectedClassName)) {
            object->release();
            object = nullptr;
            setError(kArchiveWrongClass);
        }
        if (object) {
            // Entered before the body is read, so that references inside the body can reach this
            // object and indexes follow the order in which objects begin. Nested reads may grow
            // the table, hence the slot is kept as an index.
            objects_.push_back(archive_support::tableReference(object));
            const size_t slot = objects_.size() - 1;
            const bool ok = readBody(object);
            if (!ok) {
                // Released, not destroyed: members may hold it. The slot stays, empty, so
                // that the indexes of the objects read after it keep their meaning.
                if (objects_[slot])
                    object->release();
                objects_[slot] = nullptr;
                object->release();
                object = nullptr;
            }
        }
        // Must come before the cast below, which would otherwise find the inner window. The outer
        // one has already counted the tag and any stored size as they were read, so just the
        // body's size is added.
        stream_ = savedStream;
        classVersion_ = savedVersion;
        // The inner window read the own stream directly: the enclosing window counts it.
        if (auto* outer = dynamic_cast<FReadStream*>(stream_))
            outer->addConsumed(size);
    }
    return object;
}

void registerLegacyArchiveClasses()
{
    registerClass<FClassEntry>(CmObject::classRecord(), &createDefaultInstance<FClassEntry>);
    registerClass<FObjectEntry>(CmObject::classRecord(), &createDefaultInstance<FObjectEntry>);
    registerClass<FReadStream>(FStream::classRecord(), &createDefaultInstance<FReadStream>);
}

} // namespace lumetra
