/*
 * Keeps the studio's devices, registered ports, connection records and panel makers, reachable
 * through one global pointer. Devices enter through addDevice and are switched as a group by
 * activate, suspendDevices, resumeDevices and deactivate. Ports arrive through registerPort, which
 * also retries connection records whose far end was not there before. Changes go out as hints,
 * through changed() for devices and panels and notifyPortValues for ports, while update and
 * handleMessage carry outside notices in to the devices. A listed device has one reference for the
 * list and a second while the tree holds it, so code that takes a device out must give back both.
 */
#include "devices/core/PStudio.h"

#include <algorithm>
#include <new>

#include "devices/core/PDevice.h"
#include "devices/core/PDeviceTree.h"
#include "devices/core/PPort.h"
#include "devices/ui/PPortValue.h"
#include "framework/GAction.h"
#include "framework/GCommandManager.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/text/UTranslatedString.h"
#include "persistence/streams/FStream.h"
#include "platform/dialogs/Alerts.h"
#include "ui/controls/UBaseView.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UDocWindow.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/UWindowManager.h"

namespace lumetra {

namespace {

// Set by the constructor, so the studio built last is the one getStudio answers. No reference is
// held.
PStudio* gStudio = nullptr;

// removeDevice puts the device's name in place of the %s, so a translation has to keep that
// placeholder for the name to appear.
UTranslatedString kCannotRemove{"This device \"%s\" can not be removed."};

struct StandardName {
    int32_t tag;
    const char* name;
};

// The message id by which handleMessage recognises a chosen menu item; the item's number arrives
// in the message's "Tag".
constexpr uint32_t kMenuChosenId = 1002;
// The hint with which the panel strip's window announces its end; update() then drops the pointer
// to it.
constexpr int32_t kGoneHintId = 2;

// getStandardParameterName searches this from the front by tag, so the order carries no meaning,
// but of two entries with the same tag only the first would be found.
constexpr StandardName kStandardNames[] = {
    {1024, "name"},          {1025, "volume"},        {1026, "pan"},           {1027, "mute"},
    {1028, "solo"},          {1029, "fxActive"},      {1030, "eqActive"},      {1031, "insert"},
    {4000, "selected"},      {4001, "monitor"},       {4002, "recordEnable"},  {4003, "stereo"},
    {4004, "program"},       {4005, "bank"},          {4006, "channel"},       {4007, "input"},
    {4008, "output"},        {4009, "meter"},         {4010, "meterMax"},      {4011, "meterRight"},
    {4012, "meterRightMax"}, {4013, "clip"},          {4014, "peak"},          {4015, "write"},
    {4016, "read"},          {4017, "start"},         {4018, "stop"},          {4019, "forward"},
    {4020, "rewind"},        {4021, "record"},        {4022, "punchIn"},       {4023, "punchOut"},
    {4024, "cycle"},         {4025, "time"},          {4026, "displayTime"},   {4027, "timeFormat"},
    {4028, "tempo"},         {4029, "signature"},     {4030, "punchInTime"},   {4031, "punchOutTime"},
    {4032, "cycleLeftTime"}, {4033, "cycleRightTime"}, {4034, "preRoll"},      {4035, "postRoll"},
    {4036, "syncActive"},    {4037, "syncSource"},    {4038, "editMode"},      {4039, "usePrePost"},
};

// Ties one kind bit of the port filter to the device classes it covers. Unused places in the array
// are null, which isPortExcluded skips; a fifth class name needs a larger array.
struct KindClasses {
    int32_t bit;
    const char* classes[4];
};

constexpr KindClasses kKindClasses[] = {
    {PStudio::kKindInstruments, {"ZOVReWireDevice", "PMidiInstrument", "ZovGigDevice", "PMergedMidiInput"}},
    {PStudio::kKindInterfaces, {"PMidiInterface"}},
    {PStudio::kKindParameterDevices, {"PMidiParameterDevice"}},
    {PStudio::kKindDrumMaps, {"PDrumMapDevice"}},
    {PStudio::kKindSynths, {"ZOVSynthDevice"}},
    {PStudio::kKindLinkDevices, {"ZOVSkarnMidiDevice"}},
};

void showNote(const CmStr& message)
{
    dialogs::AlertRequest request;
    request.kind = dialogs::AlertKind::note;
    request.message = message.text();
    request.buttons.push_back(standardWords::OK.getText());
    dialogs::alertBackend().run(request);
}

// Calls the action on every listed device once, in list order, also when a device removes
// devices (itself included) or adds some while it runs: each step takes the first listed
// device not handled yet, and holds it for the call.
template <class Action>
void forEachDeviceOnce(const std::vector<PDeviceDescription>& list, Action action)
{
    // Remembers the devices by address only, without references. The scan starts again from the
    // front at each step because the action may have changed the list, which would invalidate an
    // iterator or index kept across the call.
    std::vector<PDevice*> handled;
    for (;;) {
        PDevice* next = nullptr;
        for (const PDeviceDescription& entry : list)
            if (std::find(handled.begin(), handled.end(), entry.device) == handled.end()) {
                next = entry.device;
                break;
            }
        if (!next)
            return;
        // Marked before the call, so a device that stays listed is not picked a second time. The
        // extra reference keeps it alive until the action returns, even if it removes itself from
        // the studio.
        handled.push_back(next);
        next->retain();
        action(next);
        next->release();
    }
}

} // namespace

// The allocation may fail and leave the tree null, and deactivate and clear also drop it, so users
// of tree_ check it first.
PStudio::PStudio() : tree_(new (std::nothrow) PDeviceTree()) { gStudio = this; }

PStudio::~PStudio()
{
    // The lamps lose their owner before anything is taken down, so they no longer point at a
    // studio that is going away.
    switches_.clear();
    currentSwitch_ = nullptr;
    soloLamp_.setOwner(nullptr, 0);
    muteLamp_.setOwner(nullptr, 0);
    clear();
    // The connection records belong to the studio and are deleted only after clear() has released
    // the devices, since unregisterPort walks them.
    for (PConnection* connection : connections_)
        delete connection;
    connections_.clear();
    // A studio created later may have taken over the global pointer; destroying an older one must
    // not clear it.
    if (gStudio == this)
        gStudio = nullptr;
}

PStudio* PStudio::getStudio() { return gStudio; }

void PStudio::resetGlobal() { gStudio = nullptr; }

// The device passed as except is left out of the comparison; null compares against the whole list.
bool PStudio::isNameTaken(const CmStr& name, const PDevice* except) const
{
    for (const PDeviceDescription& entry : devices_)
        if (entry.device != except && entry.device->FNode::getName().compare(name) == 0)
            return true;
    return false;
}

// Numbers a taken name from 2 upwards: with "Synth" and "Synth 2" listed, "Synth" becomes "Synth
// 3". Each candidate starts again from the base, so suffixes do not pile up. A free name comes
// back unchanged, and null counts as an empty name.
CmStr PStudio::uniqueName(const char* name) const
{
    const CmStr base(name ? name : "");
    CmStr candidate(base);
    for (int32_t n = 2; isNameTaken(candidate, nullptr) && n <= FNode::kMaxNameNumber; ++n) {
        candidate = base;
        CmStr suffix;
        suffix.format(" %d", n);
        candidate += suffix;
    }
    return candidate;
}

// Sends hint 1 to those watching the root node, separately from the studio's own changed(), so
// that views of the tree hear of devices coming and going.
void PStudio::announceTree()
{
    if (tree_ && tree_->getRootNode())
        tree_->getRootNode()->changed(1);
}

// The list takes over the caller's reference: nothing is retained for it here, and removeDevice or
// clear releases it. Adding a listed device again answers 1 and changes nothing, so no second
// reference is taken over.
int32_t PStudio::addDevice(PDevice* device, uint32_t flags)
{
    if (!device)
        return 0;
    if (std::any_of(devices_.begin(), devices_.end(), [device](const auto& e) { return e.device == device; }))
        return 1;
    // The name is settled before the device is listed; afterwards the check would find the device
    // itself and number it needlessly.
    const CmStr name(device->FNode::getName());
    if (isNameTaken(name, nullptr))
        device->setName(uniqueName(name.text()).text());
    devices_.push_back({device, flags});
    // A device that lives below another device (an installed MIDI device below its
    // manager) stays there.
    if (tree_ && tree_->getRootNode() && !device->getParent()) {
        // The tree gets a reference of its own, given back at once if the tree refuses the device.
        FNode::setParent(device, tree_->getRootNode());
        device->retain();
        if (!tree_->addDevice(device))
            device->release();
    }
    // A device that joins a running studio goes through the same two steps that activate()
    // performs for the whole list. In an inactive studio it waits for activate().
    if (active_) {
        device->activatePorts();
        device->releaseResources();
    }
    changed(kHintDevicesChanged);
    announceTree();
    return 1;
}

// Answers false for null, for a device that is not listed and for a fixed one; in these cases the
// device keeps its references and its place. On success the list's reference is released, so a
// caller that needs the device afterwards must hold its own.
bool PStudio::removeDevice(PDevice* device)
{
    if (!device)
        return false;
    // A device the studio does not hold keeps its references: releasing one would take
    // the caller's.
    const bool held = std::any_of(devices_.begin(), devices_.end(),
                                  [device](const PDeviceDescription& entry) { return entry.device == device; });
    if (!held)
        return false;
    for (size_t i = 0; i < devices_.size(); ++i) {
        if (devices_[i].device != device)
            continue;
        // A fixed device is refused with a note to the user before anything has been changed.
        if (devices_[i].flags & PDeviceDescription::kFixed) {
            CmStr message(kCannotRemove.getText());
            // If a translation lacks the placeholder, the message is shown without the name.
            const int32_t at = message.find("%s");
            if (at >= 0)
                message.replace(at, 2, device->FNode::getName());
            showNote(message);
            return false;
        }
        if (active_)
            device->deactivatePorts(false);
        if (tree_ && tree_->removeDevice(device))
            device->release();
        devices_.erase(devices_.begin() + std::ptrdiff_t(i));
        break;
    }
    if (tree_ && tree_->removeDevice(device))
        device->release();
    FNode::setParent(device, nullptr);
    // Gives up the list's reference, which may be the last, so the device is not touched below.
    // The notices follow only now, when observers can no longer find it in the list.
    device->release();
    changed(kHintDevicesChanged);
    announceTree();
    return true;
}

// Connection records find their target device by name. Those that carry the old name are moved to
// the new one together with the device; otherwise resolve() would look for a device that no longer
// answers to it.
void PStudio::renameDevice(PDevice* device, const char* name)
{
    if (!device)
        return;
    const CmStr candidate = uniqueName(name);
    const CmStr current(device->FNode::getName());
    for (PConnection* connection : connections_)
        if (connection->target.deviceName.compare(current) == 0)
            connection->target.deviceName = candidate;
    device->setName(candidate.text());
    // What finds devices by name looks again.
    changed(kHintDevicesChanged);
}

// Port names need not be unique across devices, so only records already resolved to this very port
// are changed. A record that is still waiting for its peer keeps the name it was made with.
void PStudio::renamePort(PPort* port, const char* name)
{
    if (!port)
        return;
    const CmStr current(port->getName());
    for (PConnection* connection : connections_)
        if (connection->peerPort == port && connection->target.portName.compare(current) == 0)
            connection->target.portName = name;
    port->setName(name);
}

namespace {
// Null until setPanelStripMaker is called; showPanelStrip does nothing as long as it is.
PStudio::PanelStripMaker gPanelStripMaker = nullptr;
} // namespace

void PStudio::setPanelStripMaker(PanelStripMaker maker) { gPanelStripMaker = maker; }

// Keeps panels_ sorted by the makers' compare(), with equal makers in order of arrival. A panel's
// index is its place in this order, so adding or removing a maker can shift the indices behind it,
// and menus filled earlier carry the old ones.
int32_t PStudio::addPanelMaker(const char* name, int32_t cookie, PPanelMaker::Factory factory)
{
    auto* maker = new PPanelMaker(name, cookie, factory);
    auto place = std::upper_bound(panels_.begin(), panels_.end(), maker,
                                  [](const PPanelMaker* a, const PPanelMaker* b) { return a->compare(b) < 0; });
    panels_.insert(place, maker);
    rebuildPanelStrip();
    // The category "Devices" and the maker's name are the pair handleMessage later matches to find
    // the panel for a command.
    GCommandManager::instance().getCommand("Devices", maker->getName().text());
    changed(kHintPanelsChanged);
    return 1;
}

// Name and cookie must both match, since makers may share a name and differ in the cookie.
bool PStudio::removePanelMaker(const char* name, int32_t cookie)
{
    const CmStr key(name ? name : "");
    auto found = std::find_if(panels_.begin(), panels_.end(), [&](const PPanelMaker* m) {
        return m->getCookie() == cookie && m->getName().compare(key) == 0;
    });
    if (found == panels_.end())
        return false;
    PPanelMaker* maker = *found;
    // The maker leaves the list and forgets its view before the window closes, so code that runs
    // during the close finds neither.
    panels_.erase(found);
    if (UView* view = maker->getView()) {
        maker->setView(nullptr);
        if (UWindow* window = view->getWindow())
            window->close();
    }
    // The window manager lets go of the maker before the list's reference is released, because
    // that release may free it.
    UWindowManager::getInstance()->removeFactory(maker);
    maker->release();
    rebuildPanelStrip();
    changed(kHintPanelsChanged);
    return true;
}

bool PStudio::getPanelMakerName(int32_t index, CmStr& name) const
{
    PPanelMaker* maker = getPanelMaker(index);
    if (!maker)
        return false;
    name = maker->getName();
    return true;
}

PPanelMaker* PStudio::getPanelMaker(int32_t index) const
{
    return index >= 0 && index < getPanelMakerCount() ? panels_[size_t(index)] : nullptr;
}

// Where several makers share the name, the first in sorted order is found, whatever its cookie.
PPanelMaker* PStudio::findPanelMaker(const char* name) const
{
    const CmStr key(name ? name : "");
    for (PPanelMaker* maker : panels_)
        if (maker->getName().compare(key) == 0)
            return maker;
    return nullptr;
}

// Asks the maker's factory for a view and finds or makes a window for it. A view that is itself a
// window is used directly, a UBaseView opens its own, and another view is wrapped in a document
// window. Answers null when there is no factory or no window came of it.
UWindow* PStudio::openPanel(PPanelMaker* maker, bool show)
{
    if (!maker || !maker->getFactory())
        return nullptr;
    // Held: the factory may remove makers.
    maker->retain();
    UView* view = maker->getFactory()(maker->getCookie(), maker, show);
    UWindow* window = nullptr;
    if (view) {
        maker->setView(view);
        UDesktop* desktop = UDesktop::getDesktop();
        if (auto* own = dynamic_cast<UWindow*>(view)) {
            window = own;
        } else if (auto* base = dynamic_cast<UBaseView*>(view)) {
            base->openWindow(UBaseView::kStoredKind, false);
            window = view->getWindow();
        } else {
            // Placed below the menu bar at the view's own size.
            const int32_t width = view->getWidth();
            const int32_t height = view->getHeight();
            // The window takes the view's size and the view moves to the window's origin: a view
            // of 300 by 200 gives a window from 100, 100 to 400, 300.
            window = new UDocWindow(URect(100, 100, 100 + width, 100 + height), 0xFF, view->getName().text());
            view->setFrame(URect(0, 0, width, height), false);
            window->addChild(view);
        }
        if (window) {
            if (show)
                window->show();
            // Attached only when the desktop is not already its parent, as it may be for a window
            // that a view opened itself.
            if (desktop && window->getParentWindow() != desktop)
                desktop->attachWindow(window);
        }
    }
    maker->release();
    return window;
}

// Opens a panel that has no view yet; otherwise raises or closes its window. The window is
// answered only when this call opened it; raising and closing answer null.
UWindow* PStudio::togglePanel(PPanelMaker* maker)
{
    if (!maker)
        return nullptr;
    UView* view = maker->getView();
    if (!view)
        return openPanel(maker, true);
    UWindow* window = view->getWindow();
    if (!window)
        return nullptr;
    // A window that is neither a UPanel nor active is brought to the front, so a second call, with
    // the window now active, closes it. A UPanel closes at the first call. Once quitting is
    // requested, canClose() is no longer asked.
    if (!window->isA("UPanel") && !window->isActive())
        window->bringToFront();
    else if (UController::isQuitRequested() || window->canClose())
        window->close();
    return nullptr;
}

UWindow* PStudio::togglePanel(int32_t index) { return togglePanel(getPanelMaker(index)); }

UWindow* PStudio::togglePanelByName(const char* name) { return togglePanel(findPanelMaker(name)); }

// The tag carries the panel's index in its low 12 bits, from which handleMessage reads it back:
// the item at index 3 comes back as 3. This leaves room for 4096 panels and needs a kFirstPanelTag
// whose low 12 bits are zero.
void PStudio::fillPanelMenu(UMenu* menu)
{
    if (!menu)
        return;
    for (int32_t i = 0; i < getPanelMakerCount(); ++i)
        menu->appendItem(panels_[size_t(i)]->getName().text(), kFirstPanelTag + i, this);
}

// There is at most one strip: an open one is only raised. The studio becomes its dependent to
// learn when the user closes it, since the pointer would otherwise outlive the window.
void PStudio::showPanelStrip()
{
    if (panelStrip_) {
        panelStrip_->bringToFront();
        return;
    }
    if (!gPanelStripMaker)
        return;
    panelStrip_ = gPanelStripMaker();
    if (panelStrip_)
        panelStrip_->addDependent(this);
}

// The studio stops listening and clears its pointer before it closes the window, so the close does
// not come back through update() and a nested call finds no strip.
void PStudio::closePanelStrip()
{
    UWindow* strip = panelStrip_;
    if (!strip)
        return;
    strip->removeDependent(this);
    panelStrip_ = nullptr;
    strip->close();
}

// Closes and remakes an open strip so that it shows the current makers; a strip that is not open
// stays closed.
void PStudio::rebuildPanelStrip()
{
    if (!panelStrip_)
        return;
    closePanelStrip();
    showPanelStrip();
}

PDevice* PStudio::findDeviceByName(const char* name) const
{
    if (!name)
        return nullptr;
    for (const PDeviceDescription& entry : devices_)
        if (entry.device->FNode::getName().compare(name) == 0)
            return entry.device;
    return nullptr;
}

PDevice* PStudio::findDeviceOfClass(const char* className) const
{
    if (!className)
        return nullptr;
    for (const PDeviceDescription& entry : devices_)
        if (entry.device->isA(className))
            return entry.device;
    return nullptr;
}

PDevice* PStudio::getDevice(int32_t index) const
{
    return index >= 0 && index < int32_t(devices_.size()) ? devices_[size_t(index)].device : nullptr;
}

uint32_t PStudio::getDeviceFlagsAt(int32_t index) const
{
    return index >= 0 && index < int32_t(devices_.size()) ? devices_[size_t(index)].flags : 0;
}

// Answers 0 for a device that is not listed, the same as for a listed one without flags.
uint32_t PStudio::getDeviceFlags(const PDevice* device) const
{
    for (const PDeviceDescription& entry : devices_)
        if (entry.device == device)
            return entry.flags;
    return 0;
}

PDeviceNode* PStudio::findNodeByPath(FStream& stream) const
{
    // The path reader walks levels in a loop, never deeper than the tree itself.
    if (!tree_ || !tree_->getRootNode())
        return nullptr;
    // A path that leads to a node of another type answers null, just like one that leads nowhere.
    return dynamic_cast<PDeviceNode*>(tree_->getRootNode()->resolvePath(stream));
}

int32_t PStudio::activate()
{
    if (active_)
        return 1;
    // deactivate() gives the tree away, so activating again needs a new one.
    if (!tree_)
        tree_ = new (std::nothrow) PDeviceTree();
    // Devices listed while the tree was away go back under its root.
    if (tree_ && tree_->getRootNode())
        for (const PDeviceDescription& entry : devices_)
            if (!entry.device->getParent()) {
                FNode::setParent(entry.device, tree_->getRootNode());
                entry.device->retain();
                if (!tree_->addDevice(entry.device))
                    entry.device->release();
            }
    // Works on a copy, as a device may add or remove others while it is activated. The two passes
    // matter: the ports of the whole list are active before the first device releases its
    // resources.
    const std::vector<PDeviceDescription> list = entriesCopy();
    for (const PDeviceDescription& entry : list)
        entry.device->activatePorts();
    for (const PDeviceDescription& entry : list)
        entry.device->releaseResources();
    active_ = true;
    // From here on the command manager can send the panel commands to handleMessage; deactivate()
    // takes the studio off again first.
    GCommandManager::instance().addCommandTarget(this);
    return 1;
}

int32_t PStudio::deactivate()
{
    if (!active_)
        return 1;
    GCommandManager::instance().removeCommandTarget(this);
    closePanelStrip();
    // Devices go down in the reverse of the order they came up. Deferred notices are flushed after
    // each one, so they are delivered before the next device is shut down.
    const std::vector<PDeviceDescription> list = entriesCopy();
    for (auto entry = list.rbegin(); entry != list.rend(); ++entry) {
        entry->device->deactivatePorts(false);
        FDependencies::getTable().flushDeferred(nullptr);
    }
    if (tree_) {
        // Only the tree's references are given back; the devices stay listed, ready for another
        // activate().
        for (const PDeviceDescription& entry : devices_)
            if (tree_->removeDevice(entry.device))
                entry.device->release();
        tree_->release();
        tree_ = nullptr;
    }
    active_ = false;
    return 1;
}

// The flag suspended_ makes a repeated call do nothing until resumeDevices has run, so suspends
// are not stacked on a device.
int32_t PStudio::suspendDevices(bool flag)
{
    if (suspended_)
        return 1;
    forEachDeviceOnce(devices_, [flag](PDevice* device) { device->suspend(flag); });
    suspended_ = true;
    return 1;
}

int32_t PStudio::resumeDevices(bool flag)
{
    if (!suspended_)
        return 1;
    forEachDeviceOnce(devices_, [flag](PDevice* device) { device->resume(flag); });
    suspended_ = false;
    return 1;
}

// Answers 1 also when the studio is inactive, though no device is reset then.
int32_t PStudio::resetDevices()
{
    if (active_)
        forEachDeviceOnce(devices_, [](PDevice* device) { device->reset(false); });
    return 1;
}

// Empties the studio, fixed devices included, since the check for them is in removeDevice only.
// Connection records stay; the destructor deletes those.
int32_t PStudio::clear()
{
    closePanelStrip();
    // Goes through removePanelMaker so that open panel windows are closed too. Taking the last
    // maker each time avoids moving the others.
    while (!panels_.empty()) {
        PPanelMaker* last = panels_.back();
        removePanelMaker(last->getName().text(), last->getCookie());
    }
    // The list is emptied before the first release, so whatever a departing device calls finds no
    // half-released entries in devices_.
    std::vector<PDeviceDescription> list;
    list.swap(devices_);
    for (const PDeviceDescription& entry : list) {
        if (tree_ && tree_->removeDevice(entry.device))
            entry.device->release();
        FNode::setParent(entry.device, nullptr);
        entry.device->release();
    }
    ports_.clear();
    defaultInput_ = nullptr;
    defaultOutput_ = nullptr;
    // Each named object holds one reference for this map, whether it came through registerByName
    // or addPreviewer.
    for (auto& [name, object] : named_)
        object->release();
    named_.clear();
    if (tree_) {
        tree_->release();
        tree_ = nullptr;
    }
    return 1;
}

// The kRegistered flag on the port stands for its place in ports_, so a port registered twice is
// listed once. The records are tried again even then, because a port may be the one that a record
// has been waiting for.
int32_t PStudio::registerPort(PPort* port)
{
    if (!port)
        return 0;
    if (!(port->getFlags() & PPort::kRegistered)) {
        ports_.push_back(port);
        port->setFlags(port->getFlags() | PPort::kRegistered);
    }
    resolveConnections();
    portsChanged();
    return 1;
}

bool PStudio::unregisterPort(PPort* port)
{
    if (!port || !(port->getFlags() & PPort::kRegistered))
        return false;
    port->setFlags(port->getFlags() & ~PPort::kRegistered);
    if (port == defaultInput_)
        defaultInput_ = nullptr;
    else if (port == defaultOutput_)
        defaultOutput_ = nullptr;
    // The records survive without the port. One that lost its peer can find it again by name at
    // the next resolve; one that lost its own port is skipped there.
    for (PConnection* connection : connections_) {
        if (connection->peerPort == port)
            connection->peerPort = nullptr;
        if (connection->ownPort == port)
            connection->ownPort = nullptr;
    }
    ports_.erase(std::remove(ports_.begin(), ports_.end(), port), ports_.end());
    portsChanged();
    return true;
}

// Inside a PortBatch the change is only noted, and the batch's end sends the notice.
void PStudio::portsChanged()
{
    if (portBatches_ > 0)
        portsChangedInBatch_ = true;
    else
        notifyPortValues(kHintPortsChanged);
}

// Batches nest by counting: with one open inside another, registering eight ports gives a single
// notice, when the outer one ends. A null studio makes the batch do nothing.
PStudio::PortBatch::PortBatch(PStudio* studio) : studio_(studio)
{
    if (studio_)
        ++studio_->portBatches_;
}

PStudio::PortBatch::~PortBatch()
{
    // The count is lowered within this condition, so it drops even when no notice follows.
    if (!studio_ || --studio_->portBatches_ > 0 || !studio_->portsChangedInBatch_)
        return;
    // Cleared before the notice goes out, so that a change made by a receiver is not wiped out
    // afterwards.
    studio_->portsChangedInBatch_ = false;
    studio_->notifyPortValues(kHintPortsChanged);
}

// The flags name the kinds of device to leave out. Only ports that take "PMidiEvent" and have an
// owner can be excluded; others pass whatever the flags say.
bool PStudio::isPortExcluded(const PPort* port, int32_t flags) const
{
    if (!port || !port->getOwner() || !port->acceptsEventClass("PMidiEvent"))
        return false;
    const PDevice* owner = port->getOwner();
    for (const KindClasses& kind : kKindClasses) {
        if (!(flags & kind.bit))
            continue;
        for (const char* name : kind.classes)
            if (name && owner->isA(name))
                return true;
    }
    return false;
}

// The one filter behind countPorts, getPort and collectPorts, which keeps their counts and
// positions in step. Drum map devices are left out even when the caller does not ask for it.
bool PStudio::isCandidate(const PPort* port, bool wantInput, const char* eventClass, int32_t flags) const
{
    return port->isInput() == wantInput && port->acceptsEventClass(eventClass ? eventClass : "") &&
           !(port->getFlags() & PPort::kUnlisted) && !isPortExcluded(port, flags | kKindDrumMaps);
}

int32_t PStudio::countPorts(bool wantInput, const char* eventClass, int32_t flags) const
{
    int32_t count = 0;
    for (PPort* port : ports_)
        if (isCandidate(port, wantInput, eventClass, flags))
            ++count;
    return count;
}

// The index counts from 1 over the matching ports: 2 gives the second match, and 0 or less gives
// null. The valid range is 1 to what countPorts answers for the same arguments.
PPort* PStudio::getPort(int32_t index, bool wantInput, const char* eventClass, int32_t flags) const
{
    if (index <= 0)
        return nullptr;
    int32_t position = 0;
    for (PPort* port : ports_)
        if (isCandidate(port, wantInput, eventClass, flags) && ++position == index)
            return port;
    return nullptr;
}

void PStudio::collectPorts(bool wantInput, const char* eventClass, int32_t flags, std::vector<PPort*>& out) const
{
    out.clear();
    for (PPort* port : ports_)
        if (isCandidate(port, wantInput, eventClass, flags))
            out.push_back(port);
}

// isConnected() answers the number of partners. The first registered one is taken, and partners
// that are connected but not registered are passed over.
PPort* PStudio::findConnectedPort(const PPort* port) const
{
    if (!port)
        return nullptr;
    // Bounded by the partner count: a single port answers its partner for every index.
    const int32_t count = port->isConnected();
    for (int32_t i = 0; i < count; ++i) {
        PPort* partner = port->getConnection(i);
        if (!partner)
            return nullptr;
        if (partner->getFlags() & PPort::kRegistered)
            return partner;
    }
    return nullptr;
}

// No reference is taken, so a value has to be removed from the list before it is destroyed.
void PStudio::addPortValue(CmObject* value)
{
    if (value && std::find(portValues_.begin(), portValues_.end(), value) == portValues_.end())
        portValues_.push_back(value);
}

void PStudio::removePortValue(CmObject* value)
{
    portValues_.erase(std::remove(portValues_.begin(), portValues_.end(), value), portValues_.end());
}

PPortValue* PStudio::createPortValue(PPort* port, const char* eventClass, int32_t flags)
{
    return new PPortValue(port, eventClass, flags);
}

void PStudio::notifyPortValues(int32_t hint)
{
    // A copy, because a value may add or remove values while it is updated.
    const std::vector<CmObject*> values = portValues_;
    for (CmObject* value : values)
        value->update(this, hint);
}

// Looks the target up by device and port name, then connects. If the device is not listed, a peer
// found earlier is kept; if it is listed but lacks the port, the peer becomes null.
void PStudio::resolve(PConnection& connection)
{
    // A record whose own port has gone has nothing to connect.
    if (!connection.ownPort)
        return;
    if (PDevice* device = findDeviceByName(connection.target.deviceName.text())) {
        const char* portName = connection.target.portName.text();
        // Ports connect in opposite directions, so an input looks among the device's outputs and
        // an output among its inputs.
        connection.peerPort = connection.ownPort->isInput() ? device->findOutput(portName) : device->findInput(portName);
    }
    // The check lets a record be resolved any number of times, as each registerPort does, without
    // connecting the pair twice.
    if (connection.peerPort && !connection.ownPort->isConnectedTo(connection.peerPort))
        connection.ownPort->connect(connection.peerPort);
}

// True means that the record is kept, not that the ports are connected: if the target is not there
// yet, a later registerPort tries again.
bool PStudio::addConnection(PPort* port, const PortReference& target)
{
    auto* connection = new (std::nothrow) PConnection;
    if (!connection)
        return false;
    connection->ownPort = port;
    connection->target = target;
    connections_.push_back(connection);
    resolve(*connection);
    return true;
}

// Removes the first record that matches and disconnects the ports only if both ends are known; a
// record that was never resolved is simply deleted.
bool PStudio::removeConnection(PPort* port, const PortReference& target)
{
    for (size_t i = 0; i < connections_.size(); ++i) {
        PConnection* connection = connections_[i];
        if (connection->ownPort != port || !connection->target.isSameDevicePort(target))
            continue;
        if (connection->ownPort && connection->peerPort)
            connection->ownPort->disconnect(connection->peerPort);
        connections_.erase(connections_.begin() + std::ptrdiff_t(i));
        delete connection;
        return true;
    }
    return false;
}

void PStudio::resolveConnections()
{
    // Connecting may register nothing, but index rather than iterate: a receiver may add
    // a record while it hears of its connection.
    for (size_t i = 0; i < connections_.size(); ++i)
        resolve(*connections_[i]);
}

const PConnection* PStudio::getConnection(int32_t index) const
{
    return index >= 0 && index < int32_t(connections_.size()) ? connections_[size_t(index)] : nullptr;
}

// Takes over the caller's reference, which clear() releases. On false, for a null argument or a
// name already in use, the reference remains the caller's.
bool PStudio::registerByName(CmObject* object, const char* name)
{
    if (!object || !name || named_.count(name))
        return false;
    named_.emplace(name, object);
    return true;
}

// Unlike registerByName it takes a reference of its own and replaces an earlier entry. Retaining
// first keeps the object alive when the same previewer is registered again for its class.
bool PStudio::addPreviewer(FShared* previewer, const char* mediaClass)
{
    if (!previewer || !mediaClass || !*mediaClass)
        return false;
    previewer->retain();
    auto found = named_.find(mediaClass);
    if (found != named_.end()) {
        // The map points to the new object before the old one is released, so a lookup during that
        // release does not find the old one.
        CmObject* old = found->second;
        found->second = previewer;
        old->release();
    } else {
        named_.emplace(mediaClass, previewer);
    }
    return true;
}

CmObject* PStudio::lookupByName(const char* name) const
{
    if (!name)
        return nullptr;
    auto found = named_.find(name);
    return found == named_.end() ? nullptr : found->second;
}

// The default objects and values live in the static FDefaultPool, not in the studio, so clear()
// leaves them alone.
int32_t PStudio::setDefaultObject(const char* section, const char* key, CmObject* object)
{
    FDefaultPool::setObject(section, key, object, 0);
    return 1;
}

int32_t PStudio::setDefaultValue(const char* section, const char* key, int32_t value)
{
    FDefaultPool::setInt(section, key, value);
    return 1;
}

CmObject* PStudio::getDefaultObject(const char* section, const char* key) const
{
    return FDefaultPool::getObject(section, key, "CmObject", 0);
}

bool PStudio::getDefaultValue(const char* section, const char* key, int32_t& value) const
{
    return FDefaultPool::lookupInt(section, key, value);
}

// Sorts notices by sender: the panel strip and the two lamps are handled here and go no further;
// what remains is passed to the devices, but only while the studio is active.
void PStudio::update(CmObject* sender, int32_t hint)
{
    // The test for a sender matters, since a null sender would otherwise equal a strip that is not
    // open.
    if (sender && sender == static_cast<CmObject*>(panelStrip_)) {
        if (hint == kGoneHintId) {
            panelStrip_->removeDependent(this);
            panelStrip_ = nullptr;
        }
        return;
    }
    // A user's click on a lamp.
    if (sender == &soloLamp_) {
        soloLampClicked();
        return;
    }
    if (sender == &muteLamp_) {
        muteLampClicked();
        return;
    }
    if (!active_)
        return;
    const std::vector<PDeviceDescription> list = entriesCopy();
    for (const PDeviceDescription& entry : list)
        entry.device->update(sender, hint);
}

// Handles menu choices of panels, queries and performs of "Devices" commands, and broadcasts.
// False means that the message was not taken here.
bool PStudio::handleMessage(FMessage* message)
{
    if (message && message->isID(kMenuChosenId)) {
        const int32_t tag = message->getInt("Tag");
        // The bits above the low 12 must equal kFirstPanelTag; other tags belong to someone else's
        // menu items.
        if ((tag & ~0xFFF) != kFirstPanelTag)
            return false;
        togglePanel(tag & 0xFFF);
        setMessageAnswer(message, 1);
        return true;
    }
    // Its panel commands and "Show Panels" are always available, so their menu items are
    // enabled; "Setup" is opened elsewhere.
    if (message && message->isID(kActionQuery)) {
        auto* action = dynamic_cast<GAction*>(message->getObject("Action"));
        if (!action || action->getCategory().compare("Devices") != 0)
            return false;
        const CmStr& name = action->getName();
        if (name.compare("Show Panels") != 0 && !findPanelMaker(name.text()))
            return false;
        setMessageAnswer(message, 1);
        return true;
    }
    if (message && message->isID(kActionPerform)) {
        auto* action = dynamic_cast<GAction*>(message->getObject("Action"));
        if (!action || action->getCategory().compare("Devices") != 0)
            return false;
        const CmStr& name = action->getName();
        if (name.compare("Setup") == 0)
            return false;
        if (name.compare("Show Panels") == 0) {
            showPanelStrip();
            setMessageAnswer(message, 1);
            return true;
        }
        if (!togglePanelByName(name.text()))
            return false;
        setMessageAnswer(message, 1);
        return true;
    }
    if (!message || !message->is("Broadcast"))
        return false;
    // Each device gets the broadcast whatever the others answer, and the result is true even with
    // no devices listed.
    const std::vector<PDeviceDescription> list = entriesCopy();
    for (const PDeviceDescription& entry : list)
        entry.device->handleMessage(message);
    return true;
}

// Only devices flagged as belonging to the project count, with the nodes below them; changes in
// other devices do not make the studio modified.
bool PStudio::isModified() const
{
    for (const PDeviceDescription& entry : devices_)
        if ((entry.flags & PDeviceDescription::kProjectDevice) && entry.device->isChangedDeep())
            return true;
    return false;
}

void PStudio::clearModified()
{
    for (const PDeviceDescription& entry : devices_)
        if (entry.flags & PDeviceDescription::kProjectDevice)
            entry.device->clearChangedDeep();
}

// Answers an empty string, not null, for an unknown tag, so the result can be used as text without
// a check.
const char* getStandardParameterName(int32_t tag)
{
    for (const StandardName& entry : kStandardNames)
        if (entry.tag == tag)
            return entry.name;
    return "";
}

void registerStudioClasses() { registerClass<PStudio>(GModel::classRecord(), nullptr); }

} // namespace lumetra
