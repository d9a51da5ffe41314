/*
 * Ties the project window to its document: it names the window, answers lookups by value name,
 * opens tool windows, keeps the recording-time line current and handles the close request. Changes
 * of the document, its root, the deck and the window's own switches meet in update(), which tells
 * them apart by sender. The constructor registers with the document and the deck, and the
 * destructor undoes both. The pool, marker, mixer, colour and quantize values are made on first
 * lookup and are null until then. Layout state and unit settings travel through separate load and
 * save pairs, and both carry the inspector switch.
 */
#include "project/window/PArrangeController.h"

#include "editors/eventframework/MEventController.h"
#include "model/MEvent.h"
#include "editors/eventframework/MTimeEditController.h"
#include "editors/eventframework/PSnapper.h"
#include "editors/timeview/PTimeEditController.h"
#include "editors/timeview/PTimeScaleValues.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/text/UTranslator.h"
#include "framework/GActionProcessor.h"
#include "framework/GAction.h"
#include "model/MContext.h"
#include "model/MRoot.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/FPath.h"
#include "platform/dialogs/Alerts.h"
#include "platform/fsmeta/FsMeta.h"
#include "project/document/PArrangeSetup.h"
#include "project/document/PArrangement.h"
#include "project/document/PProjectFiles.h"
#include "project/model/PTrackList.h"
#include "editors/eventframework/PInspectorInfoView.h"
#include "ui/controls/UScale.h"
#include "ui/controls/UScrollValue.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UApplication.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/UWindowManager.h"
#include "ui/windows/USeparatorView.h"
#include "editors/timeview/PColorController.h"
#include "editors/timeview/PTimeScale.h"
#include "midi/setup/MMidiQuantize.h"
#include "midi/setup/MQuantizePresetValue.h"
#include "midi/setup/PMidiSetup.h"
#include "editors/eventframework/MEventImage.h"
#include "model/MModelServices.h"
#include "model/automation/PAutomation.h"
#include "ui/controls/UDescriptionClient.h"
#include "ui/draw/UColorSet.h"
#include "ui/windows/UController.h"
#include "zovhost/deck/ZOVDeck.h"

#include <array>
#include <cstdio>
#include <cstring>

namespace lumetra {

namespace {

// Shared by every project window: no line is refreshed again before this time (ms).
int32_t gNextRecordInfoRefresh = 0;

// A function-local static is built on the first call, so a maker can be registered even from
// another unit's static initialisation. The empty braces make each slot null, which
// openToolWindow() reads as no maker.
std::array<PToolWindowMaker, PArrangeController::kToolWindowKinds>& toolWindowMakers()
{
    static std::array<PToolWindowMaker, PArrangeController::kToolWindowKinds> makers{};
    return makers;
}

// "%s" of a translated text filled with one argument.
std::string fill(const char* format, const std::string& argument)
{
    std::string text = format;
    // Only the first "%s" is replaced, by search and not by printf, so percent signs in the
    // argument stay literal. A translation without the placeholder comes back unchanged.
    const size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, argument);
    return text;
}

// Gives the text after the last slash: "/Music/Song.x" yields "Song.x", and a path without a slash
// is returned whole. The path must not be null; canClose() calls this only when the document has
// one.
std::string fileNameOf(FNPath* path)
{
    const std::string native = path->nativePath();
    const size_t slash = native.rfind('/');
    return slash == std::string::npos ? native : native.substr(slash + 1);
}

} // namespace

PArrangeController::PArrangeController() : PArrangeController(nullptr) {}

// The document is found as the owner of the context's root. Without a context, a root or an owner
// of that class it stays null, so the methods here test it before use.
PArrangeController::PArrangeController(MEditContext* context) : MEditUnitController(context)
{
    MRoot* root = context ? context->getRoot() : nullptr;
    document_ = root ? dynamic_cast<PArrangement*>(root->getOwner()) : nullptr;
    if (document_) {
        // Retained as well as observed, so the document still exists when the destructor removes
        // the dependency.
        document_->retain();
        document_->addDependent(this);
    }
    if (ZOVDeck* deck = ZOVDeck::get())
        deck->addDependent(this);
    trackList_ = root ? dynamic_cast<PTrackList*>(root->getTrackListModel()) : nullptr;
    // These three are made whatever the context, so the destructor can release the state and the
    // text without a null test, and the inspector switch can be set before anything has looked it
    // up.
    inspectorValue_ = new UValue();
    inspectorValue_->setOwner(this, kInspectorTag);
    inspectorState_ = new FAttributes();
    recordInfoText_ = new UStringValue();
}

PArrangeController::~PArrangeController()
{
    if (ZOVDeck* deck = ZOVDeck::get())
        deck->removeDependent(this);
    // Someone else may still hold one of these values after the release. Clearing the owner first
    // keeps a later change from being reported to a destroyed controller.
    for (UValue* value : {inspectorValue_, poolValue_, markerValue_, trackMixerValue_}) {
        if (value) {
            value->setOwner(nullptr, 0);
            value->release();
        }
    }
    inspectorState_->release();
    recordInfoText_->release();
    if (colorMenu_)
        colorMenu_->release();
    if (quantizeValue_)
        quantizeValue_->release();
    if (document_) {
        // The dependency goes first, because the release may be the one that destroys the
        // document.
        document_->removeDependent(this);
        document_->release();
    }
}

void PArrangeController::startup()
{
    FDefaults* section = FDefaultPool::getSection(kSettingsName, kSettingsVersion, true);
    if (!section)
        return;
    section->initInt("Show Info", 1);
    // The same key is read by readUnitSettings() and written by writeUnitSettings(), so the three
    // spellings must agree.
    section->initInt("Show Inspector", 1);
    section->initInt("Snap State", 1);
    section->initInt("Auto Scroll OnOff", 1);
    section->initInt("Snap Mode", 0);
    section->initDouble("Window Zoom Factor", 1.0 / 15.0);
    PTimeScaleSnapValue::initSettings(*section);
}

bool PArrangeController::getMinimumSize(int32_t& height, int32_t& width)
{
    width = kMinWidth;
    height = kMinHeight;
    return true;
}

bool PArrangeController::getTitle(CmStr& text)
{
    const UApplication* application = UApplication::getApplication();
    const char* appName = application && application->getAppName() ? application->getAppName() : "";
    MRoot* root = document_ ? document_->getRoot() : nullptr;
    const char* rootName = root && root->getName() ? root->getName() : "";
    std::string title = tr("%s Project - %s");
    const size_t first = title.find("%s");
    if (first != std::string::npos) {
        title.replace(first, 2, appName);
        // The search resumes behind the inserted application name, so a "%s" inside that name is
        // not taken for the project's place. With "Studio" and "Song" the untranslated text
        // becomes "Studio Project - Song"; a missing name leaves its place empty.
        const size_t second = title.find("%s", first + std::strlen(appName));
        if (second != std::string::npos)
            title.replace(second, 2, rootName);
    }
    text = title.c_str();
    return true;
}

bool PArrangeController::getSettingsName(CmStr& name, int32_t& version)
{
    name = kSettingsName;
    version = kSettingsVersion;
    return true;
}

void PArrangeController::setController(GEditController* controller)
{
    MEditUnitController::setController(controller);
    // A controller of another class gets the base handling alone: no zoom presets, action
    // processor or snapper.
    auto* editor = dynamic_cast<PTimeEditController*>(controller);
    if (!editor)
        return;
    editor->setStateBits(PTimeEditController::kZoomPresets, true);
    MRoot* root = document_ ? document_->getRoot() : nullptr;
    if (GActionProcessor* processor = root ? root->getActionProcessor() : nullptr) {
        // Without this the editor would later give back a reference that belongs to the root.
        processor->retain();
        editor->setActionProcessor(processor); // takes the reference
    }
    auto* snapper = new PSnapper(this, true);
    editor->setSnapper(snapper);
    // The creating reference is given up here, so from now on the snapper lives by what the editor
    // holds.
    snapper->release();
}

// Takes the member by reference so that one helper can fill whichever switch was asked for. The
// tag given to setOwner() is what update() later switches on. The caller gets a borrowed pointer:
// the controller's reference is dropped in the destructor.
UValue* PArrangeController::switchValue(UValue*& value, int32_t tag)
{
    if (!value) {
        value = new UValue();
        value->setOwner(this, tag);
    }
    return value;
}

UValue* PArrangeController::getValue(const char* name)
{
    if (!name)
        return nullptr;
    if (std::strcmp(name, "poolButton") == 0)
        return switchValue(poolValue_, kPoolTag);
    if (std::strcmp(name, "markerButton") == 0)
        return switchValue(markerValue_, kMarkerTag);
    if (std::strcmp(name, "trackMixerButton") == 0)
        return switchValue(trackMixerValue_, kTrackMixerTag);
    if (std::strcmp(name, "inspectorButton") == 0)
        return inspectorValue_;
    // Null when no controller is set or it is of another class. The lookups that depend on it then
    // answer null themselves and do not pass the name on to the transport.
    auto* editor = dynamic_cast<PTimeEditController*>(getController());
    if (std::strcmp(name, "overviewButton") == 0)
        return editor ? editor->getShowOverviewValue() : nullptr;
    if (std::strcmp(name, "scaleSnap") == 0)
        return editor && editor->getTimeScale() ? editor->getTimeScale()->getSnapValue() : nullptr;
    if (std::strcmp(name, "activateButton") == 0) {
        auto* timeEditor = dynamic_cast<MTimeEditController*>(editor);
        return timeEditor ? timeEditor->getPlayFocusValue() : nullptr;
    }
    if (std::strcmp(name, "audioSnapButton") == 0)
        return PSnapper::getZeroCrossingValue();
    if (std::strcmp(name, MAutomation::kModeValueName) == 0)
        return MAutomation::getModeValue();
    if (std::strcmp(name, "eventColor") == 0)
        return eventColorValue();
    if (std::strcmp(name, "quantMenu") == 0)
        return quantizeValue();
    // Names not matched above are left to the transport device, provided it is also a description
    // client. Coming last, it cannot override one of the names handled here.
    auto* transport = dynamic_cast<UDescriptionClient*>(MModelServices::instance().transportDevice);
    return transport ? transport->getValue(name) : nullptr;
}

namespace {

// The time scale's "Use Quantize" rounds with whatever quantize the MIDI setup holds at
// the time, so one holder serves every window and outlives them all.
class SetupQuantizer final : public PTimeQuantizer {
public:
    double quantize(double ticks, TSignatureMap* signatures, int32_t direction) override
    {
        MMidiQuantize* quantize = PMidiSetup::get().getQuantize();
        // Without a quantize or a signature map there is nothing to round against, so the position
        // passes through unchanged.
        if (!quantize || !signatures)
            return ticks;
        // Direction 1 picks the lower position, 2 the upper, and any other value the nearest.
        const int32_t mode = direction == 1 ? MMidiQuantize::kLower
                             : direction == 2 ? MMidiQuantize::kUpper
                                              : MMidiQuantize::kNearest;
        return quantize->quantize(ticks, MSignatureBarProvider(*signatures), mode);
    }
};

} // namespace

PTimeQuantizer* PArrangeController::setupQuantizer()
{
    static SetupQuantizer holder;
    return &holder;
}

UValue* PArrangeController::quantizeValue()
{
    if (!quantizeValue_) {
        // The holder is handed over only in the call that creates the value, so the editor should
        // have its time scale before "quantMenu" is first looked up.
        PTimeEditController* editor = dynamic_cast<PTimeEditController*>(getController());
        if (editor && editor->getTimeScale())
            editor->getTimeScale()->setQuantizer(setupQuantizer());
        quantizeValue_ = MQuantizePresetValue::make(nullptr, true);
    }
    return quantizeValue_;
}

UValue* PArrangeController::eventColorValue()
{
    if (!colorMenu_) {
        MRoot* root = document_ ? document_->getRoot() : nullptr;
        CmObject* set =
            root ? root->getAttributes().getObject(MEventImage::kEventColorsAttribute, "UColorSet") : nullptr;
        // Nothing is cached on this path, so a lookup made before the root has its colours is
        // simply tried again next time.
        if (!set)
            return nullptr;
        // The static cast relies on getObject() having been asked for a "UColorSet" by class name.
        colorMenu_ = new PColorMenuController(static_cast<UColorSet*>(set));
    }
    return colorMenu_->getValue("colorMenu");
}

void PArrangeController::update(CmObject* sender, int32_t hint)
{
    // The null test matters here and in the comparisons below: a null sender would otherwise equal
    // a missing deck, document or root. The deck supplies the count of record-enabled inputs, so
    // its changes affect the line alone.
    if (sender && sender == ZOVDeck::get()) {
        updateRecordInfo();
        return;
    }
    if (sender && sender == document_) {
        // The overview strip follows the project's length and name.
        if (auto* editor = dynamic_cast<PTimeEditController*>(getController()))
            if (UView* overview = editor->getOverviewView(); overview && overview->getParent())
                if (UView* strip = overview->getFirstChild())
                    strip->update(sender, hint);
        // The title shows the root's name, and the line depends on the setup's rate and sample
        // size and on the working directory, so a document change refreshes both at once.
        updateWindowTitle();
        updateRecordInfo();
        MEditUnitController::update(sender, hint);
        return;
    }
    MRoot* root = document_ ? document_->getRoot() : nullptr;
    if (sender && sender == root) {
        // Only marks the line as due for refreshing. The work is left to
        // refreshRecordInfoWhenDue(), which then runs at its own pace even when nothing is being
        // recorded.
        recordInfoRunning_ = true;
        MEditUnitController::update(sender, hint);
        return;
    }
    auto* value = dynamic_cast<UValue*>(sender);
    // Tags are compared only for values this controller owns; another owner's value could carry
    // the same number, and goes to the base class.
    if (value && value->getOwner() == this) {
        // The switches only open their windows: turning one off leaves the window open.
        const bool on = value->getValue() > 0;
        switch (value->getTag()) {
        case kPoolTag:
            if (on)
                openToolWindow(kPoolWindow, true);
            return;
        case kMarkerTag:
            if (on)
                openToolWindow(kMarkerWindow, true);
            return;
        case kTrackMixerTag:
            // The mixer has no maker in the table. It is opened through an action, whose reference
            // is given back once it has been performed.
            if (on)
                if (auto* action = new GAction("Devices", "Mixer")) {
                    action->perform();
                    action->release();
                }
            return;
        case kInspectorTag:
            showInspector(on);
            return;
        default:
            break;
        }
    }
    MEditUnitController::update(sender, hint);
}

bool PArrangeController::canClose()
{
    // Stopped before the question is put, so the transport stays stopped even if the user then
    // cancels.
    PArrangement::hooks().stopTransport();
    if (!document_)
        return true;
    FNPath* path = document_->getPath();
    FNPath* backup = nullptr;
    bool backupNewer = false;
    if (path) {
        // A clone, so that the new file type and extension leave the document's own path alone. It
        // is owned here, and the ways out below release it; for a project without a path it stays
        // null.
        backup = static_cast<FNPath*>(path->clone());
        backup->setFileType(PProjectFiles::getBackupFileType());
        backup->addExtension(true);
        backupNewer = PProjectFiles::isModifiedLater(backup->nativePath(), path->nativePath());
    }
    // A backup newer than the project file raises the question even when the document itself
    // reports nothing to save.
    if (document_->needsSave() || backupNewer) {
        if (UWindow* window = projectWindow())
            window->bringToFront();
        dialogs::AlertRequest request;
        request.kind = dialogs::AlertKind::caution;
        request.message = path ? fill(tr("Do you want to save the project \"%s\"?"), fileNameOf(path))
                               : std::string(tr("Do you want to save this project?"));
        for (const char* button : {"Save", "Don't Save", "Cancel"})
            request.buttons.emplace_back(tr(button));
        const int32_t answer = dialogs::alertBackend().run(request).button;
        // Buttons count from 1 in the order added above: 1 saves, 2 closes without saving, and any
        // other answer, such as 3, keeps the window open.
        if (answer != 1 && answer != 2) {
            if (backup)
                backup->release();
            return false;
        }
        if (answer == 1) {
            FNPath* chosen = nullptr;
            if (!path) {
                MRoot* root = document_->getRoot();
                FPath* picked = FNFileSystem::getNativeFileSystem().chooseSaveFileOfType(
                    tr("Save As"), PProjectFiles::getDocumentFileType(), root ? root->getWorkingDirectory() : nullptr, nullptr,
                    0, 0);
                chosen = dynamic_cast<FNPath*>(picked);
                // Covers both a cancelled chooser and a path that is not a native one. There is no
                // backup to release on this return, since this branch runs only for a document
                // without a path.
                if (!chosen) {
                    if (picked)
                        picked->release();
                    return false;
                }
                // Must come before the save, which reads the path back from the document.
                document_->setPath(chosen);
            }
            const bool saved = PProjectFiles::instance().saveProject(document_, document_->getPath());
            if (!saved) {
                // Nothing is left pointing at a file that was never written.
                if (chosen)
                    document_->setPath(nullptr);
            }
            if (chosen)
                chosen->release();
            if (!saved) {
                if (backup)
                    backup->release();
                return false;
            }
            // After a save the deletion of the newer backup below is skipped. "Don't Save" leaves
            // the flag as it was, so a backup newer than the project is then deleted.
            backupNewer = false;
        }
    }
    if (backup) {
        const std::string native = backup->nativePath();
        const size_t slash = native.rfind('/');
        // "/Music/Song.x" becomes "/Music/#Song.x". Without a slash, npos + 1 wraps to 0 and the
        // mark goes before the whole name.
        const std::string older = native.substr(0, slash + 1) + "#" + native.substr(slash + 1);
        if (fsmeta::exists(older.c_str()))
            fsmeta::removeItem(older.c_str());
        if (backupNewer)
            fsmeta::removeItem(native.c_str());
        backup->release();
    }
    // Reached only when the close goes ahead: a cancel or a failed save returns earlier and leaves
    // the editor as it was.
    if (auto* editor = dynamic_cast<MTimeEditController*>(getController()))
        editor->activateWithProject(false);
    return true;
}

MEventController* PArrangeController::inspectedController() const
{
    // Null when the inspector is hidden or shows something that is not an event, so callers must
    // test the result.
    auto* shown = inspector_ ? dynamic_cast<MEvent*>(inspector_->getObject()) : nullptr;
    return shown ? MEventController::of(shown) : nullptr;
}

bool PArrangeController::saveAttributes(FAttributes& attributes)
{
    // Outside a layout pass the base class gets the attributes alone, and none of the window state
    // below is written.
    if (!UWindowManager::isLayoutInProgress())
        return MEditUnitController::saveAttributes(attributes);
    if (trackList_)
        attributes.setInt("VerticalScroll", trackList_->getScrollValue()->getValue());
    if (auto* editor = dynamic_cast<PTimeEditController*>(getController()); editor && editor->getTimeScale())
        attributes.setFloat("DataZoom", editor->getTimeScale()->getResolution());
    attributes.storeMember("InspectorState", inspectorState_);
    // The shown track's own inspector state (a MIDI track's edit switches).
    if (MEventController* shown = inspectedController()) {
        // The new state is released here only if the controller stored nothing in it; otherwise it
        // goes to the attributes.
        auto* state = new FAttributes;
        if (shown->saveState(*state))
            attributes.setAttributes(kTrackStateMember, state, true);
        else
            state->release();
    }
    if (leftColumn_)
        attributes.setInt("TrackControlsWidth", leftColumn_->getWidth());
    // Records whether the inspector is really there, not the position of its switch.
    attributes.setInt("Show Inspector", inspector_ ? 1 : 0);
    return MEditUnitController::saveAttributes(attributes);
}

bool PArrangeController::loadAttributes(FAttributes& attributes)
{
    if (!UWindowManager::isLayoutInProgress())
        return MEditUnitController::loadAttributes(attributes);
    double zoom = 0.0;
    auto* editor = dynamic_cast<PTimeEditController*>(getController());
    // A stored zoom of zero or less is ignored, and the current resolution stays.
    if (attributes.getDouble("DataZoom", zoom) && editor && editor->getTimeScale() && zoom > 0.0)
        editor->getTimeScale()->setResolution(zoom);
    int32_t scroll = 0;
    if (trackList_ && attributes.getInt32("VerticalScroll", scroll)) {
        // The rows' sizes first, so that the position lands where it was.
        FDependencies::getTable().flushDeferred(trackList_->getScale());
        trackList_->getScrollValue()->changeValue(scroll);
    }
    int32_t width = 0;
    // The separator moves by a difference, not to a position: a stored width of 230 against a
    // current 194 moves it by 36. Equal widths move nothing.
    if (leftColumn_ && separator_ && attributes.getInt32("TrackControlsWidth", width) && width != leftColumn_->getWidth())
        separator_->moveBy(width - leftColumn_->getWidth(), true, false);
    // Restored before the switch below is changed, so an inspector opened by that change finds its
    // section state already loaded.
    attributes.restoreMember("InspectorState", inspectorState_);
    if (inspector_)
        inspector_->setSectionStore(inspectorState_);
    int32_t shown = 0;
    if (attributes.getInt32("Show Inspector", shown))
        inspectorValue_->changeValue(shown > 0 ? 1 : 0);
    FAttributes* state = attributes.getAttributes(kTrackStateMember);
    // Comes after the switch, because inspectedController() has an answer only once the inspector
    // exists and shows a track.
    if (MEventController* inspected = state ? inspectedController() : nullptr)
        inspected->loadState(*state);
    return MEditUnitController::loadAttributes(attributes);
}

void PArrangeController::readUnitSettings()
{
    FDefaults* section = FDefaultPool::getSection(kSettingsName, kSettingsVersion, false);
    // A stored 0 does not turn the switch off; it is left as it stands.
    if (section && section->getInt("Show Inspector") > 0)
        inspectorValue_->changeValue(section->getInt("Show Inspector"));
}

void PArrangeController::writeUnitSettings()
{
    if (FDefaults* section = FDefaultPool::getSection(kSettingsName, kSettingsVersion, true))
        section->setInt("Show Inspector", inspectorValue_->getValue());
}

void PArrangeController::setToolWindowMaker(int32_t kind, PToolWindowMaker maker)
{
    if (kind >= 0 && kind < kToolWindowKinds)
        toolWindowMakers()[size_t(kind)] = maker;
}

CmObject* PArrangeController::openToolWindow(int32_t kind, bool show)
{
    // The test also keeps the index inside the table. Kinds 3 and 4 have slots there but are
    // turned away.
    if (kind != kPoolWindow && kind != kMarkerWindow && kind != kMasterTrackWindow && kind != kNotepadWindow)
        return nullptr;
    PToolWindowMaker maker = toolWindowMakers()[size_t(kind)];
    return maker ? maker(this, show) : nullptr;
}

std::string PArrangeController::formatRecordInfo(bool answered, uint64_t freeBytes, float sampleRate,
                                                 int32_t sampleSize, int32_t channels)
{
    int32_t hours = 0, minutes = 0;
    // Whole bytes only: 24 bits on 2 channels make 3 * 2 = 6 bytes per frame, while a size under 8
    // bits makes 0 and is caught below.
    const uint64_t bytesPerFrame = uint64_t(sampleSize > 0 ? sampleSize / 8 : 0) * uint64_t(channels > 0 ? channels : 1);
    // A size below one byte or no rate gives no time rather than a division by zero.
    if (answered && bytesPerFrame > 0 && sampleRate > 0.0f) {
        const uint64_t frames = freeBytes / bytesPerFrame;
        // Minutes of recording. With 6 bytes per frame, 1,428,840,000 free bytes hold 238,140,000
        // frames; at 44100 Hz that is 5400 seconds or 90 minutes, shown as 1h 30min.
        const float total = float(frames) / sampleRate / 60.0f;
        // Capped before the cast, since a float beyond the integer's range has no defined
        // conversion. The cast itself drops the fraction, so the time is rounded down.
        const int64_t whole = total >= float(INT32_MAX) ? int64_t(INT32_MAX) : int64_t(total);
        hours = int32_t(whole / 60);
        minutes = int32_t(whole - 60 * int64_t(hours));
    }
    return formatRecordLine(sampleRate, sampleSize, hours, minutes);
}

std::string PArrangeController::formatRecordLine(float sampleRate, int32_t sampleSize, int32_t hours, int32_t minutes)
{
    char text[128];
    // A translation must keep the four placeholders in this order and of these types, because the
    // arguments are matched by position. 44100, 24, 1 and 5 give "Rec: 44100 Hz - 24 Bit - Max: 1h
    // 05min". Text beyond 127 characters is cut off.
    std::snprintf(text, sizeof text, tr("Rec: %.0lf Hz - %d Bit - Max: %dh %02dmin"), double(sampleRate), sampleSize,
                  hours, minutes);
    return text;
}

void PArrangeController::updateRecordInfo()
{
    MRoot* root = document_ ? document_->getRoot() : nullptr;
    // Without a working directory there is no volume to ask, and the line keeps its last text.
    if (!recordInfoText_ || !root || !root->getWorkingDirectory())
        return;
    uint64_t freeBytes = 0;
    const bool answered = FNFileSystem::getNativeFileSystem().getVolumeSpace(root->getWorkingDirectory(), freeBytes,
                                                                             nullptr);
    const ZOVDeck* deck = ZOVDeck::get();
    // No deck counts as 0 inputs, which formatRecordInfo() treats as one channel.
    const int32_t channels = deck ? deck->countRecordEnabledInputs() : 0;
    PArrangeSetup* setup = document_->getSetup();
    const float rate = setup ? setup->sampleRate : 0.0f;
    const int32_t size = setup ? setup->sampleSize : 0;
    recordInfoText_->setText(formatRecordInfo(answered, freeBytes, rate, size, channels).c_str());
    recordInfoText_->changed(UValue::kHintChanged);
}

void PArrangeController::refreshRecordInfoWhenDue()
{
    MTransportDeviceHook* transport = MModelServices::instance().transportDevice;
    // Running alone is not enough: plain playback does not start the refreshes, though once the
    // flag is set they go on without recording.
    const bool recording = transport && transport->isRunning() && transport->isRecordOn();
    if (!recordInfoRunning_ && !recording)
        return;
    const int32_t now = UController::getMilliseconds();
    // A refresh at 20000 sets the next time to 35000; a call at exactly 35000 is still turned
    // away, and one at 35001 refreshes.
    if (now <= gNextRecordInfoRefresh)
        return;
    updateRecordInfo();
    gNextRecordInfoRefresh = now + kRecordInfoInterval;
    recordInfoRunning_ = true;
}

void PArrangeController::resetRecordInfoRefreshForTesting() { gNextRecordInfoRefresh = 0; }

const char* PArrangeController::getRecordInfo() const
{
    // Callers get an empty string, not null, while no text has been set.
    return recordInfoText_->getText().text() ? recordInfoText_->getText().text() : "";
}

void PArrangeController::updateWindowTitle()
{
    if (GEditController* controller = getController())
        controller->updateWindowTitle();
}

UWindow* PArrangeController::projectWindow() const
{
    // Null before setController() has run, which is why canClose() tests the window before
    // bringing it to the front.
    GEditController* controller = getController();
    return controller ? controller->getWindow() : nullptr;
}

void registerArrangeControllerClass()
{
    // The factory builds instances through the constructor without arguments, so that one has to
    // stay even though it leaves the document null. The base class record links this class to its
    // parent.
    registerClass<PArrangeController>(MEditUnitController::classRecord(),
                                      &createDefaultInstance<PArrangeController>);
}

} // namespace lumetra
