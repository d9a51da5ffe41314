/*
 * Mutes or unmutes objects along two paths. A press on an object makes a PMuteManipulator, which
 * fixes the direction once and sends an action per object while the drag runs. A rubber band is a
 * GSelectManipulator instead, and its rectangle comes back to applyManipulation(), which sends one
 * action for the whole list. Both paths rewrite the view's object selection with notification
 * switched off, and must switch it on again before they return.
 */
#include "editors/tracklist/tools/PMuteTool.h"

#include <algorithm>
#include <vector>

#include "editors/tracklist/tools/EditToolSupport.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/UTranslator.h"
#include "framework/GAction.h"
#include "framework/GSelection.h"
#include "framework/editors/GViewer.h"
#include "model/MEvent.h"
#include "ui/windows/UCursor.h"

namespace lumetra {

namespace {

// The view's selection when it is an object selection, else none.
GSelection* objectSelection(GViewer* view)
{
    GSelection* selection = view ? view->getSelection() : nullptr;
    return selection && selection->getKind() == GSelection::kKindList ? selection : nullptr;
}

// The selection's address travels as a plain number, the form in which the manipulators take it.
// The view must not be null here.
uintptr_t contextOf(GViewer* view) { return reinterpret_cast<uintptr_t>(view->getSelection()); }

} // namespace

// --- PMuteTool -----------------------------------------------------------------------------

UCursor* PMuteTool::getCursor(const UPoint&) { return UCursor::getThemeCursor(kCursor); }

const char* PMuteTool::getTitle() const { return UTranslator::instance().translate("Mute"); }

GManipulator* PMuteTool::mouseDown(GViewer* viewer, const UPoint& where)
{
    if (!viewer)
        return nullptr;
    const bool band = edittools::isVariantActive(kModifierGroup, kBandMute) ||
                      edittools::isVariantActive(kModifierGroup, kBandUnmute);
    // A band needs a selection to work with; in a view without one, the held keys are ignored and
    // the press is treated as a plain one.
    if (band && viewer->getSelection())
        return new GSelectManipulator(viewer, where, contextOf(viewer));
    CmObject* object = viewer->getObjectAt(where);
    if (!object)
        return viewer->getSelection() ? new GSelectManipulator(viewer, where, contextOf(viewer)) : nullptr;
    auto* event = dynamic_cast<MEvent*>(object);
    // The object pressed decides the direction for the whole drag: a muted event gives unmuting,
    // while an unmuted event or an object that is no MEvent gives muting.
    const bool muting = !(event && event->isMuted());
    return new PMuteManipulator(viewer, where, contextOf(viewer), object, muting);
}

bool PMuteTool::applyManipulation(GManipulator* manipulator)
{
    // The class name is checked before the static_cast below; a manipulator of another class goes
    // to the base tool.
    if (!manipulator || !manipulator->isA("GSelectManipulator"))
        return GTool::applyManipulation(manipulator);
    GViewer* view = manipulator->getView();
    if (!view)
        return false;
    URect band;
    static_cast<GSelectManipulator*>(manipulator)->getRect(band);
    GSelection* selection = objectSelection(view);
    if (selection) {
        // Notification stays off while the selection is emptied and refilled, so listeners are not
        // called for the states in between.
        selection->setNotifying(false);
        view->hideSelection(selection);
        selection->removeAll();
    }
    // The action holds the list, so that a handler that keeps the action keeps it too.
    auto* found = new CmLinkedList;
    view->collectObjectsInRect(band, *found);
    // A band that touched nothing still leaves the old selection emptied. Notification and display
    // must be restored on this exit as well.
    if (found->isEmpty()) {
        found->release();
        if (selection) {
            selection->setNotifying(true);
            view->showSelection(selection);
        }
        return false;
    }
    if (selection)
        for (int32_t i = 0, n = found->getCount(); i < n; ++i)
            selection->add(found->at(i));
    // The keys are read when the band is applied, not when it was started, so the user can change
    // them during the drag. With neither variant active, the action goes out as "Mute Objects"
    // with "Toggle" set to 1.
    const bool mute = edittools::isVariantActive(kModifierGroup, kBandMute);
    const bool unmute = !mute && edittools::isVariantActive(kModifierGroup, kBandUnmute);
    auto* action = new GAction("Edit", unmute ? "Unmute Objects" : "Mute Objects");
    action->addAttribute("Objects", found, true);
    // The action keeps the list alive from here on; this gives up only the reference from new.
    found->release();
    if (!mute && !unmute)
        action->addIntAttribute("Toggle", 1);
    sendActionToView(view, action);
    action->release();
    if (selection) {
        selection->setNotifying(true);
        view->showSelection(selection);
    }
    return true;
}

// --- PMuteManipulator ----------------------------------------------------------------------

PMuteManipulator::PMuteManipulator(GViewer* view, const UPoint& point, uintptr_t selection, CmObject* object,
                                   bool muting)
    : GManipulator(view, point, selection), muting_(muting)
{
    getAttributes().setObject(kObjectAttribute, object, 0);
}

CmObject* PMuteManipulator::getObject() { return getAttributes().getObject(kObjectAttribute); }

void PMuteManipulator::change(CmObject* object)
{
    edittools::sendObjectAction(getView(), muting_ ? "Mute Objects" : "Unmute Objects", object);
}

// Changes the pressed object at once, then follows the pointer and changes what each new stretch
// touches. It returns false only when the view or the object is missing.
bool PMuteManipulator::track()
{
    GViewer* view = getView();
    CmObject* object = getObject();
    if (!view || !object)
        return false;
    GSelection* selection = objectSelection(view);
    if (selection) {
        selection->setNotifying(false);
        view->hideSelection(selection);
        selection->removeAll();
        view->showSelection(selection);
        selection->add(object);
        selection->setNotifying(true);
    }
    change(object);

    URect visible;
    view->getVisibleRect(visible);
    // The pressed object counts as already handled, because the first stretch starts on its pixel
    // and would find it again.
    std::vector<CmObject*> previousStep{object};
    UPoint previous = getStartPoint();
    UPoint mouse = previous;
    while (nextPass(mouse)) {
        const UPoint point = edittools::clipTo(mouse, visible);
        if (point == previous)
            continue;
        CmLinkedList found;
        view->collectObjectsInRect(edittools::spanOf(previous, point), found);
        std::vector<CmObject*> step;
        for (int32_t i = 0, n = found.getCount(); i < n; ++i) {
            CmObject* hit = found.at(i);
            // Neighbouring stretches share a point, so an object under it turns up in both. It
            // gets the action only if the stretch before did not contain it.
            if (std::find(previousStep.begin(), previousStep.end(), hit) == previousStep.end())
                change(hit);
            if (selection && !selection->contains(hit))
                selection->add(hit);
            step.push_back(hit);
        }
        // Only the latest stretch is remembered. An object that the pointer leaves and enters
        // again gets the action again, but in the same direction, since muting_ does not change.
        previousStep = std::move(step);
        previous = point;
    }
    return true;
}

void registerMuteToolClasses() { registerClass<PMuteTool>(GTool::classRecord(), &createDefaultInstance<PMuteTool>); }

bool startMuteTool()
{
    edittools::addModifierDefault(PMuteTool::kModifierGroup, PMuteTool::kBandMute, 1);
    edittools::addModifierDefault(PMuteTool::kModifierGroup, PMuteTool::kBandUnmute, 4);
    return true;
}

void registerMuteToolHooks() { static FInitializer start(&startMuteTool, "PMuteTool"); }

} // namespace lumetra
