/*
 * Shows a processor's redo and undo stacks as one table and turns moves of a dividing line into
 * redo and undo calls. Mouse drags and keys reach the table view, which asks its definition for a
 * new row; the definition steps the processor, reads the line back from the redo count and
 * repaints the rows touched. The stacks are thus the single source of truth, and the row total
 * holds because each step only moves an action across. The dialog adds the frame, the buttons and
 * the switch that lets windows close while it runs.
 */
#include "framework/GActionStackDialog.h"

#include "foundation/object/FClass.h"
#include "foundation/text/CmString.h"
#include "foundation/text/UTranslatedString.h"
#include "foundation/text/UTranslator.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "framework/GActionStack.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UColumnList.h"
#include "ui/windows/UController.h"

#include <algorithm>

namespace lumetra {

namespace {

constexpr int32_t kLeftAligned = 1;
constexpr int16_t kFollowAllEdges = 0xF00;
constexpr int32_t kColumnListFlags = 2;
constexpr int32_t kColumnMinimum = 10;

// Falls back to a default-constructed scheme when the window has none, so the layout always gets a
// number.
int32_t metric(UScheme* scheme, int32_t n)
{
    if (scheme)
        return scheme->getMetric(n);
    UScheme standard;
    return standard.getMetric(n);
}

} // namespace

// --- UActionStackDef --------------------------------------------------------------------------

UActionStackDef::UActionStackDef(GActionProcessor* processor, GActionStack* undo, GActionStack* redo)
    : processor_(processor), undo_(undo), redo_(redo)
{
    // With two redoable and three undoable actions the line starts at row 1: rows 0 and 1 are
    // undone, rows 2 to 4 done.
    current_ = (redo_ ? redo_->getCount() : 0) - 1;
}

int32_t UActionStackDef::getRowCount() const
{
    return (redo_ ? redo_->getCount() : 0) + (undo_ ? undo_->getCount() : 0);
}

GAction* UActionStackDef::getAction(int32_t row) const
{
    const int32_t r = redo_ ? redo_->getCount() : 0;
    if (row < 0)
        return nullptr;
    // The redo stack is read upside down so that both stack tops meet at the line. With three redo
    // entries, row 0 is at(2), the last to be redone, row 2 is at(0), the next one, and row 3 is
    // the undo stack's top.
    if (row < r)
        return redo_->at(r - row - 1);
    return undo_ ? undo_->at(row - r) : nullptr;
}

bool UActionStackDef::drawCell(UDrawPort* port, const URect& cell, int32_t column, int32_t row)
{
    if (column != 0 && column != 1)
        return false;
    GAction* action = getAction(row);
    if (!action || !port)
        return false;
    port->setBrushColor(row > current_ ? kDoneColor : kUndoneColor);
    port->fillRect(cell);
    if (column == 0) {
        port->drawTextInRect(action->getDescription().text(), cell, kLeftAligned, 0);
    } else {
        // The string is reference counted and its text is used while drawing, so it is released
        // only afterwards. The cell stays blank when the action has no target description.
        auto* text = new CmString();
        if (action->getTargetDescription(text))
            port->drawTextInRect(text->text(), cell, kLeftAligned, 0);
        text->release();
    }
    // Both neighbours of the line draw their own half, so it still shows at the ends: at -1 only
    // row 0 draws it, along its top, and at the last row only that row does, along its bottom.
    if (row == current_ || row == current_ + 1) {
        UPen pen(kLineColor);
        pen.width = kLineWidth;
        port->setPen(pen);
        // The device centres a wide pen on its point: both halves stay inside the cell.
        const int32_t y = row == current_ ? cell.bottom - kLineWidth / 2 : cell.top + kLineWidth / 2;
        port->moveTo(UPoint(cell.left, y));
        port->lineTo(UPoint(cell.right, y));
    }
    return true;
}

void UActionStackDef::setCurrentRow(int32_t row)
{
    // An empty history gives the range -1 to -1, so the call returns below without touching the
    // processor.
    row = std::clamp(row, int32_t(-1), getRowCount() - 1);
    const int32_t old = current_;
    if (row == old || !processor_)
        return;
    // Positive means the line goes up and actions are redone. From row 2 to row 0, d is 2: two
    // redos leave one action on a redo stack of three, and the line reads back as 0.
    int32_t d = old - row;
    while (d != 0) {
        // Undo and redo return nothing, so a changed redo count is the sign that a step took
        // place.
        const int32_t before = processor_->countRedoActions();
        if (d > 0)
            processor_->redo();
        else
            processor_->undo();
        if (processor_->countRedoActions() == before)
            break;
        d += d > 0 ? -1 : 1;
    }
    current_ = processor_->countRedoActions() - 1;
    redrawBetween(old, current_);
}

void UActionStackDef::redrawBetween(int32_t oldRow, int32_t newRow)
{
    UMatrixView* view = getView();
    if (!view || oldRow == newRow)
        return;
    UMatrixClient* client = view->getMatrixClient();
    if (!client)
        return;
    const int32_t height = view->getRowHeight();
    const int32_t first = std::min(oldRow, newRow);
    const int32_t last = std::max(oldRow, newRow);
    // The band between the two lines, one row more on each side.
    URect area(0, (first + 1) * height - height, client->getWidth(), (last + 1) * height + height);
    URect visible;
    if (client->getVisibleRect(visible) && area.intersect(visible))
        client->invalidate(area);
}

void UActionStackDef::moveTo(int32_t row)
{
    UMatrixView* view = getView();
    UMatrixClient* client = view ? view->getMatrixClient() : nullptr;
    if (client && client->isInWindow())
        setCurrentRow(row);
}

// Needs at least one row, since the clamp below would otherwise get an upper bound under its lower
// one; onMouseDown returns early for an empty list. The first pass runs whatever the button state,
// so a quick click already released still moves the line.
void UActionStackDef::track(const UPoint& where)
{
    UMatrixView* view = getView();
    UMatrixClient* client = view ? view->getMatrixClient() : nullptr;
    UController* controller = UController::getController();
    if (!client)
        return;
    const int32_t height = std::max(view->getRowHeight(), int32_t(1));
    UPoint mouse = where;
    bool first = true;
    while (first || client->getMouseButtons()) {
        if (!first)
            client->getMousePosition(mouse);
        first = false;
        const int32_t rowCount = getRowCount();
        int32_t row = std::clamp(mouse.y / height - (mouse.y < 0 ? 1 : 0), int32_t(0), rowCount - 1);
        const int32_t top = row * height;
        const int32_t nextTop = top + height;
        // Picks the nearer edge of the row. With rows 16 high, y = 20 is in row 1, 4 from its top
        // and 12 from its bottom, so the line goes below row 0; y = 28 puts it below row 1. A
        // mouse above the list is held to row 0 and yields -1, the line at the very top.
        const int32_t line = (mouse.y - top < nextTop - mouse.y) ? row - 1 : row;
        // The rectangle reaches one row above and below the mouse, so dragging near an edge
        // scrolls the list along.
        client->scrollRectIntoView(URect(mouse.x, mouse.y - height, mouse.x + 1, mouse.y + height));
        setCurrentRow(line);
        // Paints the moved line before waiting for the next event. Without a controller the drag
        // ends after this one pass.
        if (!controller || !controller->processUpdates())
            break;
        if (!client->getMouseButtons())
            break;
        if (!controller->runOnce())
            break;
    }
}

// --- UStackView --------------------------------------------------------------------------------

UStackView::UStackView(const URect& frame, int32_t style, UActionStackDef* definition, UColumnList* columns)
    : UMatrixView(frame, style, definition, columns, 16)
{
}

// Null when the view has no definition of this type, as after default construction; the handlers
// then fall back to a base class.
UActionStackDef* UStackView::getStackDef() const { return dynamic_cast<UActionStackDef*>(getMatrixDef()); }

bool UStackView::onMouseDown(const UPoint& where)
{
    UActionStackDef* definition = getStackDef();
    UMatrixClient* client = getMatrixClient();
    if (!definition || !client)
        return UView::onMouseDown(where);
    // The point arrives in this view's coordinates, while track divides by row height and needs
    // the client's, which scroll with the rows; global coordinates bridge the two.
    UPoint inClient = where;
    localToGlobal(inClient);
    client->globalToLocal(inClient);
    URect bounds;
    client->getLocalRect(bounds);
    URect clientArea = getClientRect();
    // Clicks outside the client area go to the scroll view's handler and leave the history alone.
    if (!where.isInside(clientArea))
        return UScrollView::onMouseDown(where);
    if (definition->getRowCount() == 0)
        return true;
    definition->track(inClient);
    return UView::onMouseDown(where);
}

// Targets are passed on unchecked because setCurrentRow clamps them: page up from row 2 asks for
// -8 and gets -1. Home therefore redoes everything and End undoes everything. Other keys are
// answered with false, not handed to the matrix view.
bool UStackView::onKeyDown(const UKeyCode& key)
{
    UActionStackDef* definition = getStackDef();
    if (!definition)
        return UMatrixView::onKeyDown(key);
    const int32_t c = definition->getCurrentRow();
    switch (key.virtualKey) {
    case UKeyCode::kHome:
        definition->moveTo(-1);
        return true;
    case UKeyCode::kEnd:
        definition->moveTo(definition->getRowCount() - 1);
        return true;
    case UKeyCode::kUp:
        definition->moveTo(c - 1);
        return true;
    case UKeyCode::kDown:
        definition->moveTo(c + 1);
        return true;
    case UKeyCode::kPageUp:
        definition->moveTo(c - kPageRows);
        return true;
    case UKeyCode::kPageDown:
        definition->moveTo(c + kPageRows);
        return true;
    default:
        return false;
    }
}

// --- GActionStackView --------------------------------------------------------------------------

GActionStackView::GActionStackView(const URect& frame, GActionProcessor* processor, GActionStack* undo,
                                   GActionStack* redo)
    : UView(frame, "GActionStackView")
{
    const int32_t w = frame.getWidth();
    auto* columns = new UColumnList(kColumnListFlags);
    // Integer division rounds down; at a width of 350 the columns get 116 and 234, which add up
    // exactly.
    columns->addColumn(w / 3, tr("Action"), kColumnMinimum, 0);
    // The second column takes the rest of the width.
    columns->addColumn(w - w / 3, "", kColumnMinimum, 0);
    definition_ = new UActionStackDef(processor, undo, redo);
    stackView_ = new UStackView(URect(0, 0, w, frame.getHeight()), UStackView::kStyle, definition_, columns);
    stackView_->setSizeMode(kFollowAllEdges);
    stackView_->setWantsFocus(true);
    // Focus belongs to the outer view, whose onKeyDown moves the line, and not to the client
    // inside it.
    if (UMatrixClient* client = stackView_->getMatrixClient())
        client->setWantsFocus(false);
    stackView_->setRowCount(definition_->getRowCount());
    addChild(stackView_);
}

// --- GActionStackDialog ------------------------------------------------------------------------

namespace {
UTranslatedString kHistoryTitle{"Edit History"};
}

// The base class gets a provisional 100 by 100 frame, because the margins come from the window's
// scheme, which is asked for once the window exists. The real size is set in the body.
GActionStackDialog::GActionStackDialog(GActionProcessor* processor, GActionStack* undo, GActionStack* redo)
    : UModalDialog(URect(0, 0, 100, 100), kStyle, kHistoryTitle.getText()), processor_(processor), undo_(undo),
      redo_(redo)
{
    UScheme* scheme = getScheme();
    const int32_t m0 = metric(scheme, SchemeMetric::kMargin);
    const int32_t m1 = metric(scheme, SchemeMetric::kButtonHeight);
    view_ = new GActionStackView(URect(m0, m0, m0 + GActionStackView::kWidth, m0 + GActionStackView::kHeight),
                                 processor, undo, redo);
    // Height is a margin, the list, a margin, the button row and a last margin. With a margin of
    // 10 and buttons 24 high, the dialog is 370 by 374.
    setSize(UPoint(m0 + GActionStackView::kWidth + m0, m0 + GActionStackView::kHeight + 2 * m0 + m1));
    view_->setFrame(URect(m0, m0, m0 + GActionStackView::kWidth, m0 + GActionStackView::kHeight), false);
    view_->setSizeMode(kFollowAllEdges);
    addChild(view_);
    addHelpButton("edit/history");
    addOkCancelButtons(kOkTag, kCancelTag);
    setFocusView(view_->getStackView());
    ownsSwitch_ = true;
    UWindow::setCloseDuringModal(true);
}

GActionStackDialog::~GActionStackDialog()
{
    // A default-constructed dialog, such as one made through the class registry, never turned the
    // switch on and so must not turn it off.
    if (ownsSwitch_)
        UWindow::setCloseDuringModal(false);
}

// Both buttons do the same, since every step was carried out as the line moved: Cancel has nothing
// to revert and OK nothing to apply.
void GActionStackDialog::update(CmObject* sender, int32_t hint)
{
    const auto* value = dynamic_cast<const UValue*>(sender);
    if (value && (value->getTag() == kOkTag || value->getTag() == kCancelTag)) {
        close();
        return;
    }
    UModalDialog::update(sender, hint);
}

// Each class is registered with its base's record and a factory that builds a default instance,
// which is why all three keep a default constructor.
void registerActionStackDialogClasses()
{
    registerClass<UStackView>(UMatrixView::classRecord(), &createDefaultInstance<UStackView>);
    registerClass<GActionStackView>(UView::classRecord(), &createDefaultInstance<GActionStackView>);
    registerClass<GActionStackDialog>(UModalDialog::classRecord(), &createDefaultInstance<GActionStackDialog>);
}

} // namespace lumetra
