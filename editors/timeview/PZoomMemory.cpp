/*
 * Shows a button whose menu recalls horizontal zoom levels, runs zoom commands and jumps to
 * markers. Pressing the button changes its value, which reaches update() and opens the menu;
 * choices and "Zoom Preset" actions come back through handleMessage() to answer(). A preset stores
 * seconds per pixel, written by createPreset() and turned back into the scale's own units by
 * apply(). The organise dialog edits a copy of the preset list, which replaces the real contents
 * only when OK commits it.
 */
#include "editors/timeview/PZoomMemory.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "editors/timeview/PTimeEditController.h"
#include "editors/timeview/PTimeScale.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/presets/FPresetList.h"
#include "foundation/presets/FPresetPool.h"
#include "foundation/text/CmStr.h"
#include "foundation/text/UTranslator.h"
#include "framework/GAction.h"
#include "framework/GCommand.h"
#include "framework/GCommandManager.h"
#include "framework/editors/GEditUnitController.h"
#include "model/MListNode.h"
#include "model/MMarkerEvent.h"
#include "model/MMarkerTrackEvent.h"
#include "model/MRoot.h"
#include "model/PMarkerDevice.h"
#include "persistence/attributes/FAttributes.h"
#include "transport/TGTransport.h"
#include "ui/controls/UCommonDialog.h"
#include "ui/controls/UDialog.h"
#include "ui/controls/UStringList.h"
#include "ui/controls/UTextButton.h"
#include "ui/controls/UUpDownBox.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/UViewBackground.h"

namespace lumetra {

namespace {

// createPreset() writes under this key and apply() reads it. Changing the text makes presets that
// are already stored unreadable.
constexpr const char* kZoomFactorKey = "Zoom Factor";
constexpr const char* kZoomPresetAction = "Zoom Preset";
// The length of "Zoom Preset", used to compare only the start of an action name so that any number
// may follow. It must change together with that text.
constexpr size_t kZoomPresetPrefix = 11;

// Puts "Zoom" after the settings name of the active unit, so units with different names keep
// separate lists: a name of "Score" gives "ScoreZoom". Without a controller or unit the name is
// just "Zoom".
CmStr presetListName(PTimeEditController* controller)
{
    CmStr name;
    int32_t version = 0;
    if (GEditUnitController* unit = controller ? controller->getActiveUnit() : nullptr)
        unit->getSettingsName(name, version);
    name.append("Zoom");
    return name;
}

// Null for a missing track or node, an index outside the events, or an event that is not a marker.
// Callers can therefore pass an index from a menu tag without checking it first.
MMarkerEvent* markerAt(MMarkerTrackEvent* markers, int32_t index)
{
    MDataNode* node = markers ? markers->getNode() : nullptr;
    MEvent* event = node && index >= 0 && index < node->getEventCount() ? node->getEvent(index) : nullptr;
    return dynamic_cast<MMarkerEvent*>(event);
}

} // namespace

PZoomMemory::PZoomMemory(const URect& frame, PTimeEditController* controller)
    : UView(frame, "ZoomMemory"), controller_(controller)
{
    list_ = FPresetPool::getFileList(presetListName(controller).text(), false);
    presets_ = new UPresetListValue(controller, list_, this);
    buttonValue_ = new UValue();
    buttonValue_->setOwner(this, kButtonTag);
    auto* button = new UUpDownBox(URect(0, 0, frame.getWidth(), frame.getHeight()), 8, buttonValue_, nullptr);
    button->setSizeMode(0xE00);
    addChild(button);
    // The root is needed only for the marker entries. It is taken just from a controller of this
    // class that also provides a project root.
    if (controller && controller->isA("MTimeEditController"))
        if (auto* source = dynamic_cast<PProjectRootSource*>(controller))
            root_ = source->getRoot();
    // Lets "Zoom Preset" actions reach this view as commands. The destructor has to remove it
    // again, or the manager would keep a pointer to a destroyed target.
    GCommandManager::instance().addCommandTarget(this);
}

PZoomMemory::~PZoomMemory()
{
    GCommandManager::instance().removeCommandTarget(this);
    if (buttonValue_) {
        // The owner is cleared before the release because the button was given the same value and
        // may keep it alive a little longer. It must not report to this view any more by then.
        buttonValue_->setOwner(nullptr, 0);
        buttonValue_->release();
    }
    if (presets_)
        presets_->release();
    // The list came from the shared preset pool, so it is relinquished and not released like the
    // objects created here.
    if (list_)
        list_->relinquish();
}

FPresetList* PZoomMemory::getPresetList() const { return list_; }

MMarkerTrackEvent* PZoomMemory::getMarkers() const
{
    PMarkerDevice* device = root_ ? root_->getMarkerDevice() : nullptr;
    return device ? device->getTrack() : nullptr;
}

void PZoomMemory::draw(const URect& area)
{
    fillWithSchemeBrush(this, 0);
    UView::draw(area);
}

UMenu* PZoomMemory::createMenu()
{
    if (!presets_)
        return new UMenu();
    // Preset indexes start at 0, so -1 leaves no preset current while the menu is built.
    presets_->setValue(-1);
    UMenu* menu = presets_->createMenu();
    // The zoom commands go in from position 1, behind the first item of the presets' menu. The
    // position advances only for commands that were found, so a missing one leaves no gap.
    int32_t at = 1;
    for (const char* name : {"Zoom to Locators", "Zoom Full"})
        if (GCommand* command = GCommandManager::instance().findCommand("Zoom", name)) {
            const char* title = command->getDisplayName().isEmpty() ? tr(name) : command->getDisplayName().text();
            auto* item = new UMenuItem(title, 0);
            item->setTarget(command);
            menu->insertItem(item, at++);
        }
    if (MMarkerTrackEvent* markers = getMarkers()) {
        menu->addSeparator();
        MDataNode* node = markers->getNode();
        for (int32_t i = 0; node && i < node->getEventCount(); ++i) {
            MMarkerEvent* marker = markerAt(markers, i);
            if (!marker)
                continue;
            CmStr title(marker->getName());
            if (title.isEmpty()) {
                char text[32];
                std::snprintf(text, sizeof text, tr("Marker %d"), marker->getID());
                title = text;
            }
            // The tag carries the event's index, not a running count of markers, because answer()
            // looks the marker up by that index. If event 1 is no marker, events 0 and 2 still get
            // the offsets 0 and 2.
            menu->appendItem(title.text(), kFirstMarkerTag + i, this);
        }
    }
    menu->addSeparator();
    menu->appendItem(tr("Add"), kAddTag, this);
    menu->appendItem(tr("Organize..."), kOrganizeTag, this);
    return menu;
}

void PZoomMemory::showMenu()
{
    UMenu* menu = createMenu();
    // The lower left corner of the view, converted to global coordinates, so that the menu drops
    // down below the button.
    UPoint corner(0, getHeight());
    localToGlobal(corner);
    menu->popUp(corner, -1, nullptr);
    menu->release();
}

// Only a value other than zero opens the menu; the change back to zero goes to UView like any
// other notice.
void PZoomMemory::update(CmObject* sender, int32_t hint)
{
    if (sender && sender == buttonValue_ && buttonValue_->getValue() != 0) {
        showMenu();
        return;
    }
    UView::update(sender, hint);
}

// Converts the resolution from the scale's domain to seconds, so a preset keeps its meaning when
// the scale later uses another domain. A value of 0.01 means that 100 pixels show one second. Null
// is returned when there is no scale to read.
FShared* PZoomMemory::createPreset(CmObject*)
{
    PTimeScale* scale = controller_ ? controller_->getTimeScale() : nullptr;
    if (!scale)
        return nullptr;
    auto* data = new FAttributes;
    data->setFloat(kZoomFactorKey, TTime(scale->getScaleDomain(), scale->getResolution()).convertInto(gSecondsDomain));
    return data;
}

void PZoomMemory::applyPreset(CmObject*, FShared* object) { apply(object); }

// Fails without changing the zoom if the data is null or of another class, if there is no scale,
// or if the key is missing.
bool PZoomMemory::apply(FShared* data)
{
    auto* attributes = dynamic_cast<FAttributes*>(data);
    PTimeScale* scale = controller_ ? controller_->getTimeScale() : nullptr;
    double seconds = 0.0;
    if (!attributes || !scale || !attributes->getDouble(kZoomFactorKey, seconds))
        return false;
    // The stored seconds per pixel in the scale's domain as it is now.
    const float resolution = float(TTime(gSecondsDomain, seconds).convertInto(scale->getScaleDomain()));
    // The point to zoom around is the controller's own position when it is detached and the main
    // transport's otherwise.
    const TTime anchor =
        controller_->isDetached() ? controller_->getTransportPosition() : TGTransport::instance().getPosition();
    controller_->zoomAround(anchor, true, false, resolution);
    return true;
}

// Zero hands the message on to UView. Any other result is stored on the message and ends the
// handling, including -1 for a marker or action that cannot be found.
int32_t PZoomMemory::answer(FMessage* message)
{
    if (message->isID(1002)) {
        const int32_t tag = message->getInt("Tag");
        if (tag == kOrganizeTag) {
            organize();
        } else if (tag == kAddTag) {
            if (presets_)
                presets_->storePreset();
        } else if (tag >= kFirstMarkerTag) {
            MMarkerTrackEvent* markers = getMarkers();
            MMarkerEvent* marker = markerAt(markers, tag - kFirstMarkerTag);
            // The marker may have gone since the menu was built, so it is looked up again and may
            // be null.
            if (!marker || !controller_)
                return -1;
            const TTimeDomain& domain = markers->getNode()->getDomain();
            // Shows exactly the marker's span, with both times in the domain of the marker track:
            // start 4 and length 8 give the range from 4 to 12.
            controller_->setVisibleRange(TTime(domain, marker->getStart()),
                                         TTime(domain, marker->getStart() + marker->getLength()), true, true);
        }
        return 1;
    }
    if (message->isID(kActionPerform) || message->isID(kActionQuery)) {
        CmObject* object = message->getObject("Action");
        if (!object || !object->isA("GAction"))
            return -1;
        auto* action = static_cast<GAction*>(object);
        if (action->getCategory().compare("Zoom") != 0 ||
            std::strncmp(action->getName().text(), kZoomPresetAction, kZoomPresetPrefix) != 0)
            return 0;
        if (message->isID(kActionQuery))
            return 1;
        int32_t n = 0;
        // The number in the name counts from 1 and the list from 0, so "Zoom Preset 3" applies
        // entry 2. A missing number, zero, or one beyond the list changes nothing, yet the action
        // still counts as handled.
        if (std::sscanf(action->getName().text(), "Zoom Preset %d", &n) == 1 && n > 0 && list_ &&
            n - 1 < list_->getPresetCount())
            if (FShared* data = list_->getPresetObject(n - 1))
                apply(data);
        return 1;
    }
    return 0;
}

bool PZoomMemory::handleMessage(FMessage* message)
{
    if (!message)
        return false;
    const int32_t result = answer(message);
    if (result == 0)
        return UView::handleMessage(message);
    setMessageAnswer(message, result);
    return true;
}

// --- The organise dialog ---------------------------------------------------------------------

PZoomPresetOrganizer::PZoomPresetOrganizer(FPresetList* list)
    : list_(list), copy_(list ? new FPresetList(*list) : new FPresetList())
{
}

// Only the working copy belongs to the organizer; the list passed in remains the caller's.
PZoomPresetOrganizer::~PZoomPresetOrganizer() { copy_->release(); }

// Returned in list order, so a position in the result is also the row number that rename() and
// remove() expect.
std::vector<CmStr> PZoomPresetOrganizer::names() const
{
    std::vector<CmStr> out;
    for (int32_t i = 0; i < copy_->getPresetCount(); ++i)
        out.emplace_back(copy_->getPresetName(i));
    return out;
}

// Refuses a row outside the list and a null or empty name. The dialog changes its own text only
// when this returns true.
bool PZoomPresetOrganizer::rename(int32_t row, const char* name)
{
    return row >= 0 && row < copy_->getPresetCount() && name && *name && copy_->renamePreset(row, name);
}

// Removes from the highest row down, so that rows still to be removed keep their numbers: for 1
// and 3, row 3 goes first and row 1 is still the right one. The rows must be valid and distinct,
// since a repeated number would hit the entry that moved into its place.
void PZoomPresetOrganizer::remove(std::vector<int32_t> rows)
{
    std::sort(rows.begin(), rows.end());
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        copy_->removePreset(*it);
}

void PZoomPresetOrganizer::commit()
{
    if (!list_)
        return;
    while (list_->getPresetCount() > 0)
        if (!list_->removePreset(list_->getPresetCount() - 1))
            break;
    for (int32_t i = 0; i < copy_->getPresetCount(); ++i) {
        FShared* object = copy_->getPresetObject(i);
        // The copy still holds the object and lets go of it in its own destructor, so the real
        // list needs a reference of its own.
        if (object)
            object->retain();
        list_->addPreset(object, copy_->getPresetName(i), true);
    }
}

namespace {

// Runs the dialog's buttons over the organizer.
class OrganizeRunner : public CmObject {
public:
    // Keeps plain pointers and a reference, so the dialog, the string list and the organizer must
    // all outlive the runner's use.
    OrganizeRunner(UModalDialog* dialog, UStringList* rows, PZoomPresetOrganizer& work)
        : dialog_(dialog), rows_(rows), work_(work)
    {
    }
    CmObject* clone() const override { return nullptr; }
    const char* getClassName() const override { return "OrganizeRunner"; }
    bool confirmed = false;
    // Receives the dialog's button values and tells them apart by tag. A value of zero is a button
    // coming back up and is ignored, so each press acts once.
    void update(CmObject* sender, int32_t) override
    {
        const auto* value = dynamic_cast<const UValue*>(sender);
        if (!value || value->getValue() == 0)
            return;
        switch (value->getTag()) {
        case PZoomMemory::kOkTag:
            // The only place where edits reach the real list. Cancel just closes the dialog, and
            // the changed copy is thrown away with the organizer.
            work_.commit();
            confirmed = true;
            dialog_->close();
            break;
        case PZoomMemory::kCancelTag:
            dialog_->close();
            break;
        case PZoomMemory::kRenameTag: {
            // Renames the first selected row even when several are selected, and does nothing when
            // none is.
            const int32_t row = rows_->getFirstSelectedRow();
            if (row < 0)
                break;
            CmStr name(rows_->getItem(row));
            if (UCommonDialog::askText(tr("Type In Preset Name"), tr("Name"), name) && work_.rename(row, name.text()))
                rows_->setItemText(row, name.text());
            break;
        }
        case PZoomMemory::kDeleteTag: {
            std::vector<int32_t> selected;
            for (int32_t row = 0; row < rows_->getCount(); ++row)
                if (rows_->isRowSelected(row))
                    selected.push_back(row);
            work_.remove(selected);
            // Rows were gathered in ascending order, so walking backwards keeps the remaining
            // numbers valid. The visible list and the copy must lose the same rows, as both are
            // addressed by the same index.
            for (auto it = selected.rbegin(); it != selected.rend(); ++it)
                rows_->removeItem(*it);
            break;
        }
        default:
            break;
        }
    }

private:
    UModalDialog* dialog_;
    UStringList* rows_;
    PZoomPresetOrganizer& work_;
};

} // namespace

// Runs the dialog to its end and returns true only if OK was pressed. The organizer and the runner
// live on this stack frame, which works because runModal() returns before they are destroyed.
bool PZoomMemory::organize()
{
    PZoomPresetOrganizer work(list_);
    auto* dialog = new UModalDialog(URect(0, 0, 320, 240), 0, tr("Organize Zoom Presets"));
    auto* rows = new UStringList(URect(10, 10, 210, 190), 0, tr("Zoom Presets"));
    for (const CmStr& name : work.names())
        rows->addItem(name.text());
    dialog->addChild(rows);
    OrganizeRunner runner(dialog, rows, work);
    dialog->setRunner(&runner);
    int32_t top = 10;
    // Stacks the two buttons in steps of 30 pixels: Delete from 10 to 34, Rename from 40 to 64.
    // Each tag becomes the tag of its value, which is what the runner switches on.
    for (auto [title, tag] : {std::pair{"Delete", kDeleteTag}, std::pair{"Rename", kRenameTag}}) {
        auto* value = new UValue();
        value->setOwner(dialog, tag);
        dialog->addChild(new UTextButton(URect(220, top, 310, top + 24), 0, value, tr(title)));
        // Drops the reference from creating the value, now that the button has been given it.
        value->release();
        top += 30;
    }
    dialog->addOkCancelButtons(kOkTag, kCancelTag);
    dialog->runModal();
    // The runner is a local object, so the dialog must forget it before the function ends.
    dialog->setRunner(nullptr);
    const bool confirmed = runner.confirmed;
    dialog->release();
    return confirmed;
}

void registerZoomMemoryClasses()
{
    registerClass<PZoomMemory>(UView::classRecord(), &createDefaultInstance<PZoomMemory>);
}

} // namespace lumetra
