/*
 * Stores object graphs as tags followed by bodies and rebuilds them from the same sequence. A tag
 * is 0 for null, a positive index for an object already stored, -1 for a new class definition, or
 * a class index with the top bit set. Writer and reader number entries independently, so both must
 * count at the same moments: class first, then object, then whatever the body nests. The writer
 * looks indexes up by address in written_, while the reader uses them as positions in read_.
 */
#include "persistence/archives/FSimpleArchive.h"

#include "foundation/containers/CmBTree.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FClassRegistry.h"
#include "persistence/archives/ArchiveSupport.h"
#include "persistence/streams/FStream.h"

namespace lumetra {

int32_t FPointer::compare(const CmObject* other) const
{
    const auto* pointer = dynamic_cast<const FPointer*>(other);
    if (!pointer)
        return CmObject::compare(other);
    // Compared rather than subtracted, because the difference of two addresses may not fit the
    // int32_t result.
    return address < pointer->address ? -1 : address > pointer->address ? 1 : 0;
}

int32_t FPointer::hash(int32_t tableSize) const
{
    return tableSize < 1 ? 0 : int32_t(address % uintptr_t(tableSize));
}

FSimpleArchive::FSimpleArchive(FStream* stream, bool writing) : FStreamArchive(stream, writing)
{
    if (writing) {
        written_ = std::make_unique<CmBTreeDictionary>(3);
        // rememberIndex allocates a key and a value for each entry and keeps no pointer to them,
        // so the dictionary has to own both.
        written_->setOwnershipMode(CmContainer::kModeOwned);
    } else {
        read_.reserve(4096);
        read_.push_back(Entry{}); // index 0 finds nothing
    }
}

FSimpleArchive::~FSimpleArchive()
{
    for (auto entry = read_.rbegin(); entry != read_.rend(); ++entry)
        if (entry->object)
            entry->object->release(); // the table's own reference
}

int32_t FSimpleArchive::writtenIndex(const void* address) const
{
    const FPointer key(address);
    const auto* index = static_cast<const FIndex*>(written_->get(&key));
    // 0 can stand for not found because nextIndex_ starts at 1.
    return index ? index->value : 0;
}

void FSimpleArchive::rememberIndex(const void* address)
{
    written_->put(new FPointer(address), new FIndex(nextIndex_++));
}

bool FSimpleArchive::writeClassTag(const FClass* classRecord)
{
    if (!fstream_ || !writing_ || !classRecord)
        return false;
    // A repeated class costs four bytes: index 1 goes out as 0x80000001. The version is not
    // repeated, so the reader takes it from its own entry.
    if (const int32_t known = writtenIndex(classRecord))
        return fstream_->writeInt32(int32_t(uint32_t(known) | kClassReferenceBit));
    if (!fstream_->writeInt32(kClassDefinitionTag) || !fstream_->writeCString(classRecord->getStorageName()) ||
        !fstream_->writeInt16(classRecord->getVersion()))
        return false;
    rememberIndex(classRecord);
    return true;
}

bool FSimpleArchive::writeObject(CmObject* object, bool remember)
{
    if (!fstream_ || !writing_)
        return false;
    if (!object)
        return fstream_->writeInt32(0);
    // Only objects that keep a count come back through back-references.
    const bool shared = remember && archive_support::keepsCount(object);
    if (shared)
        if (const int32_t known = writtenIndex(object))
            return fstream_->writeInt32(known);
    if (!shared && !enterUncounted(object))
        return false;
    // From here to leaveUncounted there must be no early return, or the object would stay listed
    // as open and its next write would be refused.
    bool ok = writeClassTag(object->getClassInfo());
    // Numbered before the body is written, so a member pointing back at a counted object becomes a
    // back-reference instead of endless recursion. In a new archive the first class gets 1 and its
    // object 2, and members count on from 3.
    if (ok && remember) {
        if (shared)
            rememberIndex(object);
        else
            ++nextIndex_; // the reader numbers it too, and refers to it never
    }
    // A body that could not be written (a full disk) fails the record.
    ok = ok && object->write(*this);
    if (!shared)
        leaveUncounted();
    return ok;
}

const FClass* FSimpleArchive::readClassTag(int32_t& tag, int16_t& version)
{
    version = 0;
    if (!fstream_->readInt32(tag)) {
        setError(kArchiveMissing);
        return nullptr;
    }
    // Tested before the sign check below, since -1 has the top bit set too.
    if (tag == kClassDefinitionTag) {
        std::vector<char> name;
        if (!archive_support::readClassName(*fstream_, name))
            return nullptr;
        const FClass* record = FClassRegistry::getRegistry().findClass(name.data());
        if (!fstream_->readInt16(version)) {
            setError(kArchiveMissing);
            return nullptr;
        }
        // Entered even when record is null, as the writer spent an index on this class as well.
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
        // The error is tested first, because a failed read may leave tag unset. Tag 0 is a stored
        // null and no error.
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
    if (!allowsClass(*record) || !archive_support::mayBeOfClass(*record, expectedClassName)) {
        setError(kArchiveWrongClass);
        return nullptr;
    }
    CmObject* object = archive_support::madeInstance(*record);
    if (object && expectedClassName && !object->isA(expectedClassName)) {
        object->release();
        setError(kArchiveWrongClass);
        return nullptr;
    }
    // A position, not a reference to the entry: reading the body may add entries and move the
    // vector's storage. The slot is taken before the body, and even when no object was made, to
    // keep the numbering in step.
    size_t slot = 0;
    if (remember) {
        slot = read_.size();
        Entry entry;
        entry.object = archive_support::tableReference(object);
        read_.push_back(entry);
    }
    if (!object)
        return nullptr;
    // Nested objects set classVersion_ to their own, so the outer value is put back after the
    // body.
    const int32_t savedVersion = classVersion_;
    classVersion_ = version;
    const bool ok = readBody(object);
    classVersion_ = savedVersion;
    if (!ok) {
        // The slot is cleared so that no later back-reference reaches the failed object;
        // released, not destroyed, because members may hold it.
        if (remember && read_[slot].object) {
            read_[slot].object = nullptr;
            object->release();
        }
        object->release();
        setError(kArchiveObjectReadFailed);
        return nullptr;
    }
    return object;
}

void registerSimpleArchiveClasses()
{
    registerClass<FIndex>(CmObject::classRecord(), &createDefaultInstance<FIndex>);
    registerClass<FPointer>(CmObject::classRecord(), &createDefaultInstance<FPointer>);
}

} // namespace lumetra
