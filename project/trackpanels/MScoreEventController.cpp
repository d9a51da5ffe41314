/*
 * Shows a score event's start, type and voice in the info line and turns edits of start and voice
 * into commands. findValue makes the values on demand, and refresh fills those that exist from the
 * event. Both model changes and edits arrive at update: the first only refresh the fields, the
 * second become a command if the entry differs from the event. The type is plain text without an
 * owner, so it takes no part in that exchange.
 */
#include "project/trackpanels/MScoreEventController.h"

#include "editors/eventframework/TTimeControl.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/UTranslator.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MRoot.h"
#include "model/commands/MMoveCommand.h"
#include "editors/eventframework/EventControllerSupport.h"
#include "score/data/MScoreEvent.h"
#include "transport/TTime.h"
#include "transport/values/TTimeValue.h"
#include "ui/controls/UTextDisplay.h"
#include "ui/controls/UTextEdit.h"
#include "ui/controls/UValue.h"

namespace lumetra {

using namespace eventcontrols;

namespace {

constexpr uint32_t kFieldStyle = 0x2;
// Used for both kinds of edit, so a changed voice appears in the undo history under this name too.
constexpr const char* kCommandName = "Move Score Event";

} // namespace

MScoreEventController::MScoreEventController(MEvent* event, MContext* context) : MEventController(event, context)
{
    retainContext();
}

MScoreEventController::~MScoreEventController()
{
    drop(start_);
    // type_ was made without an owner or tag, unlike the other two, so only its reference has to
    // be given up.
    if (type_)
        type_->release();
    drop(voice_);
}

// Gives null for any other kind of object. The controller starts without a context, and refresh
// keeps start and voice disabled while there is none.
CmObject* MScoreEventController::createForEvent(CmObject* object)
{
    if (!object || !object->isA("MScoreEvent"))
        return nullptr;
    return new MScoreEventController(static_cast<MEvent*>(object), nullptr);
}

MScoreEvent* MScoreEventController::getScoreEvent() const
{
    MEvent* event = getEvent();
    return event && event->isA("MScoreEvent") ? static_cast<MScoreEvent*>(event) : nullptr;
}

MDataNode* MScoreEventController::getNode() const { return getContext() ? getContext()->getNode() : nullptr; }

// Start and voice are filled when they are made and later follow model changes through update; a
// repeated call just returns the cached value.
UValue* MScoreEventController::findValue(const char* name)
{
    if (named(name, "start")) {
        if (!start_) {
            start_ = owned(new TTimeValue(gSecondsDomain, false), this, kStartTag);
            refresh();
        }
        return start_;
    }
    if (named(name, "type")) {
        if (!type_) {
            MScoreEvent* event = getScoreEvent();
            // The name is read once, here. refresh does not write it again, so the text stays as
            // it was when the field was first asked for.
            type_ = new UStringValue(event ? event->getName() : "");
        }
        return type_;
    }
    if (named(name, "voice")) {
        if (!voice_) {
            voice_ = owned(new UIntValue(1, MScoreEvent::kVoiceCount), this, kVoiceTag);
            refresh();
        }
        return voice_;
    }
    return nullptr;
}

const char* MScoreEventController::getInfoTitle(int32_t index)
{
    static const char* const titles[kFieldCount] = {"Start Position", "Type", "Voice"};
    return index >= 0 && index < kFieldCount ? tr(titles[index]) : nullptr;
}

UView* MScoreEventController::createInfoControl(int32_t index)
{
    switch (index) {
    case 0:
        // The cast holds because findValue gives start_ itself for this name.
        return new TTimeControl(kControlFrame, kFieldStyle, static_cast<TTimeValue*>(findValue("start")), nullptr, 0);
    case 1:
        return new UTextDisplay(kControlFrame, kFieldStyle, findValue("type"), nullptr, 0);
    case 2:
        return new UTextEdit(kControlFrame, kFieldStyle, findValue("voice"), nullptr, 0);
    default:
        return nullptr;
    }
}

// Writes whichever of the two editable values exist. Without an event they keep their last
// contents, disabled.
void MScoreEventController::refresh()
{
    MScoreEvent* event = getScoreEvent();
    MContext* context = getContext();
    if (start_) {
        if (event && context)
            start_->setTimeClamped(TTime(gSecondsDomain, context->eventStartToGlobal(event)));
        start_->setEnabled(event && context);
    }
    if (voice_) {
        // The event counts voices from 0 and the field from 1, so a stored 2 is shown as 3. update
        // subtracts the 1 again.
        if (event)
            voice_->setValue(int32_t(event->getVoice()) + 1);
        // The voice can be shown without a context but not edited, since update refuses an edit
        // when there is none.
        voice_->setEnabled(event && context);
    }
}

void MScoreEventController::update(CmObject* sender, int32_t hint)
{
    if (isModelChange(sender)) {
        refresh();
        return;
    }
    MContext* context = getContext();
    // Null is tested separately because a field that was never made is null as well and would
    // match a null sender.
    if (!sender || (sender != start_ && sender != voice_)) {
        MEventController::update(sender, hint);
        return;
    }
    MScoreEvent* event = getScoreEvent();
    // Nothing can be changed without both, so the fields are put back instead.
    if (!event || !context) {
        refresh();
        return;
    }
    MCommand* command = nullptr;
    if (sender == start_) {
        // The comparison is in global seconds, and only the command gets the local position.
        const double wanted = start_->getTime().convertInto(gSecondsDomain);
        if (wanted != context->eventStartToGlobal(event))
            command = new MMoveInsideCommand(event, getNode(), context->globalToLocal(wanted), 0, -1);
    } else if (voice_->getValue() - 1 != event->getVoice()) {
        // Only start and voice get this far, so this branch is the voice. An entry of 3 is sent to
        // the event as 2.
        command = new MSetVoiceCommand(event, getNode(), int16_t(voice_->getValue() - 1));
    }
    // The entry equals what the event already has, so no undo step is made.
    if (!command)
        return;
    // The context's root is preferred, with the event's own as the fallback. The command is
    // released after it has been performed, which gives up the reference from new.
    MRoot* root = context->getRoot() ? context->getRoot() : event->getRoot();
    command->perform(tr(kCommandName), root);
    command->release();
}

namespace {

bool registerScoreEventControllerComponent()
{
    FComponentManager::registerComponent(MEventController::kCategory, "MScoreEvent", 1,
                                         &MScoreEventController::createForEvent);
    return true;
}

} // namespace

void registerScoreEventControllerClasses()
{
    registerClass<MScoreEventController>(MEventController::classRecord(),
                                         &createDefaultInstance<MScoreEventController>);
    // Constructed on the first call only, so a repeated call does not make another initializer for
    // the component.
    static FInitializer start(&registerScoreEventControllerComponent, "MScoreEventController");
}

} // namespace lumetra
