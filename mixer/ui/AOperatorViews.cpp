/*
 * Draws an operator graph as boxes, pins and wires, and turns mouse presses and drops into changes
 * to that graph. The container view makes one box per operator, each box makes its pins, and the
 * wires are painted by the container after its children. Presses on the graph are sorted by the
 * container: a pin starts or cuts a connection, while a box is selected and then gets the press
 * for moving or opening an editor. Box positions live in the operators, so a rebuild puts the
 * boxes back where they were. Connection changes and drops are followed by orderChain on the
 * container, then a redraw.
 */
#include "mixer/ui/AOperatorViews.h"

#include "mixer/ui/AOperatorWindow.h"
#include "mixer/ui/AOpSurroundWindow.h"

#include "devices/audio/ANode.h"
#include "devices/audio/AOperatorContainer.h"
#include "devices/audio/AOperatorList.h"
#include "devices/audio/AOpSurround.h"
#include "ui/controls/UMatrixView.h"
#include "foundation/object/FClass.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UScheme.h"
#include "ui/controls/UBaseView.h"
#include "ui/windows/UController.h"
#include "ui/windows/UKeyCode.h"
#include "ui/windows/UDragPack.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace lumetra {

namespace {

// Named colours of the graph.
constexpr int32_t kInputPin = 12;
constexpr int32_t kOutputPin = 16;
constexpr int32_t kPinFrame = 21;
constexpr int32_t kFrame = 0;

// Null until an opener is installed; a double click on a slot's box is then taken without opening
// a window.
void (*gEffectsWindowOpener)(int32_t request) = nullptr;

} // namespace

void setOperatorEffectsWindowOpener(void (*opener)(int32_t request)) { gEffectsWindowOpener = opener; }

// --- Pins --------------------------------------------------------------------------------

ANodeView::ANodeView(const URect& frame, ANode* node) : UView(frame, nullptr), node_(node) {}

void ANodeView::draw(const URect&)
{
    UDrawPort port(this);
    const URect pin(0, 0, getWidth(), getHeight());
    // A pin without a node gets the output colour.
    port.setBrushColor(node_ && node_->isInputNode() ? kInputPin : kOutputPin);
    port.fillRect(pin);
    port.setPenColor(kPinFrame);
    port.frameRect(pin);
}

// Goes through global coordinates because the pin sits inside a box and the wire is drawn in the
// graph. For an 8 by 8 pin the starting point is (4, 4).
UPoint ANodeView::centreIn(const UView* view) const
{
    UPoint p(getWidth() / 2, getHeight() / 2);
    localToGlobal(p);
    view->globalToLocal(p);
    return p;
}

// --- Boxes -------------------------------------------------------------------------------

URect AOperatorView::boxSize(AOperator* op)
{
    // A 4-letter name with 2 inputs and 1 output gives 6 * 4 + 17 = 41 by 2 * 11 + 8 = 30. A
    // 2-letter name would give 29 and is widened to 32; a null operator gives 32 by 8.
    const int32_t name = op ? int32_t(std::strlen(op->getName().text())) : 0;
    const int32_t pins = op ? std::max(op->getNumInputs(), op->getNumOutputs()) : 0;
    return URect(std::max(6 * name + 17, 32), pins * ANodeView::kPinStep + 8);
}

AOperatorView::AOperatorView(const URect& frame, AOperator* op) : UView(frame, op ? op->getName().text() : nullptr), op_(op)
{
    if (!op_)
        return;
    const int32_t w = frame.getWidth();
    ANodeView* last = nullptr;
    // Places pin i at top 3 + 11 * i, so the second one spans 14 to 22, and appends it to the
    // chain that starts at firstPin_. The chain therefore runs through the inputs first, then the
    // outputs, which is the order findPin searches.
    auto addPin = [&](ANode* node, int32_t left, int32_t i) {
        const int32_t top = ANodeView::kPinTop + ANodeView::kPinStep * i;
        auto* pin = new ANodeView(URect(left, top, left + ANodeView::kPinSize, top + ANodeView::kPinSize), node);
        addChild(pin);
        if (last)
            last->setNextPin(pin);
        else
            firstPin_ = pin;
        last = pin;
        ++pinCount_;
    };
    for (int32_t i = 0; i < op_->getNumInputs(); ++i)
        addPin(op_->getInputNode(i), 0, i);
    for (int32_t i = 0; i < op_->getNumOutputs(); ++i)
        addPin(op_->getOutputNode(i), w - ANodeView::kPinSize, i);
}

ANodeView* AOperatorView::findPin(const ANode* node) const
{
    for (ANodeView* pin = firstPin_; pin; pin = pin->getNextPin())
        if (pin->getNode() == node)
            return pin;
    return nullptr;
}

// Scheduled and active gives 24, or 26 when selected; scheduled but inactive gives 15 or 17;
// unscheduled, or no operator at all, gives 1 or 4.
int32_t AOperatorView::bodyColour() const
{
    const bool selected = op_ && op_->isSelected();
    if (op_ && op_->isScheduled())
        return op_->isActive() ? (selected ? 26 : 24) : (selected ? 17 : 15);
    return selected ? 4 : 1;
}

void AOperatorView::draw(const URect& update)
{
    {
        UDrawPort port(this);
        // The body is inset by 3 on both sides, so the 8-wide pins at the box's edges stick out of
        // it by 3. The inner block ends this port before the pins open their own.
        const URect body(3, 0, getWidth() - 3, getHeight());
        port.setBrushColor(bodyColour());
        port.fillRect(body);
        port.setPenColor(kFrame);
        port.frameRect(body);
        if (op_) {
            if (UScheme* scheme = getScheme()) {
                UFont font = scheme->getFont(2);
                font.setColor(UColor(kFrame));
                port.setFont(font);
            }
            port.drawText(op_->getName().text(), UPoint(11, 11));
        }
    }
    UView::draw(update); // the pins
}

// Clamps after moving: a box at left 5 moved by -12 lands at -7 and is pushed back by 7 to 0. The
// clamped position is the one stored, so addBox later finds the same place.
void AOperatorView::moveBy(int32_t dx, int32_t dy)
{
    URect frame = getFrame();
    frame.offset(dx, dy);
    // Kept inside the graph's top-left corner.
    frame.offset(std::max(0, -frame.left), std::max(0, -frame.top));
    // Must come before setFrame, while getFrame still answers the area the box is about to leave.
    if (UView* parent = getParent())
        parent->invalidate(getFrame());
    setFrame(frame, true);
    // The wires are painted by the parent outside the box's own frame, so the parent has to be
    // redrawn for them to follow.
    if (UView* parent = getParent())
        parent->invalidateFrame();
    if (op_)
        op_->setViewPosition(frame.left, frame.top);
}

// A double click picks one action in order: surround panner, operator with an editor flag, slot,
// plug-in. The order matters: a plug-in that sits in a slot opens the effects window, not its own
// display. The double click is taken even when none applies.
bool AOperatorView::onMouseDown(const UPoint& where)
{
    UController* controller = UController::getController();
    if (!op_ || !controller)
        return UView::onMouseDown(where);
    if (controller->isDoubleClick()) {
        if (dynamic_cast<AOpSurround*>(op_)) {
            // The surround panner has no processor's editor: its channel's panner window.
            const bool option = (controller->getLastModifiers() & UKeyCode::kOption) != 0;
            openLinkedPannerEditor(op_, option ? UBaseView::kDocumentWindow : UBaseView::kFloatingPanel);
        } else if (op_->hasEditorFlag())
            op_->showEditor();
        else if (op_->getSlotIndex() >= 0) {
            if (gEffectsWindowOpener)
                gEffectsWindowOpener(1001);
        } else if (op_->isPlugIn()) {
            auto* display = new AOperatorDisplay(URect(40, 40, 100, 200), op_);
            // The display is shown once a window has accepted it; with no content, or when the
            // window is refused, it is released here instead.
            if (display->getContent() && controller->addDocumentWindow(display))
                display->show();
            else
                display->release(); // no controls to show
        }
        return true;
    }
    retain(); // the graph may be rebuilt while the box follows the mouse
    UPoint last;
    getMousePosition(last);
    // The mouse is followed in global coordinates, because the box's local ones shift with each
    // moveBy and would distort the next delta.
    localToGlobal(last);
    while (getMouseButtons()) {
        if (!controller->runOnce())
            break;
        UPoint mouse;
        getMousePosition(mouse);
        localToGlobal(mouse);
        if (mouse == last)
            continue;
        moveBy(mouse.x - last.x, mouse.y - last.y);
        last = mouse;
    }
    release();
    return true;
}

// --- The graph -----------------------------------------------------------------------------

AOperatorContainerView::AOperatorContainerView(const URect& frame, AOperatorContainer* container)
    : UView(frame, nullptr), container_(container)
{
    rebuild();
}

void AOperatorContainerView::setContainer(AOperatorContainer* container)
{
    container_ = container;
    rebuild();
    invalidateFrame();
}

// Negative stored positions are drawn at 0. The box is not counted here: each caller keeps
// operatorCount_ itself.
AOperatorView* AOperatorContainerView::addBox(AOperator* op)
{
    URect frame = AOperatorView::boxSize(op);
    frame.offset(std::max(0, op->getViewX()), std::max(0, op->getViewY()));
    auto* box = new AOperatorView(frame, op);
    addChild(box);
    return box;
}

void AOperatorContainerView::rebuild()
{
    // The children are copied to a list first, since removing them while walking the view's own
    // would disturb the walk. Children that are not boxes stay. Box and pin pointers obtained
    // earlier must not be used after this unless they were retained.
    std::vector<UView*> children;
    getChildren(children);
    for (UView* child : children)
        if (dynamic_cast<AOperatorView*>(child) && removeChild(child))
            child->release();
    operatorCount_ = 0;
    if (!container_)
        return;
    for (AOperator* op = container_->getFirstOperator(); op; op = op->getListLink()) {
        addBox(op);
        ++operatorCount_;
    }
}

// Adds boxes but removes none; a box whose operator has left the container goes at the next
// rebuild.
void AOperatorContainerView::addMissingBoxes()
{
    for (AOperator* op = container_->getFirstOperator(); op; op = op->getListLink())
        if (!findBox(op)) {
            addBox(op);
            ++operatorCount_;
        }
}

AOperatorView* AOperatorContainerView::findBox(const AOperator* op) const
{
    std::vector<UView*> children;
    getChildren(children);
    for (UView* child : children)
        if (auto* box = dynamic_cast<AOperatorView*>(child); box && box->getOperator() == op)
            return box;
    return nullptr;
}

ANodeView* AOperatorContainerView::findPin(const ANode* node) const
{
    // The box is found through the node's operator, so a node whose operator has no box here
    // yields null.
    if (!node)
        return nullptr;
    AOperatorView* box = findBox(node->getOperator());
    return box ? box->findPin(node) : nullptr;
}

void AOperatorContainerView::draw(const URect& update)
{
    if (!container_)
        return;
    // The boxes are brought up to date before anything is painted, because the wire loop below
    // looks up its pins in them.
    if (container_->takeChanged())
        rebuild();
    addMissingBoxes();
    UView::draw(update);
    UDrawPort port(this);
    port.setPenColor(kFrame);
    for (AOperator* op = container_->getFirstOperator(); op; op = op->getListLink()) {
        // Wires are sought from the output side, so a connection is not drawn a second time from
        // its input. Partner 0 is the one drawn to.
        for (int32_t i = 0; i < op->getNumOutputs(); ++i) {
            ANode* out = op->getOutputNode(i);
            if (!out || !out->isConnected())
                continue;
            ANodeView* from = findPin(out);
            ANodeView* to = findPin(static_cast<ANode*>(out->getConnection(0)));
            // An end without a pin, such as a partner whose operator is not in this container,
            // leaves the wire out.
            if (!from || !to)
                continue;
            port.moveTo(from->centreIn(this));
            port.lineTo(to->centreIn(this));
        }
    }
}

// Null clears the whole selection. Boxes whose state does not change are not redrawn.
void AOperatorContainerView::select(AOperatorView* chosen)
{
    std::vector<UView*> children;
    getChildren(children);
    for (UView* child : children)
        if (auto* box = dynamic_cast<AOperatorView*>(child); box && box->getOperator()) {
            const bool on = box == chosen;
            if (box->getOperator()->isSelected() != on) {
                box->getOperator()->setSelected(on);
                box->invalidateFrame();
            }
        }
}

void AOperatorContainerView::disconnectPin(ANodeView* pin)
{
    if (!pin || !pin->getNode())
        return;
    pin->getNode()->disconnectAll();
    if (container_)
        container_->orderChain();
    invalidateFrame();
}

// The graph itself judges whether the two nodes fit together; this view checks just that both
// exist and the pins differ. On refusal the chain is not reordered.
bool AOperatorContainerView::connectPins(ANodeView* from, ANodeView* to)
{
    if (!from || !to || from == to || !from->getNode() || !to->getNode())
        return false;
    if (!to->getNode()->connect(from->getNode()))
        return false;
    if (container_)
        container_->orderChain();
    invalidateFrame();
    return true;
}

void AOperatorContainerView::dragWire(ANodeView* from, const UPoint& start)
{
    UController* controller = UController::getController();
    if (!controller)
        return;
    UPoint end = start;
    // Inverting drawing means a second pass over the same line removes it. The loop keeps one band
    // on screen, ending at `end`: each move erases the old line and draws the new one.
    auto band = [&](const UPoint& to) {
        UDrawPort port(this);
        UPen pen(kFrame);
        pen.mode = kDrawModeXor;
        port.setPen(pen);
        port.moveTo(start);
        port.lineTo(to);
    };
    band(end);
    while (getMouseButtons()) {
        if (!controller->runOnce())
            break;
        UPoint mouse;
        getMousePosition(mouse);
        if (mouse == end)
            continue;
        band(end); // erases: the band is drawn inverting
        end = mouse;
        band(end);
    }
    // Erases the last band, also when the loop was left early because runOnce answered false.
    band(end);
    auto* target = dynamic_cast<ANodeView*>(findViewAt(end, true));
    // The pin where the drag began goes second, so its node is the one asked to connect to the
    // target's. Letting go on the same pin is refused by connectPins; letting go on a box or empty
    // space connects nothing.
    if (target)
        connectPins(target, from);
}

bool AOperatorContainerView::onMouseDown(const UPoint& where)
{
    UView* hit = findViewAt(where, true);
    if (auto* pin = dynamic_cast<ANodeView*>(hit)) {
        // A press on a connected pin just cuts its connections; drawing a new wire from it takes
        // another press.
        if (pin->getNode() && pin->getNode()->isConnected())
            disconnectPin(pin);
        else
            dragWire(pin, where);
        return true;
    }
    AOperatorView* box = dynamic_cast<AOperatorView*>(hit);
    if (box) {
        // Selects before passing the press on, because the box may follow the mouse until the
        // button is released.
        select(box);
        UPoint local = where;
        localToGlobal(local);
        box->globalToLocal(local);
        return box->onMouseDown(local);
    }
    return UView::onMouseDown(where);
}

namespace {
// Shared by enter, over and drop, so the feedback during a drag matches what the drop looks for.
bool carriesOperator(UDragPack* drag)
{
    return drag && drag->hasItem(UDataPackage::kObjectOfClass, 0, nullptr, "AOperator");
}
} // namespace

bool AOperatorContainerView::onDragEnter(const UPoint&, UDragPack* drag) { return carriesOperator(drag); }
bool AOperatorContainerView::onDragOver(const UPoint&, UDragPack* drag) { return carriesOperator(drag); }

bool AOperatorContainerView::onDrop(const UPoint& where, UDragPack* drag)
{
    // Cleared first, so each refusal below leaves 0 rather than the result of an earlier drop.
    dropResult_ = 0;
    if (!container_ || !carriesOperator(drag))
        return false;
    auto* op = dynamic_cast<AOperator*>(drag->getItem(UDataPackage::kObjectOfClass, 0, nullptr, "AOperator"));
    AOperator* added = op ? container_->addOperator(op, nullptr) : nullptr;
    if (!added)
        return false;
    // Set on the operator addOperator answered, and before addBox, which reads the position to
    // place the box.
    added->setViewPosition(std::max(0, where.x), std::max(0, where.y));
    container_->orderChain();
    addBox(added);
    ++operatorCount_;
    invalidateFrame();
    dropResult_ = 2;
    return true;
}

// --- The operator list ----------------------------------------------------------------------

AOperator* AOperatorListView::operatorAt(int32_t row) const { return list_ && row >= 0 ? list_->at(row) : nullptr; }

bool AOperatorListView::drawCell(UDrawPort* port, const URect& cell, int32_t column, int32_t row)
{
    AOperator* op = operatorAt(row);
    if (!port || column != 0 || !op)
        return true;
    int32_t metrics[4] = {0, 0, 0, 0};
    port->getFontMetrics(metrics);
    // With a cell top of 20, a height of 16 and metrics[1] of 10, the text is drawn at y = 20 + 26
    // / 2 = 33.
    port->drawText(op->getName().text(), UPoint(cell.left + 3, cell.top + (cell.getHeight() + metrics[1]) / 2));
    return true;
}

bool AOperatorListView::editCell(const URect& cell, int32_t, int32_t row, bool fromKeyboard)
{
    AOperator* op = operatorAt(row);
    UController* controller = UController::getController();
    // A keyboard edit, an empty row or a press that does not become a drag answers false and
    // creates no pack.
    if (fromKeyboard || !op || !controller || !controller->waitForDrag())
        return false;
    auto* pack = new UDragPack(op, view_, 0);
    pack->setDragRect(cell);
    pack->track();
    pack->release();
    return true;
}

const char* AOperatorListView::getRowText(int32_t row)
{
    AOperator* op = operatorAt(row);
    return op ? op->getName().text() : nullptr;
}

// Instances made through these records start without a node, operator, container or list, which is
// why the methods above test for null.
void registerOperatorViewClasses()
{
    registerClass<ANodeView>(UView::classRecord(), &createDefaultInstance<ANodeView>);
    registerClass<AOperatorView>(UView::classRecord(), &createDefaultInstance<AOperatorView>);
    registerClass<AOperatorContainerView>(UView::classRecord(), &createDefaultInstance<AOperatorContainerView>);
    registerClass<AOperatorListView>(UMatrixDef::classRecord(), &createDefaultInstance<AOperatorListView>);
}

} // namespace lumetra
