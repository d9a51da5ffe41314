/*
 * Shows an automation point's parameter name, start and value in the info line and turns edits
 * into commands. findValue() creates each value on first request, refresh() copies the model into
 * the start and the value, and update() carries edits back. A drag of the value changes the point
 * at once without recording anything; only its end records one step, back to the value from before
 * the drag. Those earlier values are kept in gestures(), a record shared by all controllers of
 * this class and searched by point.
 */
#include "project/trackpanels/MParamEventController.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "devices/core/PDeviceNode.h"
#include "editors/eventframework/TTimeControl.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/CmStr.h"
#include "foundation/text/UTranslator.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MRoot.h"
#include "model/automation/MAutomationTrack.h"
#include "model/automation/MAutomationTrackEvent.h"
#include "model/automation/MParamEvent.h"
#include "model/commands/MMoveCommand.h"
#include "editors/eventframework/EventControllerSupport.h"
#include "transport/TTime.h"
#include "transport/values/TTimeValue.h"
#include "ui/controls/UOptionToggle.h"
#include "ui/controls/UTextDisplay.h"
#include "ui/controls/UValue.h"
#include "ui/controls/UValueBox.h"

namespace lumetra {

using namespace eventcontrols;

namespace {

constexpr uint32_t kDisplayStyle = 0x2;
constexpr uint32_t kToggleStyle = 0x1010;
constexpr uint32_t kValueBoxStyle = 0x3010;

// The points a drag is changing, each with its value from before the drag. Each entry
// holds its point: a point deleted while the drag goes on must not leave one dangling.
std::vector<std::pair<MParamEvent*, float>>& gestures()
{
    // Being static, the record outlives any one controller, so a drag begun through one can be
    // ended through another that shows the same point.
    static std::vector<std::pair<MParamEvent*, float>> record;
    return record;
}

std::vector<std::pair<MParamEvent*, float>>::iterator findGesture(MParamEvent* point)
{
    auto& record = gestures();
    // The iterator holds only until the record is next added to or erased from.
    return std::find_if(record.begin(), record.end(), [point](const auto& entry) { return entry.first == point; });
}

} // namespace

MParamEventController::MParamEventController(MEvent* event, MContext* context) : MEventController(event, context)
{
    retainContext();
}

MParamEventController::~MParamEventController()
{
    // Unlike the other two, this value was never given an owner, so a plain release is enough.
    if (type_)
        type_->release();
    drop(start_);
    drop(value_);
}

CmObject* MParamEventController::createForEvent(CmObject* object)
{
    if (!object || !object->isA("MParamEvent"))
        return nullptr;
    return new MParamEventController(static_cast<MEvent*>(object), nullptr);
}

int32_t MParamEventController::getGesturesInProgress() { return int32_t(gestures().size()); }

// Null also when the event is not a parameter point, so callers have to test the result.
MParamEvent* MParamEventController::getPoint() const
{
    MEvent* event = getEvent();
    return event && event->isA("MParamEvent") ? static_cast<MParamEvent*>(event) : nullptr;
}

MDataNode* MParamEventController::getNode() const { return getContext() ? getContext()->getNode() : nullptr; }

// Callers must test the returned device, not the tag: a lane without a track still sets the tag
// but returns null.
PDeviceNode* MParamEventController::getDevice(int32_t& tag) const
{
    tag = 0;
    MContext* context = getContext();
    if (!context)
        return nullptr;
    // The lane is the context's own event, or the track event it names.
    MEvent* lane = context->getEvent() && context->getEvent()->isA("MAutomationTrackEvent") ? context->getEvent()
                                                                                           : context->getTrackEvent();
    if (!lane || !lane->isA("MAutomationTrackEvent"))
        return nullptr;
    auto* automation = static_cast<MAutomationTrackEvent*>(lane);
    tag = automation->getTag();
    MTrack* track = automation->getTrack();
    return track ? track->getDevice() : nullptr;
}

UValue* MParamEventController::findValue(const char* name)
{
    if (named(name, "type")) {
        if (!type_) {
            int32_t tag = 0;
            PDeviceNode* device = getDevice(tag);
            CmStr text;
            // The text is chosen once, when the value is made; refresh() does not touch it. A
            // missing device, an unknown parameter and an empty name all end in the same
            // replacement text.
            if (!device || !device->getParameterName(tag, text) || text.isEmpty())
                text = tr("No Automation Object");
            type_ = new UStringValue(text.text());
        }
        return type_;
    }
    if (named(name, "start")) {
        if (!start_) {
            // The start is shown in seconds on the global time line; refresh() and update()
            // convert from and to the context's local time.
            start_ = owned(new TTimeValue(gSecondsDomain, false), this, kStartTag);
            refresh();
        }
        return start_;
    }
    if (named(name, "value")) {
        if (!value_) {
            int32_t tag = 0;
            PDeviceNode* device = getDevice(tag);
            UValue* own = device ? device->queryParameterKind5(tag) : nullptr;
            // The clone has the kind and range of the device's parameter but reports to this
            // controller, so an edit goes through update() and its commands instead of straight to
            // the device's value.
            CmObject* copy = own ? own->clone() : nullptr;
            value_ = copy && copy->isA("UValue") ? static_cast<UValue*>(copy) : nullptr;
            // Without a usable clone a plain 0 to 1 value serves, which matches the normalized
            // range the point is stored in. The result is therefore never null, and
            // createInfoControl() relies on that.
            if (!value_) {
                if (copy)
                    copy->release();
                value_ = new UFloatValue(0.0f, 1.0f);
            }
            value_->setOwner(this, kValueTag);
            refresh();
        }
        return value_;
    }
    return nullptr;
}

const char* MParamEventController::getInfoTitle(int32_t index)
{
    static const char* const titles[kFieldCount] = {"Type", "Start Position", "Value"};
    return index >= 0 && index < kFieldCount ? tr(titles[index]) : nullptr;
}

UView* MParamEventController::createInfoControl(int32_t index)
{
    switch (index) {
    case 0:
        return new UTextDisplay(kControlFrame, kDisplayStyle, findValue("type"), nullptr, 0);
    case 1:
        return new TTimeControl(kControlFrame, kDisplayStyle, static_cast<TTimeValue*>(findValue("start")), nullptr, 0);
    case 2: {
        UValue* value = findValue("value");
        // The control follows the parameter's kind: an on/off parameter gets a toggle, any other a
        // value box.
        if (value->getType() == UValue::kTypeOnOff)
            return new UOptionToggle(kControlFrame, kToggleStyle, value, nullptr, 0);
        return new UValueBox(kControlFrame, kValueBoxStyle, value, "", 0);
    }
    default:
        return nullptr;
    }
}

void MParamEventController::refresh()
{
    MParamEvent* point = getPoint();
    MContext* context = getContext();
    if (start_) {
        // The start can't be converted without a context, so it then keeps its last time; the
        // value below needs only the point. Both are disabled unless point and context are there.
        if (point && context)
            start_->setTimeClamped(TTime(gSecondsDomain, context->eventStartToGlobal(point)));
        start_->setEnabled(point && context);
    }
    if (value_) {
        if (point)
            value_->setNormalized(point->getValue());
        value_->setEnabled(point && context);
    }
}

// Returns the command update() has to deal with, or null when there is nothing to record. For a
// point at 0.2 dragged to 0.5 and then 0.7, the first call notes 0.2, both calls set the point and
// return null, and the call after the drag returns a command holding 0.2 with done set. A change
// made without a drag returns an ordinary command, with done false. The caller must have checked
// the point and created value_.
MCommand* MParamEventController::valueCommand(bool& done)
{
    done = false;
    MParamEvent* point = getPoint();
    const float v = std::clamp(value_->getNormalized(), 0.0f, 1.0f);
    auto entry = findGesture(point);
    if (value_->isEditing()) {
        // Only the first change of a drag is noted; later ones must not overwrite the value from
        // before it.
        if (entry == gestures().end()) {
            point->retain();
            gestures().emplace_back(point, point->getValue());
        }
        if (v != point->getValue()) {
            // Run directly and released at once, so the steps in between leave no trace in the
            // history.
            auto* follow = new MParamValueCommand(point, getNode(), v);
            follow->executeNow();
            follow->release();
        }
        return nullptr;
    }
    if (entry != gestures().end()) {
        // Copied first, because erase() invalidates the entry.
        const float before = entry->second;
        gestures().erase(entry);
        // A point taken out of its node during the drag gets no undo step of its own.
        MCommand* recorded = nullptr;
        // A drag that ends where it began records nothing either.
        if (point->getParentNode() == getNode() && before != point->getValue()) {
            // The point already has its new value, so the command is given the old one, the value
            // that undoing has to bring back.
            recorded = new MParamValueCommand(point, getNode(), before);
            done = true;
        }
        // Gives back the reference taken when the drag began. It comes after the last use of the
        // point, which this reference may be the only one to keep alive.
        point->release();
        return recorded;
    }
    return v != point->getValue() ? new MParamValueCommand(point, getNode(), v) : nullptr;
}

void MParamEventController::update(CmObject* sender, int32_t hint)
{
    if (isModelChange(sender)) {
        refresh();
        return;
    }
    MContext* context = getContext();
    if (!sender || (sender != start_ && sender != value_)) {
        MEventController::update(sender, hint);
        return;
    }
    MParamEvent* point = getPoint();
    // valueCommand() and the conversions below use the point and the context untested, so an edit
    // without either ends here and the fields are set back.
    if (!point || !context) {
        refresh();
        return;
    }
    // The context's root comes first; the point's own stands in when the context has none.
    MRoot* root = context->getRoot() ? context->getRoot() : point->getRoot();
    MCommand* command = nullptr;
    bool done = false;
    const char* description = "Move Events";
    if (sender == start_) {
        const double wanted = start_->getTime().convertInto(gSecondsDomain);
        // Both sides are global seconds, so confirming the displayed start makes no command. The
        // move itself takes local time, hence the conversion.
        if (wanted != context->eventStartToGlobal(point))
            command = new MMoveInsideCommand(point, getNode(), context->globalToLocal(wanted), point->getPriority());
    } else {
        description = "Set Audiomation Value";
        command = valueCommand(done);
    }
    // Reached with null during a drag and whenever the edit changed nothing.
    if (!command)
        return;
    // After a drag the change is already in the model, so the command is only registered;
    // performing it would set the point back to its old value.
    if (done)
        command->registerPerformed(tr(description), root, true);
    else
        command->perform(tr(description), root);
    command->release();
}

namespace {

bool registerParamEventControllerComponent()
{
    FComponentManager::registerComponent(MEventController::kCategory, "MParamEvent", 1,
                                         &MParamEventController::createForEvent);
    return true;
}

} // namespace

void registerParamEventControllerClasses()
{
    registerClass<MParamEventController>(MEventController::classRecord(),
                                         &createDefaultInstance<MParamEventController>);
    // Built on the first call only, so a repeated call does not start a second registration of the
    // component.
    static FInitializer start(&registerParamEventControllerComponent, "MParamEventController");
}

} // namespace lumetra
