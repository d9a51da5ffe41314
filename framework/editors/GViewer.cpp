#include "framework/editors/GViewer.h"

#include "framework/GSelection.h"
#include "framework/editors/GEditController.h"
#include "framework/editors/GEditUnitController.h"
#include "framework/editors/GManipulator.h"
#include "framework/editors/GTool.h"
#include "ui/windows/UController.h"
#include "ui/windows/UCursor.h"

namespace lumetra {

GViewer::~GViewer()
{
    // The unit would route to a dead viewer.
    if (controller_)
        controller_->removeSubController(this);
    if (tool_)
        tool_->release();
    if (selection_)
        selection_->release();
}

void GViewer::setTool(GTool* tool)
{
    // The caller's reference on the tool the viewer holds already is given back.
    if (tool && tool == tool_) {
        tool->release();
        return;
    }
    if (tool_)
        tool_->release();
    tool_ = tool;
    if (!tool_)
        return;
    tool_->setView(this);
    const int32_t kinds = tool_->getSelectionKinds();
    if (kinds && selection_ && !(kinds & selection_->getKind())) {
        hideSelection(selection_);
        selection_->removeAll();
        selection_->release();
        selection_ = createSelection();
    }
}

GSelection* GViewer::getSelection()
{
    if (!selection_)
        selection_ = createSelection();
    return selection_;
}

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
bool GViewer::applyManipulation(GManipulator*) { return false; }

void GViewer::onAttached(UView* parent)
{
    GView::onAttached(parent);
    if (controller_ || !isShown())
        return;
    for (UView* view = getParent(); view; view = view->getParent()) {
        GEditUnitController* unit = nullptr;
        if (view->isA("GViewer"))
            unit = static_cast<GViewer*>(view)->getController();
        else if (view->isA("GEditFrame"))
            unit = static_cast<GEditFrame*>(view)->getUnit();
        if (unit) {
            unit->addSubController(this);
            return;
        }
    }
}

bool GViewer::onMouseEnter(const UPoint& where)
{
    if (tool_) {
        UController* controller = UController::getController();
        tool_->setModifiers(controller ? controller->getModifiers() : 0);
        setCursor(tool_->getCursor(where));
    }
    return GView::onMouseEnter(where);
}

bool GViewer::onMouseMove(const UPoint& where)
{
    if (tool_)
        tool_->mouseMoved(where, true);
    return GView::onMouseMove(where);
}

bool GViewer::onMouseLeave(const UPoint& where)
{
    if (tool_) {
        tool_->setModifiers(0);
        tool_->mouseMoved(where, false);
    }
    return GView::onMouseLeave(where);
}

bool GViewer::onMouseDown(const UPoint& where)
{
    if (tracking_)
        return true;
    GManipulator* manipulator = hook_ ? hook_->createManipulator(this, where) : nullptr;
    // The tool may be replaced while it tracks; it lives until the press is done.
    GTool* tool = tool_;
    if (tool)
        tool->retain();
    if (!manipulator && tool)
        manipulator = tool->mouseDown(this, where);
    if (!manipulator) {
        if (tool)
            tool->release();
        return GView::onMouseDown(where);
    }
    retain();
    tracking_ = true;
    GEditController* editor = controller_ ? controller_->getController() : nullptr;
    const bool bracketed = manipulator->getOptions() & GManipulator::kBracketed;
    if (bracketed && editor)
        editor->setManipulating(true);
    const bool tracked = manipulator->track();
    if (bracketed && editor)
        editor->setManipulating(false);
    if (tracked) {
        if (GManipulationHandler* handler = manipulator->getHandler())
            handler->apply(manipulator);
        else if (!applyManipulation(manipulator) && tool)
            tool->applyManipulation(manipulator);
    }
    manipulator->release();
    tracking_ = false;
    if (tool)
        tool->release();
    release();
    return true;
}

} // namespace lumetra
