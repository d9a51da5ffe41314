#include "persistence/archives/FBinaryArchive.h"

#include "foundation/object/FClass.h"
#include "foundation/object/FClassRegistry.h"
#include "persistence/archives/ArchiveSupport.h"
#include "persistence/archives/FKeptRecord.h"
#include "persistence/archives/SettingsFile.h"
#include "persistence/streams/FMemoryStream.h"
#include "persistence/streams/FStream.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace lumetra {

namespace {

std::string wrongClassText(const char* found, const char* expected)
{
    return std::string("a record of class \"") + (found ? found : "?") + "\" where \"" +
           (expected ? expected : "?") + "\" belongs";
}

} // namespace

FBinaryArchive::FBinaryArchive(FStream* stream, bool writing)
    : FStreamArchive(stream, writing)
{
    start_ = fstream_ ? std::max<int64_t>(fstream_->tell(), 0) : 0;
    if (writing) {
        written_.reserve(1024);
        watch_.emplace(written_);
    } else
        objects_.reserve(4096);
}

FBinaryArchive::~FBinaryArchive()
{
    keepSkippedRecord(nullptr);
    archive_support::takeDamage(*this);
    for (auto entry = objects_.rbegin(); entry != objects_.rend(); ++entry) {
        if (!entry->object)
            continue;
        for (int16_t i = 0; i < entry->holds; ++i)
            entry->object->release();
        entry->object->release(); // the table's own reference
    }
}

int64_t FBinaryArchive::here() const { return fstream_->tell() - start_; }

bool FBinaryArchive::archivePosition(int32_t& position) const
{
    const int64_t p = here();
    if (p < 0 || p > INT32_MAX)
        return false;
    position = int32_t(p);
    return true;
}

bool FBinaryArchive::seekTo(int64_t archivePosition)
{
    return fstream_->seek(start_ + archivePosition, kSeekFromStart) == start_ + archivePosition;
}

bool FBinaryArchive::writeName(const char* name) { return fstream_->writeCString(name); }

bool FBinaryArchive::readName(std::vector<char>& name)
{
    return archive_support::readClassName(*fstream_, name);
}

// ---- writing

bool FBinaryArchive::writeClassHeader(const FClass& record)
{
    if (auto known = written_.find(&record); known != written_.end())
        return fstream_->writeInt32(int32_t(uint32_t(known->second) | kClassReferenceBit));
    for (const FClass* base = record.getBase(); base && !written_.count(base); base = base->getBase()) {
        int32_t at;
        if (!archivePosition(at) || !fstream_->writeInt32(kBaseDefinitionTag) ||
            !writeName(base->getStorageName()) || !fstream_->writeInt16(base->getVersion()))
            return false;
        written_.emplace(base, at);
    }
    int32_t at;
    if (!archivePosition(at) || !fstream_->writeInt32(kClassDefinitionTag) ||
        !writeName(record.getStorageName()) || !fstream_->writeInt16(record.getVersion()))
        return false;
    written_.emplace(&record, at);
    return true;
}

bool FBinaryArchive::writeObject(CmObject* object, bool remember)
{
    if (!fstream_ || !writing_)
        return false;
    if (!object)
        return fstream_->writeInt32(0);
    // Only objects that keep a count come back through back-references.
    remember = remember && archive_support::keepsCount(object);
    if (remember)
        if (auto known = written_.find(object); known != written_.end())
            return fstream_->writeInt32(known->second);
    const FClass* record = object->getClassInfo();
    if (!record || (!remember && !enterUncounted(object)))
        return false;
    const bool ok = writeRecord(object, *record, remember);
    if (!remember)
        leaveUncounted();
    return ok;
}

bool FBinaryArchive::writeRecord(CmObject* object, const FClass& record, bool remember)
{
    // A writer given the reader's filter refuses a class that reader would refuse: the
    // file would not read back.
    if (!allowsClass(record)) {
        describeInnerFailure("a record of class \"" + std::string(record.getName()) +
                             "\", which this file may not hold");
        return false;
    }
    int32_t recordAt;
    if (!archivePosition(recordAt) || !writeClassHeader(record))
        return false;
    // The size field, patched once the body is written.
    int32_t sizeAt;
    if (!fstream_->writeUInt32(0) || !archivePosition(sizeAt))
        return false;
    sizeAt -= 4;
    const size_t logged = log_ ? log_->size() : 0;
    if (log_)
        log_->push_back({recordAt, 0, false});
    if (remember)
        written_.emplace(object, sizeAt); // before the body: cycles become back-references
    // A body that could not be written (a full disk) fails the record, which still gets
    // its size so that a reader can pass over it.
    const bool written = object->write(*this);
    const int64_t end = here();
    const int64_t size = end - sizeAt - 4;
    if (end > INT32_MAX || size < 0)
        return false;
    if (log_)
        (*log_)[logged].size = uint32_t(size);
    return seekTo(sizeAt) && fstream_->writeUInt32(uint32_t(size)) && seekTo(end) && written;
}

bool FBinaryArchive::writeClass(const FClass* classRecord)
{
    if (!fstream_ || !classRecord)
        return false;
    int32_t at;
    if (!archivePosition(at) || !writeClassHeader(*classRecord) || !fstream_->writeInt32(0))
        return false;
    if (log_)
        log_->push_back({at, 0, true});
    return true;
}

// ---- tables

void FBinaryArchive::addClassEntry(const ClassEntry& entry)
{
    auto at = std::upper_bound(classes_.begin(), classes_.end(), entry.position,
                               [](int32_t p, const ClassEntry& e) { return p < e.position; });
    classes_.insert(at, entry);
}

const FBinaryArchive::ClassEntry* FBinaryArchive::findClassEntry(int32_t position) const
{
    auto at = std::lower_bound(classes_.begin(), classes_.end(), position,
                               [](const ClassEntry& e, int32_t p) { return e.position < p; });
    return at != classes_.end() && at->position == position ? &*at : nullptr;
}

void FBinaryArchive::addObjectEntry(const ObjectEntry& entry)
{
    auto at = std::upper_bound(objects_.begin(), objects_.end(), entry.position,
                               [](int32_t p, const ObjectEntry& e) { return p < e.position; });
    objects_.insert(at, entry);
}

void FBinaryArchive::dropObjectEntry(int32_t position, CmObject* object)
{
    for (auto e = objects_.rbegin(); e != objects_.rend(); ++e)
        if (e->position == position) {
            CmObject* held = e->object;
            objects_.erase(std::next(e).base());
            if (held == object && held)
                held->release();
            return;
        }
}

CmObject* FBinaryArchive::findObject(int32_t position) const
{
    auto at = std::lower_bound(objects_.begin(), objects_.end(), position,
                               [](const ObjectEntry& e, int32_t p) { return e.position < p; });
    return at != objects_.end() && at->position == position ? at->object : nullptr;
}

int32_t FBinaryArchive::getStoredClassVersion(const char* className)
{
    if (writing_ || !className)
        return 0;
    if (versionClasses_ == classes_.size() && versionFound_ < classes_.size()) {
        const ClassEntry& last = classes_[versionFound_];
        if (last.record && std::strcmp(last.record->getName(), className) == 0)
            return last.version;
    }
    for (size_t i = 0; i < classes_.size(); ++i)
        if (classes_[i].record && std::strcmp(classes_[i].record->getName(), className) == 0) {
            versionFound_ = i;
            versionClasses_ = classes_.size();
            return classes_[i].version;
        }
    return 0;
}

bool FBinaryArchive::holdObject(CmObject* object)
{
    for (auto e = objects_.rbegin(); e != objects_.rend(); ++e)
        if (e->object == object) {
            if (e->holds == INT16_MAX)
                return false;
            ++e->holds;
            return true;
        }
    return false;
}

// ---- reading

void FBinaryArchive::skipBody(int64_t bodyStart, uint32_t size) { seekTo(bodyStart + size); }

void FBinaryArchive::keepSkippedRecord(FKeptRecord* record)
{
    if (skippedRecord_)
        skippedRecord_->release();
    skippedRecord_ = record;
}

void FBinaryArchive::skipUnknown(int32_t recordAt, int64_t bodyStart, uint32_t size, const std::string& className)
{
    skippedClass_ = className;
    keepSkippedRecord(nullptr);
    const int64_t end = bodyStart + int64_t(size);
    const int64_t streamEnd = fstream_->seek(0, kSeekFromEnd) - start_;
    // A body that runs past the stream is damage that the next read meets; nothing is kept.
    if (end <= streamEnd && seekTo(recordAt)) {
        std::vector<uint8_t> bytes(size_t(end - recordAt));
        if (fstream_->readBytes(bytes.data(), int64_t(bytes.size()))) {
            std::vector<FKeptRecord::Definition> definitions;
            for (const ClassEntry& e : classes_) {
                if (e.position >= recordAt)
                    break;
                if (definitions.empty() || definitions.back().position != e.position)
                    definitions.push_back({e.position, e.record ? e.record->getStorageName() : e.unknownName, e.version});
            }
            keepSkippedRecord(new FKeptRecord(className, recordAt, std::move(definitions), std::move(bytes)));
        }
    }
    seekTo(end);
}

CmObject* FBinaryArchive::readKept(const FKeptRecord& kept, const char* expectedClassName)
{
    if (!FClassRegistry::getRegistry().findClass(kept.getKeptClassName().c_str()))
        return nullptr;
    std::vector<uint8_t> bytes = kept.getBytes();
    FMemoryStream stream(bytes.data(), int64_t(bytes.size()));
    // Positions count as in the file the record came from: the record stands at its origin
    // after the class definitions that stood before it there.
    FBinaryArchive inner(&stream, false);
    inner.start_ = -int64_t(kept.getOrigin());
    inner.depth_ = depth_ + 1;
    inner.classFilter_ = classFilter_;
    for (const FKeptRecord::Definition& d : kept.getDefinitions()) {
        const FClass* record = FClassRegistry::getRegistry().findClass(d.name.c_str());
        inner.addClassEntry({d.position, record, d.version, record ? std::string() : d.name});
    }
    CmObject* object = inner.readObject(expectedClassName, true);
    if (object && (inner.getError() != kArchiveNoError || stream.tell() != stream.getSize())) {
        object->release();
        object = nullptr;
    }
    // An object that stays unread (a position outside the record) leaves the record kept.
    return object;
}

bool FBinaryArchive::readDefinitionAt(int32_t position, ClassEntry& entry)
{
    if (!seekTo(position))
        return false;
    int32_t tag;
    std::vector<char> name;
    int16_t version;
    if (!fstream_->readInt32(tag) || (tag != kBaseDefinitionTag && tag != kClassDefinitionTag) ||
        !readName(name) || !fstream_->readInt16(version))
        return false;
    if (tag == kClassDefinitionTag) {
        uint32_t unused;
        fstream_->readUInt32(unused);
    }
    const FClass* record = FClassRegistry::getRegistry().findClass(name.data());
    entry = {position, record, version, record ? std::string() : std::string(name.data())};
    return true;
}

bool FBinaryArchive::readClassHeader(Header& header)
{
    header = Header{};
    int32_t tagAt;
    if (!archivePosition(tagAt) || !fstream_->readInt32(header.tag)) {
        setError(kArchiveMissing);
        return false;
    }
    const int32_t recordAt = tagAt;
    std::vector<char> name;
    while (header.tag == kBaseDefinitionTag) {
        int16_t version;
        if (!readName(name)) {
            setError(kArchiveWrongClass);
            return false;
        }
        if (!fstream_->readInt16(version)) {
            setError(kArchiveMissing);
            return false;
        }
        const FClass* record = FClassRegistry::getRegistry().findClass(name.data());
        addClassEntry({tagAt, record, version, record ? std::string() : std::string(name.data())});
        if (!archivePosition(tagAt) || !fstream_->readInt32(header.tag)) {
            setError(kArchiveMissing);
            return false;
        }
    }
    if (header.tag == 0)
        return true;
    if (header.tag == kClassDefinitionTag) {
        if (!readName(name) || !fstream_->readInt16(header.version) || !fstream_->readUInt32(header.size)) {
            setError(kArchiveMissing);
            return false;
        }
        header.record = FClassRegistry::getRegistry().findClass(name.data());
        addClassEntry({tagAt, header.record, header.version, header.record ? std::string() : std::string(name.data())});
        if (!header.record) {
            skipUnknown(recordAt, here(), header.size, name.data());
            header.tag = 0;
        }
        return true;
    }
    if (header.tag > 0)
        return true; // a back-reference, resolved by the caller
    // Every other negative tag has the top bit set: a reference to a defined class.
    if (!fstream_->readUInt32(header.size)) {
        setError(kArchiveMissing);
        return false;
    }
    const int32_t q = int32_t(uint32_t(header.tag) & ~kClassReferenceBit);
    const int64_t bodyStart = here();
    std::string unknownName;
    if (const ClassEntry* known = findClassEntry(q)) {
        header.record = known->record;
        header.version = known->version;
        unknownName = known->unknownName;
    } else {
        // Defined where the reader skipped (inside an unknown object's body): read the
        // one definition there and come back.
        ClassEntry entry;
        const bool found = readDefinitionAt(q, entry);
        if (!seekTo(bodyStart)) {
            setError(kArchiveMissing);
            return false;
        }
        if (found) {
            header.record = entry.record;
            header.version = entry.version;
            unknownName = entry.unknownName;
            addClassEntry(std::move(entry));
        }
    }
    if (!header.record) {
        skipUnknown(recordAt, bodyStart, header.size, unknownName);
        header.tag = 0;
    }
    return true;
}

const FClass* FBinaryArchive::readClass()
{
    if (!fstream_ || writing_)
        return nullptr;
    Header header;
    if (!readClassHeader(header) || !header.record)
        return nullptr;
    skipBody(here(), header.size);
    return header.record;
}

CmObject* FBinaryArchive::readKeptRecord(const Header& header, int64_t bodyStart, const char* expectedClassName,
                                         bool remember)
{
    auto* kept = new FKeptRecord;
    const int32_t savedVersion = classVersion_;
    classVersion_ = header.version;
    const bool ok = readBody(kept);
    classVersion_ = savedVersion;
    if (here() != bodyStart + int64_t(header.size))
        skipBody(bodyStart, header.size);
    if (!ok) {
        kept->release();
        setError(kArchiveObjectReadFailed);
        return nullptr;
    }
    CmObject* object = readKept(*kept, expectedClassName);
    if (!object) {
        skippedClass_ = kept->getKeptClassName();
        keepSkippedRecord(kept);
        return nullptr;
    }
    kept->release();
    if (remember)
        addObjectEntry({int32_t(bodyStart - 4), archive_support::tableReference(object), 0});
    return object;
}

CmObject* FBinaryArchive::readObject(const char* expectedClassName, bool remember)
{
    if (!fstream_ || writing_)
        return nullptr;
    if (depth_ >= kMaxNestingDepth) {
        setError(kArchiveMissing); // nested deeper than any real document
        describeInnerFailure("records nested deeper than " + std::to_string(kMaxNestingDepth) + " levels");
        return nullptr;
    }
    refusedLast_ = false;
    int32_t recordAt = 0;
    const bool placed = archivePosition(recordAt);
    Header header;
    if (!readClassHeader(header)) {
        describeInnerFailure("a record whose header is damaged or cut short");
        return nullptr;
    }
    if (!header.record) {
        if (error_ != kArchiveNoError || header.tag == 0)
            return nullptr;
        CmObject* object = header.tag > 0 ? findObject(header.tag) : nullptr;
        if (!object) {
            setError(kArchiveMissing);
            describeInnerFailure("a reference to a record that is not there");
            return nullptr;
        }
        object->retain();
        if (expectedClassName && !object->isA(expectedClassName)) {
            describeInnerFailure(wrongClassText(object->getClassName(), expectedClassName));
            object->release();
            setError(kArchiveWrongClass);
            return nullptr;
        }
        return object;
    }
    const int64_t bodyStart = here();
    // The class is checked before anything is made: data from elsewhere must not get to
    // construct objects the caller never asked for.
    if (header.record->isClass(FKeptRecord::typeNames.name) && allowsClass(*header.record))
        return readKeptRecord(header, bodyStart, expectedClassName, remember);
    if (!allowsClass(*header.record)) {
        setError(kArchiveWrongClass);
        describeInnerFailure("a record of class \"" + std::string(header.record->getName()) +
                             "\", which this file may not hold");
        // Kept whole, never made: a holder that can stand without it writes it back as it was.
        if (placed)
            skipUnknown(recordAt, bodyStart, header.size, header.record->getStorageName());
        else
            skipBody(bodyStart, header.size);
        refusedLast_ = true;
        return nullptr;
    }
    if (!archive_support::mayBeOfClass(*header.record, expectedClassName)) {
        setError(kArchiveWrongClass);
        describeInnerFailure(wrongClassText(header.record->getName(), expectedClassName));
        return nullptr;
    }
    CmObject* object = archive_support::madeInstance(*header.record);
    if (!object) {
        // A class that cannot be made by name: its record is passed over, so that a
        // reader that skips it stays aligned with what follows.
        setError(kArchiveMissing);
        describeInnerFailure("a record of class \"" + std::string(header.record->getName()) +
                             "\", which cannot be made");
        skipBody(bodyStart, header.size);
        return nullptr;
    }
    if (expectedClassName && !object->isA(expectedClassName)) {
        describeInnerFailure(wrongClassText(object->getClassName(), expectedClassName));
        object->release();
        setError(kArchiveWrongClass);
        return nullptr;
    }
    const int32_t sizeAt = int32_t(bodyStart - 4);
    if (remember)
        addObjectEntry({sizeAt, archive_support::tableReference(object), 0});
    const int32_t savedVersion = classVersion_;
    classVersion_ = header.version;
    const bool ok = readBody(object);
    classVersion_ = savedVersion;
    refusedLast_ = false; // what a record inside it met is not this record's
    if (here() != bodyStart + int64_t(header.size))
        skipBody(bodyStart, header.size);
    if (!ok) {
        if (remember)
            dropObjectEntry(sizeAt, object);
        // Released, not destroyed: members may hold it through back-references.
        object->release();
        setError(kArchiveObjectReadFailed);
        return nullptr;
    }
    return object;
}

// ---- files

bool FBinaryArchive::saveFile(const char* name, CmObject* object)
{
    if (!name || !*name || !object)
        return false;
    return saveSettingsFile(settingsFilePath(name, FProgramType::kBrevantBin), [object](FStream& stream) {
        FBinaryArchive archive(&stream, true);
        return object->write(archive);
    });
}

bool FBinaryArchive::loadFile(const char* name, CmObject* object)
{
    if (!name || !*name || !object)
        return false;
    return loadSettingsFile(settingsFilePath(name, FProgramType::kBrevantBin), [object](FStream& stream) {
        FBinaryArchive archive(&stream, false);
        return object->read(archive);
    });
}

} // namespace lumetra
