#pragma once
// A file-backed preset list: every preset is one small XML object file in a folder, and
// every sub-folder is a sub-list. The folder is read once, when the list is first used; a
// preset's file is read only when the preset is recalled. A preset's data object in the
// list is its file's path; getPresetObject reads the file and hands out a new object.
//
// Preset files come from other people: they are read with the class filter of the preset
// pool (FPresetPool::presetClassFilter), and the names typed for presets become file
// names only when they are safe ones (isValidPresetName).

#include "foundation/presets/FPresetList.h"

#include <cstdint>

namespace lumetra {

class FClassFilter;
class FNPath;
class FStream;

class FFilePresetList : public FPresetList {
    LUMETRA_DECLARE_CLASS(FFilePresetList, FPresetList)
public:
    // A file name holds at most this many bytes (in UTF-8), extension included.
    static constexpr int32_t kMaxFileNameBytes = 255;

    // No folder and marked as read, so it never reads one (the class factory).
    FFilePresetList();
    // Takes over the caller's reference to the folder path. The name is the folder's last
    // component; without a type name, the name with every blank turned into '_'. Either
    // way the type name is kept to XML name characters (others become '_').
    FFilePresetList(FNPath* folder, const char* typeName);
    // The same folder (its own reference), type name, records and sub-lists.
    FFilePresetList(const FFilePresetList& other);
    FFilePresetList& operator=(const FFilePresetList&) = delete;
    ~FFilePresetList() override;
    CmObject* clone() const override { return new FFilePresetList(*this); }

    // Reads the folder, once: sub-folders become sub-lists (in listing order), files with
    // the preset extension presets (sorted by name). Every operation below reads first.
    void scan();
    bool isScanned() const { return scanned_; }
    const CmStr& getTypeName() const { return typeName_; }
    // The element name of the preset files: typeName + "Preset".
    CmStr getElementName() const;
    FNPath* getFolder() const { return folder_; }

    int32_t getPresetCount() const override;
    const char* getPresetName(int32_t index) const override;
    // Reads the preset's file: the object, with a new reference the caller releases, or
    // null when the file cannot be opened or parsed or holds no "Preset" object.
    FShared* getPresetObject(int32_t index) const override;
    // The "Preset" object of a preset file whose document element is elementName, with a
    // new reference; null when the bytes are no such file or the object's class is not a
    // preset class.
    static FShared* readPresetFile(FStream& stream, const char* elementName);
    // Renames the file (keeping an extension of at most five characters) and the record.
    bool renamePreset(int32_t index, const char* name) override;
    bool isModifiable(int32_t index) const override;
    bool isRenamed(int32_t index) const override;
    void clearRenamed(int32_t index) override;
    // Writes a new preset file (the list does not keep the object; the caller keeps its
    // reference); the index is not used, the presets stay sorted by name. Answers the new
    // preset's index, or -1 for an unsafe name, an existing file or a failed write.
    int32_t addPreset(FShared* object, const char* name, bool modifiable, int32_t index = -1) override;
    // Deletes the file of a modifiable preset; the record goes when the file went.
    bool removePreset(int32_t index) override;
    // Collects nothing: the objects are files.
    bool collectObjects(CmContainer& container) override;
    // One more reference.
    FPresetList* acquire() override;
    // The last holder takes the list out of the pool's cache; then one reference goes.
    void relinquish() override;
    int32_t getSubListCount() const override;
    FPresetList* getSubList(int32_t index) const override;
    FPresetList* findSubList(const char* name) const override;
    // A list for the sub-folder; the folder itself is made with the first preset file
    // written into it. Null for an unsafe name.
    FPresetList* addSubList(const char* name) override;
    bool isFileBased() const override { return true; }

    // Whether a typed name may become a file name: not empty, no '/' or control
    // characters, not "." or "..", no leading '.', and within kMaxFileNameBytes once the
    // extension (when given, without its '.') is added.
    static bool isValidPresetName(const char* name, const char* extension);
    // The text kept to XML name characters: letters, digits, '_', '-' and '.', not
    // starting with a digit, '-' or '.'; anything else becomes '_'.
    static CmStr toXmlName(const char* text);

    // A list cannot be stored through an archive: its presets are its folder's files.
    bool write(FArchive&) override { return false; }
    bool read(FArchive&) override { return false; }
    bool saveAttributes(FAttributes&) override { return false; }
    bool loadAttributes(FAttributes&) override { return false; }

private:
    void ensureScanned() const;
    FNPath* presetPath(int32_t index) const;
    // The record's index after sorting.
    int32_t sortAndFind(const FPreset* record);

    FNPath* folder_ = nullptr;
    bool scanned_ = false;
    CmStr typeName_;
};

void registerFilePresetListClasses();

} // namespace lumetra
