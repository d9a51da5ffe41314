/*
 * Gives the base controller's empty answers and finds a track's controller through a checked cast.
 */
#include "editors/tracklist/rows/MEventController.h"

#include "foundation/object/FClass.h"
#include "model/MEvent.h"

namespace lumetra {

UValue* MEventController::findValue(const char*) { return nullptr; }

void MEventController::forgetView(UView*) {}

MEventController* MEventController::of(MEvent* track)
{
    if (!track || !track->hasController())
        return nullptr;
    CmObject* controller = track->getController();
    // The attribute can hold another kind of object, so the class is tested before the cast; a
    // mismatch gives null.
    return controller && controller->isA("MEventController") ? static_cast<MEventController*>(controller) : nullptr;
}

void registerEventControllerClasses() { registerClass<MEventController>(FShared::classRecord(), nullptr); }

} // namespace lumetra
