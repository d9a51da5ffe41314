/*
 * Puts a video event's placement fields and its lock on the info line. Registration hands the
 * component manager a factory that wraps an MVideoEvent in a controller and turns other objects
 * away. The info line asks for a title and a control by index; the control takes its value from
 * findValue, which leaves the making of values to the part controller. The lock value is also
 * remembered here, so that refresh can enable it again after the part controller's own refresh.
 */
#include "project/trackpanels/MVideoEventController.h"

#include "editors/eventframework/EventControllerSupport.h"
#include "editors/eventframework/TTimeControl.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/UTranslator.h"
#include "model/MEvent.h"
#include "transport/values/TTimeValue.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/UValue.h"
#include "ui/controls/UValueBox.h"

namespace lumetra {

using namespace eventcontrols;

namespace {

// The tags are matched by position, so their order here has to stay that of MPlacementTags.
constexpr MPlacementTags kVideoTags{MVideoEventController::kNameTag,
                                    MVideoEventController::kStartTag,
                                    MVideoEventController::kEndTag,
                                    MVideoEventController::kLengthTag,
                                    MVideoEventController::kOffsetTag,
                                    MVideoEventController::kUnusedMutedTag,
                                    MVideoEventController::kLockedTag,
                                    MVideoEventController::kAllTag,
                                    "Rename Video Event"};

bool registerVideoEventControllerComponent()
{
    FComponentManager::registerComponent(MEventController::kCategory, "MVideoEvent", 1,
                                         &MVideoEventController::createForEvent);
    return true;
}

} // namespace

MVideoEventController::MVideoEventController() : MPartController(nullptr, nullptr, kVideoTags) {}

MVideoEventController::MVideoEventController(MEvent* event, MContext* context)
    : MPartController(event, context, kVideoTags)
{
}

CmObject* MVideoEventController::createForEvent(CmObject* object)
{
    if (!object || !object->isA("MVideoEvent"))
        return nullptr;
    return new MVideoEventController(static_cast<MEvent*>(object), nullptr);
}

UValue* MVideoEventController::findValue(const char* name)
{
    if (named(name, "locked")) {
        locked_ = MPartController::findValue(name);
        // Run at once, so that a lock asked for on a locked track is already enabled when its
        // control receives it.
        refresh(kLockedTag);
        return locked_;
    }
    for (const char* field : {"name", "start", "end", "length", "offset"})
        if (named(name, field))
            return MPartController::findValue(name);
    return nullptr;
}

void MVideoEventController::refresh(int32_t tag)
{
    // The base goes first: if it ran last, it could disable the lock again. Until the lock has
    // been asked for, locked_ is null and there is nothing to enable.
    MPartController::refresh(tag);
    if (locked_ && (tag == kAllTag || tag == kLockedTag))
        locked_->setEnabled(true);
}

const char* MVideoEventController::getInfoTitle(int32_t index)
{
    // The order is that of the cases in createInfoControl: index 3 is "Offset" here and the offset
    // box there, while 5 or -1 gives null in both.
    static const char* const titles[kFieldCount] = {"Start Position", "End", "Length", "Offset", "Lock"};
    return index >= 0 && index < kFieldCount ? tr(titles[index]) : nullptr;
}

UView* MVideoEventController::createInfoControl(int32_t index)
{
    // The cast is unchecked: "start" and "end" have to be TTimeValue objects, which is why the
    // other fields do not go through it.
    auto time = [this](const char* name) { return static_cast<TTimeValue*>(findValue(name)); };
    switch (index) {
    case 0:
        return new TTimeControl(kControlFrame, kTimeStyle, time("start"), nullptr, 0);
    case 1:
        return new TTimeControl(kControlFrame, kTimeStyle, time("end"), nullptr, 0);
    case 2:
        return new UValueBox(kControlFrame, kBoxStyle, findValue("length"), nullptr, 0);
    case 3:
        return new UValueBox(kControlFrame, kBoxStyle, findValue("offset"), nullptr, 0);
    case 4:
        return new UOptionMenu(kControlFrame, kMenuStyle, findValue("locked"), nullptr, 0);
    default:
        return nullptr;
    }
}

void registerVideoEventControllerClasses()
{
    registerClass<MVideoEventController>(MPartController::classRecord(),
                                         &createDefaultInstance<MVideoEventController>);
    // A function-local static, so calling this function again does not construct a second
    // initializer.
    static FInitializer start(&registerVideoEventControllerComponent, "MVideoEventController");
}

} // namespace lumetra
