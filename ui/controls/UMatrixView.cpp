/*
 * Keeps a table's rows, selection and layout in step between the row scale, the column list, the
 * definition and the matrix client. When rows, columns or size change, getDataRect works out the
 * frame the client must have, and the scroll bars and the redraw follow from it. Selection changes
 * go to the view's own bit set, with the definition told afterwards, or under kDefinitionSelects
 * to the definition alone. The current row and the anchor live in the client. A
 * default-constructed view has no client, columns, scale or definition, hence the many null
 * checks.
 */
#include "ui/controls/UMatrixView.h"

#include <algorithm>

#include "foundation/object/FClass.h"
#include "ui/controls/UMatrixDef.h"
#include "ui/controls/UScale.h"
#include "ui/controls/UpdateDeferral.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UColumnList.h"
#include "ui/windows/UColumnView.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

namespace {

// A view without a scheme still gets usable sizes from the fallback, such as 14 for a row or 16
// for a scroll bar.
int32_t schemeMetric(const UView& view, int32_t n, int32_t fallback)
{
    UScheme* scheme = view.getScheme();
    return scheme ? scheme->getMetric(n) : fallback;
}

} // namespace

UMatrixView::UMatrixView() = default;

UMatrixView::UMatrixView(const URect& frame, int32_t style, UMatrixDef* definition, UColumnList* columns,
                         int32_t headerHeight)
    : UScrollView(frame, style, nullptr, headerHeight)
{
    selectionColumn_ = -1;
    columns_ = columns;
    if (!columns_) {
        columns_ = new UColumnList(UColumnList::kMovable | UColumnList::kTracksMouse);
        columns_->addColumn(100, nullptr, 100, 0);
    }
    columns_->addDependent(this);
    updateBounds();
    rowScale_ = new UScale(1.0, 0.0, 1.0);
    rowScale_->setDefaultSize(schemeMetric(*this, SchemeMetric::kListRowHeight, 14));
    const int32_t width = std::max(columns_->getTotalWidth(), getClientWidth());
    client_ = new UMatrixClient(URect(0, 0, width, 100), this, style & kTypeAhead);
    setContentView(client_);
    if (!(style & (kCellCursor | kRowSelection)))
        client_->setWantsFocus(false);
    // The cell cursor starts in cell 0, 0 only if the definition allows it; otherwise column and
    // row stay -1. The definition does not have its view yet, as setMatrixDef runs last, so
    // canSelectCell must cope with a null getView() here.
    if ((style & kCellCursor) && definition && definition->canSelectCell(0, 0)) {
        client_->setCurrentColumn(0);
        client_->setCurrentRow(0);
    }
    if (style & kHeader) {
        style_ |= kHeaderFollows;
        setHeaderView(new UColumnView(URect(0, 0, getWidth(), headerHeight), columns_, this));
    }
    // The client's height of 100 was provisional. getDataRect reads the client, the columns and
    // the row scale, so the real frame can be set only after all three exist.
    URect data;
    getDataRect(data);
    client_->setFrame(data, false);
    updateScrollBars();
    setMatrixDef(definition);
}

UMatrixView::~UMatrixView()
{
    // The editor is taken down first, while the definition and the columns still exist.
    if (client_)
        client_->setCellEditor(nullptr);
    if (definition_) {
        definition_->setView(nullptr);
        delete definition_;
        definition_ = nullptr;
    }
    if (rowScale_)
        rowScale_->release();
    rowScale_ = nullptr;
    if (columns_) {
        // The list is counted and may outlive this view, so the view must stop being its dependent
        // before it drops its reference.
        columns_->removeDependent(this);
        columns_->release();
        columns_ = nullptr;
    }
}

int16_t UMatrixView::getColumnCount() const { return columns_ ? int16_t(columns_->countColumns()) : 0; }

int32_t UMatrixView::getClientWidth() const
{
    return getWidth() - ((style_ & kVerticalBar) ? schemeMetric(*this, SchemeMetric::kScrollBarWidth, 16) : 0);
}

// Keeps the client's present origin and computes only its size. The height is where the row after
// the last would start, but at least a minimum: in a view 200 high with rows of 14 and a header
// and horizontal bar of 16 each, that is 200 - 14 - 16 - 16 = 154. Ten rows end at 140, so the
// client is 154 high; twenty rows make it 280.
void UMatrixView::getDataRect(URect& out) const
{
    out = client_ ? client_->getFrame() : URect();
    const int32_t width = std::max(columns_ ? columns_->getTotalWidth() : 0, getClientWidth());
    out.right = out.left + width;
    int32_t height = 0;
    if (rowScale_)
        rowScale_->getPosition(rowCount_, height);
    const int32_t m = schemeMetric(*this, SchemeMetric::kScrollBarWidth, 16);
    const int32_t minimum = getHeight() - getRowHeight() - ((style_ & kHorizontalBar) ? m : 0) -
                            ((style_ & kHeader) ? headerHeight_ : 0);
    out.bottom = out.top + std::max(height, minimum);
}

void UMatrixView::relayout()
{
    if (client_) {
        URect data;
        getDataRect(data);
        client_->setFrame(data, false);
    }
    invalidateAll();
}

// A negative or unchanged count returns early, without redraw or change notice. The row to select
// is chosen while the old count and selection are still intact, and selected only once the new
// count is in place.
void UMatrixView::setRowCount(int32_t count)
{
    if (count < 0 || count == rowCount_)
        return;
    const int32_t old = rowCount_;
    int32_t toSelect = -1;
    if (count > 0) {
        if (style_ & kDefinitionSelects) {
            // Without a current row, the first row the definition reports as selected becomes
            // current. The search runs to the new count because rowCount_ still holds the old one.
            if (client_ && client_->getCurrentRow() == -1 && definition_) {
                for (int32_t r = 0; r < count; ++r) {
                    if (definition_->isRowSelected(r)) {
                        client_->setCurrentRow(r);
                        break;
                    }
                }
                if (client_->getCurrentRow() == -1 && (style_ & kKeepSelection) && old == 0)
                    toSelect = 0;
            }
        } else if (style_ & kKeepSelection) {
            if (old == 0)
                toSelect = 0;
            else if (count < old) {
                // Acts only when the whole selection lies past the new end: going from 10 rows to
                // 5 with row 7 as the first selected selects row 4. An empty selection gives -2
                // and stays empty.
                const int32_t first = getFirstSelectedRow();
                if (first >= count)
                    toSelect = count - 1;
            }
        }
    }
    // selectRow refuses rows from rowCount_ on and sets a bit in selection_, so both must have the
    // new size before it is called.
    rowCount_ = count;
    selection_.resize(count);
    if (toSelect >= 0) {
        // selectRow makes its row current only when no row is, so the former current row has to be
        // dropped first.
        if (client_)
            client_->setCurrentRow(-1);
        selectRow(toSelect);
    }
    if (client_) {
        URect data;
        getDataRect(data);
        client_->setFrame(data, false);
    }
    updateScrollBars();
    if (UScrollClient* scroll = getClient())
        scroll->invalidateAll();
    deferChanged(1);
}

// Needs a row scale, which a default-constructed view lacks until setRowScale is called.
void UMatrixView::setRowHeight(int32_t height)
{
    rowScale_->setDefaultSize(height);
    if (client_) {
        URect data;
        getDataRect(data);
        client_->setFrame(data, false);
    }
    updateScrollBars();
    if (client_)
        client_->invalidateAll();
}

int32_t UMatrixView::getRowHeight() const { return rowScale_ ? rowScale_->getDefaultSize() : 0; }

bool UMatrixView::isRowSelected(int32_t row) const
{
    if (row < 0)
        return false;
    if (style_ & kDefinitionSelects)
        return definition_ && definition_->isRowSelected(row);
    return row < selection_.getSize() && selection_.test(row);
}

void UMatrixView::selectRow(int32_t row)
{
    if (row < 0 || row >= rowCount_)
        return;
    // deselectAll also resets the current row to -1, which lets the code below make the new row
    // current.
    if (style_ & kSingleSelection)
        deselectAll();
    if (style_ & kDefinitionSelects) {
        if (definition_)
            definition_->selectRow(row);
        return;
    }
    // The anchor is set only when a selection begins, so adding further rows leaves it where it
    // was.
    if (selection_.isEmpty() && client_)
        client_->setAnchorRow(row);
    // The bit is set before the definition is told, so a definition that asks the view back
    // already finds the row selected.
    selection_.set(row);
    if (definition_)
        definition_->selectRow(row);
    if (client_ && client_->getCurrentRow() == -1)
        client_->setCurrentRow(row);
    if (client_)
        client_->drawRow(row);
    deferChanged(1);
}

void UMatrixView::deselectRow(int32_t row)
{
    if (row < 0)
        return;
    if (style_ & kDefinitionSelects) {
        if (definition_)
            definition_->deselectRow(row);
        return;
    }
    if (row < selection_.getSize())
        selection_.clear(row);
    // A deselected row does not stay current; this comes before drawRow so that the row is drawn
    // in its new state.
    if (client_ && client_->getCurrentRow() == row)
        client_->setCurrentRow(-1);
    if (definition_)
        definition_->deselectRow(row);
    if (client_)
        client_->drawRow(row);
    deferChanged(1);
}

void UMatrixView::selectAll()
{
    UpdateDeferral deferral(*this);
    for (int32_t r = 0; r < rowCount_; ++r)
        if (!isRowSelected(r))
            selectRow(r);
}

void UMatrixView::deselectAll()
{
    UpdateDeferral deferral(*this);
    if (style_ & kDefinitionSelects) {
        for (int32_t r = 0; r < rowCount_; ++r)
            if (isRowSelected(r))
                deselectRow(r);
    } else {
        // An empty selection gives -2, so the loop does not start. The bit set is resized along
        // with rowCount_, so testing any row below the count stays within it.
        for (int32_t r = getFirstSelectedRow(); r >= 0 && r < rowCount_; ++r)
            if (selection_.test(r))
                deselectRow(r);
    }
    if (client_ && client_->getCurrentRow() != -1) {
        // Reached when the current row was not itself deselected above. It is remembered and
        // redrawn after the reset, as drawing it earlier would still show it as current.
        const int32_t former = client_->getCurrentRow();
        client_->setCurrentRow(-1);
        client_->drawRow(former);
    }
}

int32_t UMatrixView::getFirstSelectedRow() const
{
    if (style_ & kDefinitionSelects) {
        for (int32_t r = 0; r < rowCount_; ++r)
            if (definition_ && definition_->isRowSelected(r))
                return r;
        return -1;
    }
    const int32_t first = selection_.firstSet();
    return first >= 0 ? first : -2;
}

void UMatrixView::scrollToCell(int32_t position, int32_t row)
{
    if (client_)
        client_->scrollToCell(position, row);
}

void UMatrixView::redrawRow(int32_t row)
{
    if (client_ && row >= 0 && row < rowCount_)
        client_->drawRow(row);
}

void UMatrixView::setRowScale(UScale* scale)
{
    if (scale == rowScale_ || !scale)
        return;
    // The view adds its own reference here and the caller keeps its own, unlike setColumnList,
    // which takes over the caller's.
    scale->retain();
    if (rowScale_)
        rowScale_->release();
    rowScale_ = scale;
}

// The view owns the definition from here on and deletes it on replacement or destruction, so it
// must come from new and serve no other view.
void UMatrixView::setMatrixDef(UMatrixDef* definition)
{
    if (!definition || definition == definition_)
        return;
    if (definition_) {
        definition_->setView(nullptr);
        delete definition_;
    }
    definition_ = definition;
    definition_->setView(this);
}

void UMatrixView::setColumnList(UColumnList* columns)
{
    if (!columns)
        return;
    if (columns_) {
        columns_->removeDependent(this);
        columns_->release();
    }
    columns_ = columns;
    columns_->addDependent(this);
    // update recognises the list by comparing it with columns_, so the new list must already be
    // stored there.
    update(columns_, 1);
    if (auto* header = dynamic_cast<UColumnView*>(getHeaderView()))
        header->setColumnList(columns_);
}

void UMatrixView::update(CmObject* sender, int32_t hint)
{
    // Senders other than the column list and the row scale go to the scroll view and the
    // definition. The null tests keep a null sender from matching a list or scale that is itself
    // null.
    if (sender != columns_ || !sender) {
        if (sender != rowScale_ || !sender) {
            UScrollView::update(sender, hint);
            if (definition_)
                definition_->update(sender, hint);
            return;
        }
    }
    if (!client_)
        return;
    UpdateDeferral deferral(*this);
    URect data;
    getDataRect(data);
    if (data != client_->getFrame()) {
        client_->setFrame(data, false);
        updateScrollBars();
    }
    UWindow* window = deferral.window();
    if (style_ & kNoBackground) {
        URect visible;
        if (getVisibleRect(visible)) {
            invalidate(visible);
            // The window is repainted at once only if its updates were not already deferred before
            // this call; otherwise the outer deferral stays in force.
            if (window && !deferral.wasDeferred()) {
                window->setUpdateDeferred(false);
                window->handleUpdateEvent();
            }
        }
        return;
    }
    client_->update(sender, hint);
    if (window && !deferral.wasDeferred()) {
        window->setUpdateDeferred(false);
        window->handleUpdateEvent();
    }
}

void UMatrixView::setName(const char* name)
{
    // With a single column and a header, the table's name also becomes that column's title.
    if (UView* header = getHeaderView(); header && columns_ && columns_->countColumns() == 1) {
        columns_->getColumnAt(0)->setName(name, false);
        header->invalidateAll();
    }
    UView::setName(name);
}

void UMatrixView::onResized(const URect& oldBounds)
{
    UScrollView::onResized(oldBounds);
    if (!client_)
        return;
    URect data;
    getDataRect(data);
    const URect& now = client_->getFrame();
    // Comparing sizes is enough, since getDataRect takes its origin from this same frame.
    if (data.getWidth() != now.getWidth() || data.getHeight() != now.getHeight()) {
        client_->setFrame(data, false);
        updateScrollBars();
        if (isInWindow() && getClient())
            getClient()->redraw();
    }
}

// The caller's reference is given up in either case: without a client to take the editor, it is
// released here.
void UMatrixView::setCellEditor(UView* editor)
{
    if (client_)
        client_->setCellEditor(editor);
    else if (editor)
        editor->release();
}

UView* UMatrixView::getCellEditor() const { return client_ ? client_->getCellEditor() : nullptr; }
int32_t UMatrixView::getCurrentRow() const { return client_ ? client_->getCurrentRow() : -1; }
int32_t UMatrixView::getCurrentColumn() const { return client_ ? client_->getCurrentColumn() : -1; }

// Moves the anchor along with the current row, which the client's own setCurrentRow does not do.
// Nothing is redrawn here.
void UMatrixView::setCurrentRow(int32_t row)
{
    if (client_) {
        client_->setCurrentRow(row);
        client_->setAnchorRow(row);
    }
}

void UMatrixView::setCurrentColumn(int32_t column)
{
    if (client_)
        client_->setCurrentColumn(column);
}

bool UMatrixView::getCellRect(int32_t position, int32_t row, URect& out) const
{
    return client_ && client_->getCellRect(position, row, out);
}

// Column and row are left unwritten when there is no client or the point lies outside it, so
// callers must check the result first.
bool UMatrixView::findCell(const UPoint& where, int32_t& column, int32_t& row)
{
    if (!client_)
        return false;
    UPoint p = where;
    // Outermost first: the scroll client, then the matrix client.
    if (UView* scroll = client_->getParent())
        scroll->parentToLocal(p);
    client_->parentToLocal(p);
    URect local;
    client_->getLocalRect(local);
    if (!local.pointInside(p))
        return false;
    URect rect;
    return client_->hitTest(p, column, row, rect);
}

void registerMatrixViewClasses()
{
    // Both classes are created through their default constructors, so a table made this way starts
    // without a client, columns or row scale.
    registerClass<UMatrixView>(UScrollView::classRecord(), &createDefaultInstance<UMatrixView>);
    registerClass<UMatrixClient>(UView::classRecord(), &createDefaultInstance<UMatrixClient>);
}

} // namespace lumetra
