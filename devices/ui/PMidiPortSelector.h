#pragma once
// A table that picks any number of ports out of a list: one row per offered port, a check
// box in the first column and the port's name in the second. The caller keeps both lists;
// the selector only adds ports to and removes them from the selection.

#include <cstdint>

#include "ui/controls/UMatrixDef.h"
#include "ui/controls/UMatrixView.h"

namespace lumetra {

class CmContainer;
class PMidiPortSelector;
class PPort;

class PMidiPortSelectorDef : public UMatrixDef {
public:
    static constexpr int32_t kCheckColumn = 0;
    static constexpr int32_t kNameColumn = 1;
    // The box's inset in its cell, and the cross's inset in the box.
    static constexpr int32_t kBoxInset = 2;
    static constexpr int32_t kPenColor = 0;
    static constexpr int32_t kBrushColor = 1;
    static constexpr int32_t kCrossColor = 18;
    static constexpr int32_t kCrossWidth = 2;

    explicit PMidiPortSelectorDef(PMidiPortSelector* selector) : selector_(selector) {}

    bool drawCell(UDrawPort* port, const URect& cell, int32_t column, int32_t row) override;
    // Only the check column toggles; a click elsewhere is taken and changes nothing.
    bool editCell(const URect& cell, int32_t column, int32_t row, bool fromKeyboard) override;
    const char* getRowText(int32_t row) override;
    // The check box's square in a cell.
    static URect boxOf(const URect& cell);

private:
    PMidiPortSelector* selector_; // its view, which owns it
};

class PMidiPortSelector : public UMatrixView {
    LUMETRA_DECLARE_CLASS(PMidiPortSelector, UMatrixView)
public:
    static constexpr int32_t kCheckWidth = 25;
    static constexpr int32_t kNameWidth = 300;
    static constexpr int32_t kNameMinimumWidth = 220;
    static constexpr int32_t kHeaderHeight = 16;

    // An empty one, for the class factory.
    PMidiPortSelector();
    // Neither container is owned; both must outlive the selector.
    PMidiPortSelector(const URect& frame, int32_t viewFlags, CmContainer* ports, CmContainer* selection);
    ~PMidiPortSelector() override;
    CmObject* clone() const override { return nullptr; }

    CmContainer* getPorts() const { return ports_; }
    CmContainer* getSelection() const { return selection_; }
    // Null for a row without a port.
    PPort* getPortAt(int32_t row) const;
    bool isSelected(const PPort* port) const;
    // Adds a port not chosen yet, removes one that is.
    void toggle(PPort* port);

private:
    CmContainer* ports_ = nullptr;
    CmContainer* selection_ = nullptr;
};

void registerMidiPortSelectorClasses();

} // namespace lumetra
