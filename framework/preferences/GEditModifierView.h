#pragma once
// The "Tool Modifiers" page: the groups of the editing copy in a list, the entries of the
// chosen group with their modifiers in a table, a display of the modifier keys held now and
// the Assign button, which gives the selected entry the held keys (asking before it takes
// them from another entry of the group).

#include <cstdint>

#include "ui/controls/UMatrixDef.h"
#include "ui/windows/UView.h"

namespace lumetra {

class GEditModifierPool;
class GEditModifiers;
class UMatrixView;
class UStringList;
class UTextDisplay;
class UControl;

// Row r is the group's entry r: column 0 its translated name, column 1 its modifiers or
// "(none)".
class GEditModifierTableDef : public UMatrixDef {
public:
    bool drawCell(UDrawPort* port, const URect& cell, int32_t column, int32_t row) override;
    GEditModifiers* getGroup() const { return group_; }
    void setGroup(GEditModifiers* group) { group_ = group; }
    // The text column 1 shows for the bits.
    static std::string modifierText(int32_t bits, bool noneText);

private:
    GEditModifiers* group_ = nullptr; // the pool's
};

class GEditModifierView : public UView {
    LUMETRA_DECLARE_CLASS(GEditModifierView, UView)
public:
    static constexpr int32_t kTagCategory = 1000;
    static constexpr int32_t kTagAssign = 1001;
    static constexpr int32_t kListWidth = 110;
    static constexpr int32_t kListStyle = 0x8007012;
    static constexpr int32_t kTableStyle = 0x701A;

    GEditModifierView() = default;
    // The pool is not retained: the preference's editing copy outlives the page.
    GEditModifierView(const URect& frame, GEditModifierPool* pool);

    using UView::update;
    void update(CmObject* sender, int32_t hint) override;
    // Follows the held modifier keys into the display.
    bool onIdle() override;
    void onAttached(UView* parent) override;
    void onDetached(UView* parent) override;

    UStringList* getCategoryList() const { return list_; }
    UMatrixView* getTable() const { return table_; }
    GEditModifierTableDef* getTableDef() const { return def_; }
    UTextDisplay* getModifierDisplay() const { return display_; }
    UControl* getAssignButton() const { return assign_; }
    int32_t getHeldBits() const { return held_; }

private:
    void chooseCategory(int32_t row);
    void assign();

    GEditModifierPool* pool_ = nullptr;
    UStringList* list_ = nullptr;
    GEditModifierTableDef* def_ = nullptr; // the table's
    UMatrixView* table_ = nullptr;
    UTextDisplay* display_ = nullptr;
    UControl* assign_ = nullptr;
    int32_t held_ = 0;
};

void registerEditModifierViewClass();

} // namespace lumetra
