/*
 * Turns mouse, key and drag events into manipulators, tool calls and edit actions for a view whose
 * contents subclasses supply. A press asks the hook, then nested viewers, then the tool for a
 * manipulator, tracks it, and hands the result to its handler, the target viewer or the tool.
 * Drags are judged through the selection in the package, whose owner leads back to the source
 * viewer; a drag dropped on its own source becomes a Move or Duplicate action sent as a message.
 * Tool and selection are held by reference, while the unit controller is a plain link that must be
 * cut on detaching. Panes inside another viewer borrow its tool and unit.
 */
#include "framework/editors/GViewer.h"

#include "foundation/messaging/FMessage.h"
#include "foundation/misc/UConverter.h"
#include "framework/GAction.h"
#include "framework/GModel.h"
#include "framework/GSelection.h"
#include "framework/editors/GDropFeedback.h"
#include "framework/editors/GEditController.h"
#include "framework/editors/GEditUnitController.h"
#include "framework/editors/GManipulator.h"
#include "framework/editors/GTool.h"
#include "foundation/misc/UClipboard.h"
#include "ui/windows/UController.h"
#include "ui/windows/UCursor.h"
#include "ui/windows/UDragPack.h"
#include "ui/windows/UKeyCode.h"

#include <cstring>
#include <vector>

namespace lumetra {

namespace {

// One press at a time in the whole program: a press that arrives while another is handled
// (a nested event loop of a tracking manipulator) is ignored.
bool gPressHandled = false;

// Holds the flag for one scope, so each way out of onMouseDown clears it. It cannot be copied,
// because the end of a copy would clear the flag while the press is still running.
class PressGuard {
public:
    PressGuard() { gPressHandled = true; }
    ~PressGuard() { gPressHandled = false; }
    PressGuard(const PressGuard&) = delete;
    PressGuard& operator=(const PressGuard&) = delete;
};

// Relies on the owner that createSelection gives the list, which is the viewer. Null when there is
// no selection or its owner is not a GViewer.
GViewer* sourceViewerOf(GSelection* selection)
{
    CmObject* owner = selection ? selection->getOwner() : nullptr;
    return owner && owner->isA("GViewer") ? static_cast<GViewer*>(owner) : nullptr;
}

GSelection* selectionIn(UDragPack* drag)
{
    CmObject* item = drag ? drag->getItemAs(0, "GSelection") : nullptr;
    return item && item->isA("GSelection") ? static_cast<GSelection*>(item) : nullptr;
}

// Puts the objects in place of the package's items (the package keeps them).
void replaceItems(UDragPack* drag, const std::vector<CmObject*>& objects)
{
    // The objects may be kept alive by the very items about to be removed, so they are held until
    // the package has taken them.
    for (CmObject* object : objects)
        object->retain();
    drag->removeAllItems();
    for (CmObject* object : objects) {
        drag->addItem(object);
        object->release();
    }
}

} // namespace

GViewer::~GViewer()
{
    // The unit would route to a dead viewer.
    if (controller_ && registered_)
        controller_->removeSubController(this);
    // Silenced before the reference goes, since the selection may outlive this release and its
    // owner is the viewer being destroyed.
    if (selection_) {
        selection_->setNotifying(false);
        selection_->release();
    }
    if (tool_)
        tool_->release();
}

bool GViewer::isPressHandled() { return gPressHandled; }

// A viewer without a tool asks its direct parent, and so on upward until one has a tool or the
// parent is no GViewer. A pane thus follows the outer viewer's tool, and a tool set on the pane
// itself wins.
GTool* GViewer::getTool() const
{
    if (tool_)
        return tool_;
    UView* parent = getParent();
    return parent && parent->isA("GViewer") ? static_cast<GViewer*>(parent)->getTool() : nullptr;
}

// Takes over the caller's reference; null takes the tool away and leaves the selection alone. A
// selection of a kind the new tool cannot handle is hidden, emptied and replaced.
void GViewer::setTool(GTool* tool)
{
    // The caller's reference on the tool the viewer holds already is given back.
    if (tool && tool == tool_) {
        tool->release();
        return;
    }
    bool replace = false;
    if (selection_ && tool) {
        // The kinds are a bit mask and 0 accepts any selection. With kinds 6 a selection of kind 2
        // stays (6 & 2 is 2), while one of kind 1 is replaced (6 & 1 is 0).
        const int32_t kinds = tool->getSelectionKinds();
        if (kinds && !(kinds & selection_->getKind())) {
            hideSelection(selection_);
            selection_->removeAll();
            replace = true;
        }
    }
    if (tool_) {
        tool_->setView(nullptr);
        tool_->release();
    }
    tool_ = tool;
    if (replace) {
        selection_->release();
        selection_ = nullptr;
    }
    if (tool_) {
        setWantsFocus(true);
        tool_->setView(this);
    }
    // Made after the new tool is in place, so that an override of createSelection can ask getTool
    // for it.
    if (replace)
        selection_ = createSelection();
}

// Creates the selection on first use. Code that must not bring one into being, such as the query
// for "Delete", reads selection_ directly.
GSelection* GViewer::getSelection()
{
    if (!selection_)
        selection_ = createSelection();
    return selection_;
}

// Takes over the caller's reference. Passing the selection already held gives the extra reference
// back; passing null drops the old one, and the next getSelection makes a fresh one.
void GViewer::setSelection(GSelection* selection)
{
    if (selection == selection_) {
        if (selection)
            selection->release();
        return;
    }
    if (selection_)
        selection_->release();
    selection_ = selection;
}

GSelection* GViewer::createSelection() { return new GSelectionList(this); }

// Passes the unit down through directly nested viewers. registered_ is left alone, as it records
// whether this viewer signed on itself and so has to sign off.
void GViewer::setController(GEditUnitController* unit)
{
    controller_ = unit;
    std::vector<UView*> children;
    getChildren(children);
    for (UView* child : children)
        if (child->isA("GViewer"))
            static_cast<GViewer*>(child)->setController(unit);
}

GEditController* GViewer::getEditController() const { return controller_ ? controller_->getController() : nullptr; }

// The base viewer knows no objects, so these defaults find, accept and draw nothing; subclasses
// override what they support.
bool GViewer::collectObjectsInRect(const URect&, CmContainer&) { return false; }
CmObject* GViewer::getObjectAt(const UPoint&) { return nullptr; }
bool GViewer::getObjectRect(CmObject*, URect&) { return false; }
bool GViewer::getSelectionRect(GSelection*, URect&) { return false; }
void GViewer::getGrabOffset(const UPoint&, CmObject*, UPoint& out) { out = UPoint(); }
bool GViewer::getDropText(const UPoint&, CmObject*, CmStr&) { return false; }
void GViewer::hideSelection(GSelection*) {}
void GViewer::showSelection(GSelection*) {}
void GViewer::manipulate(GManipulator*, const UPoint&) {}
void GViewer::onManipulation(GManipulator*, const UPoint&) {}
void GViewer::objectHit(CmObject*) {}
bool GViewer::snapPoint(UPoint&, CmObject*) { return true; }
// False passes the finished manipulation on to the tool in onMouseDown.
bool GViewer::applyManipulation(GManipulator*) { return false; }
// An override must return a reference of the caller's own: both drop paths release the result once
// the package holds it.
CmObject* GViewer::getDragObject(GSelection*) { return nullptr; }
bool GViewer::acceptObject(const UPoint&, CmObject*) { return false; }
bool GViewer::isDropTarget(const UPoint&, UDragPack*, CmStr&) { return false; }
bool GViewer::getForeignDragSize(UDragPack*, URect&) { return false; }
bool GViewer::revealObject(CmObject*) { return false; }

// The hook decides first. Then the children are searched from the last to the first, and the first
// shown one under the point settles it: a nested viewer is asked in its own coordinates, with its
// own hook first, while another kind of view ends the search with null. On null, onMouseDown turns
// to the tool.
GManipulator* GViewer::createManipulator(GTool* tool, const UPoint& where)
{
    if (hook_)
        if (GManipulator* made = hook_->createManipulator(this, where))
            return made;
    std::vector<UView*> children;
    getChildren(children);
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        UView* child = *it;
        if (!child->isShown() || !child->getFrame().pointInside(where))
            continue;
        if (child == this || !child->isA("GViewer"))
            return nullptr;
        UPoint inside = where;
        child->parentToLocal(inside);
        return static_cast<GViewer*>(child)->createManipulator(tool, inside);
    }
    return nullptr;
}

void GViewer::onAttached(UView* parent)
{
    GView::onAttached(parent);
    if (!isShown())
        return;
    UView* up = getParent();
    if (up && up->isA("GViewer")) {
        // Panes share their viewer's unit without registering with it.
        controller_ = static_cast<GViewer*>(up)->getController();
        return;
    }
    // Attaching again, as showing a layer does, must not register twice.
    if (controller_ && registered_)
        return;
    // The nearest GEditFrame ends the climb even if it has no unit. controller_ is not written on
    // this path; setController is what sets it.
    for (UView* view = up; view; view = view->getParent()) {
        if (!view->isA("GEditFrame"))
            continue;
        if (GEditUnitController* unit = static_cast<GEditFrame*>(view)->getUnit()) {
            unit->addSubController(this);
            registered_ = true;
        }
        return;
    }
}

void GViewer::onDetached(UView* parent)
{
    // The unit may die while this viewer lives on detached: the link goes with the
    // registration rather than dangle.
    if (controller_ && registered_)
        controller_->removeSubController(this);
    // Cleared for panes too, which have a unit but no registration to undo. onAttached looks the
    // unit up afresh.
    registered_ = false;
    controller_ = nullptr;
    GView::onDetached(parent);
}

bool GViewer::onMouseEnter(const UPoint& where)
{
    if (GTool* tool = getTool()) {
        UController* controller = UController::getController();
        // Keys may have changed while the mouse was elsewhere, so the state is read anew, and
        // before the cursor is asked for, which may depend on it.
        tool->setModifiers(controller ? controller->getModifiers() : 0);
        setCursor(tool->getCursor(where));
    }
    GView::onMouseEnter(where);
    return true;
}

bool GViewer::onMouseMove(const UPoint& where)
{
    if (GTool* tool = getTool())
        tool->mouseMoved(where, true);
    GView::onMouseMove(where);
    return false;
}

bool GViewer::onMouseLeave(const UPoint& where)
{
    if (GTool* tool = getTool()) {
        // Reset so that a key released outside the viewer does not stay set in the tool.
        tool->setModifiers(0);
        tool->mouseMoved(where, false);
    }
    GView::onMouseLeave(where);
    return true;
}

// Runs a whole press from making the manipulator to applying its result; track returns when the
// gesture is over. A press nested in another is swallowed with true, and one for which no
// manipulator is made goes to the base view.
bool GViewer::onMouseDown(const UPoint& where)
{
    if (gPressHandled)
        return true;
    // The tool may be replaced while it tracks; it lives until the press is done.
    GTool* tool = getTool();
    if (!tool && !hook_)
        return GView::onMouseDown(where);
    const PressGuard guard;
    if (tool)
        tool->retain();
    GManipulator* manipulator = createManipulator(tool, where);
    if (!manipulator && tool)
        manipulator = tool->mouseDown(this, where);
    if (!manipulator) {
        if (tool)
            tool->release();
        return GView::onMouseDown(where);
    }
    // Tracking or applying may drop the last outside reference to the viewer, whose members are
    // still used below.
    retain();
    tracking_ = true;
    GEditController* editor = getEditController();
    const bool bracketed = manipulator->getOptions() & GManipulator::kBracketed;
    if (bracketed && editor)
        editor->setManipulating(true);
    const bool tracked = manipulator->track();
    if (bracketed && editor)
        editor->setManipulating(false);
    // An abandoned track changes nothing. Otherwise the manipulator's handler has first claim,
    // then the viewer the manipulator names (a pane, perhaps, rather than this one), and last the
    // tool.
    if (tracked) {
        GViewer* target = manipulator->getView() ? manipulator->getView() : this;
        if (GManipulationHandler* handler = manipulator->getHandler())
            handler->apply(manipulator);
        else if (!target->applyManipulation(manipulator) && tool)
            tool->finishManipulation(manipulator);
    }
    manipulator->release();
    tracking_ = false;
    if (tool)
        tool->release();
    release();
    return true;
}

// Handles bare modifier keys, which carry no character. With Shift held, pressing Option gives
// Shift and Option; releasing Shift then leaves Option. A repeated key down changes no bit and
// ends with false.
bool GViewer::changeModifier(const UKeyCode& key, bool down)
{
    if (key.character != 0)
        return false;
    uint32_t bit = 0;
    switch (key.virtualKey) {
    case UKeyCode::kShiftKey: bit = UKeyCode::kShift; break;
    case UKeyCode::kCommandKey: bit = UKeyCode::kCommand; break;
    case UKeyCode::kOptionKey: bit = UKeyCode::kOption; break;
    default: return false;
    }
    GTool* tool = getTool();
    if (!tool)
        return false;
    const uint32_t before = tool->getModifiers();
    const uint32_t after = down ? (before | bit) : (before & ~bit);
    if (after == before)
        return false;
    tool->setModifiers(after);
    // The tool hears of a move at the present mouse position, so its feedback can follow the key
    // without the mouse moving.
    UPoint mouse;
    getMousePosition(mouse);
    tool->mouseMoved(mouse, true);
    return true;
}

bool GViewer::onKeyDown(const UKeyCode& key)
{
    // The answer is ignored, so the base class sees modifier keys as well.
    changeModifier(key, true);
    return GView::onKeyDown(key);
}

bool GViewer::onKeyUp(const UKeyCode& key)
{
    changeModifier(key, false);
    return GView::onKeyUp(key);
}

// Tells whether an "Edit" action can run now. A query without a proper action is answered with -1;
// other categories are left unhandled.
bool GViewer::handleMessage(FMessage* message)
{
    if (!message || !message->isID(kActionQuery))
        return false;
    CmObject* object = message->getObject("Action");
    if (!object || !object->isA("GAction")) {
        setMessageAnswer(message, -1);
        return true;
    }
    auto* action = static_cast<GAction*>(object);
    if (std::strcmp(action->getCategory().text(), "Edit") != 0)
        return false;
    const auto is = [action](const char* name) { return std::strcmp(action->getName().text(), name) == 0; };
    int32_t answer = 0;
    if (is("Select All")) {
        answer = getSelection() ? 1 : 0;
    } else if (is("Delete") || is("Cut") || is("Copy") || is("Select None")) {
        answer = selection_ && selection_->getSize() > 0 ? 1 : 0;
    } else if (is("Paste")) {
        answer = UClipboard::getClipboard().getItemCount() > 0 ? 1 : 0;
    }
    // An action that cannot run here is left unanswered rather than refused, so another handler
    // may still answer.
    if (answer == 0)
        return false;
    setMessageAnswer(message, answer);
    return true;
}

// Asked on entering and again on each move. A drag from this viewer is accepted at once; for
// others a single acceptable object is enough, even if the rest would be refused.
bool GViewer::canAcceptDrop(const UPoint& where, UDragPack* drag)
{
    if (!drag)
        return false;
    if (drag->isSource(this))
        return true;
    GSelection* selection = selectionIn(drag);
    if (!selection) {
        for (int32_t i = drag->getItemCount() - 1; i >= 0; --i) {
            CmObject* item = drag->getItemAs(i, "CmObject");
            if (item && acceptObject(where, item))
                return true;
        }
        return false;
    }
    GViewer* source = sourceViewerOf(selection);
    if (!source)
        return false;
    if (CmObject* standIn = source->getDragObject(selection)) {
        replaceItems(drag, {standIn});
        standIn->release();
        return acceptObject(where, standIn);
    }
    if (selection->getKind() != GSelection::kKindRange) {
        bool accepted = false;
        CmIterator* it = selection->newIterator();
        while (CmObject* object = it->next()) {
            if (acceptObject(where, object) || UConverter::getConverter().canConvert(object, "GModel")) {
                accepted = true;
                break;
            }
        }
        delete it;
        return accepted;
    }
    // A range does not list its objects; the source collects them from the range's bounds.
    // Conversion to GModel is not tried for these.
    URect bounds;
    CmLinkedList inside;
    if (!source->getSelectionRect(selection, bounds) || !source->collectObjectsInRect(bounds, inside))
        return false;
    CmIterator* it = inside.newIterator();
    bool accepted = false;
    while (CmObject* object = it->next()) {
        if (acceptObject(where, object)) {
            accepted = true;
            break;
        }
    }
    delete it;
    return accepted;
}

// Swaps the selection in a foreign package for the objects themselves, converted to GModel where a
// converter exists. Answers 0 for this viewer's own drag, an empty selection or one without a
// source viewer. Two models and one convertible object become three items, in selection order.
int32_t GViewer::takeDroppedObjects(UDragPack* drag)
{
    if (!drag || drag->isSource(this))
        return 0;
    GSelection* selection = selectionIn(drag);
    GViewer* source = sourceViewerOf(selection);
    if (!selection || selection->isEmpty() || !source)
        return 0;
    if (CmObject* standIn = source->getDragObject(selection)) {
        replaceItems(drag, {standIn});
        standIn->release();
        return 1;
    }
    std::vector<CmObject*> objects;
    std::vector<CmObject*> made;
    if (selection->getKind() != GSelection::kKindRange) {
        CmIterator* it = selection->newIterator();
        while (CmObject* object = it->next()) {
            if (!object->isA("GModel"))
                if (CmObject* converted = UConverter::getConverter().convert(object, "GModel")) {
                    made.push_back(converted);
                    object = converted;
                }
            objects.push_back(object);
        }
        delete it;
    } else {
        URect bounds;
        CmLinkedList inside;
        if (!source->getSelectionRect(selection, bounds) || !source->collectObjectsInRect(bounds, inside))
            return 1;
        CmIterator* it = inside.newIterator();
        while (CmObject* object = it->next())
            objects.push_back(object);
        delete it;
    }
    replaceItems(drag, objects);
    // The converted objects were held by these references alone until the package took its own.
    for (CmObject* object : made)
        object->release();
    return 1;
}

bool GViewer::onDragEnter(const UPoint& where, UDragPack* drag)
{
    CmStr text;
    URect size;
    // Tested in order, stopping at the first that holds. Such a drag gets tracking feedback and is
    // accepted without asking acceptObject; the others fall to canAcceptDrop.
    if (drag && (drag->isSource(this) || isDropTarget(where, drag, text) || getForeignDragSize(drag, size))) {
        if (GEditController* editor = getEditController())
            editor->setManipulating(true);
        // The package owns the tracker from here on.
        drag->setFeedback(new GDropFeedback(this, drag));
        return true;
    }
    return canAcceptDrop(where, drag);
}

bool GViewer::onDragOver(const UPoint& where, UDragPack* drag) { return canAcceptDrop(where, drag); }

bool GViewer::onDragLeave(const UPoint&, UDragPack*)
{
    if (GEditController* editor = getEditController())
        editor->setManipulating(false);
    return true;
}

bool GViewer::onDrop(const UPoint& where, UDragPack* drag)
{
    // The modifiers held at the moment of the drop choose between moving and copying.
    UController* controller = UController::getController();
    return dropOwnDrag(where, drag, controller ? controller->getModifiers() : 0) > 0;
}

// Answers 0 when nothing was done, 1 for a move and 2 for a duplicate. A drag from another source
// is refused.
int32_t GViewer::dropOwnDrag(const UPoint& where, UDragPack* drag, uint32_t modifiers)
{
    if (!drag || !drag->isSource(this))
        return 0;
    // The tracker measures the offset between the start point and the dragged outline's
    // left and top edges, and sets the outline to the selection's bounds.
    const GDropFeedback tracker(this, drag);
    const int32_t dx = tracker.getGrabOffset().x;
    const int32_t dy = tracker.getGrabOffset().y;
    UPoint start = drag->getStartPoint();
    globalToLocal(start);
    // Constraint keys are taken out first, so holding one does not prevent a copy. What remains
    // must equal a copy combination exactly; an additional key makes it a move.
    const uint32_t mods = modifiers & ~GSelectTool::getConstraintModifiers();
    const uint32_t copy = GSelectTool::getCopyModifiers();
    const uint32_t shared = GSelectTool::getSharedCopyModifiers();
    const bool duplicate = mods != 0 && (mods == copy || mods == shared);
    auto* action = new GAction("Edit", duplicate ? "Duplicate" : "Move");
    if (duplicate && mods == shared)
        action->addIntAttribute("LightCopy", 1);
    // Both points are the outline's left edge, not the mouse. A grab 20 inside the outline at x
    // 120, dropped at 170, gives origin 100 and destination 150. The vertical offset counts only
    // with kPlacesVertically.
    UPoint origin(start.x - dx, start.y);
    UPoint destination(where.x - dx, where.y);
    if (getViewerFlags() & kPlacesVertically) {
        origin.y -= dy;
        destination.y -= dy;
        if (destination.y < 0)
            destination.y = 0;
    }
    // Applied after the clamp at 0, so a horizontal drag keeps the origin's y exactly, even a
    // negative one.
    if (drag->getFlags() & UDragPack::kHorizontal)
        destination.y = origin.y;
    if (drag->getFlags() & UDragPack::kVertical)
        destination.x = origin.x;
    // Declared before the guard and therefore destroyed after it: the action loses its pointer to
    // this local while the rectangle still exists.
    URect packSize = drag->getDragRect();
    action->addAttribute("Origin", new UPoint(origin), true);
    action->addAttribute("Destination", new UPoint(destination), true);
    // Lives only for this call: the guard takes the attribute out on every way out.
    struct Attributes {
        GAction* action;
        ~Attributes()
        {
            action->removeAttribute("Origin");
            action->removeAttribute("Destination");
            action->removeAttribute("Pack Size");
            action->release();
        }
    } attributes{action};
    action->addAttribute("Pack Size", &packSize, false);
    FMessage message{uint32_t(kActionPerform)};
    message.setObject("Action", action, 0);
    // The call delivers the action before the guard strips it, so a receiver that keeps the action
    // must copy the points it needs.
    const int32_t answer = offerMessage(this, &message);
    if (answer < 1)
        return 0;
    return duplicate ? 2 : 1;
}

} // namespace lumetra
