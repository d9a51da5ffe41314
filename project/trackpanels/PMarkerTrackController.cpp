/*
 * Supplies a marker track's inspector with its values, three marker menus and the marker list. A
 * menu's number is an index into a list of markers that is built afresh from the track at each
 * use; choosing an entry acts directly from setValue(), without passing through the controller.
 * The time base and the two insert values report to the controller's update() instead, which
 * changes the track's domain or inserts a marker. A notice from the track's node flows back there
 * and refreshes the time base.
 */
#include "project/trackpanels/PMarkerTrackController.h"

#include <cstdio>
#include <cstring>
#include <tuple>

#include "editors/eventframework/PInspectorInfoView.h"
#include "foundation/text/UTranslator.h"
#include "model/MAccessor.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MMarkerEvent.h"
#include "model/PMarkerDevice.h"
#include "model/commands/MCommand.h"
#include "model/commands/MInsertCommand.h"
#include "transport/TGTransport.h"
#include "transport/TTimeDomain.h"
#include "transport/values/TTimeValue.h"
#include "editors/timeview/PTimeEditController.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "model/MMarkerTrackEvent.h"
#include "model/MModelServices.h"
#include "model/MRoot.h"
#include "project/tracks/markers/PMarkerWindow.h"
#include "ui/controls/UMatrixView.h"
#include "ui/skin/UIViewElement.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

namespace {

bool named(const char* name, const char* what) { return name && std::strcmp(name, what) == 0; }

UTranslatedString markerText{"Marker"};
UTranslatedString insertMarkerText{"Insert Marker"};
UTranslatedString toggleTimebaseText{"Toggle Timebase"};

// Goes from the track's root to the document that owns it, then to that document's window and the
// window's owner. A gap at any step gives null, for instance when no window shows the document.
PTimeEditController* editorShowing(MMarkerTrackEvent* track)
{
    MRoot* root = track ? track->getRoot() : nullptr;
    auto* document = root ? dynamic_cast<CmObject*>(root->getOwner()) : nullptr;
    UDesktop* desktop = UDesktop::getDesktop();
    UWindow* window = desktop && document ? desktop->findWindowForModel(nullptr, document) : nullptr;
    return window ? dynamic_cast<PTimeEditController*>(window->getOwner()) : nullptr;
}

// Appends to the text without clearing it. The time is built in the track's domain and then
// switched to the transport's display domain, so the menu shows times in the format the transport
// uses.
void appendTime(CmStr& text, const TTimeDomain& domain, double at)
{
    TTimeValue shown(TTime(domain, at), true);
    shown.setDomain(gTransport().getDisplayDomain());
    CmStr part;
    shown.getDisplayText(part);
    text += part;
}

} // namespace

// The base gets the range 0 to 0, because the real upper bound depends on the track's markers and
// is worked out in getMax().
PMarkerSetValue::PMarkerSetValue(MMarkerTrackEvent* track, int16_t mode) : UIntValue(0, 0), track_(track), mode_(mode)
{
    setType(2);
}

// The locate menu takes plain markers, the other two take range markers. One index can therefore
// mean different markers in different menus.
bool PMarkerSetValue::accepts(const MMarkerEvent* marker) const
{
    const bool range = marker->isA("MRangeMarkerEvent");
    return mode_ == kLocate ? !range : range;
}

// Builds the list in the accessor's order. With a plain marker A, a range B and a plain marker C,
// the locate menu lists A and C, and the other two list just B. The pointers are not retained, so
// the list is for use within one call and not for keeping.
std::vector<MMarkerEvent*> PMarkerSetValue::listed() const
{
    std::vector<MMarkerEvent*> markers;
    MDataNode* node = track_ ? track_->getNode() : nullptr;
    MAccessor* accessor = node ? node->createAccessor(MAccessor::kRead) : nullptr;
    if (!accessor)
        return markers;
    while (MEvent* event = accessor->next())
        if (event->isA("MMarkerEvent") && accepts(static_cast<MMarkerEvent*>(event)))
            markers.push_back(static_cast<MMarkerEvent*>(event));
    accessor->release();
    return markers;
}

// The last valid index: three markers give 2. An empty list gives 0 as well as a list of one, so
// users of an index still have to check it against the list.
int32_t PMarkerSetValue::getMax() const
{
    const auto count = int32_t(listed().size());
    return count > 0 ? count - 1 : 0;
}

void PMarkerSetValue::setValue(int32_t value)
{
    // A text lookup sets the value muted: only a choice acts.
    const bool muted = (flags_ & kMuted) != 0;
    // Stored muted or not, and without a range check; getString() and choose() check for
    // themselves. The old value is not compared, so picking the current entry again acts again.
    value_ = value;
    if (!muted)
        choose(value);
}

// Writes the name, a tab and the start time, and for a range also the end. An unnamed marker with
// ID 3 begins with "Marker 3", in translation; a range at 8 with length 4 shows the times for 8
// and 12. An index outside the list leaves the text empty.
void PMarkerSetValue::getString(CmStr& text) const
{
    text = "";
    const std::vector<MMarkerEvent*> markers = listed();
    if (value_ < 0 || value_ >= int32_t(markers.size()))
        return;
    const MMarkerEvent* marker = markers[size_t(value_)];
    if (marker->getName() && *marker->getName()) {
        text = marker->getName();
    } else {
        char number[64];
        // snprintf() limits the text to the buffer, so a very long translation is cut short.
        std::snprintf(number, sizeof number, "%s %d", markerText.getText(), int(marker->getID()));
        text = number;
    }
    text += "\t";
    const TTimeDomain& domain = track_->getDomain();
    appendTime(text, domain, marker->getStart());
    if (marker->isA("MRangeMarkerEvent")) {
        text += " - ";
        appendTime(text, domain, marker->getStart() + marker->getLength());
    }
}

// Makes the marker the only selected event on the track and then acts on it by mode. Without a
// device, locating and cycle recall end with the selection.
void PMarkerSetValue::choose(int32_t index)
{
    const std::vector<MMarkerEvent*> markers = listed();
    if (index < 0 || index >= int32_t(markers.size()))
        return;
    MMarkerEvent* chosen = markers[size_t(index)];
    // Goes over every event, not just this menu's list, so choosing a range also deselects a plain
    // marker. The node needs no test: the list was not empty, so the track has one.
    if (MAccessor* all = track_->getNode()->createAccessor(MAccessor::kRead)) {
        while (MEvent* event = all->next())
            if (event->isSelected() && event != chosen)
                event->setSelected(false);
        all->release();
    }
    chosen->setSelected(true);
    PMarkerDevice* device = track_->getDevice();
    const TTimeDomain& domain = track_->getDomain();
    if (mode_ == kLocate) {
        if (device)
            device->locateToMarker(chosen->getID());
        return;
    }
    if (mode_ == kSetCycle) {
        if (device)
            device->recallCycleMarker(chosen->getID());
        return;
    }
    // Zoomed, with the editor's margin on each side, only where a project window shows
    // the track; the locators stay.
    if (PTimeEditController* editor = editorShowing(track_))
        editor->zoomToRange(TTime(domain, chosen->getStart()), TTime(domain, chosen->getStart() + chosen->getLength()),
                            true, true);
}

PMarkerTrackController::PMarkerTrackController(MMarkerTrackEvent* track) : MEventController(track, nullptr) {}

PMarkerTrackController::~PMarkerTrackController()
{
    if (observedNode_) {
        // The dependency ends before the release, which may delete the node.
        observedNode_->removeDependent(this);
        observedNode_->release();
    }
    for (UValue* value : {static_cast<UValue*>(name_), timeType_, static_cast<UValue*>(menus_[0]),
                          static_cast<UValue*>(menus_[1]), static_cast<UValue*>(menus_[2]), newMarker_, newCycleMarker_})
        if (value) {
            // A control may still hold the value after this release. Clearing the owner keeps a
            // later change from being reported to a deleted controller.
            value->setOwner(nullptr, 0);
            value->release();
        }
}

// Makes each value on its first request and returns the same one afterwards. Without a marker
// track there are no values at all.
UValue* PMarkerTrackController::getValue(const char* name)
{
    MMarkerTrackEvent* track = getTrack();
    if (!track)
        return nullptr;
    if (named(name, "name")) {
        if (!name_)
            name_ = new UStringValue(track->getName() ? track->getName() : "");
        return name_;
    }
    if (named(name, "timeType")) {
        if (!timeType_) {
            timeType_ = new UValue;
            // Filled in before the owner is set, so the starting state is not taken for a user's
            // change and does not toggle the track.
            timeType_->setValue(track->getDomain().getId() == kDomainMusical ? 1 : 0);
            timeType_->setOwner(this, kTimeTypeTag);
            // The node is watched only from here on, since timeType_ is the one value update()
            // refreshes from it. The reference is given back in the destructor.
            if (MDataNode* node = track->getNode()) {
                observedNode_ = node;
                node->retain();
                node->addDependent(this);
            }
        }
        return timeType_;
    }
    // The position in this array becomes the menu's mode, so the order must match the mode
    // constants of PMarkerSetValue. Swapping the first two names would make the locate menu list
    // ranges.
    const char* menuNames[] = {"locateMarker", "setCycle", "setZoom"};
    for (int16_t mode = 0; mode < 3; ++mode)
        if (named(name, menuNames[mode])) {
            if (!menus_[mode])
                menus_[mode] = new PMarkerSetValue(track, mode);
            return menus_[mode];
        }
    // The tuples hold the addresses of the fields, so the value made in the loop ends up in the
    // member itself.
    for (auto [field, what, tag] : {std::tuple{&newMarker_, "newMarker", kNewMarkerTag},
                                    std::tuple{&newCycleMarker_, "newCycleMarker", kNewCycleMarkerTag}})
        if (named(name, what)) {
            if (!*field) {
                *field = new UValue;
                (*field)->setOwner(this, tag);
            }
            return *field;
        }
    return nullptr;
}

// Reads what the control has just set, where 1 stands for the musical domain as in getValue(). It
// is called with timeType_ as the sender, so the value exists.
void PMarkerTrackController::toggleTimeBase()
{
    if (MMarkerTrackEvent* track = getTrack())
        track->performDomainChange(timeType_->getValue() != 0, toggleTimebaseText.getText());
}

// Inserts a range marker between the transport's locators and reports whether the command
// succeeded. It needs the device for a new ID and the node as the place to insert.
bool PMarkerTrackController::insertCycleMarker()
{
    MMarkerTrackEvent* track = getTrack();
    PMarkerDevice* device = track ? track->getDevice() : nullptr;
    MDataNode* node = track ? track->getNode() : nullptr;
    if (!device || !node)
        return false;
    const TTimeDomain& domain = track->getDomain();
    // Both locators are converted to the track's domain first, because start and length are stored
    // in it. Converted locators of 4 and 12 give start 4 and length 8.
    const double left = domain.convertTime(gTransport().getLeftLocator());
    const double right = domain.convertTime(gTransport().getRightLocator());
    auto* marker = new MRangeMarkerEvent;
    // The device hands out the ID, and the cycle menu later recalls the marker from the device by
    // that same ID.
    marker->setID(device->newCycleId());
    marker->setStart(left);
    marker->setLength(right - left);
    auto* insert = new MInsertCommand(marker, node);
    const bool done = insert->perform(insertMarkerText.getText(), track->getRoot());
    // The local reference to the command is dropped whether or not it succeeded; the result was
    // saved before.
    insert->release();
    return done;
}

// A notice from the node only refreshes the time base; a notice from a value starts an action.
// Whatever matches neither goes to the base class.
void PMarkerTrackController::update(CmObject* sender, int32_t hint)
{
    MMarkerTrackEvent* track = getTrack();
    if (sender && sender == observedNode_) {
        if (timeType_ && track)
            timeType_->setValue(track->getDomain().getId() == kDomainMusical ? 1 : 0);
        return;
    }
    auto* value = sender && sender->isA("UValue") ? static_cast<UValue*>(sender) : nullptr;
    if (!value || !track) {
        MEventController::update(sender, hint);
        return;
    }
    if (value == timeType_) {
        toggleTimeBase();
        return;
    }
    if (value == newMarker_ && value->getValue() != 0) {
        // Back to 0 before the insertion, so the value works like a push button and the next press
        // is a change again. The test for a nonzero value keeps this reset from inserting a second
        // marker. The cycle marker below follows the same pattern.
        value->setValue(0);
        if (PMarkerDevice* device = track->getDevice())
            device->insertMarker();
        return;
    }
    if (value == newCycleMarker_ && value->getValue() != 0) {
        value->setValue(0);
        insertCycleMarker();
        return;
    }
    MEventController::update(sender, hint);
}

MMarkerTrackEvent* PMarkerTrackController::getTrack() const
{
    MEvent* event = getEvent();
    return event && event->isA("MMarkerTrackEvent") ? static_cast<MMarkerTrackEvent*>(event) : nullptr;
}

// Gives the time scale of the editor whose window shows the track's document, or null without one;
// the marker list is then created with a null scale.
PTimeScale* PMarkerTrackController::projectTimeScale() const
{
    MMarkerTrackEvent* track = getTrack();
    MRoot* root = track ? track->getRoot() : nullptr;
    auto* document = root ? dynamic_cast<CmObject*>(root->getOwner()) : nullptr;
    UDesktop* desktop = UDesktop::getDesktop();
    UWindow* window = desktop && document ? desktop->findWindowForModel(nullptr, document) : nullptr;
    auto* editor = window ? dynamic_cast<PTimeEditController*>(window->getOwner()) : nullptr;
    return editor ? editor->getTimeScale() : nullptr;
}

UView* PMarkerTrackController::createCustomView(UIElement* element, UIDescription*)
{
    const char* name = element ? element->getName().text() : nullptr;
    MMarkerTrackEvent* track = getTrack();
    PMarkerDevice* device = track ? track->getDevice() : nullptr;
    // The list shows the device's markers, so without a track or a device no view is made, even
    // for the right name.
    if (!name || std::strcmp(name, "markerList") != 0 || !device)
        return nullptr;
    return PMarkerListDef::createView(getSkinViewRect(dynamic_cast<UIViewElement*>(element)), device,
                                      projectTimeScale(), kListFlags);
}

CmObject* PMarkerTrackController::createForEvent(CmObject* event)
{
    if (!event || !event->isA("MMarkerTrackEvent"))
        return nullptr;
    return new PMarkerTrackController(static_cast<MMarkerTrackEvent*>(event));
}

CmObject* PMarkerTrackController::createInspectorView(CmObject* object, CmObject*)
{
    if (!object || !object->isA("MMarkerTrackEvent"))
        return nullptr;
    CmObject* made = static_cast<MEvent*>(object)->getController();
    // The controller's class is checked before the cast. Without a fitting one the template is
    // still created, with a null client.
    auto* controller = made && made->isA("MEventController") ? static_cast<MEventController*>(made) : nullptr;
    return UIWizard::instance().createView(kInspectorTemplate, controller ? controller->getSkinClient() : nullptr);
}

// The class name is the key for both entries, and the create functions test for the same name.
bool PMarkerTrackController::registerComponents()
{
    FComponentManager::registerViewComponent("MMarkerTrackEvent", PInspectorInfoView::kCategory,
                                             "Marker Track Inspector View", &createInspectorView);
    FComponentManager::registerComponent(MEventController::kCategory, "MMarkerTrackEvent", 1, &createForEvent);
    return true;
}

void registerMarkerTrackControllerClasses()
{
    registerClass<PMarkerTrackController>(MEventController::classRecord(),
                                          &createDefaultInstance<PMarkerTrackController>);
    // The menu value is registered beside the controller, so the class factory can make one by
    // default as well.
    registerClass<PMarkerSetValue>(UIntValue::classRecord(), &createDefaultInstance<PMarkerSetValue>);
    // Built on the first call only, so the start-up hook is added once however often this function
    // runs.
    static FInitializer start(&PMarkerTrackController::registerComponents, "PMarkerTrackController");
}

} // namespace lumetra
