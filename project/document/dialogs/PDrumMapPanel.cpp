/*
 * Runs the drum map setup dialog over a pool of maps. One 0-based index, current_, is the state
 * that the name list, the sound table and the audition device follow. Button presses, list
 * selections and the output choice reach update() as values told apart by tag; whatever changes
 * the current map ends in showCurrent(), which points table and device at it. Notes played in the
 * table arrive as messages and leave through a MIDI output wired to a device that the constructor
 * puts into the studio and the destructor takes out. Controls are made when asked for by name, so
 * a method must expect them to be null.
 */
#include "project/document/dialogs/PDrumMapPanel.h"

#include <cstring>
#include <string>

#include "editors/midi/PDrumMapDefs.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/text/CmStr.h"
#include "foundation/text/UTranslator.h"
#include "devices/core/PDevice.h"
#include "devices/core/PMidiEvent.h"
#include "devices/core/PMidiPort.h"
#include "devices/core/PStudio.h"
#include "devices/ui/PPortValue.h"
#include "midi/setup/PDrumMap.h"
#include "midi/setup/PDrumMapDevice.h"
#include "midi/setup/PDrumMapFiles.h"
#include "midi/setup/PMidiSetup.h"
#include "midi/tracks/MMidiTrack.h"
#include "model/MRoot.h"
#include "persistence/files/FPath.h"
#include "platform/dialogs/Alerts.h"
#include "platform/dialogs/FileDialogs.h"
#include "project/document/PArrangement.h"
#include "project/document/PDrumMapPool.h"
#include "ui/controls/UMatrixView.h"
#include "ui/controls/UStringList.h"
#include "ui/controls/UValue.h"
#include "ui/skin/UIElement.h"
#include "ui/skin/UIViewElement.h"
#include "transport/TGTransport.h"
#include "ui/windows/UColumnList.h"
#include "ui/windows/UController.h"

namespace lumetra {

namespace {

// The buttons' value names in tag order (1001 ..), then OK.
constexpr const char* kButtonNames[7] = {"newMap", "newCopy", "remove", "load", "save", "assign", "ok"};
// OK comes after the six buttons with consecutive tags, so findValue() gives it kOkTag instead of
// kNewMapTag plus its index.
constexpr int32_t kOkIndex = 6;
constexpr int32_t kMatrixStyle = 20;
constexpr const char* kFileType = "Drummap";
constexpr const char* kFileExtension = "drm";

// A file the setup could not read or write, and why.
void tellFileError(const std::string& error)
{
    dialogs::AlertRequest request;
    request.kind = dialogs::AlertKind::note;
    request.message = error;
    request.buttons = {tr("OK")};
    dialogs::alertBackend().run(request);
}

// Callers test the result for null, so a missing section costs the remembered choices but does not
// stop the dialog.
FDefaults* section()
{
    return FDefaultPool::getSection(PDrumMapPanelController::kSettingsSection, PDrumMapPanelController::kSettingsVersion,
                                    true);
}

} // namespace

// The current map is settled before the device is made, because the device is built with it.
PDrumMapPanelController::PDrumMapPanelController(PDrumMapPool* pool, MMidiTrack* track)
    : UDialogController(kTemplateName), pool_(pool), track_(track), path_(new FNPath(kPathFolder))
{
    if (pool_)
        pool_->retain();
    // The folder to start file dialogs in. loadFiles() and saveCurrent() move it, and the
    // destructor stores it again.
    path_->loadDefault(kPathKey);
    // The track's map, found by identity: names repeat in a pool.
    if (PDrumMap* map = track_ ? track_->getDrumMap() : nullptr; map && pool_ && pool_->indexOf(map) > 0)
        current_ = pool_->indexOf(map) - 1;
    PStudio* studio = PStudio::getStudio();
    // Without a studio there is no audition: audition_ and device_ stay null, and the methods that
    // use them test for that.
    if (!studio)
        return;
    audition_ = new PMidiOutput(nullptr, kAuditionOutputName);
    device_ = new PDrumMapSetupDevice(getCurrentMap());
    device_->retain(); // ours; the studio takes over the first
    studio->addDevice(device_, PDrumMapDevice::kStudioFlags);
    // The port is remembered by device name and port name. If either is not found in this studio,
    // the device keeps the destination it was made with.
    if (FDefaults* settings = section()) {
        PDevice* standard = studio->findDeviceByName(settings->getString(kStandardDeviceKey));
        if (PPort* port = standard ? standard->findInput(settings->getString(kStandardPortKey)) : nullptr)
            device_->setDefaultDestination(port);
    }
    // The reference names the device and its input by text. The destructor builds the same one to
    // take this connection away again.
    PortReference input;
    input.initDevicePort(device_->getName().text(), device_->getMainInputName());
    studio->addConnection(audition_, input);
}

PDrumMapPanelController::~PDrumMapPanelController()
{
    if (PStudio* studio = PStudio::getStudio(); studio && device_) {
        PortReference input;
        input.initDevicePort(device_->getName().text(), device_->getMainInputName());
        studio->removeConnection(audition_, input);
        // Has to come before removeDevice(), while the device and its output's connection are
        // still known to the studio.
        if (FDefaults* settings = section()) {
            // The standard port is what the default output is connected to now.
            PPort* port = studio->findConnectedPort(device_->getDefaultOutput());
            PDevice* owner = port ? port->getOwner() : nullptr;
            // Both keys are overwritten together, so a device name is not left paired with the
            // port of an earlier choice.
            settings->setString(kStandardDeviceKey, owner ? owner->getName().text() : "");
            settings->setString(kStandardPortKey, owner ? port->getPortName().text() : "");
        }
        // The controller's own reference keeps device_ valid after this, until the release()
        // below.
        studio->removeDevice(device_);
    }
    if (output_)
        output_->release();
    if (device_)
        device_->release();
    if (audition_) {
        audition_->disconnectAll();
        audition_->release();
    }
    path_->storeAsDefault(kPathKey);
    path_->release();
    // A copy is stored, so the settings do not depend on the table, which is released just below.
    // If the table was never made, the stored columns stay as they were.
    if (FDefaults* settings = section(); settings && table_ && table_->getColumnList())
        settings->setObject(kColumnsKey, new UColumnList(*table_->getColumnList()));
    // Entries are null for buttons the dialog never asked for.
    for (UValue* value : buttons_)
        if (value)
            value->release();
    if (table_)
        table_->release();
    if (list_)
        list_->release();
    if (pool_)
        pool_->release();
}

bool PDrumMapPanelController::open(PDrumMapPool* pool, MMidiTrack* track)
{
    auto* controller = new PDrumMapPanelController(pool, track);
    const bool shown = controller->createDialog(kDialogStyle, tr(kTitle));
    // Drops the reference held here once the modal run is over; the settings are then written by
    // the destructor.
    controller->release();
    return shown;
}

// Finds the pool among the root's attributes. An object that is no MRoot, or a root without a pool
// there, opens nothing.
void PDrumMapPanelController::openForProject(CmObject* project)
{
    auto* root = dynamic_cast<MRoot*>(project);
    auto* pool = root ? dynamic_cast<PDrumMapPool*>(root->getAttributes().getObject(PArrangement::kDrumMapsKey)) : nullptr;
    if (pool)
        pool->openSetup(nullptr);
}

bool PDrumMapPanelController::installDefaults()
{
    if (FDefaults* settings = section(); settings && !settings->getObject(kColumnsKey, "UColumnList"))
        settings->setObject(kColumnsKey, PDefaultDrumMapDef::makeSetupColumns());
    // There are two ways in: the MIDI setup hands over a project and so has no track, while the
    // pool hands over itself and a track if there is one.
    PMidiSetup::setDrumMapSetupOpener(&openForProject);
    PDrumMapPool::setSetupOpener([](PDrumMapPool* pool, MMidiTrack* track) { open(pool, track); });
    return true;
}

// The pool counts from 1 and current_ from 0, so a current_ of 2 asks for map 3. The constructor
// does the reverse with the result of indexOf(), where 0 or less means not found.
PDrumMap* PDrumMapPanelController::getCurrentMap() const { return pool_ ? pool_->getMapAt(current_ + 1) : nullptr; }

// Makes each value at its first request and keeps it, so asking again for a name gives the same
// object. Setting this controller as owner with a tag is what leads its changes to update().
UValue* PDrumMapPanelController::findValue(const char* name, uint32_t selector)
{
    // Without a studio or device this name gives null; it is not passed on to the base class.
    if (name && std::strcmp(name, "output") == 0) {
        PStudio* studio = PStudio::getStudio();
        if (!output_ && studio && device_) {
            output_ = studio->createPortValue(device_->getDefaultOutput(), "PMidiEvent", kOutputFlags);
            output_->setOwner(this, kOutputTag);
        }
        return output_;
    }
    for (int32_t i = 0; name && i < int32_t(std::size(kButtonNames)); ++i)
        if (std::strcmp(name, kButtonNames[i]) == 0) {
            if (!buttons_[i]) {
                buttons_[i] = new UIntValue(0, 1);
                // The index gives the tag: "remove" is entry 2, so it gets 1001 + 2 = 1003, which
                // is kRemoveTag.
                buttons_[i]->setOwner(this, i == kOkIndex ? kOkTag : kNewMapTag + i);
            }
            // Called at each request so that a value just made gets its enabled state too; entries
            // not made yet are skipped.
            enableButtons();
            return buttons_[i];
        }
    return UDialogController::findValue(name, selector);
}

// "newMap" and "ok" lie outside the loop and are left alone. Of the others, "load" is enabled even
// for an empty pool, "assign" needs a map and a track, and the rest need a map.
void PDrumMapPanelController::enableButtons()
{
    const bool maps = pool_ && pool_->countMaps() > 0;
    for (int32_t i = kNewCopyTag; i <= kAssignTag; ++i)
        if (UValue* value = buttons_[i - kNewMapTag]) {
            const bool enabled = i == kAssignTag ? maps && track_ : (i == kLoadTag || maps);
            value->setEnabled(enabled);
        }
}

UView* PDrumMapPanelController::createCustomView(UIElement* element, UIDescription* description)
{
    const char* name = element ? element->getName().text() : nullptr;
    // The kind has to lie in the view range, because the static_cast below does not check the type
    // itself.
    const bool isView = element && element->getKind() >= kSkinView && element->getKind() < kSkinKindCount;
    if (!name || !isView)
        return UDialogController::createCustomView(element, description);
    const URect rect = getSkinViewRect(static_cast<UIViewElement*>(element));
    if (std::strcmp(name, "drumMapList") == 0 && !list_) {
        list_ = new UStringList(rect, kListFlags, tr("Drummaps"));
        // Rows are added in pool order, so row n shows pool map n + 1. The rest of the class
        // relies on this and uses current_ both as row and as map index.
        for (int32_t i = 1; pool_ && i <= pool_->countMaps(); ++i)
            list_->addItem(pool_->getMapAt(i)->getName());
        // Selected before the selection owner is set, so the opening selection is not reported to
        // update() as a user's choice.
        if (pool_ && pool_->countMaps() > 0)
            list_->selectRow(current_);
        list_->setSelectionOwner(this, kListTag);
        list_->retain(); // the controller's own: it outlives the dialog's views
        return list_;
    }
    if (std::strcmp(name, "drumMapView") == 0 && !table_) {
        FDefaults* settings = section();
        auto* stored = settings ? dynamic_cast<UColumnList*>(settings->getObject(kColumnsKey, "UColumnList")) : nullptr;
        // The table works on its own copy, so changes to its columns do not touch the stored list
        // before the destructor saves them.
        UColumnList* columns = stored ? new UColumnList(*stored) : PDefaultDrumMapDef::makeSetupColumns();
        table_ = new UMatrixView(rect, kMatrixFlags | kMatrixStyle, new PDrumMapDef(getCurrentMap(), this), columns, 16);
        table_->retain();
        return table_;
    }
    return UDialogController::createCustomView(element, description);
}

// Call this after each change of current_ or of the map behind it. With an empty pool it passes
// null on, so neither table nor device goes on using a removed map.
void PDrumMapPanelController::showCurrent()
{
    if (auto* definition = table_ ? dynamic_cast<PDefaultDrumMapDef*>(table_->getMatrixDef()) : nullptr)
        definition->setDrumMap(getCurrentMap());
    // The device is left alone when it already has this map.
    if (device_ && device_->getDrumMap() != getCurrentMap())
        device_->setDrumMap(getCurrentMap());
}

// The map must already be the last in the pool, and wasEmpty must have been read before it was
// added. With a third map just added, countMaps() is 3, so current_ becomes 2, the same as the new
// last row.
void PDrumMapPanelController::listNewMap(PDrumMap* map, bool wasEmpty, bool rename)
{
    if (!pool_ || !map)
        return;
    if (list_) {
        list_->addItem(map->getName());
        list_->deselectAll();
        list_->selectRow(list_->getCount() - 1);
    }
    current_ = pool_->countMaps() - 1;
    showCurrent();
    // The enabled states depend only on the track, which stays the same, and on whether there is a
    // map at all, so only the first map changes them.
    if (wasEmpty)
        enableButtons();
    // The new row's name opens for editing at once, as a click on it would.
    if (rename && list_ && list_->getWindow() && list_->getMatrixDef()) {
        const int32_t row = list_->getCount() - 1;
        // Scrolling comes first, so that the cell's rectangle is taken at the place where the row
        // ends up.
        list_->scrollToCell(0, row);
        if (URect cell; list_->getCellRect(0, row, cell))
            list_->getMatrixDef()->editCell(cell, 0, row, true);
    }
}

void PDrumMapPanelController::update(CmObject* sender, int32_t hint)
{
    auto* value = dynamic_cast<UValue*>(sender);
    // From here on pool_ is known to be set; the cases below and loadFiles() use it without a
    // test.
    if (!value || !pool_) {
        UDialogController::update(sender, hint);
        return;
    }
    const int32_t v = value->getValue();
    switch (value->getTag()) {
    case kOutputTag:
        if (value == output_ && device_)
            device_->setDefaultDestination(output_->getSelectedPort());
        return;
    case kListTag: {
        // Ignores reports that name no map. With three maps, only 0 to 2 pass.
        if (v < 0 || v >= pool_->countMaps())
            return;
        if (v != current_) {
            current_ = v;
            showCurrent();
        }
        // A row's text edited in place renames its map; an emptied one shows the name again.
        PDrumMap* map = getCurrentMap();
        const char* text = list_ ? list_->getItem(v).text() : nullptr;
        // Selecting and editing a row arrive under the same tag, so comparing the row's text with
        // the map's name tells whether it was edited.
        if (map && list_ && text && std::strcmp(text, map->getName()) != 0) {
            if (*text)
                map->setName(text);
            else
                list_->setItemText(v, map->getName());
        }
        return;
    }
    case kNewMapTag:
        if (v != 0) {
            // Has to be read before addMap(), since afterwards the pool is never empty.
            const bool wasEmpty = pool_->countMaps() == 0;
            auto* map = new PDrumMap(tr(kEmptyMapName));
            pool_->addMap(map);
            listNewMap(map, wasEmpty, true);
        }
        return;
    case kNewCopyTag:
        if (v != 0)
            if (PDrumMap* current = getCurrentMap()) {
                auto* copy = new PDrumMap(*current);
                pool_->addMap(copy);
                listNewMap(copy, false, true);
            }
        return;
    case kRemoveTag:
        // The pool goes first and may refuse. The row is removed only after that succeeded, which
        // keeps rows and maps in step.
        if (v != 0 && getCurrentMap() && pool_->removeMapAt(current_ + 1)) {
            if (list_)
                list_->removeItem(current_);
            // Removing the last of three maps, index 2, leaves a count of 2, so current_ drops to
            // 1. Removing index 0 leaves current_ at 0, now the map that followed. With no map
            // left it is 0 as well.
            if (current_ >= pool_->countMaps())
                current_ = std::max(0, pool_->countMaps() - 1);
            if (list_ && pool_->countMaps() > 0)
                list_->selectRow(current_);
            showCurrent();
            enableButtons();
        }
        return;
    case kLoadTag:
        if (v != 0)
            loadFiles();
        return;
    case kSaveTag:
        if (v != 0)
            saveCurrent();
        return;
    case kOkTag:
        // Only the press closes: the value also announces its enabling.
        if (v != 0)
            closeDialog();
        return;
    case kAssignTag:
        if (v != 0 && track_)
            if (PDrumMap* map = getCurrentMap()) {
                // The track gets its map only here; selecting another row in the list does not
                // change what the track uses.
                track_->setDrumMap(map);
                closeDialog();
            }
        return;
    default:
        UDialogController::update(sender, hint);
    }
}

void PDrumMapPanelController::loadFiles()
{
    dialogs::DialogRequest request;
    request.mode = dialogs::DialogMode::openFiles;
    request.title = tr("Open Drummap");
    request.filters.push_back({tr(kFileType), {kFileExtension}});
    request.startFolder = path_->nativePath();
    const dialogs::DialogAnswer answer = dialogs::backend().run(request);
    for (const std::string& file : answer.paths) {
        // Turns the file's path into its folder for the next file dialog. This happens before
        // reading, so even an unreadable file moves the folder, and of several files the last one
        // counts.
        FNPath chosen(file.c_str(), kPathFile);
        chosen.ascend();
        chosen.setKind(kPathFolder);
        *path_ = chosen;
        std::string error;
        // A file that cannot be read adds nothing and says why; the others are still read.
        PDrumMap* map = readDrumMapFile(file, error);
        if (!map) {
            tellFileError(error);
            continue;
        }
        // Read anew for each file: when several are loaded into an empty pool, only the first that
        // can be read finds it empty.
        const bool wasEmpty = pool_->countMaps() == 0;
        pool_->addMap(map);
        listNewMap(map, wasEmpty, false);
    }
    // A loaded map's outputs may name ports this studio lacks: the user resolves them now.
    if (PStudio* studio = PStudio::getStudio(); studio && !answer.paths.empty())
        studio->showPendingConnections();
}

void PDrumMapPanelController::saveCurrent()
{
    PDrumMap* map = getCurrentMap();
    if (!map)
        return;
    dialogs::DialogRequest request;
    request.mode = dialogs::DialogMode::saveFile;
    request.title = tr("Save Drummap");
    request.filters.push_back({tr(kFileType), {kFileExtension}});
    request.startFolder = path_->nativePath();
    request.startName = map->getName();
    const dialogs::DialogAnswer answer = dialogs::backend().run(request);
    // No path means the user cancelled; the remembered folder then stays as it was.
    if (answer.paths.empty())
        return;
    FNPath chosen(answer.paths.front().c_str(), kPathFile);
    chosen.ascend();
    chosen.setKind(kPathFolder);
    *path_ = chosen;
    std::string error;
    if (!writeDrumMapFile(*map, answer.paths.front(), error))
        tellFileError(error);
}

bool PDrumMapPanelController::handleMessage(FMessage* message)
{
    if (message && message->is(PDefaultDrumMapDef::kPlayNote)) {
        // Keeps the pitch between 0 and kSoundCount - 1 before audition() narrows it to a byte.
        if (const int32_t pitch = message->getInt("Pitch"); pitch >= 0 && pitch < PDrumMap::kSoundCount)
            audition(pitch);
        setMessageAnswer(message, 1);
        return true;
    }
    return UDialogController::handleMessage(message);
}

// Plays one note and returns only when the mouse button is up, handling updates meanwhile.
void PDrumMapPanelController::audition(int32_t pitch)
{
    if (!audition_)
        return;
    auto send = [this, pitch](int32_t velocity) {
        // 0x90 is the MIDI note-on status; with channel value 9 it becomes 0x99, a note-on on
        // channel 10.
        auto* event = new PMidiEvent(uint8_t(0x90 | kAuditionChannel), uint8_t(pitch), uint8_t(velocity));
        event->setFlag(MMidiTrack::kUrgentFlag, true);
        event->setTime(gTransport().getCurrentTimeSeconds());
        audition_->sendEvent(event);
        event->release();
    };
    send(kAuditionVelocity);
    // Ends when the button is released or processUpdates() returns false. Without a controller
    // there is no wait, and the note ends right after it starts.
    if (UController* controller = UController::getController())
        while (controller->getMouseButtons() != 0 && controller->processUpdates()) {
        }
    // A MIDI note-on with velocity 0 counts as note-off. Without it the note would go on sounding
    // after the mouse button is released.
    send(0);
}

void registerDrumMapPanelClasses()
{
    // No factory is given, since the constructor needs a pool and a track.
    registerClass<PDrumMapPanelController>(UDialogController::classRecord(), nullptr);
    // Being static, the initializer is made once, however often this function is called.
    static FInitializer start(&PDrumMapPanelController::installDefaults, "PDrumMapPanelController");
}

} // namespace lumetra
