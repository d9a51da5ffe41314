#pragma once
// The adapter between a GTree and the application's model: what an object is called,
// which objects lie below it, in which order siblings come, what may be renamed, inserted,
// removed or moved, and the model change behind each of those. It holds the look of the
// tree views and the list of viewers attached to the tree, and re-reads a changed object
// for them (updateEntry). Every operation of the base answers a neutral default, so that a
// tree of named folders works without a subclass.
//
// Viewers are views (UView) that attach themselves; a viewer that also offers a selection
// implements GTreeSelectionSource.

#include "foundation/containers/CmLinkedList.h"
#include "foundation/object/FShared.h"
#include "foundation/text/CmStr.h"
#include "ui/draw/UColor.h"

#include <cstdint>

namespace lumetra {

class CmContainer;
class GSelection;
class GTree;
class GTreeEntry;
class UBitmap;
class UBrush;
class UColumnList;
class UDrawDevice;
class UFont;
class URect;
class UView;

// What the informer asks of a viewer for its selection: the selected entries (a selection
// may instead yield the entries' data objects); null or empty when nothing is selected.
class GTreeSelectionSource {
public:
    virtual ~GTreeSelectionSource() = default;
    virtual GSelection* getTreeSelection() = 0;
};

class GTreeInformer : public FShared {
    LUMETRA_DECLARE_CLASS(GTreeInformer, FShared)
public:
    // Option bits.
    static constexpr int32_t kNoRenaming = 0x1;
    static constexpr int32_t kNoDragging = 0x2;
    static constexpr int32_t kNoCellEditing = 0x4;
    static constexpr int32_t kCopyingAllowed = 0x8;
    static constexpr int32_t kSelectAcrossLevels = 0x10;

    // Hints of the viewers' update.
    static constexpr int32_t kHintRedrawNow = 0x100;
    static constexpr int32_t kHintRefetched = 0x200;

    // Items of the appearance record.
    static constexpr int32_t kColorFocusFrame = 0;
    static constexpr int32_t kColorSelection = 1;
    static constexpr int32_t kColorExpander = 2;
    static constexpr int32_t kColorDropTarget = 3;
    static constexpr int32_t kColorFolderIcon = 4;
    static constexpr int32_t kColorLines = 5;
    static constexpr int32_t kColorUnused = 6;
    static constexpr int32_t kColorColumnSeparator = 7;
    static constexpr int32_t kColorHighlightedTitle = 8;
    static constexpr int32_t kColorCount = 9;

    // Attaches itself to the tree (which it retains); builds nothing.
    explicit GTreeInformer(GTree* tree = nullptr, int32_t options = 0);
    // The same tree pointer (with a reference of its own, without becoming the tree's
    // informer), options, viewers and appearance, with own copies of brush and font.
    GTreeInformer(const GTreeInformer& other);
    GTreeInformer& operator=(const GTreeInformer&) = delete;
    // Detaches: fetched children are dropped and those entries collapsed.
    ~GTreeInformer() override;
    CmObject* clone() const override { return new GTreeInformer(*this); }

    GTree* getTree() const { return tree_; }
    int32_t getOptions() const { return options_; }
    // Before the tree is shown: entries already fetched keep what they were given.
    void setOptions(int32_t options) { options_ = options; }
    GTreeEntry* getDropTarget() const { return dropTarget_; }
    void setDropTarget(GTreeEntry* entry) { dropTarget_ = entry; }

    // The viewers attached (not retained by the list).
    void addView(UView* viewer);
    void removeView(UView* viewer);
    UView* getView(int32_t index) const;
    int32_t countViews() const { return viewers_.getCount(); }

    // --- the 27 operations a subclass implements (defaults in the implementation)
    // A title; false for none. The base answers a GModel's name.
    virtual bool getTitle(CmObject* object, CmStr& title);
    virtual bool setTitle(CmObject* object, const char* title);
    // 1 an icon, 0 none, -1 none and no default folder icon either. Icons are not retained.
    virtual int32_t getIcon(CmObject* object, bool shownOpen, CmObject*& icon);
    virtual bool getEntryIcon(GTreeEntry* entry, bool shownOpen, CmObject*& icon);
    virtual bool drawCell(GTreeEntry* entry, UDrawDevice* device, const URect& cell, int32_t column, int32_t row);
    virtual bool getColumns(CmObject* objectOrEntry, UColumnList* columns, bool forFolderViewer);
    virtual bool onCellClick(GTreeEntry* entry, const URect& cell, int32_t column, UView* viewer, int32_t clickKind);
    virtual bool setCellValue(GTreeEntry* entry, int32_t column, CmObject* value, const URect& cell);
    virtual bool hasChildren(CmObject* object);
    virtual bool isVisible(GTreeEntry* entry);
    // Out-flag 0x1 inverts the tree's sort setting for this folder, 0x2 says the list is
    // already in the wanted order.
    virtual bool getChildren(CmObject* object, CmContainer& list, int32_t& outFlags);
    // -1 when it cannot tell cheaply.
    virtual int32_t countChildren(CmObject* object, bool foldersOnly);
    virtual bool insertObjects(CmContainer& objects, GTreeEntry* target);
    virtual bool removeObjects(CmContainer& objects, CmObject* parentObject);
    virtual bool moveObjects(CmContainer& objects, CmObject* oldParent, CmObject* newParent);
    // 1 removed by the informer, 0 the viewer removes through tree commands, else cancel.
    virtual int32_t removeSelection(CmContainer& entries);
    virtual bool collectEntries(CmContainer& container, CmContainer& list);
    // The target is the target's data object or, without one, the entry.
    virtual bool canInsert(CmObject* object, CmObject* target);
    virtual bool canRemove(CmObject* object, bool nested);
    virtual bool canRename(CmObject* object);
    virtual int32_t getTitleColumn();
    virtual int32_t compareEntries(GTreeEntry* a, GTreeEntry* b);
    virtual void saveSelection(CmContainer& selected, CmContainer& saved);
    virtual uintptr_t getEntryKey(GTreeEntry* entry);
    virtual GTreeEntry* findEntryByKey(GTreeEntry* root, uintptr_t key);
    virtual void restoreSelection(GTreeEntry* root, GSelection* selection, CmContainer& saved);
    virtual void selectionChanged(UView* viewer);

    // What decides isVisible, as one number: the same number means the same entries are
    // visible as long as the tree is unchanged. False when visibility may follow what the
    // entries' objects hold, so that no viewer keeps its rows. The base shows every entry.
    virtual bool getVisibilityKey(uint64_t& key);

    // Appends what the viewers (or the one given) have selected: data objects (entries
    // without one left out) or entries; true when the list grew.
    bool getSelection(CmContainer& list, bool dataObjects, UView* viewer);
    // Re-reads a changed entry (or the entry of a data object) and tells the viewers.
    void updateEntry(CmObject* entryOrObject, bool redrawNow, bool refetch);

    void resetAppearance();
    const UColor& getColor(int32_t item) const { return colors_[item < 0 || item >= kColorCount ? 0 : item]; }
    void setColor(int32_t item, const UColor& color);
    void setFolderIcons(CmObject* closedIcon, CmObject* openIcon);
    CmObject* getClosedFolderIcon() const { return closedIcon_; }
    // The closed icon when there is no open one.
    CmObject* getOpenFolderIcon() const { return openIcon_ ? openIcon_ : closedIcon_; }
    // Taken over.
    void setBackgroundBrush(UBrush* brush);
    void setFont(UFont* font);
    // The own brush, else the scheme's brush 24.
    const UBrush& getBackgroundBrush() const;
    // One process-wide font, overwritten by every call: the own font or the scheme's font
    // 9, in colour 8 while the highlighted-title switch is on.
    const UFont& getFont() const;
    static void setHighlightText(bool on);
    static bool isHighlightText();

private:
    GTree* tree_ = nullptr;
    GTreeEntry* dropTarget_ = nullptr;
    int32_t options_ = 0;
    CmLinkedList viewers_; // not owning
    UColor colors_[kColorCount];
    CmObject* closedIcon_ = nullptr;
    CmObject* openIcon_ = nullptr;
    UBrush* brush_ = nullptr;
    UFont* font_ = nullptr;
};

void registerInformerClass();

} // namespace lumetra
