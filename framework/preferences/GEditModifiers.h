#pragma once
// The modifier keys that change what tools and manipulators do: named entries of modifier
// bits (1 Shift, 2 Option, 4 Command, 8 Control) in named groups, all groups in one global
// pool, which the "Tool Modifiers" page edits through a copy and the file "Edit
// Modifiers.xml" (root "EditModifiers") keeps. A tool asks the pool for its group, the group
// for an entry, and compares the bits with the keys held.

#include "foundation/object/FShared.h"
#include "foundation/text/CmStr.h"
#include "framework/GPreference.h"

#include <cstdint>
#include <vector>

namespace lumetra {

class GEditModifiers : public FShared {
    LUMETRA_DECLARE_CLASS(GEditModifiers, FShared)
public:
    explicit GEditModifiers(const char* name = nullptr) : name_(name) {}
    // The name and copies of the entries.
    GEditModifiers(const GEditModifiers& other) = default;
    GEditModifiers& operator=(const GEditModifiers&) = delete;
    CmObject* clone() const override { return new GEditModifiers(*this); }

    const CmStr& getName() const { return name_; }
    // Sets the entry of that name, appending it when the group has none.
    void addEntry(const char* name, int32_t bits);
    // The entry's bits; 0 for an entry the group does not have.
    int32_t getEntry(const char* name) const;
    int32_t getCount() const { return int32_t(entries_.size()); }
    // Null for an index out of range.
    const char* getEntryName(int32_t index) const;
    int32_t getEntryBits(int32_t index) const;
    bool setEntryBits(int32_t index, int32_t bits);

    // One string attribute per entry, its name the entry's, its text the modifier text.
    bool saveAttributes(FAttributes& attributes) override;
    // Entries take the bits of the attributes of their names; others keep theirs.
    bool loadAttributes(FAttributes& attributes) override;

private:
    struct Entry {
        CmStr name;
        int64_t bits = 0;
    };
    CmStr name_;
    std::vector<Entry> entries_;
};

class GEditModifierPool : public FShared {
    LUMETRA_DECLARE_CLASS(GEditModifierPool, FShared)
public:
    GEditModifierPool() = default;
    // Clones of every group.
    GEditModifierPool(const GEditModifierPool& other);
    GEditModifierPool& operator=(const GEditModifierPool&) = delete;
    ~GEditModifierPool() override;
    CmObject* clone() const override { return new GEditModifierPool(*this); }

    // The program's pool, made on first use and kept until exit.
    static GEditModifierPool& getGlobal();
    // Files the "Tool Modifiers" page with the first group of the global pool.
    static void enablePreferencePage();

    // Takes over the caller's reference.
    void addGroup(GEditModifiers* group);
    GEditModifiers* findGroup(const char* name) const;
    GEditModifiers* getGroup(int32_t index) const;
    int32_t getCount() const { return int32_t(groups_.size()); }

    // One member per group, named by the group.
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

    // Empties the global pool and turns the page switch off (tests).
    static void resetForTesting();

private:
    std::vector<GEditModifiers*> groups_;
};

// The page "Tool Modifiers" in the folder "Editing": its own file rather than the
// settings store, and while the page is edited a copy of the global pool.
class GEditModifierPreference : public GPreference {
    LUMETRA_DECLARE_CLASS(GEditModifierPreference, GPreference)
public:
    static constexpr const char* kFileName = "Edit Modifiers";
    static constexpr const char* kRootTag = "EditModifiers";
    static constexpr int32_t kMinimumPageWidth = 350;

    GEditModifierPreference();
    GEditModifierPreference(const GEditModifierPreference& other);
    ~GEditModifierPreference() override;
    CmObject* clone() const override { return new GEditModifierPreference(*this); }

    // The editing copy, made from the global pool when there is none.
    GEditModifierPool* prepareEditingCopy();
    // The page on the editing copy, at least 350 pixels wide.
    CmObject* createEditor(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    GEditModifierPool* getEditingCopy() const { return copy_; }

    void apply() override;
    void closeEditor() override;
    bool isItem() const override { return false; }
    bool getTitle(CmStr& text) const override;
    // "Edit Modifiers.xml" in the preferences folder, replaced only by a whole new file.
    void save() override;
    // A missing or unreadable file changes nothing.
    void load() override;
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

    // The result of the last save (tests and callers that report it).
    bool lastSaveSucceeded() const { return saved_; }

private:
    GEditModifierPool* target() const { return copy_ ? copy_ : &GEditModifierPool::getGlobal(); }

    GEditModifierPool* copy_ = nullptr;
    bool saved_ = false;
};

// The application's groups and those of its tools, with their default bits.
void registerDefaultEditModifiers();

void registerEditModifierClasses();

} // namespace lumetra
