/*
 * Answers the track list's window and input questions by looking up the shared messenger, desktop,
 * studio and controller at call time, so the object keeps no state of its own. Views and windows
 * arrive as plain CmObject pointers and are checked for their type before use; a null or an object
 * of another kind leads to a null, a false or no action. deferUpdates and restoreUpdates belong
 * together: the value the first returns must be handed to the second.
 */
#include "project/window/PTrackListWindowHooks.h"

#include "devices/core/PStudio.h"
#include "editors/eventframework/MEventController.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "model/MTrackEvent.h"
#include "platform/ui/Events.h"
#include "ui/controls/UCommonDialog.h"
#include "ui/controls/UScrollView.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UView.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

namespace {

UView* asView(CmObject* object) { return object && object->isA("UView") ? static_cast<UView*>(object) : nullptr; }

// The search starts with the given view itself, so a caller that wants only an enclosing scroll
// view passes the parent.
UScrollView* scrollViewAround(UView* view)
{
    for (UView* at = view; at; at = at->getParent())
        if (at->isA("UScrollView"))
            return static_cast<UScrollView*>(at);
    return nullptr;
}

} // namespace

void PTrackListWindowHooks::announceSelection(FMessage* message)
{
    FMessenger* messenger = FMessenger::getMessenger();
    UDesktop* desktop = UDesktop::getDesktop();
    if (!message || !messenger || !desktop)
        return;
    // The list's message is its own: the desktop gets one that keeps the project alive
    // until it is delivered.
    auto* posted = new FMessage("Selection Changed");
    posted->setObject("Model", message->getObject("Model"), 2);
    posted->setObject("Initiator", message->getObject("Initiator"), 0);
    messenger->post(desktop, posted);
}

UValue* PTrackListWindowHooks::getSoloValue(MTrackEvent* track)
{
    MEventController* controller = MEventController::of(track);
    return controller ? controller->findValue("solo") : nullptr;
}

bool PTrackListWindowHooks::isSoloActive()
{
    PStudio* studio = PStudio::getStudio();
    return studio && studio->isSoloActive();
}

bool PTrackListWindowHooks::isShiftDown()
{
    // These are the modifiers the controller last recorded, not a fresh look at the keyboard.
    UController* controller = UController::getController();
    return controller && (controller->getLastModifiers() & ui::kShift);
}

bool PTrackListWindowHooks::isTrackControls(CmObject* view) { return view && view->isA("PTrackControls"); }

void PTrackListWindowHooks::invalidate(CmObject* view)
{
    if (UView* shown = asView(view)) {
        // A row's controls draw their selection frame over their whole frame, which can
        // stand wider than their bounds: the parent redraws all of it, or a deselected row
        // would keep the frame's edge.
        URect all;
        shown->getFrameExtent(all);
        if (UView* parent = shown->getParent()) {
            // The extent is in the view's own coordinates and the parent needs its own: an extent
            // starting at -2 in a view placed at left 10 becomes 8.
            all.offset(shown->getFrame().left, shown->getFrame().top);
            parent->invalidate(all);
        } else {
            shown->invalidate(all);
        }
    }
}

// Only a result of exactly 1 counts as taken; other results read as a refusal.
bool PTrackListWindowHooks::offer(CmObject* receiver, FMessage* message) { return offerMessage(receiver, message) == 1; }

// On false, top and height are left untouched. The height is that of the scroll view's client
// area, not of the visible part of the view.
bool PTrackListWindowHooks::getRowArea(CmObject* view, int32_t& top, int32_t& height)
{
    UView* shown = asView(view);
    UScrollView* scroll = scrollViewAround(shown ? shown->getParent() : nullptr);
    if (!shown || !scroll)
        return false;
    URect visible;
    // With no visible part to report, the view's whole local rectangle supplies the top.
    if (!shown->getVisibleRect(visible))
        shown->getLocalRect(visible);
    top = visible.top;
    height = scroll->getClientRect().getHeight();
    return true;
}

CmObject* PTrackListWindowHooks::getWindow(CmObject* view)
{
    UView* shown = asView(view);
    return shown ? shown->getWindow() : nullptr;
}

// Returns the state found, so that deferrals can nest: an inner pair gets true, and its restore
// leaves the window deferred.
bool PTrackListWindowHooks::deferUpdates(CmObject* window)
{
    auto* shown = dynamic_cast<UWindow*>(window);
    if (!shown)
        return false;
    const bool was = shown->isUpdateDeferred();
    shown->setUpdateDeferred(true);
    return was;
}

void PTrackListWindowHooks::restoreUpdates(CmObject* window, bool wasDeferred, bool redraw)
{
    auto* shown = dynamic_cast<UWindow*>(window);
    if (!shown)
        return;
    shown->setUpdateDeferred(wasDeferred);
    // Only the outermost restore redraws, since an inner one still has the deferral of its caller
    // in force.
    if (redraw && !wasDeferred)
        shown->handleUpdateEvent();
}

bool PTrackListWindowHooks::askNumber(const char* title, const char* label, int32_t initial, int32_t min, int32_t max,
                                      int32_t& number)
{
    return UCommonDialog::askNumber(title, label, initial, min, max, number);
}

void registerTrackListWindowHooks()
{
    // The static instance lives until the program ends, so the pointer the track list holds stays
    // valid, and a repeated call installs the same object.
    static PTrackListWindowHooks hooks;
    PTrackList::setHooks(&hooks);
}

} // namespace lumetra
