#include "persistence/archives/FSimpleArchive.h"

#include "foundation/object/FClass.h"
#include "foundation/object/FClassRegistry.h"
#include "foundation/text/CmStr.h"
#include "persistence/streams/FStream.h"

namespace lumetra {

FSimpleArchive::FSimpleArchive(FStream* stream, bool writing) : FArchive(stream, writing), fstream_(stream)
{
    if (!writing) {
        read_.reserve(4096);
        read_.push_back(Entry{}); // index 0 finds nothing
    }
}

FSimpleArchive::~FSimpleArchive() = default;

bool FSimpleArchive::writeClassTag(const FClass* classRecord)
{
    if (!fstream_ || !classRecord)
        return false;
    if (auto known = written_.find(classRecord); known != written_.end())
        return fstream_->writeInt32(int32_t(uint32_t(known->second) | kClassReferenceBit));
    if (!fstream_->writeInt32(kClassDefinitionTag) || !fstream_->writeCString(classRecord->getStorageName()) ||
        !fstream_->writeInt16(classRecord->getVersion()))
        return false;
    written_.emplace(classRecord, nextIndex_++);
    return true;
}

bool FSimpleArchive::writeObject(CmObject* object, bool remember)
{
    if (!fstream_ || !writing_)
        return false;
    if (!object)
        return fstream_->writeInt32(0);
    if (remember)
        if (auto known = written_.find(object); known != written_.end())
            return fstream_->writeInt32(known->second);
    if (!writeClassTag(object->getClassInfo()))
        return false;
    if (remember)
        written_.emplace(object, nextIndex_++);
    object->write(*this);
    return true;
}

const FClass* FSimpleArchive::readClassTag(int32_t& tag, int16_t& version)
{
    version = 0;
    if (!fstream_->readInt32(tag)) {
        setError(kArchiveMissing);
        return nullptr;
    }
    if (tag == kClassDefinitionTag) {
        int32_t n;
        if (!fstream_->readLong(n) || n <= 0 || n > kMaxClassNameLength)
            return nullptr;
        std::vector<char> name(static_cast<size_t>(n));
        if (!fstream_->readBytes(name.data(), n))
            return nullptr;
        name.back() = 0;
        const FClass* record = FClassRegistry::getRegistry().findClass(name.data());
        fstream_->readInt16(version);
        Entry entry;
        entry.version = version;
        entry.record = record;
        read_.push_back(entry);
        return record;
    }
    if (tag < 0) { // top bit set: a class defined before
        const uint32_t index = uint32_t(tag) & ~kClassReferenceBit;
        if (index < read_.size() && read_[index].record) {
            version = int16_t(read_[index].version);
            return read_[index].record;
        }
    }
    return nullptr;
}

const FClass* FSimpleArchive::readClass()
{
    if (!fstream_ || writing_)
        return nullptr;
    int32_t tag;
    int16_t version;
    return readClassTag(tag, version);
}

CmObject* FSimpleArchive::readObject(const char* expectedClassName, bool remember)
{
    if (!fstream_ || writing_)
        return nullptr;
    if (depth_ >= kMaxNestingDepth) {
        setError(kArchiveMissing);
        return nullptr;
    }
    int32_t tag;
    int16_t version;
    const FClass* record = readClassTag(tag, version);
    if (!record) {
        if (error_ != kArchiveNoError || tag == 0)
            return nullptr;
        CmObject* object = tag > 0 && uint32_t(tag) < read_.size() ? read_[size_t(tag)].object : nullptr;
        if (!object) {
            setError(kArchiveMissing); // also an object of a class unknown here
            return nullptr;
        }
        if (expectedClassName && !object->isA(expectedClassName)) {
            setError(kArchiveWrongClass);
            return nullptr;
        }
        object->retain();
        return object;
    }
    // Checked before anything is made; with no sizes the data cannot be skipped.
    if (!allowsClass(*record) || (expectedClassName && !record->inheritsFrom(expectedClassName))) {
        setError(kArchiveWrongClass);
        return nullptr;
    }
    CmObject* object = record->createInstance();
    size_t slot = 0;
    if (remember) {
        slot = read_.size();
        Entry entry;
        entry.object = object;
        read_.push_back(entry);
    }
    if (!object)
        return nullptr;
    const int32_t savedVersion = classVersion_;
    classVersion_ = version;
    ++depth_;
    const bool ok = object->read(*this);
    --depth_;
    classVersion_ = savedVersion;
    if (!ok) {
        // The slot is cleared so that no later back-reference reaches a released object;
        // released, not destroyed, because members may hold it.
        if (remember)
            read_[slot].object = nullptr;
        object->release();
        setError(kArchiveObjectReadFailed);
        return nullptr;
    }
    return object;
}

bool FSimpleArchive::writeContents(CmObject* object) { return object && object->write(*this); }

bool FSimpleArchive::readContents(CmObject* object) { return object && object->read(*this); }

bool FSimpleArchive::writeString(const CmStr& text) { return text.write(*this); }

bool FSimpleArchive::readString(CmStr& text) { return text.read(*this); }

} // namespace lumetra
