/*
 * Builds the window, project and events that the info line tests look at, and the controllers that
 * give those events their fields. The scene's constructor registers the event kinds first, then
 * makes the project, the edit context, the events, and last the window with the line in it. A test
 * then fills the shared selection through show or showFieldsAlone, and the views ask the
 * registered controllers for titles and controls. The destructor takes this apart from the views
 * down to the project, since the views work on the selection, the context holder and the project's
 * tempo map.
 */
#include "editors/eventframework/tests/InfoLineScene.h"

#include "editors/eventframework/MRelativeTimeValue.h"
#include "editors/eventframework/PEventInfoView.h"
#include "editors/eventframework/PSelectionInfoView.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/object/FClass.h"
#include "model/MContext.h"
#include "model/MListNode.h"
#include "model/MRoot.h"
#include "transport/TTime.h"
#include "transport/values/TRelativeTimeValue.h"
#include "transport/values/TTimeValue.h"
#include "ui/controls/UTextDisplay.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDocWindow.h"
#include "ui/windows/UWindow.h"

namespace lumetra::testing {

namespace {

constexpr const char* kTitles[FieldController::kFieldCount] = {"Start", "Length", "Offset", "Name"};

CmObject* makeFieldController(CmObject* object)
{
    // The class check is what makes the static_cast below valid; null or an object of another
    // class yields no controller.
    if (!object || !object->isA("FieldEvent"))
        return nullptr;
    return new FieldController(static_cast<MEvent*>(object), nullptr);
}

// Several FieldEvents are edited together by a selection controller.
CmObject* makeFieldSelectionController(CmObject* object)
{
    if (!object || !object->isA("FieldEvent"))
        return nullptr;
    // Built without an event, so createInfoControl takes its eventless branches.
    return new FieldController();
}

CmObject* makeBareController(CmObject* object)
{
    if (!object || !object->isA("BareEvent"))
        return nullptr;
    return new MEventController(static_cast<MEvent*>(object), nullptr);
}

// A control over the value; the control holds the value from here on.
UView* displayOf(UValue* value)
{
    auto* display = new UTextDisplay(URect(0, 0, 75, 12), 0, value, "", 0);
    value->release();
    return display;
}

} // namespace

const char* FieldController::getInfoTitle(int32_t index)
{
    // The titles are indexed 0 to 3; -1 or 4 gives null instead of reading outside the table.
    return index >= 0 && index < kFieldCount ? kTitles[index] : nullptr;
}

UView* FieldController::createInfoControl(int32_t index)
{
    // Null when the controller stands for several events: the times then start at 0.0 and the name
    // reads "Several".
    MEvent* event = getEvent();
    switch (index) {
    case 0: {
        auto* start = new TTimeValue(gSecondsDomain, false);
        start->setNoOffset(true);
        start->setTime(TTime(gSecondsDomain, event ? event->getStart() : 0.0));
        return displayOf(start);
    }
    case 1: {
        // The length takes the event as well, because a distance in bars and beats depends on
        // where it starts.
        auto* length = new MRelativeTimeValue(event, getContext(), MRelativeTimeValue::kFromStart, false);
        length->setTimeValue(event ? event->getLength() : 0.0);
        return displayOf(length);
    }
    case 2: {
        auto* offset = new TRelativeTimeValue(gSecondsDomain);
        offset->setTime(TTime(gSecondsDomain, event ? event->getOffset() : 0.0));
        return displayOf(offset);
    }
    case 3:
        return displayOf(new UStringValue(event ? "Event" : "Several"));
    default:
        return nullptr;
    }
}

void FieldController::update(CmObject*, int32_t) { ++heard; }

void registerFieldController()
{
    // The base comes first: both registrations below pass TestEvent's class record as their
    // parent.
    test::registerTestEvents();
    // Each step checks for an earlier registration, as every new scene calls this function again.
    if (!FieldEvent::typeNames.record)
        registerClass<FieldEvent>(test::TestEvent::classRecord(), &createDefaultInstance<FieldEvent>);
    if (!FComponentManager::findComponent(MEventController::kCategory, "FieldEvent"))
        FComponentManager::registerComponent(MEventController::kCategory, "FieldEvent", 1, &makeFieldController);
    if (!FComponentManager::findComponent(MEventController::kMultiCategory, "FieldEvent"))
        FComponentManager::registerComponent(MEventController::kMultiCategory, "FieldEvent", 0x7FFFFFFF,
                                             &makeFieldSelectionController);
    if (!BareEvent::typeNames.record)
        registerClass<BareEvent>(test::TestEvent::classRecord(), &createDefaultInstance<BareEvent>);
    if (!FComponentManager::findComponent(MEventController::kCategory, "BareEvent"))
        FComponentManager::registerComponent(MEventController::kCategory, "BareEvent", 1, &makeBareController);
}

InfoLineScene::InfoLineScene()
{
    registerFieldController();
    node_ = new MListNode("song");
    root_ = new MRoot(nullptr, "song");
    root_->setNode(node_);
    // From here the root's reference keeps the node alive; the destructor uses node_ only before
    // it releases the root.
    node_->release();
    node_->setRoot(root_);
    root_->setLength(600.0);
    auto* context = new MEditContext(root_, node_);
    holder_.addContext(context);
    context->release();
    // At 120 bpm: a beat long, 130 ticks long, a beat long; the first with an offset of a
    // quarter second.
    const double lengths[3] = {0.5, 130.0 / 960.0, 0.5};
    // At 120 bpm a second holds 960 ticks, so a beat is 480 and a sixteenth 120. The middle
    // event's 130 ticks are thus one sixteenth and 10 ticks, shown as 0.0.1.10.
    for (int32_t i = 0; i < 3; ++i)
        fields_.push_back(new FieldEvent(1.0 + i, lengths[i], i == 0 ? 0.25 : 0.0));
    plain_ = new test::TestEvent(4.0, 1.0);

    window_ = new UDocWindow(kInfoLineWindowRect, UWindow::kStyleCloseBox, "info line");
    if (UController* controller = UController::getController())
        controller->addDocumentWindow(window_);
    window_->show();
    line_ = new PSelectionInfoView(kInfoLineRect, nullptr);
    line_->setDomain(TTimeDomain(root_->getTempoMap(), root_->getSignatureMap()));
    window_->addChild(line_);
    window_->invalidateAll();
}

InfoLineScene::~InfoLineScene()
{
    // Just one of the two views is in the window: alone_ once showFieldsAlone has run, otherwise
    // line_.
    if (alone_) {
        window_->removeChild(alone_);
        alone_->release();
    } else {
        window_->removeChild(line_);
    }
    line_->release();
    if (UController* controller = UController::getController())
        controller->removeWindow(window_);
    window_->release();
    // The selection lets go of the events before the scene gives up its own references to them.
    selection_.removeAll();
    for (FieldEvent* event : fields_)
        event->release();
    plain_->release();
    holder_.removeAllContexts();
    // The node's link back to the root is cleared while both still exist.
    node_->setRoot(nullptr);
    root_->release();
}

PEventInfoView* InfoLineScene::showFieldsAlone(std::initializer_list<MEvent*> events)
{
    selection_.removeAll();
    for (MEvent* event : events)
        selection_.add(event);
    // The first call takes the line out; a later one drops the previous fields view, so a pointer
    // returned earlier must not be used after it.
    if (!alone_)
        window_->removeChild(line_); // the scene keeps its reference
    else {
        window_->removeChild(alone_);
        alone_->release();
    }
    alone_ = new PEventInfoView(kInfoLineRect, &selection_, &holder_);
    alone_->setDomain(TTimeDomain(root_->getTempoMap(), root_->getSignatureMap()));
    window_->addChild(alone_);
    window_->invalidateAll();
    return alone_;
}

void InfoLineScene::show(std::initializer_list<MEvent*> events)
{
    selection_.removeAll();
    for (MEvent* event : events)
        selection_.add(event);
    // The line gets the addresses of the scene's own members, which outlive it. After
    // showFieldsAlone it is no longer in the window, and this call does not put it back.
    line_->setSelection(&selection_, &holder_);
}

} // namespace lumetra::testing
