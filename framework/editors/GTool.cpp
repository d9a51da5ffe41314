/*
 * Turns a mouse press in a viewer into a manipulator, or into null when the click is already dealt
 * with. The draw tool returns a direct drag at once. The select tool adjusts the viewer's
 * selection first, then chooses between a rubber band, a toggle, an open action and a
 * drag-and-drop that it runs to its end before returning. The modifier bits live in the global
 * pool and are looked up at each query, so a changed setting applies from the next press.
 */
#include "framework/editors/GTool.h"

#include <string_view>

#include "foundation/text/UTranslator.h"
#include "framework/GAction.h"
#include "framework/GCommand.h"
#include "framework/GCommandManager.h"
#include "framework/GSelection.h"
#include "framework/editors/GManipulator.h"
#include "framework/editors/GViewer.h"
#include "framework/preferences/GEditModifiers.h"
#include "ui/skin/UIDescription.h"
#include "ui/windows/UController.h"
#include "ui/windows/UCursor.h"
#include "ui/windows/UKeyCode.h"

namespace lumetra {

namespace {

uint32_t currentModifiers()
{
    UController* controller = UController::getController();
    return controller ? controller->getModifiers() : 0;
}

// The entry's bits, adding the entry when the group lacks it.
void setEntry(GEditModifiers& group, const char* name, uint32_t bits)
{
    // Searches by name, so an entry whose bits are 0 is found and overwritten instead of being
    // added a second time.
    for (int32_t i = 0; i < group.getCount(); ++i)
        if (std::string_view(group.getEntryName(i)) == name) {
            group.setEntryBits(i, int32_t(bits));
            return;
        }
    group.addEntry(name, int32_t(bits));
}

// The new group is filed in the pool before it is returned, so entries added by the caller are
// visible to later lookups.
GEditModifiers* findOrAddGroup(const char* name)
{
    GEditModifierPool& pool = GEditModifierPool::getGlobal();
    GEditModifiers* group = pool.findGroup(name);
    if (!group) {
        group = new GEditModifiers(name);
        pool.addGroup(group);
    }
    return group;
}

// The fallback applies only while the whole group is missing. A group that lacks the entry gives
// whatever getEntry() returns.
uint32_t dragBits(const char* entry, uint32_t missingGroup)
{
    const GEditModifiers* group = GEditModifierPool::getGlobal().findGroup(GSelectTool::kDragGroup);
    return group ? uint32_t(group->getEntry(entry)) : missingGroup;
}

} // namespace

// --- GTool ---------------------------------------------------------------------------------

GManipulator* GTool::mouseDown(GViewer*, const UPoint&) { return nullptr; }

// A null manipulator counts as not applied.
bool GTool::applyManipulation(GManipulator* manipulator) { return manipulator && manipulator->apply(); }

void GTool::mouseMoved(const UPoint&, bool) {}

UCursor* GTool::getCursor(const UPoint&) { return UCursor::getThemeCursor(0); }

UBitmap* findEditorBitmap(const char* name)
{
    UIDescription* description = UIDescription::getCurrent();
    return description ? description->findBitmap(name) : nullptr;
}

// --- GDrawTool -----------------------------------------------------------------------------

GManipulator* GDrawTool::mouseDown(GViewer* viewer, const UPoint& where)
{
    return new GDirectManipulator(viewer, where, 0, nullptr);
}

UCursor* GDrawTool::getCursor(const UPoint&) { return UCursor::getThemeCursor(kCursor); }

const char* GDrawTool::getTitle() const { return UTranslator::instance().translate("Draw"); }

// --- GDragModifierTest ---------------------------------------------------------------------

bool GDragModifierTest::isCopy(uint32_t modifiers)
{
    // The modifiers must equal one of the sets exactly, and a set of 0 never matches. With sets 2
    // and 3, modifiers of 3 copy but 6 do not.
    return (copy_ && copy_ == modifiers) || (sharedCopy_ && sharedCopy_ == modifiers);
}

bool GDragModifierTest::isConstrained(uint32_t modifiers) const
{
    // Unlike isCopy(), extra keys are allowed: with a constraint of 4, modifiers of 6 pass because
    // 6 & 4 is 4. A constraint of 0 never passes.
    return constraint_ && (modifiers & constraint_) == constraint_;
}

// --- GSelectTool ---------------------------------------------------------------------------

GSelectTool::GSelectTool(UView* view, bool option) : GTool(view)
{
    setFlags(kSelectTool | (option ? kNoMenuItem : 0));
}

const char* GSelectTool::getTitle() const { return UTranslator::instance().translate("Object Selection"); }

bool GSelectTool::setCursorState(int32_t state)
{
    if (state == cursorState_)
        return false;
    cursorState_ = state;
    return true;
}

UCursor* GSelectTool::getCursor(const UPoint&)
{
    return UCursor::getThemeCursor(cursorState_ == 2 ? 7 : cursorState_ == 1 ? 6 : 0);
}

void GSelectTool::mouseMoved(const UPoint&, bool inside)
{
    // Leaving the view resets the state; setCursorState() is not called while inside is true. The
    // cursor is set only if the state was not 0 already.
    if (inside || !setCursorState(0))
        return;
    if (UView* view = getView())
        view->setCursor(UCursor::getThemeCursor(0));
}

// Does nothing without a GViewer, a selection or an object. It also returns early when the object
// is selected and either alone or allowed to keep its companions.
void GSelectTool::select(CmObject* object, bool exclusive)
{
    UView* view = getView();
    GViewer* viewer = view && view->isA("GViewer") ? static_cast<GViewer*>(view) : nullptr;
    GSelection* selection = viewer ? viewer->getSelection() : nullptr;
    if (!selection || !object)
        return;
    const bool selected = selection->contains(object);
    if (selected && (!exclusive || selection->getCount() <= 1))
        return;
    // Notifications stay off while the selection is taken apart and rebuilt. The object is removed
    // first, so hideSelection() deals with the others only.
    selection->setNotifying(false);
    if (selected)
        selection->remove(object);
    viewer->hideSelection(selection);
    selection->removeAll();
    selection->add(object);
    selection->setNotifying(true);
    viewer->showSelection(selection);
}

GManipulator* GSelectTool::startRubberBand(GViewer* viewer, const UPoint& where, bool shift)
{
    GSelection* selection = viewer->getSelection();
    // With shift the selection stays and the rubber band starts from it; otherwise it is hidden
    // before it is emptied, while its objects are still known.
    if (!shift) {
        viewer->hideSelection(selection);
        selection->removeAll();
    }
    return new GSelectManipulator(viewer, where, reinterpret_cast<uintptr_t>(selection));
}

bool GSelectTool::runDrag(UDragPack* drag) { return drag->track() == 0; }

// The order matters: a miss starts a rubber band, shift without option toggles, and only then come
// double click and drag. Returns null without a selection and after a toggle.
GManipulator* GSelectTool::mouseDown(GViewer* viewer, const UPoint& where)
{
    GSelection* selection = viewer ? viewer->getSelection() : nullptr;
    if (!selection)
        return nullptr;
    UController* controller = UController::getController();
    const uint32_t modifiers = currentModifiers();
    const bool option = modifiers & UKeyCode::kOption;
    const bool shift = modifiers & UKeyCode::kShift;
    const bool command = modifiers & UKeyCode::kCommand;
    CmObject* object = viewer->getObjectAt(where);
    viewer->objectHit(object);
    if (!object)
        return startRubberBand(viewer, where, shift);

    if (shift && !option) {
        if (controller && controller->waitForDrag())
            return startRubberBand(viewer, where, true);
        if (selection->contains(object)) {
            selection->setNotifying(false);
            // The markers are hidden while the object still belongs to the selection;
            // showSelection() below then draws those that remain.
            viewer->hideSelection(selection);
            selection->remove(object);
            selection->setNotifying(true);
        } else {
            selection->add(object);
        }
        viewer->showSelection(selection);
        if (controller && controller->isDoubleClick()) {
            select(object, true);
            if (GCommand* pitch = GCommandManager::instance().findCommand("MIDI", "Pitch Selection"))
                pitch->execute(0);
        }
        return nullptr;
    }

    // Not exclusive, so that pressing one object of a multiple selection can drag them all. If no
    // drag follows, the exclusive select() further down reduces the selection to this object.
    select(object, false);
    if (!option && !command && controller && controller->isDoubleClick()) {
        auto* open = new GAction("Edit", "Open");
        // With several objects selected the action names none.
        if (selection->getCount() == 1)
            open->addAttribute("Object", object, false);
        const int32_t answer = sendActionToView(viewer, open);
        open->release();
        return new GNullManipulator(answer > 0);
    }
    if (controller && controller->waitForDrag()) {
        const bool grouped = GEditModifierPool::getGlobal().findGroup(kDragGroup) != nullptr;
        // Read again because the keys may have changed during waitForDrag(). One held constraint
        // bit is enough for the constrained flags, whereas isConstrained() needs them all.
        const uint32_t held = currentModifiers();
        const int32_t flags = grouped && held && (held & getConstraintModifiers()) ? kConstrainedDragFlags : kDragFlags;
        // The drag begins at the controller's mouse-down, the press that brought us here.
        auto* drag = new UDragPack(selection, viewer, flags);
        if (grouped)
            drag->setPolicy(
                new GDragModifierTest(getCopyModifiers(), getSharedCopyModifiers(), getConstraintModifiers()));
        URect outline;
        if (viewer->getSelectionRect(selection, outline))
            drag->setDragRect(outline);
        drag->setGrabbedObject(object);
        // The result is not used: the press counts as handled whether or not a target took the
        // drop.
        runDrag(drag);
        drag->release();
    } else {
        select(object, true);
    }
    return new GNullManipulator(true);
}

// Overwrites existing bits, so a later call replaces the earlier settings.
void GSelectTool::registerDragModifiers(uint32_t copy, uint32_t sharedCopy, uint32_t constraint)
{
    GEditModifiers* group = findOrAddGroup(kDragGroup);
    setEntry(*group, "Copy", copy);
    setEntry(*group, "Shared Copy", sharedCopy);
    setEntry(*group, "Constraint Direction", constraint);
}

void GSelectTool::addModifier(const char* name, uint32_t bits) { setEntry(*findOrAddGroup(kToolGroup), name, bits); }

// Needs exactly these keys: an entry of 2 is not held when the modifiers are 6. A missing group or
// an entry of 0 gives false.
bool GSelectTool::isModifierHeld(const char* name)
{
    const GEditModifiers* group = GEditModifierPool::getGlobal().findGroup(kToolGroup);
    const uint32_t bits = group ? uint32_t(group->getEntry(name)) : 0;
    return bits && currentModifiers() == bits;
}

uint32_t GSelectTool::getCopyModifiers() { return dragBits("Copy", 2); }
uint32_t GSelectTool::getSharedCopyModifiers() { return dragBits("Shared Copy", 3); }
uint32_t GSelectTool::getConstraintModifiers() { return dragBits("Constraint Direction", 4); }

// Builds a temporary test from the current bits, so this answer follows the same rule as the drag
// itself.
bool GSelectTool::isCopyKey(uint32_t modifiers)
{
    return GDragModifierTest(getCopyModifiers(), getSharedCopyModifiers(), getConstraintModifiers()).isCopy(modifiers);
}

bool GSelectTool::isConstraintKey(uint32_t modifiers)
{
    return GDragModifierTest(getCopyModifiers(), getSharedCopyModifiers(), getConstraintModifiers())
        .isConstrained(modifiers);
}

} // namespace lumetra
