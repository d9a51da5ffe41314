/*
 * A preset list is backed by a folder: files with the preset extension become presets and
 * sub-folders become nested lists. Nothing is read until an accessor first needs it; then the
 * names are listed, while a preset's contents are loaded from its file on each request. Changes go
 * to the disk first and reach the list only if that succeeded. Stored presets pass a class check
 * before an object is made from them.
 */
#include "foundation/presets/FFilePresetList.h"

#include "foundation/object/FClass.h"
#include "foundation/object/FClassRegistry.h"
#include "foundation/presets/FPresetPool.h"
#include "persistence/archives/SettingsFile.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/attributes/FXmlArchive.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/FPath.h"
#include "persistence/files/NativeText.h"
#include "persistence/files/ProgramFileTypes.h"
#include "persistence/streams/FStream.h"

#include <cstring>
#include <string>

namespace lumetra {

namespace {

const char* presetExtension() { return programFileType(FProgramType::kBrevantPreset).getExtension(); }

// Preset files are known by their extension alone: a Mac type says nothing on this host.
bool isPresetFile(const FPath& path)
{
    CmStr extension;
    // The lengths must agree as well, because the comparison covers only the expected length and
    // would accept an extension that merely begins with it.
    return path.getExtension(extension) && extension.length() == int32_t(std::strlen(presetExtension())) &&
           strncasecmp(extension.text(), presetExtension(), std::strlen(presetExtension())) == 0;
}

} // namespace

// Without a folder there is nothing to read, so the list counts as scanned from the start;
// addPreset() and addSubList() refuse to work on it.
FFilePresetList::FFilePresetList() : scanned_(true) {}

// Takes over the caller's reference to the folder: it is not retained here, yet the destructor
// releases it. Without a type name, one is derived from the folder name, so "My Presets" gives
// "My_Presets".
FFilePresetList::FFilePresetList(FNPath* folder, const char* typeName) : folder_(folder)
{
    if (folder_)
        setName(folder_->getName());
    if (typeName && *typeName) {
        typeName_ = toXmlName(typeName);
    } else {
        CmStr derived(getName());
        derived.replaceChar(' ', '_');
        typeName_ = toXmlName(derived.text());
    }
}

// The copy shares the folder path and needs a reference of its own, since both destructors release
// it.
FFilePresetList::FFilePresetList(const FFilePresetList& other)
    : FPresetList(other), folder_(other.folder_), scanned_(other.scanned_), typeName_(other.typeName_)
{
    if (folder_)
        folder_->retain();
}

FFilePresetList::~FFilePresetList()
{
    if (folder_)
        folder_->release();
}

// Replaces each byte not allowed in the name with an underscore, keeping the length. Digits, '-'
// and '.' are refused only in first place: "2 Band EQ" becomes "__Band_EQ". Bytes above 0x7F are
// replaced one by one, so a character of two bytes gives two underscores.
CmStr FFilePresetList::toXmlName(const char* text)
{
    std::string name(text ? text : "");
    for (size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        const bool other = (c >= '0' && c <= '9') || c == '-' || c == '.';
        if (!letter && (i == 0 || !other))
            name[i] = '_';
    }
    return CmStr(name.c_str());
}

// Accepts a name that can serve as a single file or folder name: not empty, no leading dot, no
// slash and no control characters.
bool FFilePresetList::isValidPresetName(const char* name, const char* extension)
{
    if (!name || !*name || name[0] == '.')
        return false;
    for (const char* c = name; *c; ++c)
        if (*c == '/' || static_cast<unsigned char>(*c) < 0x20 || *c == 0x7f)
            return false;
    CmStr fileName(name);
    if (extension && *extension) {
        fileName += '.';
        fileName += extension;
    }
    // The limit applies to UTF-8 bytes with the dot and extension included, so accented letters
    // take more than one unit of it. If the conversion fails, the unconverted bytes are counted
    // instead.
    std::string utf8;
    if (!nativetext::toUtf8(fileName, utf8))
        utf8.assign(fileName.text(), size_t(fileName.length()));
    return utf8.size() <= size_t(kMaxFileNameBytes);
}

// Writing and reading both use this name, so it must stay stable for existing files to load: type
// "My_Presets" gives "My_PresetsPreset". Sub-lists inherit the type name and thus the element
// name.
CmStr FFilePresetList::getElementName() const
{
    CmStr element(typeName_);
    element += "Preset";
    return element;
}

void FFilePresetList::ensureScanned() const
{
    if (!scanned_)
        const_cast<FFilePresetList*>(this)->scan();
}

void FFilePresetList::scan()
{
    if (scanned_)
        return;
    // Set before anything is read, so an empty or absent folder is not tried again either. Files
    // that appear in the folder later are not picked up by another call.
    scanned_ = true;
    if (!folder_)
        return;
    FNFileIterator listing(folder_);
    while (FPath* entry = listing.next()) {
        if (entry->isFolder()) {
            // The sub-list owns the cloned path and scans it only when first asked, so a deep tree
            // is read one level at a time. A list that the array refuses is still owned here and
            // must be released.
            auto* sub = new FFilePresetList(static_cast<FNPath*>(entry->clone()), typeName_.text());
            if (!subListArray().add(sub))
                sub->release();
        } else if (isPresetFile(*entry)) {
            CmStr base;
            entry->getBaseName(base);
            // The record keeps the path as its object, which is what presetPath() casts back.
            auto* record = new FPreset(static_cast<FNPath*>(entry->clone()), base.text());
            if (!presetArray().add(record))
                delete record;
        }
    }
    // Indexes handed to callers refer to the sorted order.
    presetArray().sort();
}

// The path still belongs to the record, so callers must not release it or use it after the record
// is removed. An index without a record gives null.
FNPath* FFilePresetList::presetPath(int32_t index) const
{
    const FPreset* record = getPreset(index);
    return record ? static_cast<FNPath*>(record->getObject()) : nullptr;
}

// The record's index is known only after sorting: appended at 2, it may end up at 1. The search
// goes by identity, so another preset with an equal name is not mistaken for it.
int32_t FFilePresetList::sortAndFind(const FPreset* record)
{
    presetArray().sort();
    return presetArray().indexOfIdentical(record);
}

int32_t FFilePresetList::getPresetCount() const
{
    // This and the similar accessors below scan first and then leave the work to the base class,
    // which knows only the arrays.
    ensureScanned();
    return FPresetList::getPresetCount();
}

const char* FFilePresetList::getPresetName(int32_t index) const
{
    ensureScanned();
    return FPresetList::getPresetName(index);
}

// Returns the stored object with a reference for the caller, or null if the element does not parse
// or its class is not accepted.
FShared* FFilePresetList::readPresetFile(FStream& stream, const char* elementName)
{
    FShared* result = nullptr;
    FXmlArchive archive(&stream, false);
    // Has to be in place before parsing starts, so that it applies to the whole element.
    archive.setClassFilter(&FPresetPool::presetClassFilter());
    auto* tree = new FAttributes();
    if (archive.parseElement(elementName, *tree)) {
        // The stored class is checked before the object is made.
        CmObject* stored = FAttributes::getNamedObject(tree->getMembers(), "Preset");
        const FClass* record = nullptr;
        // The parsed tree holds a placeholder that carries only the stored class name. A name the
        // registry does not know leaves the record null, and the preset is then rejected.
        if (stored && stored->isA("FXmlObject"))
            record = FClassRegistry::getRegistry().findClass(static_cast<FXmlObject*>(stored)->getStoredClassName());
        // An attribute snapshot is a tree of values, made by no class of the file's choice.
        // So is a block of bytes (the preset data of the effects and the logical editor).
        const bool snapshot = stored && (stored->isA("FAttributes") || stored->isA("FMemoryStream"));
        // Asking the tree for the object is what creates it, so this happens only after the check.
        // Accepted classes derive from FShared, which the cast below depends on.
        CmObject* object =
            snapshot || (record && record->inheritsFrom("FShared")) ? tree->getObject("Preset", "FShared") : nullptr;
        if (object) {
            // Memory streams and sub-trees come with the caller's reference; anything else
            // lives with the archive unless kept.
            if (!object->isA("FMemoryStream") && !object->isA("FAttributes"))
                object->retain();
            result = static_cast<FShared*>(object);
        }
    }
    // The tree holds placeholders of the archive: it goes first.
    tree->release();
    return result;
}

FShared* FFilePresetList::getPresetObject(int32_t index) const
{
    ensureScanned();
    FNPath* path = presetPath(index);
    if (!path)
        return nullptr;
    FShared* result = nullptr;
    const CmStr element = getElementName();
    loadSettingsFile(path->nativePath(), [&](FStream& stream) {
        result = readPresetFile(stream, element.text());
        // A file that yields no object is reported as a failed load.
        return result != nullptr;
    });
    return result;
}

bool FFilePresetList::renamePreset(int32_t index, const char* name)
{
    ensureScanned();
    FPreset* record = getPreset(index);
    if (!record || !record->isModifiable() || !name)
        return false;
    FNPath* path = presetPath(index);
    CmStr extension;
    // The file keeps its present extension, and the new name is checked together with it because
    // both count towards the length limit.
    const bool hasExtension = path->getExtension(extension);
    if (!isValidPresetName(name, hasExtension ? extension.text() : nullptr))
        return false;
    CmStr fileName(name);
    if (hasExtension) {
        fileName += '.';
        fileName += extension;
    }
    // The file is renamed first; if that fails, the record keeps its old name and still matches
    // the disk. The list is not sorted again here, so the index stays the same.
    if (!FNFileSystem::getNativeFileSystem().renameFile(path, fileName.text()))
        return false;
    record->rename(name);
    return true;
}

bool FFilePresetList::isModifiable(int32_t index) const
{
    ensureScanned();
    return FPresetList::isModifiable(index);
}

bool FFilePresetList::isRenamed(int32_t index) const
{
    ensureScanned();
    return FPresetList::isRenamed(index);
}

void FFilePresetList::clearRenamed(int32_t index)
{
    ensureScanned();
    FPresetList::clearRenamed(index);
}

// The requested index is ignored because sorting decides the place. Returns the index after
// sorting, or -1 on failure.
int32_t FFilePresetList::addPreset(FShared* object, const char* name, bool modifiable, int32_t index)
{
    (void)index;
    if (!folder_ || !isValidPresetName(name, presetExtension()))
        return -1;
    auto* path = new FNPath(name, *folder_, kPathFile);
    path->setFileType(programFileType(FProgramType::kBrevantPreset));
    path->addExtension(false);
    FNFileSystem& system = FNFileSystem::getNativeFileSystem();
    // Nothing is overwritten: callers remove the old preset first.
    if (system.exists(path)) {
        path->release();
        return -1;
    }
    // Must come before the file is written: a first scan after that would find the new file and
    // list it, and the record added below would be a second one for it.
    ensureScanned();
    // The folder of a new sub-list comes into being with its first preset.
    system.createFolder(path);
    const CmStr element = getElementName();
    const bool written = saveNewFile(path->nativePath(), [&](FStream& stream) {
        auto* tree = new FAttributes();
        tree->setInt("Can Modify", modifiable ? 1 : 0);
        tree->setObject("Preset", object);
        FXmlArchive archive(&stream, true);
        const bool ok = archive.writeElement(element.text(), *tree);
        tree->release();
        return ok;
    });
    // Until a record exists, the path is owned here and has to be released on failure. From then
    // on the record owns it, and deleting the record is enough.
    if (!written) {
        path->release();
        return -1;
    }
    CmStr base;
    path->getBaseName(base);
    auto* record = new FPreset(path, base.text());
    record->setModifiable(modifiable);
    if (!presetArray().add(record)) {
        delete record;
        return -1;
    }
    return sortAndFind(record);
}

bool FFilePresetList::removePreset(int32_t index)
{
    ensureScanned();
    if (!FPresetList::isModifiable(index))
        return false;
    // The file goes first, while the record still supplies its path. If that fails, the preset
    // stays listed; if it succeeds, later presets move down by one index.
    if (!FNFileSystem::getNativeFileSystem().removeFile(presetPath(index)))
        return false;
    return presetArray().removeAt(index);
}

bool FFilePresetList::collectObjects(CmContainer& container)
{
    (void)container;
    return false;
}

// Each call adds a reference that the caller gives back through relinquish(), not through
// release() directly, so that the pool is told in time.
FPresetList* FFilePresetList::acquire()
{
    retain();
    return this;
}

void FFilePresetList::relinquish()
{
    // A count of 1 means the release below destroys the list, so the pool has to forget it first
    // or it would keep a dangling pointer.
    if (getRetainCount() == 1)
        FPresetPool::removeFileList(this);
    release();
}

int32_t FFilePresetList::getSubListCount() const
{
    ensureScanned();
    return FPresetList::getSubListCount();
}

FPresetList* FFilePresetList::getSubList(int32_t index) const
{
    ensureScanned();
    return FPresetList::getSubList(index);
}

FPresetList* FFilePresetList::findSubList(const char* name) const
{
    ensureScanned();
    return FPresetList::findSubList(name);
}

FPresetList* FFilePresetList::addSubList(const char* name)
{
    // No extension is passed because the name is for a folder.
    if (!folder_ || !isValidPresetName(name, nullptr))
        return nullptr;
    ensureScanned();
    // One list per folder: two would each read it and disagree after the first change.
    if (FPresetList* existing = FPresetList::findSubList(name))
        return existing;
    // The new path's reference passes to the sub-list and the sub-list's to the array, so the
    // caller receives a borrowed pointer.
    auto* sub = new FFilePresetList(new FNPath(name, *folder_, kPathFolder), typeName_.text());
    if (!subListArray().add(sub)) {
        sub->release();
        return nullptr;
    }
    return sub;
}

void registerFilePresetListClasses()
{
    // The record of FPresetList is passed as the base, so that class must already be registered.
    registerClass<FFilePresetList>(FPresetList::classRecord(), &createDefaultInstance<FFilePresetList>);
}

} // namespace lumetra
