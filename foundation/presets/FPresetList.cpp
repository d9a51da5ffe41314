/*
 * Keeps named presets in lists that can hold further lists, and stores them in two forms. A preset
 * ties a name and flags to one counted object, whose reference it takes over and releases when it
 * goes. A list owns its presets and sub-lists through two arrays, so a preset lies in one list at
 * a time and moving it means switching ownership off on the giving side first. The archive form
 * holds a list's name and presets; the attribute form also holds the sub-lists, nested to any
 * depth.
 */
#include "foundation/presets/FPresetList.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FClassRegistry.h"
#include "persistence/attributes/FAttributes.h"

#include <memory>

namespace lumetra {

// ---- FPreset

FPreset::FPreset(FShared* object, const char* name) : name_(name), object_(object), flags_(kModifiable) {}

// The object is shared, not cloned; the extra reference balances the release in each preset's
// destructor.
FPreset::FPreset(const FPreset& other) : CmObject(other), name_(other.name_), object_(other.object_), flags_(other.flags_)
{
    if (object_)
        object_->retain();
}

FPreset::~FPreset()
{
    if (object_)
        object_->release();
}

// Takes over the caller's reference without adding one. The old object is released first, so
// passing the object already held needs a second reference, or the release could destroy it before
// it is stored again.
void FPreset::setObject(FShared* object)
{
    if (object_)
        object_->release();
    object_ = object;
}

void FPreset::setModifiable(bool modifiable)
{
    if (modifiable)
        flags_ |= kModifiable;
    else
        flags_ &= ~kModifiable;
}

// Marks the preset as named by the user even when the new name equals the old one; a locked preset
// keeps both name and mark.
void FPreset::rename(const char* name)
{
    if (!isModifiable())
        return;
    name_ = name;
    flags_ |= kUserNamed;
}

// Gives presets their order by name; anything that is not a preset falls back to the base
// comparison.
int32_t FPreset::compare(const CmObject* other) const
{
    const auto* preset = dynamic_cast<const FPreset*>(other);
    if (!preset)
        return CmObject::compare(other);
    return name_.compare(preset->name_);
}

// Name, object, flags: read takes them in the same order, and the first failure ends the chain.
bool FPreset::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    return stream && archive.writeString(name_) && archive.writeObject(object_, true) && stream->writeInt32(flags_);
}

bool FPreset::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!stream || !archive.readString(name_))
        return false;
    CmObject* object = archive.readObject("FShared", true);
    if (archive.getError() != kArchiveNoError) {
        if (object)
            object->release();
        return false;
    }
    // A null object is accepted and gives a preset without an object; only an object of the wrong
    // kind or an enclosing one fails.
    auto* shared = dynamic_cast<FShared*>(object);
    // An object that encloses this preset (the list it lies in, while being read) would
    // keep the two alive for ever: the file does not fit.
    if (object && (!shared || archive.isBeingRead(object))) {
        object->release();
        return false;
    }
    setObject(shared);
    return stream->readInt32(flags_);
}

bool FPreset::saveAttributes(FAttributes& attributes)
{
    attributes.setString("Name", name_.text(), true);
    attributes.setObject("Object", object_);
    // Only departures from the usual state are stored: a modifiable, user-named preset writes
    // neither mark, and loadAttributes takes a missing mark as exactly that state.
    if (!isModifiable())
        attributes.setInt("No Modify", 1);
    if (!isUserNamed())
        attributes.setInt("Unrenamed", 1);
    return true;
}

bool FPreset::loadAttributes(FAttributes& attributes)
{
    CmStr name;
    attributes.getString("Name", name);
    name_ = name;
    CmObject* object = attributes.getObject("Object", "FShared");
    auto* shared = dynamic_cast<FShared*>(object);
    // Memory streams and sub-trees come with a reference of their own; anything else is
    // lent by the tree.
    if (shared && !object->isA("FMemoryStream") && !object->isA("FAttributes"))
        shared->retain();
    setObject(shared);
    int32_t noModify = 0;
    int32_t unrenamed = 0;
    const bool hasNoModify = attributes.getInt32("No Modify", noModify);
    const bool hasUnrenamed = attributes.getInt32("Unrenamed", unrenamed);
    // Built up from zero, because the constructor may already have set kModifiable. With "No
    // Modify" at 1 and no "Unrenamed", only kUserNamed is set.
    flags_ = 0;
    if (!hasNoModify || noModify == 0)
        flags_ |= kModifiable;
    if (!hasUnrenamed || unrenamed == 0)
        flags_ |= kUserNamed;
    return true;
}

// ---- FPresetList

void FPresetList::setUpArrays()
{
    presets_.setOwnershipMode(CmContainer::kModeOwned);
    subLists_.setOwnershipMode(CmContainer::kModeOwned);
}

FPresetList::FPresetList(const char* name) : name_(name) { setUpArrays(); }

FPresetList::FPresetList(const FPresetList& other)
    : FShared(other), name_(other.name_), presets_(other.presets_), subLists_(other.subLists_)
{
}

FPresetList::~FPresetList() = default;

FPreset* FPresetList::getPreset(int32_t index) const { return static_cast<FPreset*>(presets_.at(index)); }

int32_t FPresetList::getPresetCount() const { return presets_.getCount(); }

// The text belongs to the preset, so it must not be used after the preset is renamed or removed.
const char* FPresetList::getPresetName(int32_t index) const
{
    const FPreset* preset = getPreset(index);
    return preset ? preset->getName().text() : nullptr;
}

// Lends the object without a new reference, while the override in FFilePresetList hands one out; a
// caller has to know which kind of list it has before releasing.
FShared* FPresetList::getPresetObject(int32_t index) const
{
    const FPreset* preset = getPreset(index);
    return preset ? preset->getObject() : nullptr;
}

bool FPresetList::renamePreset(int32_t index, const char* name)
{
    FPreset* preset = getPreset(index);
    if (!preset || !preset->isModifiable())
        return false;
    preset->rename(name);
    return true;
}

bool FPresetList::isModifiable(int32_t index) const
{
    const FPreset* preset = getPreset(index);
    return preset && preset->isModifiable();
}

bool FPresetList::isRenamed(int32_t index) const
{
    const FPreset* preset = getPreset(index);
    return preset && preset->isUserNamed();
}

void FPresetList::clearRenamed(int32_t index)
{
    if (FPreset* preset = getPreset(index))
        preset->clearUserNamed();
}

// The object's reference is used up in any case: the unique_ptr owns the preset until the array
// accepts it, and a refused preset releases the object as it goes. An index of -1 appends; with
// three presets 0 to 3 are valid, 3 also meaning the end, and 4 answers -1.
int32_t FPresetList::addPreset(FShared* object, const char* name, bool modifiable, int32_t index)
{
    auto preset = std::make_unique<FPreset>(object, name);
    preset->setModifiable(modifiable);
    if (index == -1) {
        if (!presets_.add(preset.get()))
            return -1;
        preset.release();
        return presets_.getCount() - 1;
    }
    if (index < 0 || index > presets_.getCount() || !presets_.insertAt(index, preset.get()))
        return -1;
    preset.release();
    return index;
}

bool FPresetList::removePreset(int32_t index)
{
    // Covers a bad index as well, since isModifiable is false where there is no preset.
    if (!isModifiable(index))
        return false;
    return presets_.removeAt(index);
}

// Adds the objects of this list's own presets only; those in sub-lists are not visited.
bool FPresetList::collectObjects(CmContainer& container)
{
    for (int32_t i = 0; i < presets_.getCount(); ++i)
        if (FShared* object = getPreset(i)->getObject())
            container.add(object);
    return true;
}

int32_t FPresetList::getSubListCount() const { return subLists_.getCount(); }

FPresetList* FPresetList::getSubList(int32_t index) const
{
    return static_cast<FPresetList*>(subLists_.at(index));
}

FPresetList* FPresetList::findSubList(const char* name) const
{
    for (int32_t i = 0; i < subLists_.getCount(); ++i) {
        FPresetList* list = getSubList(i);
        if (list->getName().compare(name) == 0)
            return list;
    }
    return nullptr;
}

// The array keeps the only reference, so the answer is lent. Existing names are not checked; of
// two alike, findSubList answers the first.
FPresetList* FPresetList::addSubList(const char* name)
{
    auto* list = new FPresetList(name);
    if (!subLists_.add(list)) {
        list->release();
        return nullptr;
    }
    return list;
}

// Moves everything out of the other list, which ends up empty but alive. Presets are appended even
// when names repeat, while sub-lists of one name are joined: A with one preset, merged with an A
// holding two, has three. Merging with itself would append to the array being walked, hence the
// early return.
void FPresetList::merge(FPresetList& other)
{
    if (&other == this)
        return;
    // The presets change hands: the other array lets go of them without destroying them.
    other.presets_.setOwnershipMode(CmContainer::kModeNone);
    for (int32_t i = 0; i < other.presets_.getCount(); ++i)
        if (!presets_.add(other.presets_.at(i)))
            delete other.presets_.at(i);
    other.presets_.removeAll();
    // Empty again, so owning once more loses nothing and keeps later additions owned.
    other.presets_.setOwnershipMode(CmContainer::kModeOwned);

    for (int32_t i = 0; i < other.subLists_.getCount(); ++i) {
        FPresetList* sub = other.getSubList(i);
        if (FPresetList* same = findSubList(sub->getName().text())) {
            same->merge(*sub);
        } else {
            sub->retain();
            if (!subLists_.add(sub))
                sub->release();
        }
    }
    // Merged sub-lists go away here; appended ones live on through the added reference.
    other.subLists_.removeAll();
}

bool FPresetList::write(FArchive& archive)
{
    if (!archive.writeString(name_))
        return false;
    CmArray stored(0, 10);
    for (int32_t i = 0; i < presets_.getCount(); ++i)
        if (getPreset(i)->isModifiable())
            stored.add(getPreset(i));
    // Written as an owning container; the temporary one lends the presets only.
    stored.setOwnershipMode(CmContainer::kModeOwned);
    const bool written = stored.writeElements(archive);
    // Ownership has to go before the temporary array does, or it would destroy presets this list
    // still owns.
    stored.setOwnershipMode(CmContainer::kModeNone);
    return written;
}

bool FPresetList::read(FArchive& archive)
{
    if (!archive.readString(name_))
        return false;
    CmArray stored(0, 10);
    bool ok = stored.readElements(archive);
    // A container that did not own its presets would leave them to the archive, and a
    // preset has one owner only: such a file is not ours.
    if (stored.getOwnershipMode() == CmContainer::kModeNone)
        return false;
    // All elements are checked before any changes hands, so one of a wrong class rejects the whole
    // set and no preset is added.
    for (int32_t i = 0; ok && i < stored.getCount(); ++i)
        ok = dynamic_cast<FPreset*>(stored.at(i)) != nullptr;
    if (!ok)
        return false; // the temporary container destroys what it read
    stored.setOwnershipMode(CmContainer::kModeNone);
    for (int32_t i = 0; i < stored.getCount(); ++i)
        if (!presets_.add(stored.at(i)))
            delete stored.at(i);
    return true;
}

bool FPresetList::saveAttributes(FAttributes& attributes)
{
    int32_t presetCount = 0;
    // Locked presets are left out and not counted: three presets with one locked give a
    // "PresetCount" of at most 2.
    for (int32_t i = 0; i < presets_.getCount(); ++i)
        if (getPreset(i)->isModifiable() && attributes.appendMember("Presets", getPreset(i)))
            ++presetCount;
    int32_t subListCount = 0;
    // A sub-list with nothing to store refuses and is left out, so the count stays true.
    for (int32_t i = 0; i < subLists_.getCount(); ++i)
        if (attributes.appendMember("SubLists", getSubList(i)))
            ++subListCount;
    if (presetCount == 0 && subListCount == 0)
        return false;
    attributes.setString("ID", name_.text(), true);
    attributes.setInt("PresetCount", presetCount);
    attributes.setInt("SubListCount", subListCount);
    return true;
}

bool FPresetList::loadAttributes(FAttributes& attributes)
{
    CmStr name;
    if (!attributes.getString("ID", name))
        return false;
    name_ = name;
    // A stored count bounds the members read; a negative or missing one reads them until
    // they end (and is never counted down, so no stored value can overflow it).
    int32_t count = -1;
    if (!attributes.getInt32("PresetCount", count))
        count = -1;
    // Whichever ends first wins: a count of 5 with three members gives three presets, a count of 2
    // gives two.
    for (int32_t read = 0; count < 0 || read < count; ++read) {
        auto preset = std::make_unique<FPreset>();
        if (!attributes.restoreNextMember("Presets", preset.get()))
            break;
        if (presets_.add(preset.get()))
            preset.release();
    }
    // The variable still holds the preset count, so without the reset a missing "SubListCount"
    // would limit the sub-lists by it.
    if (!attributes.getInt32("SubListCount", count))
        count = -1;
    for (int32_t read = 0; count < 0 || read < count; ++read) {
        auto* list = new FPresetList();
        if (!attributes.restoreNextMember("SubLists", list)) {
            list->release();
            break;
        }
        if (!subLists_.add(list))
            list->release();
    }
    return true;
}

// ---- Registration

template <class T>
static CmObject* createPresetInstance()
{
    return new T();
}

void registerPresetListClasses()
{
    // These come first because the records for the second names below refer to the two classes
    // returned here.
    const FClass& preset = registerClass<FPreset>(CmObject::classRecord(), &createPresetInstance<FPreset>);
    const FClass& list = registerClass<FPresetList>(FShared::classRecord(), &createPresetInstance<FPresetList>);
    // Older files name the classes by their second names; those create the same objects
    // and are written back under the first.
    addToClassRegistry(*new FClass("PPreset", &preset, &createPresetInstance<FPreset>,
                                   static_cast<uint16_t>(sizeof(FPreset)), 0));
    addToClassRegistry(*new FClass("PPresetList", &list, &createPresetInstance<FPresetList>,
                                   static_cast<uint16_t>(sizeof(FPresetList)), 0));
}

} // namespace lumetra
