#pragma once
// Presets and preset lists: a preset is a named, stored copy of a settings object; a list
// holds presets in order and named sub-lists, so that the presets of one kind form a tree.
// Only modifiable (user) presets are ever stored; factory presets are added by their
// subsystems at start-up.

#include "foundation/containers/CmArray.h"
#include "foundation/object/FShared.h"
#include "foundation/text/CmStr.h"

#include <cstdint>

namespace lumetra {

class FPreset : public CmObject {
    LUMETRA_DECLARE_CLASS(FPreset, CmObject)
public:
    // Flag bits.
    static constexpr int32_t kModifiable = 1;
    static constexpr int32_t kUserNamed = 2;

    // Empty name, no object, flags 0 (the class factory and readers).
    FPreset() = default;
    // Takes over the caller's reference to the object; modifiable, not user-named.
    FPreset(FShared* object, const char* name);
    // Copies name and flags and holds its own reference to the same data object.
    FPreset(const FPreset& other);
    FPreset& operator=(const FPreset&) = delete;
    ~FPreset() override;
    CmObject* clone() const override { return new FPreset(*this); }

    const CmStr& getName() const { return name_; }
    // Without a new reference.
    FShared* getObject() const { return object_; }
    int32_t getFlags() const { return flags_; }
    bool isModifiable() const { return (flags_ & kModifiable) != 0; }
    bool isUserNamed() const { return (flags_ & kUserNamed) != 0; }
    void setModifiable(bool modifiable);
    void clearUserNamed() { flags_ &= ~kUserNamed; }
    // Nothing unless modifiable; otherwise sets the name and the user-named bit.
    void rename(const char* name);

    // By name, with CmStr's comparison (which follows the program-wide case rule).
    int32_t compare(const CmObject* other) const override;

    // Name, data object (remembered, so that an object shared by several presets is stored
    // once), int32 flags. Reading accepts only an FShared object.
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;
    // "Name", "Object", then "No Modify" and "Unrenamed" written as 1 only when the
    // modifiable or user-named bit is clear.
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

private:
    void setObject(FShared* object);

    CmStr name_;
    FShared* object_ = nullptr;
    int32_t flags_ = 0;
};

class FPresetList : public FShared {
    LUMETRA_DECLARE_CLASS(FPresetList, FShared)
public:
    FPresetList() : FPresetList(nullptr) {}
    explicit FPresetList(const char* name);
    // The name and copies of the presets (sharing their data objects) and of the sub-lists.
    FPresetList(const FPresetList& other);
    FPresetList& operator=(const FPresetList&) = delete;
    ~FPresetList() override;
    CmObject* clone() const override { return new FPresetList(*this); }

    const CmStr& getName() const { return name_; }
    void setName(const char* name) { name_ = name; }

    virtual int32_t getPresetCount() const;
    // "" for an unnamed preset; null when there is no preset at the index.
    virtual const char* getPresetName(int32_t index) const;
    // Without a new reference (a file-based list hands out one, see isFileBased); null
    // when there is no preset.
    virtual FShared* getPresetObject(int32_t index) const;
    // False when there is no preset or it is not modifiable.
    virtual bool renamePreset(int32_t index, const char* name);
    virtual bool isModifiable(int32_t index) const;
    virtual bool isRenamed(int32_t index) const;
    virtual void clearRenamed(int32_t index);
    // The new preset takes over the caller's reference to the object. Index -1 appends and
    // answers the new last index; 0..count inserts before that position and answers it.
    // Any other index adds nothing, releases the object and answers -1.
    virtual int32_t addPreset(FShared* object, const char* name, bool modifiable, int32_t index = -1);
    // Only a modifiable preset is removed (and destroyed with its reference).
    virtual bool removePreset(int32_t index);
    // Adds every preset's data object (those that have one) to the container, in order.
    virtual bool collectObjects(CmContainer& container);
    // A holder that keeps a list it was handed calls acquire, and relinquish when it lets
    // go. An in-memory list needs neither; a file-based list counts them.
    virtual FPresetList* acquire() { return this; }
    virtual void relinquish() {}
    virtual int32_t getSubListCount() const;
    virtual FPresetList* getSubList(int32_t index) const;
    // The first sub-list whose name compares equal (CmStr comparison), else null.
    virtual FPresetList* findSubList(const char* name) const;
    // A new empty list appended to the sub-lists, which keep its only reference.
    virtual FPresetList* addSubList(const char* name);
    // A file-based list hands out a new reference from getPresetObject, which the caller
    // releases, and its objects must be cloned before being stored elsewhere.
    virtual bool isFileBased() const { return false; }

    // The record at the index, null when out of range.
    FPreset* getPreset(int32_t index) const;
    // Moves the other list's presets to the end of this one, and its sub-lists into the
    // sub-lists of the same name here (recursively) or to the end; the other list is left
    // empty.
    void merge(FPresetList& other);

    // The name, then a container (int16 mode 1, int32 count, the presets) of only the
    // modifiable presets; sub-lists are not written. Reading appends every preset read.
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;
    // "Presets" and "SubLists" members, "ID", "PresetCount" and "SubListCount". A list
    // with no modifiable preset and no stored sub-list writes nothing and answers false.
    bool saveAttributes(FAttributes& attributes) override;
    // False without "ID". A missing count reads every member there is.
    bool loadAttributes(FAttributes& attributes) override;

protected:
    // The records, for lists that fill them from elsewhere (a folder).
    CmArray& presetArray() { return presets_; }
    CmArray& subListArray() { return subLists_; }

private:
    void setUpArrays();

    CmStr name_;
    CmArray presets_{0, 10};
    CmArray subLists_{0, 10};
};

} // namespace lumetra
