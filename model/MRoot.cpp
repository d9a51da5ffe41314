/*
 * Builds, activates, edits, stores and reloads a project: the top event of the tree together with
 * its pool, tempo and signature tracks, marker device, updater and undo processor. Changes of
 * nodes go to the updater through postUpdate() and come back in update(). activate() connects the
 * project to the transport and the hooks of MModelServices, and deactivate() takes it off again.
 * Both ways of loading replace the parts one after another, then finishReading() sets their root
 * pointers. The kUnattached flag, set at construction and cleared late in activate(), keeps
 * updates from being queued until then.
 */
#include "model/MRoot.h"

#include "audio/fades/MAutoFadeSetting.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FClassRegistry.h"
#include "foundation/text/UTranslatedString.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "model/MArchiveClasses.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MModelServices.h"
#include "model/MPlayer.h"
#include "model/MProject.h"
#include "model/MRootUpdater.h"
#include "model/MStoredBounds.h"
#include "model/commands/MReplaceCommand.h"
#include "model/MSignatureTrackEvent.h"
#include "model/MTempoTrackEvent.h"
#include "model/MTimingChangeHook.h"
#include "model/MTrack.h"
#include "model/MTrackEvent.h"
#include "model/MTrackList.h"
#include "model/MMarkerTrackEvent.h"
#include "model/PMarkerDevice.h"
#include "model/PPool.h"
#include "model/PZoomLocations.h"
#include "model/MTrackListModel.h"
#include "model/commands/MCommand.h"
#include "model/commands/MInsertCommand.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/FPath.h"
#include "persistence/streams/FMemoryStream.h"
#include "transport/TGTransport.h"
#include "transport/TSignatureMap.h"
#include "transport/TTempoMap.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>

namespace lumetra {

namespace {

UTranslatedString untitledText{"Untitled"};
UTranslatedString markerText{"Marker"};

// Zero and kLongestProject itself both pass. A NaN fails the comparisons and is refused with the
// values out of range.
bool isProjectLength(double length) { return length >= 0.0 && length <= MRoot::kLongestProject; }

std::string lengthFailure(double length)
{
    char text[64];
    std::snprintf(text, sizeof text, "the project length %g s is out of range", length);
    return text;
}
UTranslatedString recordText{"Record"};

// Atomic, so the hook can be exchanged while another thread is in update(), which loads it once
// and calls that copy.
std::atomic<MTimingChangeHook> gTimingChangeHook{nullptr};

class SameClassFilter : public MEventFilter {
public:
    // Keeps the pointer and not a copy, so the class name has to outlive the filter.
    explicit SameClassFilter(const char* name) : name_(name) {}
    bool accept(MEvent* event) override { return std::strcmp(event->getClassName(), name_) == 0; }

private:
    const char* name_;
};

class AnyEventFilter : public MEventFilter {
public:
    bool accept(MEvent*) override { return true; }
};

// The number is padded to two digits and not cut: base "Audio" gives "Audio 03" for 3 and "Audio
// 100" for 100.
std::string numberedName(const char* base, int32_t n)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, " %02d", int(n));
    return std::string(base) + buffer;
}

// Gathers the addresses of the tree's events. The identifier table can then ask whether an event
// is still there by comparing addresses, without touching an object that may be gone.
class CollectVisitor : public MEventVisitor {
public:
    int32_t visit(MEvent* event, const MContext*) override
    {
        seen.insert(event);
        return kLookInside;
    }
    std::unordered_set<const MEvent*> seen;
};

class ClearSoloVisitor : public MEventVisitor {
public:
    int32_t visit(MEvent* event, const MContext*) override
    {
        if (MDataNode* node = event->getNode())
            node->setStateFlags(MDataNode::kEditorSolo, false);
        return kLookInside;
    }
};

// Whether a user text can be a file's name in its folder.
bool isPlainFileName(const char* name)
{
    if (!name || !*name || std::strchr(name, '/'))
        return false;
    // These two pass the earlier tests but name folders.
    return std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0;
}

} // namespace

// --- Construction ----------------------------------------------------------------------------

MRoot::MRoot(MRootOwner* owner, const char* name) : MGroupEvent(name), owner_(owner)
{
    // A new project gets its parts here, with a tempo of 120 and a 4/4 signature. Roots made for
    // loading use the default constructor instead.
    constructCommon();
    pool_ = new PPool(this);
    tempoTrack_ = new MTempoTrackEvent(120.0);
    signatureTrack_ = new MSignatureTrackEvent(4, 4);
    markerDevice_ = new PMarkerDevice(markerText.getText(), this);
    updater_ = new MRootUpdater;
    updater_->addDependent(this);
    if (MEvent* marker = getMarkerEvent())
        marker->setRoot(this);
    tempoTrack_->setRoot(this);
    signatureTrack_->setRoot(this);
    trackListModel_ = MTrackListModel::create(this);
}

// Leaves the pool, the maps and the marker device null for readParts() or loadAttributes() to
// fill, which is why the accessors and the destructor test them for null.
MRoot::MRoot() : MGroupEvent()
{
    constructCommon();
    updater_ = new MRootUpdater;
    updater_->addDependent(this);
}

void MRoot::constructCommon()
{
    // Until activate() clears the flag, postUpdate() refuses changes, so building and loading
    // queue no updates.
    setFlag(kUnattached, true);
    if (MDataNode* node = getNode())
        node->setRoot(this);
    processor_ = new GActionProcessor;
}

MRoot::~MRoot()
{
    // The attributes go while the root is whole: a node kept there (the score layouts) tells
    // its root it goes.
    getAttributes().removeAll();
    // Hooks that never saw an activation go with the root.
    const std::vector<MActivationHook*> hooks = std::move(activationHooks_);
    // Emptied before the loop, so a hook whose destructor calls removeActivationHook() finds no
    // entry and is not deleted a second time.
    activationHooks_.clear();
    for (MActivationHook* hook : hooks) {
        removeActivationListener(hook);
        delete hook;
    }
    // Before the pool goes: its last release asks the project for every listed root's pool.
    MProject::rootDestroyed(this);
    if (updater_) {
        // Detached before the release: if someone else still holds the updater, it must not call
        // back into this root.
        updater_->removeDependent(this);
        updater_->release();
        updater_ = nullptr;
    }
    if (MDataNode* node = getNode())
        node->setRoot(nullptr);
    if (pool_)
        pool_->release();
    if (workingDirectory_)
        workingDirectory_->release();
    if (markerDevice_) {
        if (MEvent* marker = getMarkerEvent()) {
            // The marker event may outlive the root through another reference, so its pointers
            // into this project are cleared first. The tempo and signature tracks below lose their
            // root pointer for the same reason.
            marker->setParentNode(nullptr);
            marker->setRoot(nullptr);
        }
        markerDevice_->release();
    }
    if (processor_)
        processor_->release();
    if (tempoTrack_) {
        tempoTrack_->setRoot(nullptr);
        tempoTrack_->release();
    }
    if (signatureTrack_) {
        signatureTrack_->setRoot(nullptr);
        signatureTrack_->release();
    }
    delete deviceSetup_;
    if (trackListModel_) {
        // A model that is still held elsewhere must not keep a source that is being destroyed.
        trackListModel_->setSource(nullptr);
        trackListModel_->release();
    }
    if (autoFade_)
        autoFade_->release();
    // Clears the table in both directions, as the object depended on and as the dependent, so no
    // later notification reaches this address.
    FDependencies::getTable().removeDependent(nullptr, this);
    FDependencies::getTable().removeDependent(this, nullptr);
}

// --- Accessors -------------------------------------------------------------------------------

TTempoMap* MRoot::getTempoMap() const { return tempoTrack_ ? tempoTrack_->getTempoMap() : nullptr; }

TSignatureMap* MRoot::getSignatureMap() const
{
    return signatureTrack_ ? signatureTrack_->getSignatureMap() : nullptr;
}

MEvent* MRoot::getMarkerEvent() const
{
    return markerDevice_ ? markerDevice_->getMarkerEvent() : nullptr;
}

// Takes a reference of its own; a caller that owns one still has to release it, as readParts()
// does. Null clears the directory.
void MRoot::setWorkingDirectory(FNPath* path)
{
    if (path == workingDirectory_)
        return;
    if (path)
        path->retain();
    if (workingDirectory_)
        workingDirectory_->release();
    workingDirectory_ = path;
}

// Three sources count: the flag, the undo position and the pool. If a project is saved with A as
// the undo action, performing B makes it modified, and undoing B brings A back and makes it
// unmodified again, provided the other two sources are quiet.
bool MRoot::isModified() const
{
    return modified_ || (processor_ && processor_->getUndoAction() != undoMark_) || (pool_ && pool_->isModified());
}

bool MRoot::isActiveRoot() const { return MProject::instance().getActiveRoot() == this; }

void MRoot::fitLength() { MRootUpdater::fitLength(this); }

// Grows the project and does not shrink it. With a start of 2 and an end of 12, a request for 15
// sets the length to 13, and a request for 11 changes nothing.
void MRoot::extendLength(double end)
{
    if (end > getEnd())
        setLength(end - getStart());
}

// --- Change propagation ----------------------------------------------------------------------

namespace {
MRoot::AutoFadeSettingMaker gAutoFadeSettingMaker = nullptr;
} // namespace

void MRoot::setAutoFadeSettingMaker(AutoFadeSettingMaker maker) { gAutoFadeSettingMaker = maker; }

MAutoFadeSetting* MRoot::getAutoFadeSetting()
{
    // Made at the first request. With no maker set the answer is null, and a later call tries
    // again.
    if (!autoFade_ && gAutoFadeSettingMaker)
        autoFade_ = gAutoFadeSettingMaker();
    return autoFade_;
}

bool MRoot::postUpdate(MDataNode* node, int32_t hint)
{
    // False tells the caller that nothing was queued, either because there is no updater or
    // because the root has not been activated yet.
    if (!updater_ || hasFlag(kUnattached))
        return false;
    updater_->post(node, hint);
    return true;
}

bool MRoot::hasPendingUpdates() const { return updater_ && updater_->getPendingCount() > 0; }

void MRoot::cancelUpdate(MDataNode* node)
{
    if (updater_)
        updater_->cancel(node);
}

void MRoot::didChange()
{
    MGroupEvent::didChange();
    // Replacements are followed only until the change that made them has been announced.
    MReplaceCommand::clearReplaced();
}

void MRoot::update(CmObject* sender, int32_t hint)
{
    if (!sender)
        return;
    // The updater announces that changes are pending, and the root lets it work them off. Other
    // senders matter here when they are the nodes of the tempo or signature track.
    if (sender == updater_) {
        updater_->processUpdates(this, hint);
        return;
    }
    MDataNode* tempoNode = tempoTrack_ ? tempoTrack_->getNode() : nullptr;
    MDataNode* signatureNode = signatureTrack_ ? signatureTrack_->getNode() : nullptr;
    if (sender != tempoNode && sender != signatureNode)
        return;
    // The transport follows first, so the timing hook and the edit contexts below run when it has
    // already taken in the new maps.
    gTransport().followTempoChange();
    if (MTimingChangeHook hook = gTimingChangeHook.load())
        hook(this);
    if (sender == tempoNode) {
        // A copy of the list, so a context that registers during update() does not invalidate the
        // iteration.
        const std::vector<MEditContext*> contexts = MEditContext::liveContexts();
        for (MEditContext* context : contexts) {
            if (context->getRoot() == this)
                context->update(tempoTrack_, 1);
        }
    }
    // Records the edit even when the undo position has not moved.
    modified_ = true;
    changed(1);
}

void setTimingChangeHook(MTimingChangeHook hook) { gTimingChangeHook.store(hook); }

// --- Messages --------------------------------------------------------------------------------

bool MRoot::handleMessage(FMessage* message)
{
    if (!message)
        return false;
    if (message->isID(kIdleMessage)) {
        TGTransport& transport = gTransport();
        // Lengthens the project while recording nears its end. Once the position passes the length
        // minus kRecordLead, the new length is position + kRecordLead + kRecordGrowth, so the next
        // extension comes after recording has advanced by another kRecordGrowth, and not at each
        // idle message.
        if (transport.isPunchedIn()) {
            const double position = transport.getPositionSeconds();
            if (position + kRecordLead > getLength())
                setLength(position + kRecordLead + kRecordGrowth);
        }
        return true;
    }
    if (message->is("PlayContextChanged")) {
        // A copy, because a receiver may add or remove receivers while it handles the message.
        const std::vector<CmObject*> receivers = playContextReceivers_;
        for (CmObject* receiver : receivers)
            receiver->handleMessage(message);
        return true;
    }
    // The pool checked its files: what is made from them (the fade files) goes down the tree.
    if (message->is("CheckRebuilds")) {
        broadcastMessage(message);
        return true;
    }
    if (dynamic_cast<GAction*>(message->getObject("Action")))
        return processMessageWithCommand(message);
    return true;
}

// Relies on handleMessage() having checked that "Action" holds a GAction, which is why a static
// cast is enough here. An action without a command answers false.
bool MRoot::processMessageWithCommand(FMessage* message)
{
    auto* action = static_cast<GAction*>(message->getObject("Action"));
    auto* command = dynamic_cast<MCommand*>(action->getAttribute("Command"));
    // Changes during the command only collect; one pass follows it.
    updater_->removeDependent(this);
    bool result = false;
    if (command) {
        // Held across the call, because handling the message may drop the action's own reference
        // to the command.
        command->retain();
        result = command->handleMessage(message);
        // The constraints are tested while the updater is still detached, so changes they post
        // join those of the command in the same pass.
        if (message->isID(kExecuteMessage) || message->is("SetPerformed")) {
            FMessage test("TestConstraints");
            test.setObject("Action", action, 0);
            test.setObject("Root", this, 0);
            updater_->testConstraints(this, &test);
        }
        command->release();
    }
    updater_->addDependent(this);
    // What was posted while the root was detached did not reach update(). One deferred
    // announcement makes up for it.
    if (updater_->getPendingCount() > 0)
        updater_->deferChanged(1);
    return result;
}

void MRoot::broadcastMessage(FMessage* message)
{
    MContext context(this);
    MEvent::broadcastMessage(message, context);
}

// --- Length and name -------------------------------------------------------------------------

void MRoot::setLength(double length)
{
    // An unchanged length returns before the owner and the transport device are told, which also
    // keeps repeated calls cheap.
    if (length == getLength())
        return;
    MGroupEvent::setLength(length);
    if (owner_)
        owner_->rootLengthChanged(this);
    // The device follows the active root. The length of another root reaches it when that root is
    // activated.
    if (isActiveRoot()) {
        if (MTransportDeviceHook* device = MModelServices::instance().transportDevice)
            device->setMaxTime(TTime(gSecondsDomain, getLength()));
    }
}

// The document path's file name comes first, then a non-empty document name, then the untitled
// text. The text is kept in displayName_, so a later call may replace what an earlier pointer
// showed.
const char* MRoot::getName() const
{
    if (owner_) {
        if (FNPath* path = owner_->getDocumentPath()) {
            displayName_ = path->getName();
            return displayName_.text();
        }
        const char* name = owner_->getDocumentName();
        if (name && *name) {
            displayName_ = name;
            return displayName_.text();
        }
    }
    return untitledText.getText();
}

// Without an owner the event's own name changes; with a document path the file on disk is renamed;
// otherwise the owner stores the name for a document that has no file yet.
void MRoot::setName(const char* name)
{
    if (!owner_) {
        MGroupEvent::setName(name);
        return;
    }
    if (owner_->getDocumentPath()) {
        renameDocument(name);
        return;
    }
    owner_->setDocumentName(name);
}

// Keeps the extension of the present file when the user typed one. For the file "Old.prj", the
// text "Song.txt" gives "Song.prj" and "Mix 1.2" gives "Mix 1.prj", while "Song" without a dot
// stays "Song". The result is written on success and left alone on failure.
bool MRoot::documentFileName(const char* name, const char* fileName, CmStr& result)
{
    if (!isPlainFileName(name) || !fileName)
        return false;
    std::string text(name);
    const size_t dot = text.rfind('.');
    if (dot != std::string::npos) {
        // A dot at the very start of the file name begins a hidden name, not an extension, so
        // nothing is appended then.
        const char* fileDot = std::strrchr(fileName, '.');
        text = text.substr(0, dot) + (fileDot && fileDot != fileName ? fileDot : "");
    }
    // Checked again because the exchange can leave no stem: ".txt" turns into ".prj", which is
    // refused for its leading dot.
    if (!isPlainFileName(text.c_str()) || text[0] == '.')
        return false;
    result = text.c_str();
    return true;
}

bool MRoot::renameDocument(const char* name)
{
    FNPath* path = owner_ ? owner_->getDocumentPath() : nullptr;
    CmStr target;
    if (!path || !documentFileName(name, path->getName(), target))
        return false;
    // The same name counts as success. Without this the exists() test below would find the
    // document's own file and refuse.
    if (std::strcmp(target.text(), path->getName()) == 0)
        return true;
    FNFileSystem& files = FNFileSystem::getNativeFileSystem();
    // Never over another file of the folder.
    FNPath probe(*path);
    // The name is tried on a copy, so the document's path is untouched if the rename is refused.
    probe.setName(target.text());
    if (files.exists(&probe))
        return false;
    if (!files.renameFile(path, target.text()))
        return false;
    // The owner hears of it after the file system has renamed the file, so a failed rename causes
    // no announcement.
    owner_->documentRenamed();
    return true;
}

// --- Activation ------------------------------------------------------------------------------

bool MRoot::activate()
{
    // Connecting the project can raise modified_, for example through update(). The saved value is
    // put back at the end, so that opening a project does not count as an edit.
    const bool modified = modified_;
    MModelServices& services = MModelServices::instance();
    if (MStudioHook* studio = services.studio) {
        // With a stored block the studio reads it, and the rewind lets the next reader start at
        // its beginning. Without one the devices are reset, so the previous project's settings do
        // not stay.
        if (deviceSetup_) {
            studio->readProjectDevices(*deviceSetup_);
            deviceSetup_->rewind();
        } else {
            studio->resetProjectDevices();
        }
    }
    // Set before MGroupEvent::activate(), so the events activated there meet a transport that
    // already has this project's maps.
    gTransport().setMaps(getTempoMap(), getSignatureMap());
    MEvent* marker = getMarkerEvent();
    // A marker track that has a parent belongs to the event tree and is left to
    // MGroupEvent::activate(). One without a parent is reached from here. deactivate() and
    // collectTracks() draw the same line.
    if (marker && !marker->getParentNode())
        marker->activate();
    if (MTransportDeviceHook* device = services.transportDevice) {
        device->setMaxTime(TTime(gSecondsDomain, getLength()));
        device->setMarkerDevice(markerDevice_);
    } else if (markerDevice_) {
        // Without a transport device the project's locator markers follow the transport.
        markerDevice_->connect();
    }
    MGroupEvent::activate();
    const std::vector<CmObject*> receivers = playContextReceivers_;
    for (CmObject* receiver : receivers) {
        // isReady() is called for what it does; its answer is not used.
        if (auto* track = dynamic_cast<MTrack*>(receiver))
            track->isReady();
    }
    if (MStudioHook* studio = services.studio)
        studio->refreshDevices();
    const std::vector<MActivationListener*> listeners = activationListeners_;
    for (MActivationListener* listener : listeners)
        listener->activated(this);
    // The first activation. Nodes without a user get one, and the deferred notifications left from
    // loading are delivered while the flag is still set, so postUpdate() refuses what they would
    // post.
    if (hasFlag(kUnattached)) {
        MDataNode* node = getNode();
        if (node && node->getUserCount() == 0)
            node->addUser(nullptr);
        if (marker && marker->getNode() && marker->getNode()->getUserCount() == 0)
            marker->getNode()->addUser(nullptr);
        FDependencies::getTable().flushDeferred(nullptr);
    }
    setFlag(kUnattached, false);
    // Locates to the position the device already has, now that the maps and the maximum time are
    // those of this project.
    if (MTransportDeviceHook* device = services.transportDevice)
        device->locate(device->getPositionTime());
    // The idle messages drive the lengthening of the project during recording in handleMessage().
    if (MIdleHook* idle = services.idle)
        idle->addIdleReceiver(this);
    if (owner_)
        owner_->rootActivated(this);
    modified_ = modified;
    return true;
}

bool MRoot::deactivate()
{
    const bool modified = modified_;
    MModelServices& services = MModelServices::instance();
    // Listeners and owner are told first, while the maps are still set and the tree is still
    // active. The list is copied so that a listener may unregister itself.
    const std::vector<MActivationListener*> listeners = activationListeners_;
    for (MActivationListener* listener : listeners)
        listener->deactivated(this);
    if (owner_)
        owner_->rootDeactivated(this);
    MEvent* marker = getMarkerEvent();
    if (marker && !marker->getParentNode())
        marker->deactivate();
    if (MTransportDeviceHook* device = services.transportDevice)
        device->setMarkerDevice(nullptr);
    else if (markerDevice_)
        markerDevice_->disconnect();
    gTransport().setMaps(nullptr, nullptr);
    MGroupEvent::deactivate();
    if (MIdleHook* idle = services.idle)
        idle->removeIdleReceiver(this);
    if (MStudioHook* studio = services.studio)
        studio->resetProjectDevices();
    // Put back for the same reason as in activate(): leaving a project is not an edit.
    modified_ = modified;
    // A closing root delivers its deferred notifications now, while the objects they name still
    // exist.
    if (isClosing())
        FDependencies::getTable().flushDeferred(nullptr);
    return true;
}

// --- Tracks ----------------------------------------------------------------------------------

void MRoot::collectTracks(CmLinkedList& list, bool recursive)
{
    MGroupEvent::collectTracks(list, recursive);
    if (tempoTrack_)
        list.add(tempoTrack_);
    if (signatureTrack_)
        list.add(signatureTrack_);
    MEvent* marker = getMarkerEvent();
    // A marker track with a parent is left to the collection of the tree above, so that it does
    // not appear twice.
    if (marker && !marker->getParentNode())
        list.add(marker);
}

void MRoot::forEachTrack(MTrackOperation& operation)
{
    // The tracks are gathered before the operation runs, so it may change the tree without
    // disturbing a walk in progress.
    CmLinkedList tracks;
    collectTracks(tracks, true);
    CmIterator* it = tracks.newIterator();
    while (CmObject* element = it->next()) {
        auto* track = static_cast<MEvent*>(element);
        MDataNode* node = track->getNode();
        // Locked tracks are left alone, and a track list is a container for tracks, not a track to
        // operate on.
        if (track->isLocked() || (node && node->isA("MTrackList")))
            continue;
        operation.operate(track);
    }
    delete it;
}

// Numbers the tracks from 1 in tree order. The node is collected directly because collectTracks()
// would add the tempo and signature tracks too. An event without a track takes no number and
// leaves no gap.
void MRoot::updateTracks()
{
    CmLinkedList tracks;
    MGroupEvent::collectTracksOf(getNode(), tracks, true);
    int32_t number = 0;
    CmIterator* it = tracks.newIterator();
    while (CmObject* element = it->next()) {
        if (MTrack* track = static_cast<MTrackEvent*>(element)->getTrack())
            track->setNumber(++number);
    }
    delete it;
}

// Appends a number even when the plain name is free. With "Audio 01" and "Audio 03" in the tree, a
// new "Audio" starts at 3, the count of two plus one; "Audio 03" is taken once, so n moves to 4
// and "Audio 04" is kept. A number already in the name stays part of the base.
void MRoot::makeUniqueName(MEvent* event)
{
    if (!event || event == getMarkerEvent())
        return;
    SameClassFilter filter(event->getClassName());
    CmLinkedList found;
    collectMatching(filter, found, true);
    // A copy, because setName() at the end replaces the text that getName() points to.
    const std::string base = event->getName();
    int32_t n = found.getCount() + 1;
    std::string name = numberedName(base.c_str(), n);
    // Each pass moves n past the names taken; it ends within one pass per event.
    for (int32_t pass = 0; pass <= found.getCount(); ++pass) {
        int32_t taken = 0;
        CmIterator* it = found.newIterator();
        while (CmObject* element = it->next()) {
            if (name == static_cast<MEvent*>(element)->getName())
                ++taken;
        }
        delete it;
        if (taken == 0)
            break;
        n += taken;
        name = numberedName(base.c_str(), n);
    }
    event->setName(name.c_str());
}

// False means that the walk did not run to its end. The tempo, signature and marker tracks are
// visited after a completed tree walk and get a null context, also when the tree was walked with
// one.
bool MRoot::visitEvents(MEventVisitor& visitor, bool withContext, bool includeSpecial)
{
    // Unlocked: the root walks its own tree also while it is being changed or closed.
    bool completed;
    if (withContext) {
        MContext context(this);
        completed = visitNodeEvents(getNode(), &context, visitor, MDataNode::kUnlocked);
    } else {
        completed = visitNodeEvents(getNode(), nullptr, visitor, MDataNode::kUnlocked);
    }
    if (!completed || !includeSpecial)
        return completed;
    MEvent* special[] = {tempoTrack_, signatureTrack_, getMarkerEvent()};
    for (MEvent* track : special) {
        if (track && visitor.visit(track, nullptr) == MEventVisitor::kStop)
            return false;
    }
    return true;
}

void MRoot::setEditorSolo(bool on, const std::vector<MEditContext*>& contexts)
{
    ClearSoloVisitor clear;
    // Clears the marks of the previous contexts first, both when solo goes off and when it moves
    // to other contexts.
    visitEvents(clear, false, false);
    const bool changed = on != editorSolo_;
    editorSolo_ = on;
    if (on) {
        for (MEditContext* context : contexts) {
            if (MDataNode* node = context ? context->getNode() : nullptr)
                node->setStateFlags(MDataNode::kEditorSolo, true);
        }
    }
    // Compares with the earlier on or off state, so repeating a state does not make the player
    // refresh its tracks.
    if (changed) {
        if (MPlayer* player = MModelServices::instance().audioPlayer)
            player->refreshTracks();
    }
}

namespace {

// Accepts the undo actions that only concern deleted tracks; takes the commands that
// concern them out of larger macros.
class DeletedTracksFilter : public GActionFilter {
public:
    bool accept(GAction* action) override
    {
        auto* command = dynamic_cast<MCommand*>(action->getAttribute("Command"));
        if (!command)
            return false;
        auto* macro = dynamic_cast<MMacroCommand*>(command);
        // From a macro of two or more commands, those that concern the deleted tracks are taken
        // out. The macro is accepted for removal when nothing remains in it; otherwise it stays in
        // the history with its other commands.
        if (macro && macro->getCommandCount() >= 2) {
            for (size_t i = 0; i < events.size(); ++i) {
                CmLinkedList taken;
                // The list owns what it takes, so the extracted commands go away with it at the
                // end of each round.
                taken.setOwnershipMode(CmContainer::kModeOwned);
                macro->extractCommandsFor(nodes[i], events[i], &taken);
            }
            return macro->isEmpty();
        }
        // A single command, or a macro with fewer than two, is judged as a whole by the nodes and
        // events it names.
        CmLinkedList namedNodes;
        CmLinkedList namedEvents;
        command->collectObjects(&namedNodes, &namedEvents);
        for (size_t i = 0; i < events.size(); ++i) {
            // An event may have no node, so a null entry in nodes is not searched for.
            if ((nodes[i] && namedNodes.containsIdentical(nodes[i])) || namedEvents.containsIdentical(events[i]))
                return true;
        }
        return false;
    }
    // Parallel lists: nodes[i] is the node of events[i] and may be null. deleteTracks() fills both
    // in the same step and skips null events.
    std::vector<MDataNode*> nodes;
    std::vector<MEvent*> events;
};

} // namespace

void MRoot::deleteTracks(const std::vector<MEvent*>& trackEvents)
{
    DeletedTracksFilter filter;
    for (MEvent* event : trackEvents) {
        if (!event)
            continue;
        filter.nodes.push_back(event->getNode());
        filter.events.push_back(event);
    }
    if (processor_) {
        // The processor is switched off while its history is being thinned out, and on again
        // before the removed actions are released.
        processor_->setEnabled(false, false);
        std::vector<GAction*> removed;
        // The search starts afresh after each removal. An action that cannot be removed ends the
        // loop, because the same action would be found again without end.
        while (GAction* action = processor_->findAction(filter)) {
            action->retain();
            if (!processor_->removeAction(action)) {
                action->release();
                break;
            }
            removed.push_back(action);
        }
        processor_->setEnabled(true, true);
        for (GAction* action : removed)
            action->release();
    }
    const bool wasUnattached = hasFlag(kUnattached);
    // With the flag set, postUpdate() refuses the updates of the single removals. The earlier
    // state is restored afterwards, since the root may not have been activated yet.
    setFlag(kUnattached, true);
    for (MEvent* event : filter.events) {
        // Held until its command is done, because leaving the parent may drop the last reference.
        event->retain();
        auto* command = new MRemoveTrackCommand(event, event->getParentNode());
        command->executeNow();
        command->release();
        event->release();
    }
    setFlag(kUnattached, wasUnattached);
    if (MDataNode* node = getNode()) {
        // One announcement for the whole group takes the place of the updates held back above.
        node->setChangeFlags(MDataNode::kChangedEvents);
        node->changed(1);
    }
}

// --- Event identifiers -----------------------------------------------------------------------

int32_t MRoot::getEventID(MEvent* event)
{
    if (!event)
        return 0;
    if (const auto found = eventIDIndex_.find(event); found != eventIDIndex_.end())
        return found->second;
    // One past the last entry, so the table 1, 2, 5 gives 6 and gaps are not filled again. An
    // empty table starts at 1, as 0 is the answer for no identifier.
    const int32_t id = eventIDs_.empty() ? 1 : eventIDs_.back().first + 1;
    // Stored identifiers and their count are int16: past that, none is handed out.
    if (id > kMaxEventID || int32_t(eventIDs_.size()) >= kMaxEventID)
        return 0;
    eventIDs_.emplace_back(id, event);
    eventIDIndex_.emplace(event, id);
    return id;
}

void MRoot::indexEventIDs()
{
    // Built anew from the table, which is the form that gets stored; the index just speeds up
    // getEventID().
    eventIDIndex_.clear();
    eventIDIndex_.reserve(eventIDs_.size());
    for (const auto& [id, event] : eventIDs_)
        eventIDIndex_.try_emplace(event, id); // the first entry answers, as a search from the front would
}

// Without the check the stored pointer is returned as it is and may name an event that has left
// the tree. With it, the tree is walked and the pointer is returned if its address was met.
MEvent* MRoot::findEventByID(int32_t id, bool check)
{
    for (const auto& pair : eventIDs_) {
        if (pair.first != id)
            continue;
        if (!check)
            return pair.second;
        CollectVisitor all;
        visitEvents(all, false, false);
        return all.seen.count(pair.second) ? pair.second : nullptr;
    }
    return nullptr;
}

// Drops entries whose event is not met in the tree and those with identifier 0. write() and
// saveAttributes() call it before they go through the table, because they would otherwise follow
// pointers to events that are gone.
void MRoot::purgeEventIDs()
{
    if (eventIDs_.empty())
        return;
    CollectVisitor all;
    visitEvents(all, false, false);
    std::erase_if(eventIDs_, [&all](const auto& pair) { return pair.first == 0 || !all.seen.count(pair.second); });
    indexEventIDs();
}

// --- Device setup and record macro -----------------------------------------------------------

void MRoot::setDeviceSetup(FMemoryStream* stream)
{
    // Setting the block already held must not delete it. A different one is taken over and the old
    // one deleted; null leaves the project without a block.
    if (stream == deviceSetup_)
        return;
    delete deviceSetup_;
    deviceSetup_ = stream;
    if (deviceSetup_) {
        deviceSetup_->byteOrder = 1;
        deviceSetup_->rewind();
    }
}

FMemoryStream* MRoot::getDeviceSetup()
{
    MStudioHook* studio = MModelServices::instance().studio;
    // An inactive project cannot ask the studio, whose devices then belong to another project, so
    // its stored block is returned. The stream stays the root's and may be replaced by the next
    // call.
    if (!isActiveRoot() || !studio)
        return deviceSetup_;
    auto* written = new FMemoryStream;
    written->byteOrder = 1;
    // A studio that wrote nothing (there is none to ask) leaves the block the project has.
    if (!studio->writeProjectDevices(*written) && written->getSize() == 0 && deviceSetup_) {
        delete written;
        deviceSetup_->rewind();
        return deviceSetup_;
    }
    delete deviceSetup_;
    deviceSetup_ = written;
    deviceSetup_->truncate();
    deviceSetup_->rewind();
    return deviceSetup_;
}

// Each call has to be matched by one endRecordMacro() with the returned macro, which gives back
// the reference taken here.
MMacroCommand* MRoot::beginRecordMacro()
{
    // The holders share the macro's count: the root keeps no reference of its own.
    if (!recordMacro_)
        recordMacro_ = new MMacroCommand;
    else
        recordMacro_->retain();
    return recordMacro_;
}

void MRoot::endRecordMacro(MCommand* command)
{
    if (!command)
        return;
    // With two holders the count is 2: the first call releases and leaves 1, and the second goes
    // on to register the macro. A command other than the record macro is just released.
    if (command != recordMacro_ || recordMacro_->getRetainCount() > 1) {
        command->release();
        return;
    }
    MMacroCommand* macro = recordMacro_;
    // Cleared before the macro is registered, so a recording begun from then on gets a new macro.
    recordMacro_ = nullptr;
    // A recording that produced nothing leaves no entry in the undo history.
    if (!macro->isEmpty())
        macro->registerPerformed(recordText.getText(), this, false);
    macro->release();
}

// --- Listeners -------------------------------------------------------------------------------

void MRoot::addPlayContextReceiver(CmObject* receiver)
{
    // A receiver is listed once, so it gets each message once however often it registers.
    if (receiver && !isPlayContextReceiver(receiver))
        playContextReceivers_.push_back(receiver);
}

void MRoot::removePlayContextReceiver(CmObject* receiver)
{
    playContextReceivers_.erase(std::remove(playContextReceivers_.begin(), playContextReceivers_.end(), receiver),
                                playContextReceivers_.end());
}

bool MRoot::isPlayContextReceiver(const CmObject* receiver) const
{
    return std::find(playContextReceivers_.begin(), playContextReceivers_.end(), receiver) !=
           playContextReceivers_.end();
}

void MRoot::addActivationListener(MActivationListener* listener)
{
    if (listener && std::find(activationListeners_.begin(), activationListeners_.end(), listener) ==
                        activationListeners_.end())
        activationListeners_.push_back(listener);
}

void MRoot::removeActivationListener(MActivationListener* listener)
{
    activationListeners_.erase(std::remove(activationListeners_.begin(), activationListeners_.end(), listener),
                               activationListeners_.end());
}

// Takes the hook over, which is why it stands in two lists: one for ownership and one for the
// activation calls. A hook that is already held is ignored.
void MRoot::addActivationHook(MActivationHook* hook)
{
    if (!hook || hasActivationHook(hook))
        return;
    activationHooks_.push_back(hook);
    addActivationListener(hook);
}

void MRoot::removeActivationHook(MActivationHook* hook)
{
    const auto found = std::find(activationHooks_.begin(), activationHooks_.end(), hook);
    // An unknown hook returns here and is not deleted, since the root does not own it.
    if (found == activationHooks_.end())
        return;
    activationHooks_.erase(found);
    removeActivationListener(hook);
    delete hook;
}

bool MRoot::hasActivationHook(const MActivationHook* hook) const
{
    return std::find(activationHooks_.begin(), activationHooks_.end(), hook) != activationHooks_.end();
}

// --- Archives --------------------------------------------------------------------------------

std::string MRoot::unreadableValue() const
{
    return isProjectLength(getLength()) ? std::string() : lengthFailure(getLength());
}

bool MRoot::write(FArchive& archive)
{
    // Reading requires a working directory: a project that has none yet stores an empty
    // path rather than a record that would make it unreadable.
    FNPath* directory = workingDirectory_ ? workingDirectory_ : new FNPath(kPathFolder);
    lock_.lockRead();
    // The order is the stored format, and MGroupEvent::read(), readParts() and readRest() follow
    // it. The chain stops at the first failure, and a root without a marker device fails.
    bool ok = MGroupEvent::write(archive) && archive.writeObject(directory, true) &&
              archive.writeObject(pool_, true) && markerDevice_ && markerDevice_->write(archive) &&
              archive.writeObject(tempoTrack_, true) && archive.writeObject(signatureTrack_, true) &&
              archive.writeObject(autoFade_, true);
    lock_.unlockRead();
    if (directory != workingDirectory_)
        directory->release();
    if (ok) {
        purgeEventIDs();
        FByteStream* stream = archive.getStream();
        // The count is stored as int16, which the limit in getEventID() allows for. Pairs of
        // identifier and event follow, as readRest() expects them.
        ok = stream && stream->writeInt16(int16_t(eventIDs_.size()));
        for (size_t i = 0; ok && i < eventIDs_.size(); ++i)
            ok = stream->writeInt16(int16_t(eventIDs_[i].first)) && archive.writeObject(eventIDs_[i].second, true);
    }
    undoMark_ = processor_ ? processor_->getUndoAction() : nullptr;
    modified_ = false;
    // The archive's own error is asked as well, since a part may have noted one without returning
    // false.
    return ok && archive.getError() == kArchiveNoError;
}

bool MRoot::read(FArchive& archive)
{
    // The stored version of the root's own record, before the parts read change it.
    const int32_t version = archive.getClassVersion();
    if (!MGroupEvent::read(archive))
        return false;
    // Checked before the parts are read, because readMaps() gives this length to the tempo and
    // signature tracks.
    if (!isProjectLength(getLength())) {
        archive.noteFailure(lengthFailure(getLength()));
        return false;
    }
    if (!readParts(archive, version))
        return false;
    finishReading();
    return true;
}

bool MRoot::readParts(FArchive& archive, int32_t version)
{
    FNPath* directory = readObjectOf<FNPath>(archive, "FNPath");
    if (!directory)
        return false;
    setWorkingDirectory(directory);
    // setWorkingDirectory() took its own reference, so the one from reading is given back.
    directory->release();
    PPool* pool = readObjectOf<PPool>(archive, "PPool");
    if (!pool)
        return false;
    // The old pool is released when its successor has been read, so a failed read leaves the root
    // with the pool it had. The new one comes with a reference that the root takes over.
    if (pool_)
        pool_->release();
    pool_ = pool;
    // Before version 6 the device was a stand-in: a name and a plain track event, which
    // gives way to a new marker track once the maps are read.
    MTrackEvent* standIn = nullptr;
    auto* marker = new PMarkerDevice;
    if (version > 0 && version < 6) {
        CmStr name;
        CmObject* object = name.read(archive) ? archive.readObject("MTrackEvent", true) : nullptr;
        standIn = dynamic_cast<MTrackEvent*>(object);
        if (!standIn) {
            if (object)
                object->release();
            marker->release();
            return false;
        }
    } else if (!marker->read(archive)) {
        marker->release();
        return false;
    }
    if (markerDevice_)
        markerDevice_->release();
    markerDevice_ = marker;
    const bool read = readMaps(archive);
    if (standIn) {
        if (read)
            replaceStandInTrack(standIn);
        standIn->release();
    }
    return read && readRest(archive, version);
}

bool MRoot::readMaps(FArchive& archive)
{
    MTempoTrackEvent* tempo = readObjectOf<MTempoTrackEvent>(archive, "MTempoTrackEvent");
    if (!tempo)
        return false;
    if (tempoTrack_) {
        tempoTrack_->setRoot(nullptr);
        tempoTrack_->release();
    }
    tempoTrack_ = tempo;
    // The root's length overrides the one stored with the track, so both maps cover the same span
    // as the project.
    tempoTrack_->setLength(getLength());
    MSignatureTrackEvent* signature = readObjectOf<MSignatureTrackEvent>(archive, "MSignatureTrackEvent");
    if (!signature)
        return false;
    if (signatureTrack_) {
        signatureTrack_->setRoot(nullptr);
        signatureTrack_->release();
    }
    signatureTrack_ = signature;
    signatureTrack_->setLength(getLength());
    if (!markerDevice_->getTrack())
        markerDevice_->makeTrack(markerText.getText(), this);
    return true;
}

void MRoot::replaceStandInTrack(MTrackEvent* standIn)
{
    // A stand-in that the track list shows is exchanged for the new track in its row.
    MDataNode* list = standIn->getParentNode();
    MTrackEvent* track = markerDevice_->getTrack();
    if (!list || !track || track->getParentNode() || !list->removeEvent(standIn))
        return;
    track->setVertical(standIn->getVertical());
    // This reference is for the list; the marker device keeps its own.
    track->retain();
    list->addEvent(track);
    // The list's reference to the stand-in.
    standIn->release();
}

// What follows depends on the version: zoom locations below 5, the track list below 4, the auto
// fade setting from 2 and the identifiers from 3. Version 3 thus holds four parts, version 1 the
// first two, version 6 the last two and version 0 none. Skipping a part that is present would
// shift the reading of those behind it.
bool MRoot::readRest(FArchive& archive, int32_t version)
{
    if (version > 0 && version < 5) {
        // Zoom locations are no longer kept. Damaged ones leave the rest out of step, so
        // the root fails with them.
        const int32_t before = archive.getError();
        // A null object may have been stored as such, so the error code before and after tells
        // that case from a damaged record.
        if (CmObject* zoom = archive.readObject("PZoomLocations", true))
            zoom->release();
        else if (archive.getError() != before)
            return false;
    }
    MTrackListModel* model = nullptr;
    if (version > 0 && version < 4) {
        // An older file's list; without the layer that builds lists it is passed over.
        model = readObjectOf<MTrackListModel>(archive, "PTrackList");
    }
    if (trackListModel_)
        trackListModel_->release();
    trackListModel_ = model ? model : MTrackListModel::create(this);
    if (trackListModel_)
        trackListModel_->setSource(this);
    if (version > 1) {
        // Null is a valid value here and replaces an earlier setting.
        MAutoFadeSetting* fade = readObjectOf<MAutoFadeSetting>(archive, "MAutoFadeSetting");
        if (autoFade_)
            autoFade_->release();
        autoFade_ = fade;
    }
    eventIDs_.clear();
    eventIDIndex_.clear();
    if (version > 2) {
        FByteStream* stream = archive.getStream();
        int16_t count = 0;
        if (!stream || !stream->readInt16(count) || count < 0)
            return false;
        // Each pair takes at least its identifier and an object tag.
        const int64_t remaining = remainingBytes(stream);
        // A count of 100 needs at least 600 bytes, so with 599 left it is refused before the loop
        // creates events. A negative remainder skips this test.
        if (remaining >= 0 && int64_t(count) * 6 > remaining)
            return false;
        for (int16_t i = 0; i < count; ++i) {
            int16_t id = 0;
            if (!stream->readInt16(id))
                return false;
            CmObject* object = archive.readObject("MEvent", true);
            auto* event = dynamic_cast<MEvent*>(object);
            // An object of the wrong class fails the read. A null object just drops its pair, and
            // the loop goes on.
            if (object && !event) {
                object->release();
                return false;
            }
            if (event) {
                // The table does not own its events: the tree holds them.
                event->release();
                eventIDs_.emplace_back(int32_t(id), event);
                // For an event listed twice the first identifier stays in the index, as in
                // indexEventIDs().
                eventIDIndex_.try_emplace(event, int32_t(id));
            }
        }
    }
    return true;
}

// Runs when the parts are in place: it points them at this root, numbers the tracks and takes the
// present undo action as the saved state, so that a freshly loaded project does not show as
// modified.
void MRoot::finishReading()
{
    modified_ = false;
    if (pool_)
        pool_->setRoot(this);
    if (MDataNode* node = getNode())
        node->setRoot(this);
    if (tempoTrack_)
        tempoTrack_->setRoot(this);
    if (signatureTrack_)
        signatureTrack_->setRoot(this);
    if (MEvent* marker = getMarkerEvent())
        marker->setRoot(this);
    updateTracks();
    undoMark_ = processor_ ? processor_->getUndoAction() : nullptr;
}

bool MRoot::saveAttributes(FAttributes& attributes)
{
    if (!MGroupEvent::saveAttributes(attributes))
        return false;
    purgeEventIDs();
    // The working directory and the auto fade setting are left out when there are none, and
    // loading accepts that. A missing marker device makes the save fail.
    bool ok = (!workingDirectory_ || attributes.setObject("Working Directory", workingDirectory_)) &&
              attributes.setObject("Pool", pool_) && markerDevice_ && attributes.storeMember("Marker", markerDevice_) &&
              attributes.setObject(MTempoTrackEvent::kAttributeKey, tempoTrack_) && attributes.setObject(MSignatureTrackEvent::kAttributeKey, signatureTrack_) &&
              (!autoFade_ || attributes.setObject("Auto Fade Settings", autoFade_));
    for (size_t i = 0; ok && i < eventIDs_.size(); ++i) {
        auto* record = new FAttributes;
        record->setInt("ID", int16_t(eventIDs_[i].first));
        record->setObject("Event", eventIDs_[i].second);
        ok = attributes.appendAttributes("Event IDs", record);
    }
    undoMark_ = processor_ ? processor_->getUndoAction() : nullptr;
    modified_ = false;
    return ok;
}

bool MRoot::loadAttributes(FAttributes& attributes)
{
    if (!MGroupEvent::loadAttributes(attributes) || !isProjectLength(getLength()))
        return false;
    // A missing entry clears the directory and loading goes on, whereas readParts() fails without
    // one.
    setWorkingDirectory(dynamic_cast<FNPath*>(attributes.getObject("Working Directory", "FNPath")));
    auto* pool = dynamic_cast<PPool*>(attributes.getObject("Pool", "PPool"));
    if (!pool)
        return false;
    // The object still belongs to the attributes, so the root takes its own reference. The archive
    // path needs no retain, because reading hands the reference over.
    pool->retain();
    if (pool_)
        pool_->release();
    pool_ = pool;
    auto* marker = new PMarkerDevice;
    if (!attributes.restoreMember("Marker", marker)) {
        marker->release();
        return false;
    }
    // An older project's stand-in record ("Name", "Marker Track") holds no marker track.
    if (!marker->getTrack())
        marker->makeTrack(markerText.getText(), this);
    if (markerDevice_)
        markerDevice_->release();
    markerDevice_ = marker;
    auto* tempo = dynamic_cast<MTempoTrackEvent*>(attributes.getObject(MTempoTrackEvent::kAttributeKey, "MTempoTrackEvent"));
    auto* signature =
        dynamic_cast<MSignatureTrackEvent*>(attributes.getObject(MSignatureTrackEvent::kAttributeKey, "MSignatureTrackEvent"));
    // Both maps are looked up before either is replaced, so a missing one leaves the present
    // tracks in place.
    if (!tempo || !signature)
        return false;
    tempo->retain();
    signature->retain();
    if (tempoTrack_) {
        tempoTrack_->setRoot(nullptr);
        tempoTrack_->release();
    }
    if (signatureTrack_) {
        signatureTrack_->setRoot(nullptr);
        signatureTrack_->release();
    }
    tempoTrack_ = tempo;
    signatureTrack_ = signature;
    tempoTrack_->setLength(getLength());
    signatureTrack_->setLength(getLength());
    auto* model = dynamic_cast<MTrackListModel*>(attributes.getObject("Track List", "PTrackList"));
    if (model)
        model->retain();
    if (trackListModel_)
        trackListModel_->release();
    // Without a stored list a new model is made, and the test below allows for create() giving
    // none.
    trackListModel_ = model ? model : MTrackListModel::create(this);
    if (trackListModel_)
        trackListModel_->setSource(this);
    auto* fade = dynamic_cast<MAutoFadeSetting*>(attributes.getObject("Auto Fade Settings", "MAutoFadeSetting"));
    if (fade)
        fade->retain();
    if (autoFade_)
        autoFade_->release();
    autoFade_ = fade;
    eventIDs_.clear();
    eventIDIndex_.clear();
    while (FAttributes* record = attributes.getNextAttributes("Event IDs")) {
        int16_t id = 0;
        auto* event = dynamic_cast<MEvent*>(record->getObject("Event", "MEvent"));
        // A record without an identifier or an event is passed over and does not fail the load.
        if (record->getInt16("ID", id) && event) {
            eventIDs_.emplace_back(int32_t(id), event);
            eventIDIndex_.try_emplace(event, int32_t(id));
        }
        record->release();
    }
    finishReading();
    return true;
}

MRoot* MRoot::readProject(FArchive& archive)
{
    const FClassFilter* previous = archive.getClassFilter();
    // While the root is read, the archive is limited to the model's classes. The previous filter
    // is put back on failure too, so the caller's archive keeps its own setting.
    archive.setClassFilter(&modelArchiveClasses());
    MRoot* root = readObjectOf<MRoot>(archive, "MRoot");
    archive.setClassFilter(previous);
    return root;
}

void registerRootClasses()
{
    // createDefaultInstance uses the default constructor, whose empty parts the archive then
    // fills. The alias lets the class be found under kStoredName as well.
    const FClass& record =
        registerClass<MRoot>(MGroupEvent::classRecord(), &createDefaultInstance<MRoot>, MRoot::kStoredVersion);
    registerAlias(record, MRoot::kStoredName);
}

} // namespace lumetra
