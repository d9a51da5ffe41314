/*
 * Every draw, click and row text first turns its row into a port through getPortAt, so a row
 * without one draws blank and toggles nothing. The check state is stored nowhere in the view:
 * isSelected looks the port up in the caller's selection at each draw. A click runs from editCell
 * through toggle, which changes that selection, to a redraw of the one row.
 */
#include "devices/ui/PMidiPortSelector.h"

#include "devices/core/PPort.h"
#include "foundation/containers/CmContainer.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslatedString.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UDrawPort.h"
#include "ui/windows/UColumnList.h"

namespace lumetra {

namespace {
UTranslatedString portTitle{"Port"};
} // namespace

URect PMidiPortSelectorDef::boxOf(const URect& cell)
{
    URect inner = cell;
    inner.inset(kBoxInset);
    const int32_t side = inner.bottom - inner.top;
    URect box(inner.left, inner.top, inner.left + side, inner.top + side);
    // The side is the inset cell's height: a 25 × 16 cell leaves 21 × 12, hence a 12 × 12 box in
    // the middle.
    box.center(inner);
    return box;
}

bool PMidiPortSelectorDef::drawCell(UDrawPort* port, const URect& cell, int32_t column, int32_t row)
{
    PPort* shown = selector_ ? selector_->getPortAt(row) : nullptr;
    if (!port || !shown)
        return true;
    if (column == kNameColumn) {
        port->drawTextInRect(shown->getPortName().text(), cell, 0, 0);
        return true;
    }
    if (column != kCheckColumn)
        return true;
    URect box = boxOf(cell);
    port->setPenColor(kPenColor);
    port->setBrushColor(kBrushColor);
    port->fillRect(box);
    port->frameRect(box);
    if (!selector_->isSelected(shown))
        return true;
    box.inset(kBoxInset);
    UPen cross(kCrossColor);
    cross.width = kCrossWidth;
    port->setPen(cross);
    port->moveTo(UPoint(box.left, box.top));
    port->lineTo(UPoint(box.right, box.bottom));
    port->moveTo(UPoint(box.right, box.top));
    port->lineTo(UPoint(box.left, box.bottom));
    return true;
}

bool PMidiPortSelectorDef::editCell(const URect&, int32_t column, int32_t row, bool)
{
    // A row past the last port gets by here, finds no port below and still counts as taken.
    if (row < 0 || !selector_)
        return false;
    if (column != kCheckColumn)
        return true;
    if (PPort* port = selector_->getPortAt(row)) {
        selector_->toggle(port);
        selector_->redrawRow(row);
    }
    return true;
}

const char* PMidiPortSelectorDef::getRowText(int32_t row)
{
    PPort* port = selector_ ? selector_->getPortAt(row) : nullptr;
    return port ? port->getPortName().text() : nullptr;
}

PMidiPortSelector::PMidiPortSelector() = default;

PMidiPortSelector::PMidiPortSelector(const URect& frame, int32_t viewFlags, CmContainer* ports, CmContainer* selection)
    : UMatrixView(frame, viewFlags, new PMidiPortSelectorDef(this),
                  [] {
                      // Built within the initializer because the base constructor takes the
                      // columns before this body runs.
                      auto* columns = new UColumnList;
                      columns->addColumn(kCheckWidth, "", kCheckWidth, 0);
                      columns->addColumn(kNameWidth, portTitle.getText(), kNameMinimumWidth, 0);
                      return columns;
                  }(),
                  kHeaderHeight),
      ports_(ports), selection_(selection)
{
    // Counted once, here; a port added to the list later gets no row from this code.
    setRowCount(ports_ ? ports_->getCount() : 0);
}

PMidiPortSelector::~PMidiPortSelector() = default;

PPort* PMidiPortSelector::getPortAt(int32_t row) const
{
    if (!ports_ || row < 0 || row >= ports_->getCount())
        return nullptr;
    // An entry that is not a PPort gives null, like a row out of range.
    return dynamic_cast<PPort*>(ports_->at(row));
}

bool PMidiPortSelector::isSelected(const PPort* port) const
{
    return selection_ && port && selection_->containsIdentical(port);
}

void PMidiPortSelector::toggle(PPort* port)
{
    if (!selection_ || !port)
        return;
    for (int32_t i = 0; i < selection_->getCount(); ++i)
        if (selection_->at(i) == port) {
            // Returning at once matters, as the removal changes the list being walked.
            selection_->removeAt(i);
            return;
        }
    selection_->add(port);
}

void registerMidiPortSelectorClasses()
{
    registerClass<PMidiPortSelector>(UMatrixView::classRecord(), &createDefaultInstance<PMidiPortSelector>);
}

} // namespace lumetra
