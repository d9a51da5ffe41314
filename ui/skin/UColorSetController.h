#pragma once
// One colour set shown as a grid of colour cells, optionally with an editable name field
// beside each, kept in step with the set both ways: an edited cell value or name goes into
// the set, and whatever changes the set (inserts, removals, new colours or names) reaches
// the grid, which grows, shrinks and gains or loses its scroll view. The controller owns
// the grid's selection and tells the grid's window of a picked cell ("ColorCell Selected"
// with "ColorSet" and "Index").
//
// A skin may describe the grid as "<set name> SetupView", with the elements
// "ColorSet StdSetupView" (the plain grid), "ColorSet EditNamesSetupView" (the names grid)
// or single "UColorCell" elements whose title is the colour index. Grids show at most
// kMaxColors colours, so that the value tags of colours and names never meet.

#include <cstdint>
#include <vector>

#include "foundation/object/FShared.h"
#include "ui/controls/UDescriptionClient.h"
#include "ui/draw/UGeometry.h"

namespace lumetra {

class UColorCell;
class UColorSet;
class UTextEdit;
class UValue;

class UColorSetController : public FShared, public UDescriptionClient {
    LUMETRA_DECLARE_CLASS(UColorSetController, FShared)
public:
    // The flags.
    static constexpr uint16_t kNamesGrid = 0x1;
    static constexpr uint16_t kPlainGrid = 0x2;
    static constexpr uint16_t kWriting = 0x4;
    // Tags: colour n has its colour value under kColorTag + n and its name under
    // kNameTag + n.
    static constexpr int32_t kColorTag = 14560;
    static constexpr int32_t kNameTag = 1456;
    static constexpr int32_t kMaxColors = 10000;
    // Lengths of the layouts.
    static constexpr int32_t kCellSize = 22;
    static constexpr int32_t kNameWidth = 96;
    // The scroll view a grid higher than its rect goes into.
    static constexpr int32_t kScrollStyle = 130;
    static constexpr int32_t kScrollHeader = 16;

    // The registry's controller: no set.
    UColorSetController() = default;
    // Retains the set and becomes its dependent.
    explicit UColorSetController(UColorSet* set);
    // A controller on the same set (not its dependent) with the same views, selection and
    // flags.
    UColorSetController(const UColorSetController& other);
    UColorSetController& operator=(const UColorSetController&) = delete;
    ~UColorSetController() override;
    CmObject* clone() const override { return new UColorSetController(*this); }

    // The grid for the rect: from the skin's "<set name> SetupView" when it has one, else
    // the plain grid; in a scroll view when it is higher than the rect. The caller holds
    // the view's reference (the controller keeps one of its own).
    UView* buildSetupView(const URect& rect);
    UView* getSetupView() const { return setupView_; }
    UColorSet* getColorSet() const { return set_; }
    uint16_t getFlags() const { return flags_; }
    const std::vector<UColorCell*>& getCells() const { return cells_; }
    const std::vector<UTextEdit*>& getNameFields() const { return nameFields_; }

    // The colour index of the selected cell; -1 when none.
    int32_t getSelectedIndex() const;
    // The cell at the position becomes the selected one (none beyond the cells); true when
    // the selection changed.
    bool selectIndex(int32_t index);

    // "ColorCell Selected" selects the cell and, unless it only selects, goes to the cell's
    // window with "ColorSet" and "Index".
    bool handleMessage(FMessage* message) override;
    // From the set: resize and refresh the grid; from a value: write into the set.
    void update(CmObject* sender, int32_t hint) override;

    // The description client.
    void retain() override { FShared::retain(); }
    void release() override { FShared::release(); }
    CmObject* getObject() override { return this; }
    UValue* getValue(const char*) override { return nullptr; }
    UView* createCustomView(UIElement* element, UIDescription* description) override;

private:
    int32_t gap() const;
    UValue* newColorValue(int32_t index, bool filled);
    UColorCell* addCell(UView* container, const URect& rect, int32_t index, int16_t style, bool filled);
    void addNameField(UView* container, const URect& rect, int32_t index, bool filled);
    UView* buildPlainGrid(const URect& rect);
    UView* buildNamesGrid(const URect& rect);
    int32_t columnsFor(int32_t width) const;
    void appendColor(UView* container);
    void resize();
    void refresh();
    void setSetupView(UView* view);
    void writeValue(const UValue* value);

    UView* setupView_ = nullptr; // one reference, so that the grid outlives no pointer here
    UColorCell* selected_ = nullptr;
    // Each entry holds one reference besides its parent's.
    std::vector<UColorCell*> cells_;
    std::vector<UTextEdit*> nameFields_;
    UColorSet* set_ = nullptr;
    uint16_t flags_ = 0;
};

void registerColorSetControllerClasses();

} // namespace lumetra
