/*
 * Keeps a column of text rows and one selection flag per row in two vectors that grow and shrink
 * together, so a row number indexes both. Clicks and arrow keys become a new selection, a repaint
 * and an update to the owner when one is set. Drawing and hit testing both take the line height
 * from rowHeight, so a click lands on the row painted there.
 */
#include "project/app/PRowList.h"

#include "foundation/object/FClass.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UController.h"
#include "ui/windows/UKeyCode.h"
#include "ui/windows/UWindow.h"

#include <algorithm>

namespace lumetra {

PRowList::PRowList(const URect& frame) : UView(frame, nullptr) {}

void PRowList::addRow(const std::string& text)
{
    rows_.push_back(text);
    selected_.push_back(false);
    invalidateAll();
}

// Later rows move up by one together with their flags, so row numbers a caller has kept go stale.
// The owner gets no update, even when the removed row was selected.
void PRowList::removeRow(int32_t row)
{
    if (row < 0 || row >= countRows())
        return;
    rows_.erase(rows_.begin() + row);
    selected_.erase(selected_.begin() + row);
    invalidateAll();
}

int32_t PRowList::getFirstSelected() const
{
    const auto it = std::find(selected_.begin(), selected_.end(), true);
    return it == selected_.end() ? -1 : int32_t(it - selected_.begin());
}

bool PRowList::isSelected(int32_t row) const { return row >= 0 && row < countRows() && selected_[size_t(row)]; }

// The owner is told even when the selection ends up the same as before.
void PRowList::selectRow(int32_t row)
{
    std::fill(selected_.begin(), selected_.end(), false);
    if (row >= 0 && row < countRows())
        selected_[size_t(row)] = true;
    invalidateAll();
    changed();
}

// Never less than 1, because rowAt divides by it.
int32_t PRowList::rowHeight() const
{
    UScheme* scheme = getScheme();
    // The scheme's list row height (metric 7).
    return scheme ? std::max(scheme->getMetric(7), 1) : 14;
}

int32_t PRowList::rowAt(const UPoint& where) const
{
    // Division truncates towards zero: at a height of 14, a y of -5 would otherwise hit row 0.
    if (where.y < 0)
        return -1;
    const int32_t row = where.y / rowHeight();
    return row < countRows() ? row : -1;
}

void PRowList::draw(const URect& area)
{
    UScheme* scheme = getScheme();
    if (!scheme)
        return;
    UDrawPort port(this);
    port.focus();
    const int32_t width = getWidth(), height = rowHeight();
    port.setBrush(scheme->getBrush(SchemeElement::kListBack));
    port.fillRect(URect(0, 0, width, getHeight()));
    for (int32_t row = 0; row < countRows(); ++row) {
        const URect line(0, row * height, width, (row + 1) * height);
        if (!line.overlaps(area))
            continue;
        // Fetched afresh for each row, so the selected text colour does not carry over to the next
        // one.
        UFont font = scheme->getFont(SchemeFont::kListFont);
        if (isSelected(row)) {
            port.setBrush(scheme->getBrush(SchemeElement::kListSelect));
            port.fillRect(line);
            font.setColor(scheme->getColor(SchemeElement::kListSelectText));
        }
        port.setFont(font);
        port.drawTextInRect(rows_[size_t(row)].c_str(), URect(line.left + 3, line.top, line.right - 3, line.bottom),
                            0x01, 0);
    }
    port.setPen(scheme->getPen(SchemeElement::kFrameBottom));
    port.frameRect(URect(0, 0, width, getHeight()));
}

bool PRowList::onMouseDown(const UPoint& where)
{
    const int32_t row = rowAt(where);
    UController* controller = UController::getController();
    const bool adding = controller && (controller->getModifiers() & UKeyCode::kShift);
    // A Shift click below the last row falls to the other branch, where row -1 clears the
    // selection.
    if (adding && row >= 0) {
        selected_[size_t(row)] = !selected_[size_t(row)];
        invalidateAll();
        changed();
    } else {
        selectRow(row);
    }
    if (UWindow* window = getWindow())
        window->setFocusView(this);
    return true;
}

bool PRowList::onKeyDown(const UKeyCode& key)
{
    if (key.virtualKey != UKeyCode::kUp && key.virtualKey != UKeyCode::kDown)
        return UView::onKeyDown(key);
    if (countRows() == 0)
        return true;
    const int32_t first = getFirstSelected();
    const int32_t step = key.virtualKey == UKeyCode::kUp ? -1 : 1;
    // With three rows and row 2 selected, Down gives clamp(3, 0, 2) = 2. With nothing selected,
    // either key picks row 0.
    const int32_t row = first < 0 ? 0 : std::clamp(first + step, 0, countRows() - 1);
    selectRow(row);
    return true;
}

void PRowList::changed()
{
    if (owner_)
        owner_->update(this, kSelectionChanged);
}

void registerRowListClass() { registerClass<PRowList>(UView::classRecord(), nullptr); }

} // namespace lumetra
