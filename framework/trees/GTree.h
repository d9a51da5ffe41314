#pragma once
// The generic tree model behind every indented, expandable list of the program: a GTree of
// GTreeEntry nodes, each standing for a data object of the application or a named folder
// of the tree's own. The tree does not know what its objects mean: it asks its informer
// (GTreeInformer) for titles, children, permissions and order, and fetches children lazily.
//
// Entries count their own references (they are intrusive links of their parent's child
// list, which owns them); trees are FShared. Main thread only.

#include "foundation/containers/CmIDLinkedList.h"
#include "foundation/object/FShared.h"
#include "foundation/text/CmStr.h"

#include <cstdint>

namespace lumetra {

class CmContainer;
class GTree;
class GTreeInformer;
class GTreeEntryPredicate;

class GTreeEntry : public CmIDLink {
    LUMETRA_DECLARE_CLASS(GTreeEntry, CmIDLink)
public:
    static constexpr int16_t kClassVersion = 2;

    // Flag bits.
    static constexpr int16_t kHoldsData = 0x1;
    static constexpr int16_t kSorted = 0x2;
    static constexpr int16_t kOpen = 0x8;
    static constexpr int16_t kExpanded = 0x10;
    static constexpr int16_t kEditable = 0x20;
    static constexpr int16_t kAcceptsChildren = 0x40;
    static constexpr int16_t kFetched = 0x100;
    static constexpr int16_t kFolder = 0x200;
    static constexpr int16_t kMoved = 0x400;
    static constexpr int16_t kAboutToRefresh = 0x800;
    static constexpr int16_t kInitialFlags = kEditable | kAcceptsChildren | kFolder; // 0x260

    // Used by the class factory and when reading: nothing but the initial flags.
    GTreeEntry();
    // Bit 0x2 from tree bit 0x4; with a data object, tree bit 0x2 retains it and sets bit
    // 0x1, else tree bit 0x1 sets bit 0x1 without retaining.
    GTreeEntry(GTree* tree, const char* name, GTreeEntry* parent, CmObject* dataObject);
    // Copies the data pointer, the parent pointer, the name and the flags and shares the
    // child list; row cache -1, sort key 0, one reference; with bit 0x1 the copy holds the
    // data object too.
    GTreeEntry(const GTreeEntry& other);
    GTreeEntry& operator=(const GTreeEntry&) = delete;
    ~GTreeEntry() override;
    CmObject* clone() const override { return new GTreeEntry(*this); }

    // The entry's own count: release at 0 deletes.
    void retain() override { ++references_; }
    void release() override;
    int32_t getRetainCount() const override { return references_; }

    // See the equality rules in the implementation.
    bool isEqual(const CmObject* other) const override;

    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

    CmObject* getDataObject() const { return data_; }
    GTreeEntry* getParent() const { return parent_; }
    void setParent(GTreeEntry* parent) { parent_ = parent; }
    CmIDLinkedList* getChildren() const { return children_; }
    int16_t getFlags() const { return flags_; }
    bool hasFlag(int16_t bits) const { return (flags_ & bits) != 0; }
    void setFlags(int16_t bits) { flags_ = int16_t(flags_ | bits); }
    void clearFlags(int16_t bits) { flags_ = int16_t(flags_ & ~bits); }
    void setFlag(int16_t bits, bool on) { on ? setFlags(bits) : clearFlags(bits); }
    int16_t getRowCache() const { return rowCache_; }
    void setRowCache(int16_t rows) { rowCache_ = rows; }
    int16_t getSortKey() const { return sortKey_; }
    void setSortKey(int16_t key) { sortKey_ = key; }
    // |sort key| - 1.
    int32_t getSortColumn() const { return (sortKey_ < 0 ? -int32_t(sortKey_) : int32_t(sortKey_)) - 1; }

    // Null with a data object, else the name (the empty text when none).
    const char* getOwnName() const { return data_ ? nullptr : name_.text(); }
    // Refused with a data object.
    bool setOwnName(const char* name);

    GTreeEntry* getFirstChild() const;
    GTreeEntry* getLastChild() const;
    GTreeEntry* getNextSibling() const { return static_cast<GTreeEntry*>(getNext()); }
    GTreeEntry* getPreviousSibling() const { return static_cast<GTreeEntry*>(getPrevious()); }
    bool isLastChild() const { return getNext() == nullptr; }
    bool hasChildren() const;
    // No data object, or children; otherwise bit 0x200.
    bool isFolder() const;
    int32_t countChildren(bool recursive) const;
    int32_t countDataEntries(bool recursive) const;
    int32_t countFolders(bool recursive) const;
    int32_t getDepth() const;
    bool contains(const GTreeEntry* entry, bool recursive) const;
    bool containsEqual(const CmObject* object, bool recursive) const;
    GTreeEntry* findChildFor(const CmObject* object) const;
    void invalidateRowCache();
    // Counts every change of any entry's children or expansion, and every entry's end: a
    // viewer's list of rows stays good while this and its informer's visibility key stay.
    static uint64_t rowsGeneration();

    // Creates and inserts a child; null when the list refuses it.
    GTreeEntry* addChild(GTree* tree, const char* name, CmObject* dataObject);
    // Puts an existing entry under this one; the list takes over the caller's reference.
    bool insertChild(GTree* tree, GTreeEntry* entry);
    // The list releases the entry; false when it is not a child.
    bool removeChild(GTreeEntry* entry);
    // Clears bit 0x100 and releases the whole child list.
    void dropChildren();

    // Order of two siblings under this parent: the informer first (negated for a negative
    // sort key), then non-folders first, then entries without bit 0x20 first (neither
    // rule follows the sign), then own names (negated for a negative key).
    int32_t compare(GTree* tree, GTreeEntry* a, GTreeEntry* b) const;
    void insertSorted(GTree* tree, GTreeEntry* child);
    // Up to kInsertionSortLimit children are inserted again one by one; from one more on
    // they are sorted stably (equal entries keep their order).
    void sortChildren(GTree* tree);
    void resortChild(GTree* tree, GTreeEntry* child);
    void reverseOrder();
    static constexpr int32_t kInsertionSortLimit = 40;

private:
    bool ensureChildList();
    // Unlinks without releasing (the list switched to mode 0 for the step).
    void takeOut(GTreeEntry* child);
    // Bounded by what the stream can still hold.
    bool readChildren(FArchive& archive, int32_t version);
    // What a failed read placed goes: the children are let go, none pointing back here.
    void abandonChildren();
    void adoptChildren();

    CmObject* data_ = nullptr;
    CmIDLinkedList* children_ = nullptr;
    GTreeEntry* parent_ = nullptr;
    CmStr name_;
    int16_t rowCache_ = -1;
    int16_t flags_ = kInitialFlags;
    int16_t references_ = 1;
    int16_t sortKey_ = 0;
};

class GTree : public FShared {
    LUMETRA_DECLARE_CLASS(GTree, FShared)
public:
    static constexpr int16_t kClassVersion = 2;

    // Flag bits.
    static constexpr int32_t kReleaseData = 0x1;
    static constexpr int32_t kRetainData = 0x2;
    static constexpr int32_t kSortNewEntries = 0x4;
    static constexpr int32_t kModified = 0x100;

    explicit GTree(const char* rootName = nullptr, CmObject* rootData = nullptr, int32_t flags = 0);
    // Shares the root and the informer pointer, with a reference of its own on each.
    GTree(const GTree& other);
    GTree& operator=(const GTree&) = delete;
    ~GTree() override;
    CmObject* clone() const override { return new GTree(*this); }

    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

    int32_t getFlags() const { return flags_; }
    void setFlags(int32_t flags) { flags_ = flags; }
    bool isModified() const { return flags_ & kModified; }
    void setModified() { flags_ |= kModified; }
    void clearModified() { flags_ &= ~kModified; }
    GTreeEntry* getRoot() const { return root_; }
    GTreeInformer* getInformer() const { return informer_; }

    GTreeEntry* setRoot(CmObject* dataObject);

    // With a data object, the informer's title (false without an informer or title);
    // without one, the own name.
    bool getEntryName(const GTreeEntry* entry, CmStr& name) const;
    bool isFolderObject(CmObject* object) const;

    GTreeEntry* addEntry(GTreeEntry* parent, const char* name);
    GTreeEntry* insertEntry(GTreeEntry* parent, CmObject* dataObject, const char* name);
    bool attachEntry(GTreeEntry* parent, GTreeEntry* entry);
    bool canInsert(GTreeEntry* target, CmObject* object) const;
    bool insertObjects(GTreeEntry* target, CmContainer& objects);

    bool canRemove(GTreeEntry* entry, bool nested) const;
    bool removeEntry(GTreeEntry* entry);
    bool removeEntryFor(CmObject* object);
    bool removeEntries(CmContainer& entries);
    void dropRootChildren();

    bool canMove(GTreeEntry* entry, GTreeEntry* target) const;
    bool moveEntry(GTreeEntry* entry, GTreeEntry* target);
    bool moveEntries(CmContainer& entries, GTreeEntry* target);

    virtual bool hasChildren(GTreeEntry* entry, bool foldersOnly);
    bool fetchChildren(GTreeEntry* entry);
    bool refetchChildren(GTreeEntry* entry);
    bool setExpanded(GTreeEntry* entry, bool expand);
    bool setAllExpanded(bool expand);
    bool setOpen(GTreeEntry* entry, bool on);
    void releaseFetchedChildren();

    void sortAll();
    // The informer's selection of entries in all views; false without an informer.
    bool getSelection(CmContainer& list);

    // Queries over the walk (filter 9 unless given).
    GTreeEntry* findEntry(const CmObject* object) const;
    GTreeEntry* findEntryEqual(const CmObject* object) const;
    GTreeEntry* findParentOfEqual(const CmObject* object) const;
    bool collectMatching(GTreeEntryPredicate& predicate, CmContainer& list) const;
    int32_t countEntries(int32_t filter) const;
    int32_t indexOfEntry(const GTreeEntry* entry, int32_t filter) const;
    bool getPath(const GTreeEntry* entry, CmStr& text, char separator) const;

private:
    friend class GTreeInformer;
    void setInformer(GTreeInformer* informer) { informer_ = informer; }
    // Step 3 of a move: out of the old parent, into the target; back on failure.
    bool relocate(GTreeEntry* entry, GTreeEntry* target);
    void fetchIfUnfetchedFolder(GTreeEntry* target);

    int32_t flags_;
    GTreeEntry* root_ = nullptr;
    GTreeInformer* informer_ = nullptr;
    // A clone takes a reference on the informer it shares; the tree an informer attached
    // itself to does not.
    bool holdsInformer_ = false;
};

// Only a name of its own, so that stored objects can name it.
class GContainerTree : public GTree {
    LUMETRA_DECLARE_CLASS(GContainerTree, GTree)
public:
    using GTree::GTree;
    GContainerTree(const GContainerTree& other) = default;
    CmObject* clone() const override { return new GContainerTree(*this); }
};

void registerTreeClasses();

} // namespace lumetra
