/*
 * Draws a header row from a shared column list and turns mouse and menu input into changes of that
 * list. Mouse moves run a hit test that leaves its result in resizeColumn_ or pressColumn_; a
 * press repeats the test and then resizes, sorts or drags before it returns. These changes are
 * announced by the list and come back through update, which redraws the header. The view retains
 * its list and is its dependent while it is set, but column pointers are merely borrowed from it.
 */
#include "ui/windows/UColumnView.h"

#include <algorithm>

#include "foundation/containers/CmBitSet.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UScheme.h"
#include "ui/draw/USprite.h"
#include "ui/windows/UColumnList.h"
#include "ui/windows/UContextMenu.h"
#include "ui/windows/UController.h"
#include "ui/windows/UCursor.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/UScrollViewAccess.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

namespace {

constexpr int32_t kHeaderBrush = 14;
constexpr int32_t kHeaderFont = 11;
// Reach on both sides of a column's right edge: with the edge at 100, x from 97 to 103 grabs it.
constexpr int32_t kEdgeReach = 3;
constexpr int32_t kTitleInset = 5;

// What the drag image of a column draws.
struct DragImage {
    // Both pointers are borrowed. The struct lives on the stack of dragColumn and must outlast the
    // sprite that carries its address.
    UColumnView* view;
    UColumn* column;
};

// The sprite's user data is the address of a DragImage. Without a scheme the background and font
// are skipped, but the title and the frame are still drawn; the frame comes last so that it lies
// over both.
void paintDragImage(UDrawPort& port, USprite& sprite)
{
    const auto* image = reinterpret_cast<const DragImage*>(sprite.getUserData());
    UScheme* scheme = image->view->getScheme();
    const URect cell = sprite.getRect();
    if (scheme) {
        port.setBrush(scheme->getBrush(kHeaderBrush));
        port.fillRect(cell);
        port.setFont(scheme->getFont(kHeaderFont));
    }
    URect title = cell;
    title.right -= kTitleInset;
    port.drawTextInRect(image->column->getTitle().text(), title, 1, kTitleInset);
    UPen pen(UColor::kBlack);
    pen.width = 2;
    port.setPen(pen);
    port.frameRect(cell);
}

} // namespace

// Needed by the class registration at the end, which creates instances without arguments. Such a
// view has no list until setColumnList, so the event and drawing code tests list_ first.
UColumnView::UColumnView() { setSizeMode(0x700); }

UColumnView::UColumnView(const URect& frame, UColumnList* list, UView* owner) : UView(frame, nullptr), owner_(owner)
{
    setSizeMode(0x700);
    if (list) {
        list_ = list;
        list_->retain();
        list_->addDependent(this);
    }
}

UColumnView::~UColumnView()
{
    if (list_) {
        // The dependency is removed while the reference still keeps the list alive, because the
        // release may destroy it.
        list_->removeDependent(this);
        list_->release();
    }
}

void UColumnView::setColumnList(UColumnList* list)
{
    // Stopping here matters for more than speed: with the same list, the release below could drop
    // the last reference before the retain.
    if (list == list_)
        return;
    if (list_) {
        list_->removeDependent(this);
        list_->release();
    }
    list_ = list;
    // Both point into the old list's columns and hold no reference, so they must not survive the
    // exchange.
    resizeColumn_ = pressColumn_ = nullptr;
    if (list_) {
        list_->retain();
        list_->addDependent(this);
    }
    if (isInWindow())
        redrawNow();
}

// Marks the whole header invalid, then paints at once unless updates are deferred; in that case
// the painting is left to whoever ends the deferral.
void UColumnView::redrawNow()
{
    invalidateAll();
    if (isInWindow() && !isUpdateDeferred())
        redraw();
}

void UColumnView::update(CmObject* sender, int32_t hint)
{
    // The hint and the transient flags are not examined: a change of width, order, visibility or
    // sorting repaints the whole header alike.
    if (sender && sender == list_) {
        redrawNow();
        return;
    }
    UView::update(sender, hint);
}

// --- Drawing -------------------------------------------------------------------------------

void UColumnView::drawCell(UDrawDevice* device, const URect& cell, const UColumn* column, bool sortMark)
{
    UScheme* scheme = getScheme();
    if (!scheme)
        return;
    // The frame comes before the column test, so a null column gives an empty raised cell, which
    // draw uses as filler.
    scheme->drawRaisedFrame(device, cell);
    if (!column)
        return;
    URect title = cell;
    if (sortMark) {
        // The mark sits in a square as wide as the cell is high. For a height of 20 the inset is
        // 5, the triangle spans left + 5 to left + 15, and the title starts at left + 20.
        const int32_t side = cell.getHeight();
        const int32_t inset = side / 4;
        const URect square(cell.left + inset, cell.top + inset, cell.left + side - inset, cell.top + side - inset);
        // The list is used untested here, so sortMark may be true only while a list is set. The
        // call in draw that can pass true is reached with at least two shown columns.
        scheme->drawTriangle(device, square, list_->hasFlag(UColumnList::kDescending));
        title.left = cell.left + side;
    }
    title.right -= kTitleInset;
    device->drawTextInRect(column->getTitle().text(), title, 1, kTitleInset);
}

void UColumnView::draw(const URect& update)
{
    UScheme* scheme = getScheme();
    if (!scheme)
        return;
    UDrawPort port(this);
    const auto* scroll = dynamic_cast<const UScrollViewAccess*>(getScrollView());
    // A scroll view that paints the background itself makes this fill redundant.
    if (!scroll || !scroll->paintsBackground()) {
        port.setBrush(scheme->getBrush(kHeaderBrush));
        port.fillRect(update);
    }
    port.setFont(scheme->getFont(kHeaderFont));
    const int32_t width = getWidth();
    const int32_t height = getHeight();
    const int32_t shown = list_ ? list_->countShownColumns() : 0;
    // With a single shown column its cell is stretched over the full view whatever its own width,
    // and without one an empty cell is drawn. The 2 added to the width pushes the right border of
    // the frame out of sight.
    if (shown < 2) {
        drawCell(&port, URect(0, 0, width + 2, height), shown == 1 ? list_->getShownColumn(0) : nullptr, false);
        return;
    }
    const bool sortable = list_->hasFlag(UColumnList::kSortable);
    int32_t left = 0;
    // Cells are laid side by side from 0. With widths 100 and 80 in a view 250 wide they cover 0
    // to 100 and 100 to 180, and the filler below covers 180 to 252. The walk ends at the first
    // cell that passes the right border.
    for (int32_t i = 0; i < shown; ++i) {
        const UColumn* column = list_->getShownColumn(i);
        const int32_t right = left + column->getWidth();
        drawCell(&port, URect(left, 0, right, height), column,
                 sortable && column->getNumber() == list_->getSortingColumn());
        left = right;
        if (right > width)
            return;
    }
    if (left < width)
        drawCell(&port, URect(left, 0, width + 2, height), nullptr, false);
}

// --- Hover ---------------------------------------------------------------------------------

void UColumnView::showCursor(int32_t number)
{
    // The last number is remembered so that repeated mouse moves over the same spot do not set the
    // cursor again.
    if (number == shownCursor_)
        return;
    shownCursor_ = number;
    setCursor(number ? UCursor::getThemeCursor(number) : nullptr);
}

void UColumnView::hover(const UPoint& where)
{
    // The result is rebuilt from nothing, so a point that hits no column leaves both pointers
    // null, and at most one of them is set afterwards.
    resizeColumn_ = pressColumn_ = nullptr;
    if (!list_ || !list_->hasFlag(UColumnList::kTracksMouse) || list_->countColumns() < 2)
        return;
    const bool movable = list_->hasFlag(UColumnList::kMovable);
    const bool sortable = list_->hasFlag(UColumnList::kSortable);
    int32_t left = 0;
    for (int32_t i = 0; i < list_->countShownColumns(); ++i) {
        UColumn* column = list_->getShownColumn(i);
        const int32_t right = left + column->getWidth();
        // The edge test precedes the press test, so near a border resizing wins and takes the
        // column to its left. With widths 100 and 80, x from 97 to 103 resizes the first column,
        // while 104 to 176 can press the second.
        if (right - kEdgeReach <= where.x && where.x <= right + kEdgeReach) {
            resizeColumn_ = column;
            break;
        }
        // Moving and sorting each need the flag on the list and on the column; one complete pair
        // is enough.
        if (((movable && column->hasFlag(UColumn::kMovable)) || (sortable && column->hasFlag(UColumn::kSortable))) &&
            left < where.x && where.x < right) {
            pressColumn_ = column;
            break;
        }
        left = right;
        // The point lies before the next edge's reach, so no later column can match.
        if (left + kEdgeReach > where.x)
            break;
    }
    if (resizeColumn_)
        showCursor(kResizeCursor);
    else if (pressColumn_ && movable && pressColumn_->hasFlag(UColumn::kMovable))
        showCursor(kMoveCursor);
    else
        showCursor(0);
}

bool UColumnView::onMouseMove(const UPoint& where)
{
    // While a press is being handled, its hit result and cursor must stay as they are, so moves
    // that arrive meanwhile are swallowed.
    if (!tracking_)
        hover(where);
    return true;
}

bool UColumnView::onMouseEnter(const UPoint& where) { return onMouseMove(where); }

bool UColumnView::onMouseLeave(const UPoint&)
{
    if (tracking_)
        return true;
    if (resizeColumn_ || pressColumn_ || shownCursor_) {
        // The value -1 matches no cursor number, so showCursor gets past its equality test even if
        // 0 was recorded.
        shownCursor_ = -1; // forces the default cursor
        showCursor(0);
    }
    resizeColumn_ = pressColumn_ = nullptr;
    return true;
}

// --- Pressing ------------------------------------------------------------------------------

bool UColumnView::onMouseDown(const UPoint& where)
{
    if (!list_)
        return false;
    // The test is repeated at the press point, so the press does not depend on an earlier move. A
    // list without kTracksMouse yields no hit, and the press is then consumed without effect.
    hover(where);
    tracking_ = true;
    if (resizeColumn_)
        resize(where);
    else if (pressColumn_ && (list_->hasFlag(UColumnList::kMovable) || list_->hasFlag(UColumnList::kSortable)))
        press(where);
    tracking_ = false;
    return true;
}

int32_t UColumnView::scrollTo(const UPoint& where)
{
    // The same local point is converted before and after scrolling. If it moves from window x 0 to
    // -30, the answer is 30, the amount by which local x grew under a resting mouse.
    UPoint before;
    localToWindow(before);
    scrollPointIntoView(where);
    UPoint after;
    localToWindow(after);
    return before.x - after.x;
}

void UColumnView::resize(const UPoint& where)
{
    UController* controller = UController::getController();
    UColumn* column = resizeColumn_;
    if (!controller || !column)
        return;
    // The width is computed from the start width and the press point, not from the previous step,
    // so clamping at the minimum leaves no error behind when the mouse returns.
    const int32_t startWidth = column->getWidth();
    int32_t scrolled = 0;
    while (getMouseButtons()) {
        if (!controller->processUpdates())
            break;
        UPoint mouse;
        getMousePosition(mouse);
        URect visible;
        if (getVisibleRect(visible) && (mouse.x < visible.left || mouse.x >= visible.right))
            scrolled += scrollTo(UPoint(mouse.x, visible.top));
        const int32_t x = mouse.x + scrolled;
        // Without scrolling, a start width of 100, a minimum of 50 and a press at 98 give 62 with
        // the mouse at 60, and 50 with the mouse at 30.
        const int32_t width = std::max(column->getMinWidth(), startWidth + (x - where.x));
        if (width == column->getWidth())
            continue;
        UWindow* window = getWindow();
        // An earlier deferral is remembered, because whoever set it also ends it; this loop
        // switches off only its own.
        const bool wasDeferred = window && window->isUpdateDeferred();
        if (window)
            window->setUpdateDeferred(true);
        column->setWidth(width);
        // The announcement carries no transient flags, since neither order nor visibility changed.
        // It and the flush come before handleUpdateEvent, so that the dependents have reacted when
        // the window paints.
        list_->announce(0);
        FDependencies::getTable().flushDeferred(nullptr);
        if (window && !wasDeferred) {
            window->setUpdateDeferred(false);
            window->handleUpdateEvent();
        }
    }
}

void UColumnView::press(const UPoint& where)
{
    UController* controller = UController::getController();
    UColumn* column = pressColumn_;
    if (!controller || !column || list_->countColumns() < 2)
        return;
    // The order of the tests matters: waitForDrag is asked only for a sortable column, and a false
    // answer means a click, which sorts. A column that cannot be sorted goes straight on to
    // dragging.
    if (list_->hasFlag(UColumnList::kSortable) && column->hasFlag(UColumn::kSortable) && !controller->waitForDrag()) {
        uint16_t transient = UColumnList::kOrderChanged;
        if (column->getNumber() == list_->getSortingColumn()) {
            // A second click on the sort column flips the direction: flags 0x29 become 0x09, and
            // the next click restores 0x29. A different column starts ascending.
            list_->setFlags(list_->getFlags() ^ UColumnList::kDescending);
            transient |= UColumnList::kDirectionChanged;
        } else {
            list_->setSortingColumn(column->getNumber());
            list_->setFlags(list_->getFlags() & ~UColumnList::kDescending);
        }
        list_->announce(transient);
        return;
    }
    if (column->hasFlag(UColumn::kMovable) && list_->hasFlag(UColumnList::kMovable))
        dragColumn(column, where);
}

void UColumnView::dragColumn(UColumn* column, const UPoint& where)
{
    UController* controller = UController::getController();
    UWindow* window = getWindow();
    int32_t oldLeft = 0, oldRight = 0;
    if (!window || !list_->getColumnExtent(column->getNumber(), oldLeft, oldRight))
        return;
    // The sprite keeps this address, so the paths below drop the sprite before the function
    // returns.
    DragImage image{this, column};
    // The cell in window coordinates, following the mouse horizontally.
    auto cellAt = [&](int32_t localLeft) {
        UPoint origin(localLeft, 0);
        localToWindow(origin);
        return URect(origin.x, origin.y, origin.x + column->getWidth(), origin.y + getHeight());
    };
    URect visibleInWindow;
    window->getLocalRect(visibleInWindow);
    // A port per step: what a screen port drew reaches the window when the port closes.
    auto newSprite = [&](int32_t localLeft) {
        const URect cell = cellAt(localLeft);
        auto* sprite = new USprite(cell, int32_t(0), &paintDragImage, UPoint(cell.left, cell.top),
                                   reinterpret_cast<uintptr_t>(&image));
        UDrawPort port(window);
        sprite->show(port, visibleInWindow);
        return sprite;
    };
    auto dropSprite = [&](USprite* sprite) {
        {
            UDrawPort port(window);
            sprite->hide(port);
        }
        sprite->release();
    };
    USprite* sprite = newSprite(oldLeft);
    int32_t scrolled = 0;
    int32_t travel = 0;
    while (getMouseButtons()) {
        if (!controller->runOnce())
            break;
        UPoint mouse;
        getMousePosition(mouse);
        URect visible;
        if (getVisibleRect(visible) && (mouse.x < visible.left || mouse.x >= visible.right)) {
            // The image is taken off before scrolling, which shifts the content beneath it, and a
            // new one is shown at the new place.
            dropSprite(sprite);
            scrolled += scrollTo(UPoint(mouse.x, visible.top));
            travel = mouse.x + scrolled - where.x;
            sprite = newSprite(oldLeft + travel);
            continue;
        }
        const int32_t next = mouse.x + scrolled - where.x;
        if (next == travel)
            continue;
        travel = next;
        const URect cell = cellAt(oldLeft + travel);
        UDrawPort port(window);
        sprite->moveTo(port, UPoint(cell.left, cell.top));
    }
    dropSprite(sprite);
    if (travel == 0)
        return;
    const int32_t newLeft = oldLeft + travel;
    const int32_t oldIndex = list_->indexOf(column);
    // Counts the columns, hidden ones included, whose left edge is not right of the dropped one.
    // With widths 100, 80 and 60 the left edges are 0, 100 and 180; the first column dropped at
    // 110 gives 2.
    int32_t newIndex = 0;
    for (int32_t i = 0; i < list_->countColumns(); ++i) {
        int32_t left = 0, right = 0;
        list_->getColumnExtentAt(i, left, right);
        if (left <= newLeft)
            ++newIndex;
    }
    if (newIndex == oldIndex)
        return;
    const int32_t from = std::min(oldIndex, newIndex);
    // Dropped beyond the last left edge, newIndex equals the column count, so the end is clamped.
    // One column in this range that is not movable cancels the whole move.
    const int32_t to = std::min(std::max(oldIndex, newIndex), list_->countColumns() - 1);
    for (int32_t i = from; i <= to; ++i)
        if (!list_->getColumnAt(i)->hasFlag(UColumn::kMovable))
            return;
    // The count included the dragged column when moving right, while moveColumn expects an index
    // without it. In the example above 2 becomes 1, which places the first column after the
    // second.
    list_->moveColumn(column, newIndex > oldIndex ? newIndex - 1 : newIndex);
    list_->announce(UColumnList::kOrderChanged);
}

// --- Context menu --------------------------------------------------------------------------

bool UColumnView::handleMessage(FMessage* message)
{
    if (!message)
        return false;
    if (message->isID(UContextMenu::kContextMenuMessage)) {
        auto* menu = dynamic_cast<UContextMenu*>(message->getObject("ContextMenu"));
        if (!menu || !list_)
            return false;
        int32_t hideable = 0;
        for (int32_t i = 0; i < list_->countColumns(); ++i) {
            const UColumn* column = list_->getColumnAt(i);
            if (!column->hasFlag(UColumn::kHideable))
                continue;
            ++hideable;
            // The column's number, not its position, is coded in the tag, so column 3 gets 105.
            // The view is the target, and the choice comes back as a command message below.
            if (UMenuItem* item = menu->appendItem(column->getTitle().text(), kFirstColumnTag + column->getNumber(), this))
                item->setChecked(column->isShown());
        }
        if (hideable == 0)
            return false; // nothing to offer
        if (hideable >= 2) {
            menu->getMenu()->addSeparator();
            menu->appendItem("Show All", kShowAllTag, this);
            menu->appendItem("Hide All", kHideAllTag, this);
        }
        return true;
    }
    if (message->isID(UController::kMenuCommandMessage)) {
        if (!list_)
            return false;
        const int32_t tag = message->getInt("Tag");
        if (tag == kShowAllTag || tag == kHideAllTag) {
            CmBitSet set;
            if (!list_->getShownColumns(set))
                return true;
            if (tag == kShowAllTag)
                set.setAll();
            else
                set.clearAll();
            list_->setShownColumns(set);
            return true;
        }
        const int32_t number = tag - kFirstColumnTag;
        if (number >= 0 && number < list_->countColumns()) {
            const auto* item = dynamic_cast<UMenuItem*>(message->getObject("MenuItem"));
            // The check mark the user saw decides the new state; without an item in the message
            // the column's present state stands in for it.
            const bool wasChecked = item ? item->isChecked() : (list_->findColumn(number) &&
                                                                  list_->findColumn(number)->isShown());
            list_->setColumnShown(number, !wasChecked);
            return true;
        }
        return false;
    }
    return UView::handleMessage(message);
}

void registerColumnViewClasses()
{
    registerClass<UColumnView>(UView::classRecord(), &createDefaultInstance<UColumnView>);
}

} // namespace lumetra
