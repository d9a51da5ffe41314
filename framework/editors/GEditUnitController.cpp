/*
 * Keeps a unit, its frame and its viewers linked, though it deletes none of them: unit and frame
 * each clear the other's pointer when they go, and a dying unit detaches its viewers. Messages
 * enter through the unit's handleMessage, which has route offer them to the viewers and stores the
 * answer in the message. Messages, tools and updates go out over a copy of the viewer list, since
 * a viewer may change that list meanwhile. A press travels the other way, from the frame to the
 * unit to the controller.
 */
#include "framework/editors/GEditUnitController.h"

#include <algorithm>
#include <cstring>

#include "foundation/messaging/FMessage.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/text/CmStr.h"
#include "framework/GAction.h"
#include "framework/editors/GEditController.h"
#include "framework/editors/GTool.h"
#include "framework/editors/GViewer.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

namespace {

bool isDecisive(int32_t answer) { return answer == 1 || answer == -1; }

} // namespace

// --- GEditUnitController -------------------------------------------------------------------

GEditUnitController::GEditUnitController(const GEditUnitController& other)
    : FShared(other), UDescriptionClient(other), controller_(other.controller_), frame_(other.frame_),
      viewers_(other.viewers_)
{
}

GEditUnitController::~GEditUnitController()
{
    // A window may outlive its owner's units: its frame must not point back here.
    if (frame_ && frame_->isA("GEditFrame"))
        static_cast<GEditFrame*>(frame_)->forgetUnit(this);
    // The viewers outlive the unit (their frame owns them): none may point back here.
    std::vector<GViewer*> viewers;
    // The list is emptied first, so a call back into removeSubController finds nothing and cannot
    // disturb the loop. The owner check matters after a copy: the copy lists the same viewers, but
    // they still name the original as their controller.
    viewers.swap(viewers_);
    for (GViewer* viewer : viewers)
        if (viewer->getController() == this)
            viewer->setController(nullptr);
}

UView* GEditUnitController::createView(const URect&) { return nullptr; }
bool GEditUnitController::getMinimumSize(int32_t&, int32_t&) { return false; }
UView* GEditUnitController::createToolBar(const URect&) { return nullptr; }
bool GEditUnitController::getTitle(CmStr&) { return false; }
bool GEditUnitController::getContentTitle(CmStr&) { return false; }

bool GEditUnitController::getSettingsName(CmStr& name, int32_t& version)
{
    name = getClassName();
    version = 0;
    return true;
}

void GEditUnitController::setActive(bool)
{
    CmStr title;
    // The base getTitle answers false, so only a unit that overrides it renames the window.
    if (getTitle(title) && controller_)
        if (UWindow* window = controller_->getWindow())
            window->setName(title.text());
}

void GEditUnitController::activate()
{
    if (controller_)
        controller_->activateUnit(this);
}

bool GEditUnitController::isActiveUnit() const { return controller_ && controller_->getActiveUnit() == this; }

void GEditUnitController::windowActivated(bool) {}

void GEditUnitController::addSubController(GViewer* viewer)
{
    // A viewer listed twice would get messages, tools and updates twice.
    if (!viewer || std::find(viewers_.begin(), viewers_.end(), viewer) != viewers_.end())
        return;
    viewers_.push_back(viewer);
    viewer->setController(this);
}

bool GEditUnitController::removeSubController(GViewer* viewer)
{
    const auto it = std::find(viewers_.begin(), viewers_.end(), viewer);
    if (it == viewers_.end())
        return false;
    viewers_.erase(it);
    viewer->setController(nullptr);
    return true;
}

GViewer* GEditUnitController::getSubController(int32_t index) const
{
    return index >= 0 && index < countSubControllers() ? viewers_[size_t(index)] : nullptr;
}

GViewer* GEditUnitController::getFocusView() const
{
    // The first viewer, in list order, that could take the focus; it need not be the one that has
    // it.
    for (GViewer* viewer : viewers_)
        if (viewer->canTakeFocus())
            return viewer;
    return nullptr;
}

bool GEditUnitController::redraw()
{
    for (GViewer* viewer : viewers_)
        viewer->invalidateAll();
    return true;
}

bool GEditUnitController::setTool(GTool* tool)
{
    // A copy of the list: a viewer's new tool may add or remove viewers.
    const std::vector<GViewer*> viewers = viewers_;
    for (GViewer* viewer : viewers) {
        // A hidden viewer is passed over and keeps the tool it has, also when a null tool clears
        // the visible ones.
        if (!(viewer->getFlags() & UView::kVisible))
            continue;
        viewer->setTool(tool ? static_cast<GTool*>(tool->clone()) : nullptr);
    }
    return true;
}

FDefaults* GEditUnitController::getSettings()
{
    CmStr name;
    int32_t version = 0;
    if (!getSettingsName(name, version))
        return nullptr;
    return FDefaultPool::getSection(name.text(), version, true);
}

UWindow* GEditUnitController::getWindow() const
{
    // The frame's own window wins; the controller's serves while there is no frame or the frame is
    // in no window.
    if (frame_ && frame_->isInWindow())
        if (UWindow* window = frame_->getWindow())
            return window;
    return controller_ ? controller_->getWindow() : nullptr;
}

bool GEditUnitController::parseNavigation(const char* name, uint8_t& key, bool& extend)
{
    struct Entry {
        const char* name;
        uint8_t key;
        bool extend;
    };
    static constexpr Entry table[] = {
        {"Left", 11, false}, {"Add Left", 11, true}, {"Up", 12, false},   {"Add Up", 12, true},
        {"Right", 13, false}, {"Add Right", 13, true}, {"Down", 14, false}, {"Add Down", 14, true},
    };
    // Reset before the checks, so a failed lookup leaves extend false. The match is exact: "Add
    // Up" gives 12 and true, "add up" fails.
    extend = false;
    if (!name)
        return false;
    for (const Entry& entry : table)
        if (std::strcmp(entry.name, name) == 0) {
            key = entry.key;
            extend = entry.extend;
            return true;
        }
    return false;
}

void GEditUnitController::update(CmObject* sender, int32_t hint)
{
    const std::vector<GViewer*> viewers = viewers_;
    for (GViewer* viewer : viewers)
        viewer->update(sender, hint);
}

int32_t GEditUnitController::route(FMessage* message)
{
    // Context-menu requests answer 0 here; the frame's handleMessage uses them to activate the
    // unit.
    if (!message || message->isID(kContextMenu) || viewers_.empty())
        return 0;
    const std::vector<GViewer*> viewers = viewers_;
    GViewer* focused = nullptr;
    int32_t answer = 0;
    for (GViewer* viewer : viewers)
        if (viewer->isFocus()) {
            answer = offerMessage(viewer, message);
            if (isDecisive(answer))
                return answer;
            focused = viewer;
        }
    // Then the rest, in list order. A 2 stands: later viewers are still offered the message, but
    // their answers are dropped. With answers 0, 2, 1 the third viewer sees the message and the
    // result is 2; with 0, 1, 2 the second viewer ends the routing with 1.
    for (GViewer* viewer : viewers) {
        if (viewer == focused)
            continue;
        const int32_t next = offerMessage(viewer, message);
        if (answer == 2)
            continue;
        answer = next;
        if (isDecisive(answer))
            return answer;
    }
    return answer;
}

bool GEditUnitController::handleMessage(FMessage* message)
{
    const int32_t answer = route(message);
    setMessageAnswer(message, answer);
    // A refusal (-1) also returns true; the exact answer is in the message.
    return answer != 0;
}

// --- GEditFrame ----------------------------------------------------------------------------

GEditFrame::GEditFrame(const URect& frame, GEditUnitController* unit) : UView(frame, nullptr), unit_(unit)
{
    if (unit_)
        unit_->setFrame(this);
}

GEditFrame::~GEditFrame()
{
    // Another frame may have taken the unit over since, and that link must stay.
    if (unit_ && unit_->getFrame() == this)
        unit_->setFrame(nullptr);
}

GEditController* GEditFrame::getEditController() const { return unit_ ? unit_->getController() : nullptr; }

GViewer* GEditFrame::findViewUnderMouse() const
{
    if (!unit_)
        return nullptr;
    // The mouse is read again for each viewer because the position comes in that viewer's own
    // coordinates.
    for (int32_t i = 0; i < unit_->countSubControllers(); ++i) {
        GViewer* viewer = unit_->getSubController(i);
        UPoint mouse;
        viewer->getMousePosition(mouse);
        URect visible;
        if (viewer->getVisibleRect(visible) && mouse.isInside(visible))
            return viewer;
    }
    return nullptr;
}

bool GEditFrame::onMouseDown(const UPoint& where)
{
    // The unit is activated before the base class acts on the press.
    if (unit_)
        unit_->activate();
    return UView::onMouseDown(where);
}

bool GEditFrame::handleMessage(FMessage* message)
{
    if (message && message->isID(kContextMenu) && unit_)
        unit_->activate();
    return UView::handleMessage(message);
}

} // namespace lumetra
