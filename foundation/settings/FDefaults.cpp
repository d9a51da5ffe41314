/*
 * Keeps settings as a linked list of named, typed values and moves that list through an archive. A
 * section's setters find or append the entry, have it release its old value and take the new one,
 * and then report the change to the dependents. The getters share the same linear search and turn
 * a missing entry into zero or null. Reading cuts the stored entry count to what the remaining
 * bytes can hold, and marks a failed stream on the archive.
 */
#include "foundation/settings/FDefaults.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/object/FClass.h"
#include "foundation/text/CmString.h"
#include "persistence/archives/FStreamArchive.h"
#include "persistence/streams/FStream.h"

#include <limits>

namespace lumetra {

namespace settings_support {

// Measures by seeking to the end and back, so a successful call leaves the read position where it
// was. An archive that is not an FStreamArchive, or has no stream, gives the maximum, which leaves
// a count uncut in boundedCount.
int64_t bytesLeft(FArchive& archive)
{
    auto* streamArchive = dynamic_cast<FStreamArchive*>(&archive);
    FStream* stream = streamArchive ? streamArchive->getFStream() : nullptr;
    if (!stream)
        return std::numeric_limits<int64_t>::max();
    const int64_t here = stream->tell();
    const int64_t end = stream->seek(0, kSeekFromEnd);
    if (here < 0 || end < 0 || stream->seek(here, kSeekFromStart) != here)
        return std::numeric_limits<int64_t>::max();
    return end - here;
}

// Keeps a damaged count from driving a huge loop. With 20 bytes left and a minimum of 8, a stored
// count of 1000 becomes 2, while a count of 1 stays 1. The minimum size must be above zero because
// it divides.
int32_t boundedCount(FArchive& archive, int32_t count, int32_t minimumSize)
{
    if (count <= 0)
        return 0;
    const int64_t fits = bytesLeft(archive) / minimumSize;
    // The narrowing loses nothing: fits is taken just when it is below count, itself an int32.
    return fits < count ? int32_t(fits) : count;
}

} // namespace settings_support

namespace {

// A stream that failed under a reader leaves its mark on the archive, so that the load
// reports it like a damaged object.
bool failed(FArchive& archive)
{
    // An error set earlier is more precise and stays. The constant false lets a reader mark the
    // archive and leave in one statement.
    if (archive.getError() == kArchiveNoError)
        archive.setError(kArchiveMissing);
    return false;
}

} // namespace

// ---- FDefaultEntry

FDefaultEntry::FDefaultEntry(const FDefaultEntry& other) : CmObject(other), name_(other.name_), type_(other.type_)
{
    // The initializer list has already copied the type, which picks the member of the union to
    // copy. A text entry gets a new CmString even when the source holds none.
    switch (type_) {
    case kObject: value_.object = other.value_.object ? other.value_.object->clone() : nullptr; break;
    case kString: value_.string = new CmString(other.value_.string ? other.value_.string->text() : ""); break;
    default: value_ = other.value_; break;
    }
}

FDefaultEntry::~FDefaultEntry() { dropValue(); }

// Leaves the entry as an integer holding 0. Setters must therefore call it before they assign
// type_: it needs the old type to know what to release, and it overwrites the type at the end.
void FDefaultEntry::dropValue()
{
    if (type_ == kObject && value_.object)
        value_.object->release();
    else if (type_ == kString && value_.string)
        value_.string->release();
    // A pointer can be wider than the int32, so clearing the integer alone could leave half of an
    // old address in the union.
    value_.object = nullptr;
    value_.integer = 0;
    type_ = kInteger;
}

const char* FDefaultEntry::getString() const
{
    if (type_ != kString)
        return nullptr;
    return value_.string ? value_.string->text() : "";
}

void FDefaultEntry::setInt(int32_t value)
{
    dropValue();
    // No type is assigned here because dropValue has just made this an integer entry.
    value_.integer = value;
}

void FDefaultEntry::setDouble(double value)
{
    dropValue();
    type_ = kDouble;
    value_.real = value;
}

void FDefaultEntry::setObject(CmObject* object)
{
    // The old object is released before the new one is stored, so passing the object already held
    // could destroy it first. FDefaults::setObject checks for that case.
    dropValue();
    type_ = kObject;
    value_.object = object;
}

void FDefaultEntry::setString(const char* text)
{
    if (type_ == kString && value_.string) {
        value_.string->getStr() = text;
        return;
    }
    dropValue();
    type_ = kString;
    value_.string = new CmString(text ? text : "");
}

// The order must match read: name, type, value. The type goes ahead of the value because read
// picks the value's format from it.
bool FDefaultEntry::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!stream || !archive.writeString(name_) || !stream->writeInt32(type_))
        return false;
    switch (type_) {
    case kInteger: return stream->writeInt32(value_.integer);
    case kDouble: return stream->writeDouble(value_.real);
    case kObject: return archive.writeObject(value_.object, true);
    case kString: return archive.writeObject(value_.string, true);
    default: return false;
    }
}

bool FDefaultEntry::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    // Read into a local, since type_ must go on describing the old value until dropValue has
    // released it.
    int32_t type;
    if (!stream || !archive.readString(name_) || !stream->readInt32(type))
        return failed(archive);
    switch (type) {
    case kInteger: {
        int32_t value;
        if (!stream->readInt32(value))
            return failed(archive);
        setInt(value);
        return true;
    }
    case kDouble: {
        double value;
        if (!stream->readDouble(value))
            return failed(archive);
        setDouble(value);
        return true;
    }
    case kObject:
        // An object of a class this program does not know reads as none.
        setObject(archive.readObject("CmObject", true));
        return archive.getError() == kArchiveNoError;
    case kString: {
        CmObject* text = archive.readObject("CmString", true);
        // Keeps the CmString that was read instead of copying its text through setString. If none
        // came back, an empty one takes its place and the entry remains a text.
        dropValue();
        type_ = kString;
        value_.string = text ? static_cast<CmString*>(text) : new CmString();
        return archive.getError() == kArchiveNoError;
    }
    default: return false;
    }
}

// ---- FDefaults

FDefaults::FDefaults(const char* name, int32_t version) : name_(name), version_(version)
{
    // With an owning list, removing an entry also deletes it and releases its value.
    entries_.setOwnershipMode(CmContainer::kModeOwned);
}

FDefaults::FDefaults(const FDefaults& other)
    : FShared(other), name_(other.name_), entries_(other.entries_), version_(other.version_)
{
}

// A section goes while its users may still watch it (the pool drops a section of another
// version): its pairs and any queued change go with it.
FDefaults::~FDefaults() { FDependencies::getTable().removeDependent(this, nullptr); }

// Searches from the front, so each lookup costs time in proportion to the number of entries. A
// null name finds nothing, which is why the getters need no check of their own.
FDefaultEntry* FDefaults::findEntry(const char* name) const
{
    if (!name)
        return nullptr;
    CmLinkedListIterator it(entries_);
    while (!it.isDone()) {
        auto* entry = static_cast<FDefaultEntry*>(it.next());
        if (entry->getName().compare(name) == 0)
            return entry;
    }
    return nullptr;
}

// A new entry starts as integer 0 until the caller sets it. The name must not be null; assign
// checks that first.
FDefaultEntry* FDefaults::findOrAppend(const char* name)
{
    if (FDefaultEntry* entry = findEntry(name))
        return entry;
    auto* entry = new FDefaultEntry(name);
    entries_.addLast(entry);
    return entry;
}

// Shared body of the int, double and text setters, which differ just in the function they pass.
// That function runs before the call returns, so the text pointer captured by setString need not
// outlive it.
template <class Assign>
bool FDefaults::assign(const char* name, Assign assignValue)
{
    if (!name)
        return false;
    assignValue(*findOrAppend(name));
    // Comes after the value is set, so a dependent that reads the section on this call finds the
    // new value.
    changed(1);
    return true;
}

bool FDefaults::setInt(const char* name, int32_t value)
{
    return assign(name, [value](FDefaultEntry& entry) { entry.setInt(value); });
}

bool FDefaults::setDouble(const char* name, double value)
{
    return assign(name, [value](FDefaultEntry& entry) { entry.setDouble(value); });
}

bool FDefaults::setString(const char* name, const char* text)
{
    return assign(name, [text](FDefaultEntry& entry) { entry.setString(text); });
}

// Does not use assign, because a null object has to remove an entry rather than append one.
bool FDefaults::setObject(const char* name, CmObject* object)
{
    if (!name) {
        // The caller has already handed over its reference, so a refused call must release it or
        // the object would leak.
        if (object)
            object->release();
        return false;
    }
    FDefaultEntry* entry = findEntry(name);
    if (!object) {
        if (entry)
            entries_.remove(entry); // deleted by the owning list
    } else if (!entry) {
        entry = new FDefaultEntry(name);
        // The entry gets its object before it joins the list, so the list never holds it as a
        // placeholder integer.
        entry->setObject(object);
        entries_.addLast(entry);
    } else if (entry->getObject() != object) {
        entry->setObject(object);
    }
    changed(1);
    return true;
}

int32_t FDefaults::getInt(const char* name) const
{
    const FDefaultEntry* entry = findEntry(name);
    return entry ? entry->getInt() : 0;
}

double FDefaults::getDouble(const char* name) const
{
    const FDefaultEntry* entry = findEntry(name);
    return entry ? entry->getDouble() : 0.0;
}

const char* FDefaults::getString(const char* name) const
{
    const FDefaultEntry* entry = findEntry(name);
    return entry ? entry->getString() : nullptr;
}

CmObject* FDefaults::getObject(const char* name, const char* className) const
{
    const FDefaultEntry* entry = findEntry(name);
    CmObject* object = entry ? entry->getObject() : nullptr;
    if (object && className && !object->isA(className))
        return nullptr;
    return object;
}

bool FDefaults::lookupInt(const char* name, int32_t& out) const
{
    const FDefaultEntry* entry = findEntry(name);
    // A missing entry leaves out as it was, so a caller can preset its own default. An entry of
    // another type does overwrite it with 0.
    if (!entry)
        return false;
    out = entry->getInt();
    return true;
}

bool FDefaults::lookupDouble(const char* name, double& out) const
{
    const FDefaultEntry* entry = findEntry(name);
    if (!entry)
        return false;
    out = entry->getDouble();
    return true;
}

// An entry of whatever type blocks the set: a text under this name stays, and no dependents are
// told.
bool FDefaults::initInt(const char* name, int32_t value) { return !findEntry(name) && setInt(name, value); }

bool FDefaults::initDouble(const char* name, double value) { return !findEntry(name) && setDouble(name, value); }

bool FDefaults::initString(const char* name, const char* text)
{
    const FDefaultEntry* entry = findEntry(name);
    // An integer 5 under this name is replaced by the text, but an existing text stays even when
    // it is empty.
    return !(entry && entry->getType() == FDefaultEntry::kString) && setString(name, text);
}

bool FDefaults::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!stream || !stream->writeInt32(version_) || !archive.writeString(name_) ||
        !stream->writeInt32(entries_.getCount()))
        return false;
    // Stops at the first entry that fails. The count is already in the stream by then, so a false
    // result means the record is incomplete.
    bool ok = true;
    CmLinkedListIterator it(entries_);
    while (!it.isDone() && ok)
        ok = it.next()->write(archive);
    return ok;
}

bool FDefaults::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    int32_t version;
    if (!stream || !stream->readInt32(version))
        return failed(archive);
    // For example, a stored -4 gives version 3 and a stored -1 gives version 0.
    version_ = version < 0 ? ~version : version;
    if (!archive.readString(name_))
        return failed(archive);
    // Runs after version and name were read, so a failure before this point leaves the old entries
    // in place.
    entries_.removeAll();
    int32_t count;
    if (!stream->readInt32(count))
        return failed(archive);
    // Name length and type at the least.
    count = settings_support::boundedCount(archive, count, 8);
    bool ok = true;
    for (int32_t i = 0; i < count; ++i) {
        auto* entry = new FDefaultEntry();
        // The read stands left of the && so that it still runs after an earlier entry has failed;
        // one failure makes the whole result false.
        ok = entry->read(archive) && ok;
        entries_.addLast(entry);
    }
    return ok;
}

void registerDefaultsClasses()
{
    registerClass<FDefaultEntry>(CmObject::classRecord(), &createDefaultInstance<FDefaultEntry>);
    registerClass<FDefaults>(FShared::classRecord(), &createDefaultInstance<FDefaults>);
}

} // namespace lumetra
