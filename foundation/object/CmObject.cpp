/*
 * Implements class tests by name, the default behaviour of the root object, and the watches told
 * of destroyed objects. Name tests walk the chain of type records from a class up to the root.
 * Change notification is handed to the shared dependency table. Watches form a linked list per
 * thread, which they join on construction and leave on destruction, and which the object
 * destructor walks.
 */
#include "foundation/object/CmObject.h"

#include "foundation/messaging/FDependencies.h"
#include "foundation/object/FClass.h"

#include <cstring>
#include <ostream>

namespace lumetra {

bool FTypeNames::isTypeOf(const char* candidate) const
{
    return candidate && std::strcmp(candidate, name) == 0;
}

bool FTypeNames::isA(const char* candidate) const
{
    if (!candidate)
        return false;
    // Most names of a chain differ in their first two bytes: those are passed without a call.
    for (const FTypeNames* names = this; names; names = names->base) {
        const char* name = names->name;
        // The second byte is read only when the first ones match and are not the terminator, so an
        // empty text is not read past its end. "FPath" against "FNPath" stops at P and N without
        // calling strcmp.
        if (candidate[0] == name[0] && (!candidate[0] || candidate[1] == name[1]) && std::strcmp(candidate, name) == 0)
            return true;
    }
    return false;
}

const FClass* FTypeNames::classInfo() const
{
    for (const FTypeNames* names = this; names; names = names->base) {
        if (names->record)
            return names->record;
    }
    // No class of the chain is registered yet, so callers must expect null.
    return nullptr;
}

const FClass* CmObject::getClassInfo() const { return typeNames.classInfo(); }
const char* CmObject::getClassName() const { return typeNames.name; }
bool CmObject::isTypeOf(const char* name) const { return typeNames.isTypeOf(name); }
bool CmObject::isA(const char* name) const { return typeNames.isA(name); }
// A derived class that does not override this gets a copy of its CmObject part only.
CmObject* CmObject::clone() const { return new CmObject(*this); }

namespace {
// One list per thread needs no lock, but a watch must be destroyed on the thread that made it.
thread_local CmObjectEndWatch* newestWatch = nullptr;
}

CmObject::~CmObject()
{
    // The derived parts are already gone here, so a watch can use the object only as an address. A
    // watch must not destroy itself in the call, as its older_ is read afterwards.
    for (CmObjectEndWatch* watch = newestWatch; watch; watch = watch->older_)
        watch->objectEnded(this);
}

CmObjectEndWatch::CmObjectEndWatch()
    : older_(newestWatch)
{
    if (older_)
        older_->newer_ = this;
    newestWatch = this;
}

// Watches usually end newest first, but need not.
CmObjectEndWatch::~CmObjectEndWatch()
{
    // With no newer neighbour this watch is the head of the list. If the middle one of three ends,
    // its two neighbours are joined and the head stays.
    if (newer_)
        newer_->older_ = older_;
    else
        newestWatch = older_;
    if (older_)
        older_->newer_ = newer_;
}

bool CmObject::isEqual(const CmObject* other) const { return other == this; }

int32_t CmObject::compare(const CmObject* other) const
{
    // Ordering by address as an integer puts null before every object; the order may differ
    // between runs.
    const auto self = reinterpret_cast<uintptr_t>(this);
    const auto that = reinterpret_cast<uintptr_t>(other);
    if (self == that)
        return 0;
    return self < that ? -1 : 1;
}

int32_t CmObject::hash(int32_t tableSize) const
{
    if (tableSize < 1)
        return 0;
    // Heap objects are aligned to 16 bytes: the low bits carry nothing.
    const uintptr_t address = reinterpret_cast<uintptr_t>(this) >> 4;
    // The unsigned remainder cannot be negative: address 0x1230 becomes 291, which gives index 1
    // in a table of 10.
    return static_cast<int32_t>(address % static_cast<uintptr_t>(tableSize));
}

std::ostream& CmObject::printOn(std::ostream& out) const
{
    out << "Object - " << getClassName() << std::endl;
    return out;
}

// Requires an object made with new, and the pointer is dead afterwards.
void CmObject::release() { delete this; }
void CmObject::retain() {}
int32_t CmObject::getRetainCount() const { return 1; }

bool CmObject::addDependent(CmObject* dependent)
{
    return FDependencies::getTable().addDependent(this, dependent);
}
bool CmObject::removeDependent(CmObject* dependent)
{
    return FDependencies::getTable().removeDependent(this, dependent);
}
void CmObject::changed(int32_t hint)
{
    // Dependents hear of the change before the object's own didChange, so none of them may destroy
    // the object meanwhile.
    FDependencies::getTable().notify(this, hint);
    didChange();
}
void CmObject::deferChanged(int32_t hint) { FDependencies::getTable().defer(this, hint); }
void CmObject::didChange() {}
void CmObject::update(CmObject*, int32_t) {}

bool CmObject::read(FArchive&) { return true; }
bool CmObject::write(FArchive&) { return true; }
bool CmObject::saveAttributes(FAttributes&) { return false; }
bool CmObject::loadAttributes(FAttributes&) { return false; }
bool CmObject::initDefaults() { return true; }
bool CmObject::isValid() { return true; }
bool CmObject::handleMessage(FMessage*) { return false; }

void registerObjectClasses()
{
    // The root goes first because its record is the parent passed for FClass.
    const FClass& object = registerClass<CmObject>(nullptr, &createDefaultInstance<CmObject>);
    registerClass<FClass>(&object, nullptr);
}

} // namespace lumetra
