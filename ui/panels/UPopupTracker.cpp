/*
 * Runs a pop-up as a blocking loop that polls the mouse instead of waiting for click events. Each
 * pass finds the cell under the pointer, moves the highlight, serves controls or scrolling while a
 * button is down, and then judges changes in the button state. Subclasses supply cellAt and
 * setCellHilite, so the loop knows nothing about how cells are stored. The result stays 0 while
 * tracking, becomes 1 for a pick and -1 for a cancel.
 */
#include "ui/panels/UPopupTracker.h"

#include "foundation/containers/CmLinkedList.h"
#include "platform/ui/Events.h"
#include "platform/ui/Toolbox.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UMatrixView.h"
#include "ui/controls/UScrollView.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UController.h"
#include "ui/windows/UPopupWindow.h"
#include "ui/windows/UView.h"

#include <algorithm>

namespace lumetra {

namespace {
constexpr int32_t kRowHeightMetric = 7;
} // namespace

// The farther away the mouse, the shorter the pause: distance 0 gives 105 milliseconds, 35 gives
// (7 - 3) * 15 = 60, and from 70 on the floor of 5 applies.
int32_t UPopupTracker::scrollDelay(int32_t distance) { return std::max((7 - distance / 10) * 15, 5); }

bool UPopupTracker::track(const UPoint& position, int32_t& row, int32_t& column)
{
    UController* controller = UController::getController();
    if (!view_ || !controller)
        return false;

    UScrollView* scroller = nullptr;
    {
        CmLinkedList found;
        view_->collectViews("UScrollView", found);
        // Scrolling needs one clear target: a single scroll view inside, or else the view itself
        // if it is one. Otherwise the list does not scroll.
        if (found.getCount() == 1)
            scroller = static_cast<UScrollView*>(found.at(0));
        else if (view_->isA("UScrollView"))
            scroller = static_cast<UScrollView*>(view_);
    }

    URect frame = view_->getFrame();
    // The view moves to the origin so that it exactly fills the pop-up, which is made in its size.
    frame.moveTo(UPoint(0, 0));
    view_->setFrame(frame, false);
    auto* window = new UPopupWindow(URect(position.x, position.y, position.x + frame.getWidth(),
                                          position.y + frame.getHeight()),
                                    0, nullptr);
    // The window's reference: the caller keeps its own view when the pop-up goes.
    view_->retain();
    window->addChild(view_);
    window->show();

    int32_t result = 0;
    int32_t currentRow = -1, currentColumn = -1;
    bool anyHilited = false;
    UPoint lastMouse(0, 0);
    // Starting from the current state keeps a button already held when the pop-up opens from
    // counting as a new press.
    int32_t buttons = controller->getMouseButtons();
    int32_t lastScroll = 0;

    // If processUpdates returns false the result is still 0, and the caller gets false as for a
    // cancel.
    while (result == 0 && controller->processUpdates()) {
        if (controller->isUserCancel()) {
            result = -1;
            break;
        }
        UPoint mouse;
        controller->getMousePosition(mouse);
        view_->globalToLocal(mouse);
        const bool inside = view_->containsPoint(mouse);

        // Cells are looked up just when the pointer moves; outside the view or between cells both
        // indexes become -1, which means no highlight.
        if (mouse != lastMouse) {
            lastMouse = mouse;
            int32_t r = -1, c = -1;
            if (!inside || !cellAt(mouse, r, c))
                r = c = -1;
            if (r != currentRow || c != currentColumn) {
                // The old highlight goes before the new one is set.
                if (currentRow >= 0)
                    setCellHilite(currentRow, currentColumn, false);
                currentRow = r;
                currentColumn = c;
                if (currentRow >= 0) {
                    setCellHilite(currentRow, currentColumn, true);
                    anyHilited = true;
                }
            }
        }

        int32_t pressed = controller->getMouseButtons();
        if (pressed && inside) {
            UView* hit = view_->findViewAt(mouse, true);
            if (hit && hit->isA("UControl")) {
                if (hit->isA("UDialogControl")) {
                    ui::FlushEvents(ui::mDownMask, 0);
                    // The control gets onMouseDown again and again while the button is held, with
                    // the position read afresh each time. Losing the foreground ends this too.
                    while (controller->getMouseButtons() && UController::isApplicationActive()) {
                        UPoint local;
                        controller->getMousePosition(local);
                        hit->globalToLocal(local);
                        hit->onMouseDown(local);
                    }
                } else {
                    view_->onMouseDown(mouse);
                }
                // Read again because the button may have come up while the control was in use. If
                // buttons was 0 before the press and this gives 0, no change is seen below and the
                // pop-up stays open.
                pressed = controller->getMouseButtons();
            }
        } else if (pressed && !inside && scroller && (mouse.y < 0 || mouse.y > view_->getHeight())) {
            const bool above = mouse.y < 0;
            // With a scroll unit of 1 a step is the scheme's metric, so the list moves by that
            // amount; with another unit, or no scheme, it moves by 1.
            const int32_t step = scroller->getVScrollUnit() == 1 && view_->getScheme()
                                     ? view_->getScheme()->getMetric(kRowHeightMetric)
                                     : 1;
            const int32_t distance = above ? -mouse.y : mouse.y - view_->getHeight();
            const int32_t now = UController::getMilliseconds();
            // Limits the pace without blocking: passes that come too early skip the step and go on
            // watching the mouse.
            if (now - lastScroll > scrollDelay(distance)) {
                const int32_t at = scroller->getVScrollPosition();
                scroller->setVScrollPosition(above ? at - step : at + step);
                lastScroll = now;
            }
        }

        if (!UController::isApplicationActive()) {
            result = -1;
            break;
        }
        if (pressed != buttons) {
            // A press or release that came with a move is judged where the pointer is now,
            // on the next pass (after its cell is highlighted), not where it was.
            UPoint now;
            controller->getMousePosition(now);
            view_->globalToLocal(now);
            // Leaves buttons unchanged, so the same press or release is noticed again on the next
            // pass.
            if (now != mouse)
                continue;
            buttons = pressed;
            // A press outside cancels and a release inside picks. A release outside cancels once a
            // cell has been highlighted, and a press inside changes nothing until its release.
            if (pressed && !inside)
                result = -1;
            else if (!pressed && inside)
                result = 1;
            else if (!pressed && anyHilited)
                result = -1;
            // A release outside before any highlight: the press that opened the pop-up may
            // end anywhere.
        }
    }

    // The loop judged the presses and releases by the mouse's state: their events must not
    // reach the windows below once the pop-up is gone (a click that picked a cell would
    // land on whatever lies under it).
    ui::FlushEvents(ui::mDownMask | ui::mUpMask, 0);
    window->close();
    // A release inside the view but on no cell leaves currentRow at -1, so it closes the pop-up
    // without a pick.
    if (result == 1 && currentRow >= 0) {
        row = currentRow;
        column = currentColumn;
        return true;
    }
    return false;
}

UMatrixPopupTracker::UMatrixPopupTracker(UMatrixView* view) : UPopupTracker(view) {}

bool UMatrixPopupTracker::cellAt(const UPoint& where, int32_t& row, int32_t& column)
{
    // findCell takes the column before the row, the reverse of this method. The cast holds because
    // the constructor accepts nothing but a matrix view.
    return static_cast<UMatrixView*>(view_)->findCell(where, column, row);
}

bool UMatrixPopupTracker::setCellHilite(int32_t row, int32_t, bool on)
{
    // The column is ignored, so moving sideways within a row deselects that row and selects it
    // again.
    auto* matrix = static_cast<UMatrixView*>(view_);
    if (on)
        matrix->selectRow(row);
    else
        matrix->deselectRow(row);
    return true;
}

} // namespace lumetra
