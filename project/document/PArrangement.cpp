/*
 * Ties one project root and its setup to the transport, the studio and the audio device. A
 * document gets its root either by creating one or through one of two load paths that both end in
 * adoptRoot, and it holds counted references to root and setup. Activation pushes the setup out
 * through applySetup; before saving, the active project's transport state is pulled back into it.
 * Window, mixer and device work goes through replaceable hooks, so the document also runs without
 * them. Automation tracks are added as single undoable steps, sorted into marked folders.
 */
#include "project/document/PArrangement.h"

#include "devices/core/PStudio.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/text/UTranslator.h"
#include "model/MArchiveClasses.h"
#include "model/MDeviceTrackEvent.h"
#include "model/MFolderTrack.h"
#include "devices/core/PDeviceNode.h"
#include "persistence/tree/FNode.h"
#include "model/MProject.h"
#include "model/MTrackEvent.h"
#include "model/commands/MCommand.h"
#include "model/commands/MInsertCommand.h"
#include "foundation/containers/CmLinkedList.h"
#include "model/MRoot.h"
#include "model/MStoredBounds.h"
#include "model/PPool.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/FPath.h"
#include "persistence/streams/FMemoryStream.h"
#include "platform/dialogs/Alerts.h"
#include "project/document/PAppVersion.h"
#include "project/document/PArrangeSetup.h"
#include "project/document/PDrumMapPool.h"
#include "project/document/PWindowLayoutHooks.h"
#include "project/document/ProjectArchiveClasses.h"
#include "transport/TGTransport.h"
#include "transport/TTimeDomain.h"

namespace lumetra {

namespace {

PArrangementHooks*& installedHooks()
{
    // A function-local static is initialised on first use, so hooks may be installed during the
    // start-up of other files.
    static PArrangementHooks* hooks = nullptr;
    return hooks;
}

// Converts from whatever domain the time is in, so that times can be compared and handed to the
// root as plain seconds.
double seconds(const TTime& time) { return TTime(gSecondsDomain, time).getValue(); }

// The optional texts of a stored document: their reading failing leaves them empty and
// the document read.
bool readText(FArchive& archive, CmStr& text)
{
    if (text.read(archive))
        return true;
    // Drops whatever a failed read may have left in the text.
    text = CmStr();
    return false;
}

} // namespace

void PArrangement::setHooks(PArrangementHooks* hooks) { installedHooks() = hooks; }

PArrangementHooks& PArrangement::hooks()
{
    // The fallback object means callers can use the result without testing for null.
    static PArrangementHooks none;
    PArrangementHooks* hooks = installedHooks();
    return hooks ? *hooks : none;
}

std::string PArrangementHooks::sampleRateRefusal(float wanted, float running)
{
    (void)wanted;
    (void)running;
    return "Samplerate could not be set. This may be due to the sampleclock being set to external sync.";
}

void PArrangement::alert(const char* message)
{
    dialogs::AlertRequest request;
    request.kind = dialogs::AlertKind::note;
    request.message = tr(message);
    request.buttons.emplace_back(tr("OK"));
    dialogs::alertBackend().run(request);
}

PArrangement::PArrangement() = default;

PArrangement::PArrangement(FNPath* folder)
{
    // Only a document with a folder takes the values of the settings section; without one it gets
    // the built-in defaults.
    setup_ = new PArrangeSetup(folder != nullptr);
    // The settings section holds no display format, so the transport's current one is used.
    setup_->timeFormat = gTransport().getDisplayDomain().getId();
    FNFileSystem& files = FNFileSystem::getNativeFileSystem();
    // A folder that cannot be created is only reported; the document is still built and keeps the
    // path as its working directory.
    if (folder && !files.folderExists(folder) && !files.createFolder(folder))
        alert("Could not create project directory!");
    root_ = new MRoot(this, tr("Untitled"));
    root_->setStart(0.0);
    root_->setLength(seconds(setup_->length));
    if (folder) {
        // The caller's path may live on its stack: the root keeps a counted copy.
        auto* directory = static_cast<FNPath*>(folder->clone());
        root_->setWorkingDirectory(directory);
        directory->release();
    }
    root_->setSampleRate(setup_->sampleRate);
    root_->getAttributes().setObject(kDrumMapsKey, new PDrumMapPool(true), 1);
    MProject::instance().addRoot(root_);
    // A new document counts as unsaved from the start.
    setModified();
}

PArrangement::PArrangement(const PArrangement& other)
    : GDocument(other), MRootOwner(other), author_(other.author_), company_(other.company_),
      defaultTitle_(other.defaultTitle_), root_(other.root_), setup_(other.setup_)
{
    // The copy shares the root and the setup: it holds references of its own, so that
    // neither document's end leaves the other with released objects.
    if (root_)
        root_->retain();
    if (setup_)
        setup_->retain();
}

PArrangement::~PArrangement()
{
    if (root_) {
        // Only the root's own document closes the project; a copy lets go of it.
        if (root_->getOwner() == this) {
            MProject::instance().removeRoot(root_);
            root_->setOwner(nullptr);
        }
        root_->release();
    }
    if (setup_)
        setup_->release();
    if (storedLayout_)
        storedLayout_->release();
}

void PArrangement::setStoredLayout(CmObject* layout)
{
    // Takes over the caller's reference: nothing is retained here, and the next call or the
    // destructor releases it. Passing null just drops the held layout.
    if (storedLayout_)
        storedLayout_->release();
    storedLayout_ = layout;
}

namespace {
PWindowLayoutHooks* gLayoutHooks = nullptr;
}

PWindowLayoutHooks* PWindowLayoutHooks::get() { return gLayoutHooks; }

void PWindowLayoutHooks::install(PWindowLayoutHooks* hooks) { gLayoutHooks = hooks; }

void PArrangement::refreshSetupFromTransport()
{
    // The transport carries the active project's state. Copying it into an inactive document would
    // overwrite that project's own frame rate and display format.
    if (!root_ || !setup_ || !root_->isActiveRoot())
        return;
    setup_->frameType = gTransport().getTimecodeDomain();
    setup_->timeFormat = gTransport().getDisplayDomain().getId();
    setup_->length = TTime(gSecondsDomain, root_->getLength());
}

bool PArrangement::write(FArchive& archive)
{
    // Must come before the setup is written, or the file would hold the values of the last
    // refresh.
    refreshSetupFromTransport();
    FArchive::runResetHooks();
    const bool ok = root_ && setup_ && archive.writeObject(root_, true) && archive.writeObject(setup_, true) &&
                    author_.write(archive) && company_.write(archive) && defaultTitle_.write(archive);
    clearModified();
    return ok && archive.getError() == 0;
}

// Takes over one reference to each argument and releases the pair held before. Both must be
// non-null, since they are used at once. The root's rate and record bits are derived from the
// setup, so the two agree after every load.
void PArrangement::adoptRoot(MRoot* root, PArrangeSetup* setup)
{
    if (root_)
        root_->release();
    if (setup_)
        setup_->release();
    root_ = root;
    setup_ = setup;
    root_->setOwner(this);
    root_->setSampleRate(setup_->sampleRate);
    root_->setRecordBits(float(setup_->sampleSize));
    MProject::instance().addRoot(root_);
    clearModified();
}

bool PArrangement::read(FArchive& archive)
{
    const int32_t version = archive.getClassVersion();
    // A document read from somewhere without a filter still makes only project classes.
    const FClassFilter* previous = archive.getClassFilter();
    if (!previous)
        archive.setClassFilter(&projectArchiveClasses());
    auto* root = readObjectOf<MRoot>(archive, "MRoot");
    if (!root) {
        archive.setClassFilter(previous);
        return false;
    }
    // Gives a root stored without drum maps a pool, so that code looking under this key finds one
    // after any successful read.
    if (!root->getAttributes().getObject(kDrumMapsKey))
        root->getAttributes().setObject(kDrumMapsKey, new PDrumMapPool(false), 1);
    auto* setup = readObjectOf<PArrangeSetup>(archive, "PArrangeSetup");
    // The caller's filter, or none, is put back here and on the early exit above, so the archive
    // leaves with the filter it came with.
    archive.setClassFilter(previous);
    if (!setup) {
        // The root has not been adopted yet, so its reference is dropped here. The document keeps
        // its former root and setup.
        root->release();
        return false;
    }
    adoptRoot(root, setup);
    // Version 0 has no texts. The chain stops at the first failure: if the company cannot be read,
    // it is emptied and the default title is not attempted.
    const bool texts = version > 0 && readText(archive, author_) && readText(archive, company_) &&
                       readText(archive, defaultTitle_);
    // Version 2 follows the texts with its window layouts; the one it names is applied
    // once when the project window opens, and never written again. Without the window
    // layer (or after a damaged list) the archive passes over the rest by its size.
    if (texts && version == 2)
        if (PWindowLayoutHooks* hooks = PWindowLayoutHooks::get())
            if (CmObject* layout = hooks->readLegacyLayouts(archive))
                root_->getAttributes().setObject(kLayoutKey, layout, 1, true);
    // Root and setup are already adopted, so an error left by the optional texts or layouts must
    // not make the caller reject the project.
    archive.setError(kArchiveNoError);
    return true;
}

bool PArrangement::saveAttributes(FAttributes& attributes)
{
    refreshSetupFromTransport();
    if (!root_ || !setup_)
        return false;
    auto* tree = new FAttributes;
    if (!setup_->saveAttributes(*tree)) {
        tree->release();
        return false;
    }
    const bool ok = attributes.setObject("Data Root", root_) && attributes.setAttributes("Setup", tree, true) &&
                    attributes.setString("Author", author_, true) && attributes.setString("Company", company_, true) &&
                    attributes.setString("Def-Title", defaultTitle_, true);
    clearModified();
    return ok;
}

bool PArrangement::loadAttributes(FAttributes& attributes)
{
    auto* root = dynamic_cast<MRoot*>(FAttributes::resolveObject(attributes.getObject("Data Root", "MRoot")));
    if (!root)
        return false;
    // adoptRoot takes over a reference, so the document needs one of its own besides the one the
    // attributes hold.
    root->retain();
    // Without a stored setup the built-in defaults apply, not this user's settings section, so the
    // result does not depend on local settings.
    auto* setup = new PArrangeSetup(false);
    if (FAttributes* tree = attributes.getAttributes("Setup"))
        setup->loadAttributes(*tree);
    adoptRoot(root, setup);
    attributes.getString("Author", author_);
    attributes.getString("Company", company_);
    attributes.getString("Def-Title", defaultTitle_);
    return true;
}

void PArrangement::clearModified()
{
    // needsSave also looks at the studio's flag, so clearing only the document's own would leave
    // an active project reported as changed.
    if (PStudio* studio = PStudio::getStudio())
        studio->clearModified();
    GDocument::clearModified();
}

bool PArrangement::needsSave() const
{
    if (hasModifiedFlag())
        return true;
    if (!root_)
        return false;
    // The active project's edits count as well as its devices' changes.
    if (root_->isModified())
        return true;
    if (root_->isActiveRoot()) {
        PStudio* studio = PStudio::getStudio();
        return studio && studio->isModified();
    }
    return false;
}

CmObject* PArrangement::createWindow(int32_t kind)
{
    if (kind != 0 && kind != 1)
        return nullptr;
    // Kinds other than 0 and 1 never reach the hooks.
    return hooks().createWindow(this, kind);
}

void PArrangement::setPath(FNPath* path)
{
    GDocument::setPath(path);
    // The pool keeps its own record of the document's path and must follow each change.
    if (root_ && root_->getPool())
        root_->getPool()->setDocumentPath(path);
}

void PArrangement::getFolder(FNPath& path) const
{
    // Without a working directory the caller's path is left untouched.
    if (root_ && root_->getWorkingDirectory())
        path = *root_->getWorkingDirectory();
}

// Pushes the setup to mixer, transport and device, then writes back what the device refused. With
// fromDialog it also resets the root's range, returns to the former position and announces a
// change; activation passes false and skips these.
bool PArrangement::applySetup(bool fromDialog)
{
    if (!setup_ || !root_)
        return false;
    PArrangementHooks& targets = hooks();
    const bool running = targets.isTransportRunning();
    TTime position;
    if (running)
        targets.stopTransport();
    // Read before the start time and display offset change below, so that locate can return to the
    // place the user saw.
    if (running || fromDialog)
        position = targets.getDisplayedPosition();
    if (fromDialog) {
        root_->setStart(0.0);
        root_->setLength(seconds(setup_->length));
    }
    if (targets.hasMixer()) {
        const int32_t law = setup_->panLaw;
        // Laws 0 and 3 raise the flag. Law 0 leaves the pan mode alone, 3 shares mode 1 with 2, 1
        // gives mode 0 and 4 gives mode 2.
        targets.setPanLawFlag(law == 0 || law == 3);
        if (law == 4)
            targets.setPanMode(2);
        else if (law == 2 || law == 3)
            targets.setPanMode(1);
        else if (law == 1)
            targets.setPanMode(0);
    }
    TGTransport& transport = gTransport();
    // Compared before the setters run; afterwards both sides would be equal and the display would
    // never be told.
    const bool displayMoved = seconds(transport.getStartTime()) != seconds(setup_->start) ||
                              seconds(transport.getDisplayOffset()) != seconds(setup_->displayOffset);
    transport.setStartTime(setup_->start);
    transport.setDisplayOffset(setup_->displayOffset);
    if (displayMoved)
        targets.timeDisplayChanged();
    // The frame type comes unchecked from settings or a file, so an unknown id leaves the
    // transport's timecode domain as it is.
    if (isTimeDomainId(setup_->frameType))
        transport.setTimecodeDomain(setup_->frameType);
    targets.setTimeDisplay(setup_->timeFormat);

    bool rateChanged = false;
    if (targets.hasAudioDevice()) {
        targets.setRecordFileType(setup_->recordFile);
        const float before = targets.getDeviceSampleRate();
        rateChanged = before != setup_->sampleRate;
        refusedRate_ = 0.0f;
        // On refusal the setup falls back to what the device runs at. With the device at 48000 and
        // 44100 wanted, refusedRate_ becomes 44100, the setup returns to 48000 and rateChanged
        // ends false.
        if (!targets.setDeviceSampleRate(setup_->sampleRate)) {
            refusedRate_ = setup_->sampleRate;
            setup_->sampleRate = targets.getDeviceSampleRate();
            // A hook that returns an empty text suppresses the alert; the fallback to the running
            // rate still happens.
            if (const std::string said = targets.sampleRateRefusal(refusedRate_, setup_->sampleRate); !said.empty())
                alert(said.c_str());
            rateChanged = before != setup_->sampleRate;
            deferChanged(1);
        }
        if (!targets.setDeviceSampleSize(setup_->sampleSize)) {
            setup_->sampleSize = targets.getDeviceSampleSize();
            alert("Samplesize could not be set.");
            deferChanged(1);
        }
    }
    // Comes after the device block so that the root receives the accepted size and rate, not the
    // requested ones.
    root_->setRecordBits(float(setup_->sampleSize));
    // Separate from rateChanged: a root at 44100 on a device that stays at 48000 changes its rate
    // although the device did not.
    const bool rootRateChanged = setup_->sampleRate != root_->getSampleRate();
    root_->setSampleRate(setup_->sampleRate);
    if (rateChanged && fromDialog)
        targets.checkClipRates(root_);
    if (rootRateChanged) {
        FMessage message("Rate Changed");
        message.setObject("Root", root_, 0);
        root_->broadcastMessage(&message);
    }
    if (fromDialog)
        targets.locate(position);
    if (running)
        targets.startTransport();
    if (fromDialog)
        deferChanged(1);
    return true;
}

// Unlike refreshSetupFromTransport, this copies the transport state without asking whether the
// root is active, so the caller must choose the moment.
bool PArrangement::captureTransportState()
{
    if (!setup_)
        return true;
    setup_->frameType = gTransport().getTimecodeDomain();
    setup_->timeFormat = gTransport().getDisplayDomain().getId();
    if (root_)
        setup_->length = TTime(gSecondsDomain, root_->getLength());
    return true;
}

FMemoryStream* PArrangement::getDeviceSetupStream()
{
    if (!root_ || root_->isClosing())
        return nullptr;
    return root_->getDeviceSetup();
}

void PArrangement::setDeviceSetupStream(FMemoryStream* stream)
{
    if (root_)
        root_->setDeviceSetup(stream);
    else if (stream)
        stream->release();
}

bool PArrangement::activate()
{
    applySetup(false);
    if (PStudio* studio = PStudio::getStudio()) {
        // Discards any change flag the studio carried until now, so it does not count as an edit
        // of the project being activated.
        studio->clearModified();
        studio->resumeDevices(true);
    }
    hooks().tellWindow(this, "Document Activation");
    return true;
}

bool PArrangement::deactivate()
{
    PStudio* studio = PStudio::getStudio();
    // needsSave ignores the studio once the root is inactive, so pending device changes are moved
    // to the document's own flag first.
    if (studio && studio->isModified())
        setModified();
    getDeviceSetupStream();
    if (studio)
        studio->suspendDevices(true);
    hooks().tellWindow(this, "Document Deactivation");
    return true;
}

void PArrangement::rootActivated(MRoot* root)
{
    // Notices about other roots are ignored.
    if (root == root_)
        activate();
}

void PArrangement::rootDeactivated(MRoot* root)
{
    if (root == root_)
        deactivate();
}

void PArrangement::rootLengthChanged(MRoot* root) { update(root, 0); }

void PArrangement::update(CmObject* sender, int32_t hint)
{
    (void)hint;
    if (!root_ || sender != root_ || !setup_)
        return;
    // Here the length flows from root to setup, the reverse of applySetup called from the dialog.
    setup_->length = TTime(gSecondsDomain, root_->getLength());
    deferChanged(1);
}

// --- Automation folders --------------------------------------------------------------------

uint32_t PArrangement::automationFolderCode(int32_t kind)
{
    // Kinds 3 and 4 share one folder, as do 5 and 6. The result 0 means the kind has no folder,
    // and callers test for it.
    switch (kind) {
    case 2:
        return eventAttributeId("EfAF");
    case 3:
    case 4:
        return eventAttributeId("MsAF");
    case 5:
    case 6:
        return eventAttributeId("InAF");
    default:
        return 0;
    }
}

const char* PArrangement::automationFolderName(int32_t kind)
{
    // Goes through the code, so kinds that share a folder share its name. The text is
    // untranslated; createAutomationFolder translates it.
    switch (automationFolderCode(kind)) {
    case eventAttributeId("EfAF"):
        return "Effect Automation";
    case eventAttributeId("MsAF"):
        return "Master Automation";
    case eventAttributeId("InAF"):
        return "ZOV Instrument Automation";
    default:
        return nullptr;
    }
}

bool PArrangement::isAutomationFolder(const MTrackEvent* track) const
{
    return track && track->isFolder() && track->getAttributes().getInt64Value(kDeviceFolderKey) > 0;
}

MTrackEvent* PArrangement::findAutomationFolder(int32_t kind)
{
    const uint32_t code = automationFolderCode(kind);
    if (!root_ || code == 0)
        return nullptr;
    CmLinkedList tracks;
    tracks.setOwnershipMode(CmContainer::Mode(0));
    MGroupEvent::collectTracksOf(root_->getNode(), tracks, true);
    for (int32_t i = 0; i < tracks.getCount(); ++i) {
        auto* track = dynamic_cast<MTrackEvent*>(tracks.at(i));
        if (!track || !track->isFolder())
            continue;
        FAttributeList& attributes = track->getAttributes();
        if (attributes.getInt64Value(kDeviceFolderKey) == int64_t(code))
            return track;
        // A folder may carry its mark under the code itself instead. It is rewritten to the common
        // key, so the next search matches directly and isAutomationFolder recognises it. This
        // lookup can therefore modify the track.
        if (attributes.getInt64Value(code) > 0) {
            attributes.remove(code);
            attributes.setInt64(kDeviceFolderKey, int64_t(code));
            return track;
        }
    }
    return nullptr;
}

MTrackEvent* PArrangementHooks::createFolderTrack(MRoot* root, const char* name)
{
    return new MFolderTrack(root, name);
}

MTrackEvent* PArrangement::createAutomationFolder(int32_t kind, MMacroCommand* macro)
{
    const uint32_t code = automationFolderCode(kind);
    if (!root_ || code == 0 || !macro)
        return nullptr;
    MTrackEvent* folder = hooks().createFolderTrack(root_, tr(automationFolderName(kind)));
    if (!folder)
        return nullptr;
    // The mark is what findAutomationFolder looks for, so it must be set for the next automation
    // track to reuse this folder.
    folder->getAttributes().setInt64(kDeviceFolderKey, int64_t(code));
    // The folder only joins the project when the caller performs the macro.
    macro->addCommand(new MInsertTrackCommand(folder, root_->getNode(), 0x7fff));
    return folder;
}

MTrackEvent* PArrangement::createAutomation(PDeviceNode* device)
{
    if (!root_ || !device || !root_->getNode())
        return nullptr;
    // The track finds the device again by its path in the studio.
    auto* path = new FNodeID;
    PortReference connection;
    // If no path can be written, the track is still made, with an empty connection.
    if (device->writePath(*path))
        connection.initWithObject(path);
    path->release();
    const int32_t type = MDeviceTrackEvent::deviceTrackType(device);
    auto* track = new MDeviceTrackEvent(root_, connection, type);
    track->setDomain(TTimeDomain(root_->getTempoMap(), root_->getSignatureMap()));
    const CmStr& name = device->getName();
    // The qualified call runs the base version of setName directly, bypassing any override. A
    // device without a name gives an empty text.
    track->MEvent::setName(name.text() ? name.text() : "");

    auto* macro = new MMacroCommand;
    MDataNode* list = root_->getNode();
    if (automationFolderCode(type) != 0) {
        MTrackEvent* folder = findAutomationFolder(type);
        // Queues the folder's insert ahead of the track's, so the folder is in place when its
        // track arrives and one undo removes both.
        if (!folder)
            folder = createAutomationFolder(type, macro);
        if (folder && folder->getNode())
            list = folder->getNode();
    }
    macro->addCommand(new MInsertTrackCommand(track, list, 0x7fff));
    const bool done = macro->perform(tr("Add Track"), root_);
    macro->release();
    // The track is looked at only after a successful perform, since the released macro may have
    // taken an uninserted track with it. A track without a parent counts as not added.
    return done && track->getParentNode() ? track : nullptr;
}

bool PArrangement::handleMessage(FMessage* message)
{
    if (message && message->is("CreateAutomation")) {
        CmObject* object = message->getObject("DeviceNode");
        // A missing or foreign object becomes null, which createAutomation turns into a false
        // answer.
        auto* device = object ? dynamic_cast<PDeviceNode*>(object) : nullptr;
        return createAutomation(device) != nullptr;
    }
    return GDocument::handleMessage(message);
}

void registerArrangementClasses()
{
    registerClass<PArrangement>(GDocument::classRecord(), &createDefaultInstance<PArrangement>,
                                PArrangement::kClassVersion);
}

} // namespace lumetra
