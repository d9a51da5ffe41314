#pragma once
// The hierarchical pop-up menu of a preset tree (a list with its sub-lists), and the flat
// numbering that the menu and the preset value share: the lists are visited breadth first,
// the root first, then list by list in the order visited each list's sub-lists in their
// order; the presets of the visited lists are numbered from 0 in that order. -1 is no
// preset.

#include "foundation/object/CmObject.h"

#include <cstdint>
#include <functional>

namespace lumetra {

class FPresetList;
class FShared;
class UMenu;

class UPresetMenu : public CmObject {
public:
    // The list from the pool (FPresetPool::getFileList), whose reference the menu object
    // relinquishes when it goes.
    UPresetMenu(const char* listName, bool fileBacked, int32_t selected);
    // Acquires the list.
    UPresetMenu(FPresetList* list, int32_t selected);
    UPresetMenu(const UPresetMenu&) = delete;
    UPresetMenu& operator=(const UPresetMenu&) = delete;
    ~UPresetMenu() override;

    FPresetList* getList() const { return list_; }
    int32_t getSelected() const { return selected_; }
    void setSelected(int32_t selected) { selected_ = selected; }

    // The list and index of the selected number; false when it does not resolve.
    bool resolveNumber(FPresetList*& list, int32_t& index) const;
    // Fills the given menu, or a new one without a title: sub-menus for the sub-lists and
    // items for the presets (tag: the flat number, messages to the receiver), breadth
    // first; the selected item is checked. separatorFirst puts one separator before what
    // this call appends. Answers the menu (a new one with its reference for the caller).
    UMenu* createMenu(UMenu* menu, bool separatorFirst, CmObject* receiver) const;
    // Pops a new menu up at the screen point (this object as receiver) and waits for the
    // choice: the chosen preset's object as its list hands it out (a new reference for a
    // file-based list), or null.
    FShared* popUp(int32_t left, int32_t top);
    // Message 1002 selects the number of its "Tag"; every message counts as handled.
    bool handleMessage(FMessage* message) override;

    // --- The numbering of a tree, for the menu and the value.
    // Calls visit(list, first number) for each list breadth first; stops when visit
    // answers false.
    static void walk(FPresetList* root, const std::function<bool(FPresetList*, int32_t)>& visit);
    // A negative number does not resolve; the root answers for a number below its count,
    // and for any number when it has no sub-lists (without an upper check).
    static bool resolveNumber(FPresetList* root, int32_t number, FPresetList*& list, int32_t& index);
    // The number of the list's first preset; -1 when the list is not in the tree.
    static int32_t getListOffset(FPresetList* root, const FPresetList* list);
    // The presets of the whole tree.
    static int32_t countPresets(FPresetList* root);
    static UMenu* createMenu(FPresetList* root, int32_t selected, UMenu* menu, bool separatorFirst,
                             CmObject* receiver);

private:
    FPresetList* list_ = nullptr;
    int32_t selected_ = -1;
};

} // namespace lumetra
