/*
 * Shows rows of text in a matrix view and keeps the selected row in an integer value, where -1
 * means none. The list owns the items, and its definition reads them through a pointer to draw,
 * name and edit the cells. Changes to the rows therefore have to be followed by a new maximum for
 * the selection value and a new row count. One subclass keeps a source text beside each sorted
 * row. The list box fills such a list from the choices of a value and carries changes both ways,
 * with a flag that stops them from going round in circles.
 */
#include "ui/controls/UStringList.h"

#include <algorithm>

#include "foundation/object/FClass.h"
#include "foundation/text/UTranslator.h"
#include "ui/controls/UTextEdit.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UPhysicalDrawDevice.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UColumnList.h"
#include "ui/windows/UController.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

namespace {

constexpr int32_t kTextInset = 3;
constexpr int32_t kWidenMargin = 6;
constexpr int32_t kLeftAligned = 1;

// A static object, so getItem can return a reference even for an index out of range.
const CmStr& emptyText()
{
    static const CmStr empty;
    return empty;
}

} // namespace

// --- The definition --------------------------------------------------------------------------

const UStringListItem* UStringListDef::itemAt(int32_t row) const
{
    if (!items_)
        return nullptr;
    // During a drawing pass the cursor decides and the row argument is ignored; outside one the
    // cursor is -1 and the argument counts.
    const int32_t at = cursor_ >= 0 ? cursor_ : row;
    return at >= 0 && size_t(at) < items_->size() ? &(*items_)[size_t(at)] : nullptr;
}

bool UStringListDef::drawCell(UDrawPort* port, const URect& cell, int32_t, int32_t row)
{
    const UStringListItem* item = itemAt(row);
    if (!item || !port)
        return true;
    URect r = cell;
    r.left += kTextInset;
    const char* text = item->text.text();
    port->drawTextInRect(translate_ ? tr(text) : text, r, kLeftAligned, 0);
    return true;
}

const char* UStringListDef::getRowText(int32_t row)
{
    if (!items_ || row < 0 || size_t(row) >= items_->size())
        return nullptr;
    return (*items_)[size_t(row)].text.text();
}

// Opens a pass at row 0. nextRow must then be called once per row, and endDrawing must close the
// pass, or later lookups such as the one in editCell would use the stale cursor.
void UStringListDef::beginDrawing() { cursor_ = 0; }

void UStringListDef::nextRow()
{
    if (cursor_ >= 0)
        ++cursor_;
}

void UStringListDef::endDrawing() { cursor_ = -1; }

// False means that the cell does not start editing: no row, no edit style, or a single mouse click
// where the style asks for a double one. The keyboard needs no double click.
bool UStringListDef::editCell(const URect& cell, int32_t, int32_t row, bool fromKeyboard)
{
    if (row < 0 || !view_)
        return false;
    const int32_t style = view_->getStyle();
    if (!(style & (UStringList::kEditOnClick | UStringList::kEditOnDoubleClick)))
        return false;
    UController* controller = UController::getController();
    if ((style & UStringList::kEditOnDoubleClick) && !fromKeyboard && !(controller && controller->isDoubleClick()))
        return false;
    const UStringListItem* item = itemAt(row);
    if (!item)
        return true;
    // The editor gets the stored text, not its translation, even where drawCell shows the
    // translated form.
    auto* editor = new UTextEdit(cell, 0, item->text.text(), nullptr, 0);
    if (UScheme* scheme = view_->getScheme()) {
        editor->setFont(scheme->getFont(SchemeFont::kListFont));
        editor->setTextBrush(scheme->getBrush(SchemeElement::kListBack));
    }
    editor->setAlignment(UTextDisplay::kAlignLeft);
    // Makes this definition the editor's owner, so that the edited text comes back through
    // update().
    editor->setOwner(this, 0);
    view_->setCellEditor(editor);
    return true;
}

void UStringListDef::update(CmObject* sender, int32_t)
{
    auto* list = dynamic_cast<UStringList*>(view_);
    if (!sender || !list || !sender->isA("UStringValue"))
        return;
    // Copied before the list is touched. The text goes to the row selected now, not to a row
    // remembered from editCell, so the selection must still be on the edited cell.
    const CmStr text = static_cast<UStringValue*>(sender)->getText();
    const int32_t row = list->getSelection();
    list->setItemText(row, text.text());
    // Written after the text is stored, so an owner that is told of it reads the new text from the
    // list.
    list->getSelectionValue()->changeValue(row);
}

// --- The list ----------------------------------------------------------------------------

UStringList::UStringList() : selection_(new UIntValue(-1, -1)) {}

// The definition receives the address of items_, not a copy, so it sees later edits of the vector
// directly.
UStringList::UStringList(const URect& frame, int32_t style, const char* title)
    : UMatrixView(frame,
                  (style & ~(kDefinitionSelects | kAcceptsDrops)) | (title ? int32_t(UScrollView::kHeader) : 0),
                  new UStringListDef(&items_, style & kTranslate), nullptr, kHeaderHeight),
      selection_(new UIntValue(0, 1))
{
    UScheme* scheme = getScheme();
    const int32_t h = scheme ? scheme->getMetric(SchemeMetric::kListRowHeight) : 14;
    if (h > 0) {
        URect f = getFrame();
        // Cuts the height to whole rows: 100 pixels with rows of 14 lose 2 and show seven. The
        // test for h above 0 also guards the remainder.
        f.bottom -= getHeight() % h;
        setFrame(f, true);
    }
    if (title) {
        auto* columns = new UColumnList(UColumnList::kMovable | UColumnList::kTracksMouse);
        columns->addColumn(100, title, -1, 0);
        setColumnList(columns);
    }
    if (h != -1) {
        setRowHeight(h);
        setScrollUnits(-1, h);
    }
    // An empty list allows only -1. The minimum goes down first, so that the maximum does not drop
    // below it on the way.
    selection_->setMin(-1);
    selection_->setMax(-1);
}

UStringList::~UStringList()
{
    items_.clear();
    // The owner is taken off before the release, because the value lives on if something else
    // still holds a reference.
    selection_->setOwner(nullptr, 0);
    selection_->release();
}

const CmStr& UStringList::getItem(int32_t index) const
{
    return index >= 0 && size_t(index) < items_.size() ? items_[size_t(index)].text : emptyText();
}

// Columns only grow, and only where there is a horizontal scroll bar to reach the hidden part: a
// text of 120 pixels in a total width of 100 makes the first column 126 wide.
void UStringList::widen(const char* text)
{
    UColumnList* columns = getColumnList();
    UScheme* scheme = getScheme();
    if (!getHScrollBar() || !columns || !scheme || columns->countColumns() == 0)
        return;
    const int32_t w = measureTextWidth(scheme->getFont(SchemeFont::kListFont), text ? text : "") + kWidenMargin;
    if (w > columns->getTotalWidth())
        columns->setColumnWidth(columns->getColumnAt(0)->getNumber(), w);
}

// Call this after items_ has changed, since both the selection's maximum and the row count are
// taken from it.
void UStringList::rowsChanged(const char* added)
{
    selection_->setMax(getCount() - 1);
    setRowCount(getCount());
    widen(added);
}

void UStringList::setItemText(int32_t index, const char* text)
{
    widen(text);
    if (index < 0 || size_t(index) >= items_.size())
        return;
    items_[size_t(index)].text = text;
    redrawRow(index);
}

void UStringList::addItem(const char* text)
{
    items_.push_back({CmStr(text), -1});
    rowsChanged(text);
}

void UStringList::insertItemAt(int32_t index, const char* text)
{
    // An index outside the list is moved to its nearest end: -5 inserts at the front, 99 in a list
    // of three appends.
    index = std::clamp(index, 0, getCount());
    items_.insert(items_.begin() + index, UStringListItem{CmStr(text), -1});
    rowsChanged(text);
}

// Expects items_ to be sorted already. In b, d, d, f the key d gives 3, behind its equals, while b
// gives 0 because it equals the first text.
int32_t UStringList::sortedIndex(const char* key) const
{
    // As a sorted linked list adds: after every text that sorts equal, except that a text
    // at or before the first goes first.
    if (items_.empty() || CmStr(key).compare(items_.front().text) <= 0)
        return 0;
    const CmStr k(key);
    int32_t at = 1;
    while (size_t(at) < items_.size() && k.compare(items_[size_t(at)].text) >= 0)
        ++at;
    return at;
}

void UStringList::insertItem(const char* text)
{
    const bool translate = style_ & kTranslate;
    // Ordered by the translations of what is stored: the stored texts are compared as
    // they show.
    std::vector<UStringListItem> shown;
    if (translate) {
        // sortedIndex reads items_, so the translations stand in for the stored texts during the
        // search. They are swapped out again before the insertion, and the new row keeps its
        // untranslated text.
        shown.swap(items_);
        items_.reserve(shown.size());
        for (const UStringListItem& item : shown)
            items_.push_back({CmStr(tr(item.text.text())), item.source});
    }
    const int32_t at = sortedIndex(translate ? tr(text ? text : "") : text);
    if (translate)
        items_.swap(shown);
    items_.insert(items_.begin() + at, UStringListItem{CmStr(text), -1});
    rowsChanged(text);
}

void UStringList::removeItem(int32_t index)
{
    if (index < 0 || size_t(index) >= items_.size())
        return;
    // Asked before the maximum shrinks: that would clamp the integer onto another row.
    const bool wasSelected = index == selection_->getValue();
    items_.erase(items_.begin() + index);
    selection_->setMax(getCount() - 1);
    setRowCount(getCount());
    // Comes last, so that an owner told of the change finds the list already shortened.
    if (wasSelected)
        selection_->changeValue(-1);
}

void UStringList::removeAll()
{
    items_.clear();
    selection_->setMax(-1);
    setRowCount(0);
    if (selection_->getValue() != -1)
        selection_->changeValue(-1);
}

void UStringList::setSelectionOwner(CmObject* owner, int32_t tag) { selection_->setOwner(owner, tag); }

void UStringList::selectRow(int32_t row)
{
    // The matrix marks the row first, so an owner told by the value finds the view's selection
    // already in place.
    UMatrixView::selectRow(row);
    selection_->changeValue(row);
}

void UStringList::deselectRow(int32_t row)
{
    UMatrixView::deselectRow(row);
    if (selection_->getValue() != -1)
        selection_->changeValue(-1);
}

void UStringList::deselectAll()
{
    UMatrixView::deselectAll();
    if (selection_->getValue() != -1)
        selection_->changeValue(-1);
}

// --- With translation ----------------------------------------------------------------------

void UStringListWithTranslation::addItem(const char* text, bool translate, const char* source)
{
    // The index of this row's source. sources_ grows in the order of adding while items_ stays
    // sorted: adding Zoom and then Amp, both untranslated, leaves Amp with source 1 ahead of Zoom
    // with source 0.
    const int32_t i = int32_t(sources_.size());
    const char* shown = translate ? tr(text ? text : "") : text;
    const int32_t at = sortedIndex(shown);
    items_.insert(items_.begin() + at, UStringListItem{CmStr(shown), i});
    sources_.emplace_back(translate ? text : source);
    setRowCount(getCount());
    selection_->setMax(getCount() - 1);
}

const char* UStringListWithTranslation::getItemAt(int32_t index, bool shown) const
{
    if (index < 0 || size_t(index) >= items_.size())
        return nullptr;
    const UStringListItem& item = items_[size_t(index)];
    if (shown)
        return item.text.text();
    // Null for a row without a source, such as one added through the base class, which stores -1.
    return item.source >= 0 && size_t(item.source) < sources_.size() ? sources_[size_t(item.source)].text() : nullptr;
}

void UStringListWithTranslation::removeItem(int32_t index)
{
    if (index < 0 || size_t(index) >= items_.size())
        return;
    // Read before the base call, which erases the item that holds it.
    const int32_t source = items_[size_t(index)].source;
    UStringList::removeItem(index);
    if (source < 0 || size_t(source) >= sources_.size())
        return;
    sources_.erase(sources_.begin() + source);
    // Erasing a source moves the later ones down by one, so the rows that point past it must
    // follow: after source 1 is removed, a row with source 2 refers to 1.
    for (UStringListItem& item : items_)
        if (item.source > source)
            --item.source;
}

void UStringListWithTranslation::removeAll()
{
    sources_.clear();
    UStringList::removeAll();
}

// --- The list box ------------------------------------------------------------------------------

UListBox::UListBox() = default;

UListBox::UListBox(const URect& frame, int32_t style, const char* name, UValue* value) : UControl(frame, name, value)
{
    list_ = new UStringList(URect(0, 0, getWidth(), getHeight()), style | UMatrixView::kTypeAhead, name);
    list_->setSizeMode(int16_t(kSizeModeMask));
    addChild(list_);
    // Makes changes of the list arrive in update(), where the sender tells them apart from those
    // of the value.
    list_->addDependent(this);
    // Passes as a change of the value, which fills the list for the first time through rebuild().
    update(getValue(), UValue::kHintChanged);
}

UListBox::~UListBox()
{
    if (list_)
        list_->removeDependent(this);
}

// Refills the list with one row per value from the minimum up and selects the current one: for
// -2..2 with value 1 there are five rows, and row 3 is selected. Updates are deferred meanwhile,
// and the window's earlier state is restored at the end, so a caller that had already deferred
// them keeps control.
void UListBox::rebuild()
{
    UValue* value = getValue();
    UWindow* window = getWindow();
    const bool wasDeferred = window && window->isUpdateDeferred();
    if (window)
        window->setUpdateDeferred(true);
    const int32_t min = value->getMin();
    const int32_t cur = value->getValue();
    // Counted in 64 bits and capped: a wide range neither overflows nor hangs.
    const int64_t wanted = int64_t(value->getMax()) - min + 1;
    const int32_t n = int32_t(std::clamp<int64_t>(wanted, 0, kMaxValueChoices));
    const int32_t c = list_->getCount();
    CmStr text;
    // When rows are missing, the existing ones stay and only texts that differ are replaced;
    // otherwise the list is emptied and filled again.
    if (n > c) {
        for (int32_t i = 0; i < c; ++i) {
            value->getStringForValue(min + i, text);
            if (text.compare(list_->getItem(i)) != 0)
                list_->setItemText(i, text.text());
        }
        for (int32_t i = c; i < n; ++i) {
            value->getStringForValue(min + i, text);
            list_->addItem(text.text());
        }
    } else {
        list_->removeAll();
        for (int32_t i = 0; i < n; ++i) {
            value->getStringForValue(min + i, text);
            list_->addItem(text.text());
        }
    }
    // Selecting the row echoes back as a change of the list: it must not move the value.
    ignoreNext_ = false;
    const int32_t row = int32_t(std::clamp<int64_t>(int64_t(cur) - min, INT32_MIN, INT32_MAX));
    // The row plus the minimum gives back the current value, so when the echo reaches update() it
    // sets what is already there and leaves ignoreNext_ false.
    list_->selectRow(row);
    list_->scrollToCell(0, row);
    if (window) {
        window->setUpdateDeferred(wasDeferred);
        if (!wasDeferred)
            window->handleUpdateEvent();
    }
}

void UListBox::update(CmObject* sender, int32_t hint)
{
    UValue* value = getValue();
    if (list_ && sender == list_ && hint == UValue::kHintChanged) {
        const int32_t before = value->getValue();
        // Added in 64 bits, since a row on top of a large minimum could pass the 32-bit limit.
        value->setValue(int32_t(std::clamp<int64_t>(int64_t(list_->getFirstSelectedRow()) + value->getMin(),
                                                    INT32_MIN, INT32_MAX)));
        // Only a value that really changed echoes back.
        ignoreNext_ = value->getValue() != before;
        changed(UValue::kHintChanged);
        UControl::update(sender, hint);
        return;
    }
    if (list_ && sender == value && hint == UValue::kHintChanged) {
        // Uses up the flag for one report only. Without it, a choice made in the list would come
        // back from the value and rebuild the rows just clicked.
        if (ignoreNext_) {
            ignoreNext_ = false;
            return;
        }
        rebuild();
    }
    UControl::update(sender, hint);
}

void registerStringListClasses()
{
    registerClass<UStringListDef>(UMatrixDef::classRecord(), &createDefaultInstance<UStringListDef>);
    // Must precede the subclass below, which names this record as its parent.
    registerClass<UStringList>(UMatrixView::classRecord(), &createDefaultInstance<UStringList>);
    registerClass<UStringListWithTranslation>(UStringList::classRecord(),
                                              &createDefaultInstance<UStringListWithTranslation>);
    registerClass<UListBox>(UControl::classRecord(), &createDefaultInstance<UListBox>);
}

} // namespace lumetra
