/*
 * Shows a marker's fields in the info line and turns edits of its ID into commands. The name and
 * the placement fields are left to MPartController, which gets its tags from kMarkerTags; this
 * class adds the ID value and decides which fields a marker has. findValue() creates the ID value
 * on first request, refresh() copies the model into it, and update() sends the user's change to
 * editId(). Whatever the sender, if it is not the ID value, update() passes it on to the base.
 */
#include "project/trackpanels/MMarkerEventController.h"

#include "editors/eventframework/TTimeControl.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/UTranslator.h"
#include "model/MMarkerEvent.h"
#include "model/MRoot.h"
#include "model/PMarkerDevice.h"
#include "editors/eventframework/EventControllerSupport.h"
#include "transport/values/TTimeValue.h"
#include "ui/controls/UTextDisplay.h"
#include "ui/controls/UTextEdit.h"
#include "ui/controls/UValue.h"
#include "ui/controls/UValueBox.h"

namespace lumetra {

using namespace eventcontrols;

namespace {

// A marker has no offset, mute or lock fields: tag 0 leaves them out.
constexpr MPlacementTags kMarkerTags{MMarkerEventController::kNameTag,
                                     MMarkerEventController::kStartTag,
                                     MMarkerEventController::kEndTag,
                                     MMarkerEventController::kLengthTag,
                                     0,
                                     0,
                                     0,
                                     MPartController::kAllTag,
                                     "Rename Marker"};

constexpr uint32_t kMarkerStyle = 0x2;
constexpr uint32_t kMarkerBoxStyle = 0x5002;

} // namespace

MMarkerEventController::MMarkerEventController() : MPartController(nullptr, nullptr, kMarkerTags) {}

MMarkerEventController::MMarkerEventController(MEvent* event, MContext* context)
    : MPartController(event, context, kMarkerTags)
{
}

// The other values come from the base's findValue() and are left to the base.
MMarkerEventController::~MMarkerEventController() { drop(id_); }

CmObject* MMarkerEventController::createForEvent(CmObject* object)
{
    if (!object || !object->isA("MMarkerEvent"))
        return nullptr;
    // No context is known at this point. Until one is set, update() answers an ID edit by
    // restoring the old number.
    return new MMarkerEventController(static_cast<MEvent*>(object), nullptr);
}

// Null also when the event is of another class, so callers have to test the result.
MMarkerEvent* MMarkerEventController::getMarker() const
{
    MEvent* event = getEvent();
    return event && event->isA("MMarkerEvent") ? static_cast<MMarkerEvent*>(event) : nullptr;
}

// Decides both the number of fields and whether "end" and "length" exist. Without a marker it is
// false, which leaves the three fields of a point marker.
bool MMarkerEventController::hasRange() const
{
    MMarkerEvent* marker = getMarker();
    return marker && !marker->isPointEvent();
}

UValue* MMarkerEventController::findValue(const char* name)
{
    if (named(name, "id")) {
        if (!id_) {
            // The member is assigned before refresh() is called, because refresh() skips a null
            // id_ and the new value would stay unfilled.
            id_ = owned(new UIntValue(kLowestId, kHighestId), this, kIdTag);
            refresh(kIdTag);
        }
        return id_;
    }
    // For a point marker "end" and "length" give null, although their tags are passed to the base.
    if (named(name, "name") || named(name, "start") || ((named(name, "end") || named(name, "length")) && hasRange()))
        return MPartController::findValue(name);
    return nullptr;
}

int32_t MMarkerEventController::getInfoCount() { return hasRange() ? 5 : 3; }

const char* MMarkerEventController::getInfoTitle(int32_t index)
{
    static const char* const titles[5] = {"Name", "ID", "Start Position", "End", "Length"};
    // The limit is the current count, not the size of the table: index 3 is "End" for a marker
    // with a range and null for a point marker.
    return index >= 0 && index < getInfoCount() ? tr(titles[index]) : nullptr;
}

UView* MMarkerEventController::createInfoControl(int32_t index)
{
    // This test also guards the cases below: indexes 3 and 4 get through only when hasRange() is
    // true, and only then does findValue() return an end and a length.
    if (index < 0 || index >= getInfoCount())
        return nullptr;
    MMarkerEvent* marker = getMarker();
    switch (index) {
    case 0:
    case 1: {
        UValue* value = findValue(index == 0 ? "name" : "id");
        // A marker that may not be removed keeps its name and ID.
        if (marker && marker->canRemove())
            return new UTextEdit(kControlFrame, kMarkerStyle, value, nullptr, 0);
        return new UTextDisplay(kControlFrame, kMarkerStyle, value, nullptr, 0);
    }
    case 2:
        return new TTimeControl(kControlFrame, kMarkerStyle, static_cast<TTimeValue*>(findValue("start")), nullptr, 0);
    case 3:
        return new TTimeControl(kControlFrame, kMarkerStyle, static_cast<TTimeValue*>(findValue("end")), nullptr, 0);
    default:
        return new UValueBox(kControlFrame, kMarkerBoxStyle, findValue("length"), nullptr, 0);
    }
}

void MMarkerEventController::refresh(int32_t tag)
{
    MPartController::refresh(tag);
    MMarkerEvent* marker = getMarker();
    if (id_ && (tag == kAllTag || tag == kIdTag)) {
        // Without a marker the last number stays visible, but the value is disabled, as it is on a
        // locked track.
        if (marker)
            id_->setValue(marker->getID());
        id_->setEnabled(marker && !isTrackLocked());
    }
}

// Called only from update(), which has made sure that there is a marker and a context and that id_
// was the sender.
void MMarkerEventController::editId()
{
    MMarkerEvent* marker = getMarker();
    PMarkerDevice* device = getRoot() ? getRoot()->getMarkerDevice() : nullptr;
    // Entering the marker's present ID, say 7 over 7, makes no command and so no step named "Set
    // ID"; the field is just written again.
    if (!device || id_->getValue() == marker->getID()) {
        refresh(kIdTag);
        return;
    }
    auto* command = new MMarkerIdCommand(marker, device, id_->getValue());
    // This extra reference keeps the command readable after perform(), for the kChanged test
    // below; the release() at the end gives it back.
    command->retain();
    perform(command, "Set ID");
    // Refused: the ID belongs to a marker that may not be removed.
    if (!command->hasFlag(MCommand::kChanged))
        refresh(kIdTag);
    command->release();
}

void MMarkerEventController::update(CmObject* sender, int32_t hint)
{
    if (!sender || sender != id_) {
        MPartController::update(sender, hint);
        return;
    }
    if (!getMarker() || !getContext()) {
        refresh(kIdTag);
        return;
    }
    editId();
}

namespace {

bool registerMarkerEventControllerComponent()
{
    FComponentManager::registerComponent(MEventController::kCategory, "MMarkerEvent", 1,
                                         &MMarkerEventController::createForEvent);
    return true;
}

} // namespace

void registerMarkerEventControllerClasses()
{
    registerClass<MMarkerEventController>(MPartController::classRecord(),
                                          &createDefaultInstance<MMarkerEventController>);
    // A function-local static is built on the first call only, so the component is not handed to a
    // second initializer if this runs again.
    static FInitializer start(&registerMarkerEventControllerComponent, "MMarkerEventController");
}

} // namespace lumetra
