#pragma once
// How the device browser shows the studio's device tree: titles, icons, the children of a
// device node (its preset banks, its sub-nodes, then its parameters' values or its MIDI
// parameters), the column set that suits the node, cells, renaming, and moving and
// deleting MIDI device definitions through the MIDI device manager.

#include <cstdint>

#include "foundation/containers/CmLinkedList.h"
#include "foundation/text/CmStr.h"
#include "framework/trees/GTreeInformer.h"

namespace lumetra {

class CmContainer;
class GTreeEntry;
class UColumnList;

// The three column sets every device browser shares.
class PDeviceTreeColumns {
public:
    static PDeviceTreeColumns& instance();
    // "Name" and "Value".
    UColumnList* parameters();
    // "Name" and "MIDI Message".
    UColumnList* midiDevice();
    // No columns.
    UColumnList* plain();
    // Tests start from fresh sets.
    void reset();

private:
    void make();
    UColumnList* parameters_ = nullptr;
    UColumnList* midiDevice_ = nullptr;
    UColumnList* plain_ = nullptr;
};

class PDeviceTreeInformer : public GTreeInformer {
    LUMETRA_DECLARE_CLASS(PDeviceTreeInformer, GTreeInformer)
public:
    static constexpr int32_t kListFlags = 15;

    explicit PDeviceTreeInformer(GTree* tree = nullptr, int32_t options = 0);
    PDeviceTreeInformer(const PDeviceTreeInformer&) = delete;
    PDeviceTreeInformer& operator=(const PDeviceTreeInformer&) = delete;
    // Stops depending on its tree.
    ~PDeviceTreeInformer() override;
    CmObject* clone() const override { return nullptr; }

    bool getTitle(CmObject* object, CmStr& title) override;
    bool setTitle(CmObject* object, const char* title) override { return renameObject(object, title); }
    bool canRename(CmObject* object) override;
    int32_t getIcon(CmObject* object, bool shownOpen, CmObject*& icon) override;
    bool hasChildren(CmObject* object) override;
    bool getChildren(CmObject* object, CmContainer& list, int32_t& outFlags) override;
    bool getColumns(CmObject* objectOrEntry, UColumnList* columns, bool forFolderViewer) override;
    bool drawCell(GTreeEntry* entry, UDrawDevice* device, const URect& cell, int32_t column, int32_t row) override;
    bool canInsert(CmObject* object, CmObject* target) override { return canDrop(object, target); }
    bool canRemove(CmObject* object, bool) override { return allowsRemoval(object, true); }
    bool removeObjects(CmContainer& objects, CmObject* parent) override { return deleteObjects(objects, parent); }
    bool moveObjects(CmContainer& objects, CmObject* oldParent, CmObject* newParent) override;
    void update(CmObject* sender, int32_t hint) override;

    bool renameEntry(GTreeEntry* entry, const char* text);
    bool canExpand(CmObject* object, bool expanding);
    // The text a cell shows; false when the cell shows nothing.
    bool getCellText(GTreeEntry* entry, int32_t column, CmStr& text);
    // The skin bitmap's name for the object; null when it has no icon here.
    static const char* iconName(CmObject* object, bool shownOpen);
    bool canDrop(CmObject* dragged, CmObject* target);
    int32_t dropObjects(CmContainer& dragged, CmObject* target, CmObject* source);
    bool allowsRemoval(CmObject* object, bool removing);
    bool deleteObjects(CmContainer& list, CmObject* parent);

    UColumnList* getCurrentColumns() const { return currentColumns_; }
    int32_t countPending() const { return pending_.getCount(); }
    int32_t countRemoved() const { return removed_.getCount(); }

private:
    bool renameObject(CmObject* object, const char* text);

    UColumnList* currentColumns_ = nullptr; // not owned
    CmLinkedList pending_;                  // not owning
    CmLinkedList removed_;                  // retaining
};

void registerDeviceTreeInformerClasses();

} // namespace lumetra
