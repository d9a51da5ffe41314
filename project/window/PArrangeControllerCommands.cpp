// The project window's messages and actions: the idle pass, the info switch and its context
// item, tool configuration, the document's activation, and the project commands (adding,
// removing and colouring tracks, automation lanes, tool windows, MIDI files, media imports).

#include "project/window/PArrangeController.h"

#include "audio/files/cd/dialog/PAudioCDGrabbingDialog.h"
#include "devices/core/PDevice.h"
#include "editors/eventframework/MEventImage.h"
#include "editors/eventframework/PInspectorInfoView.h"
#include "editors/timeview/MTransferMatrix.h"
#include "editors/timeview/PRangeSelectTool.h"
#include "editors/timeview/PTimeEditController.h"
#include "editors/tracklist/PTrackViewList.h"
#include "framework/GSelection.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/misc/UFileFilter.h"
#include "foundation/text/UTranslator.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "framework/GCommand.h"
#include "framework/GCommandManager.h"
#include "framework/editors/GTool.h"
#include "framework/editors/GToolButton.h"
#include "midi/files/MMidiFilter.h"
#include "model/MModelServices.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/MTrackEvent.h"
#include "model/MTrackList.h"
#include "model/PMediaDescriptor.h"
#include "model/MMarkerTrackEvent.h"
#include "model/PMarkerDevice.h"
#include "model/PPool.h"
#include "model/automation/MAutomationNode.h"
#include "model/automation/MAutomationTrackEvent.h"
#include "model/commands/MCommand.h"
#include "model/commands/MInsertCommand.h"
#include "persistence/files/FFileType.h"
#include "persistence/files/FPath.h"
#include "persistence/files/FSafeSave.h"
#include "persistence/streams/FFileStream.h"
#include "platform/dialogs/FileDialogs.h"
#include "project/document/PAddTracks.h"
#include "project/window/PTrackSheetWindow.h"
#include "transport/values/TTimeValue.h"
#include "project/document/PArrangeSetup.h"
#include "project/document/PArrangement.h"
#include "project/export/ExportAudioMixdown.h"
#include "audio/clips/PAudioClip.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "project/model/PTrackList.h"
#include "project/window/PAddMultipleTracksDialog.h"
#include "transport/TGTransport.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UColorSet.h"
#include "ui/windows/UAlert.h"
#include "ui/windows/UContextMenu.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/UWindow.h"

#include <cstring>
#include <string>
#include <vector>

namespace lumetra {

namespace {

// Import and export both start in the folder kept under this key, but only a successful import
// changes it.
constexpr const char* kMidiFolderKey = "MIDI Files";
// A context menu item is appended with one of these tags and comes back in the menu command
// message under "Tag", so building the menu and handling its click must use the same pair.
constexpr uint32_t kMenuTagShowInfo = 1001;
constexpr uint32_t kMenuTagHideInfo = 1000;
// The transport display's click that opens the project setup.
constexpr int32_t kTransportDisplaySetupTag = 3;

// These three hooks belong to the process, not to one window: the last one set serves every
// controller. They start as null, so each use tests them first; without a setup runner, for
// example, the "Setup" action answers -1.
PSetupDialogRunner gSetupRunner = nullptr;
PSaveToNewFolder gSaveToNewFolder = nullptr;
PProjectFilterExport gProjectFilterHandler = nullptr;

// A CmStr can hold a null text, which strcmp must not be given. Such a string equals no name, not
// even "".
bool same(const CmStr& text, const char* name) { return text.text() && std::strcmp(text.text(), name) == 0; }

// Where setMessageAnswer keeps a receiver's answer (offerMessage reads it later).
constexpr uint32_t kAnswerKey = FMessage::hashName("Answer");

// False means that no number was stored in the message, so a caller has to fall back on the plain
// handled flag.
bool writtenAnswer(FMessage* message, int64_t& answer)
{
    return message->getAttributes().getInt64(kAnswerKey, answer);
}

// Recording and punched in: the transport runs with its record switch on.
bool isPunchedIn()
{
    // With no transport device the answer is false, so the setup and the removal of tracks stay
    // available then.
    MTransportDeviceHook* transport = MModelServices::instance().transportDevice;
    return transport && transport->isRunning() && transport->isRecordOn();
}

// An automation lane stands for the track whose automation holds it.
MTrackEvent* ownerOfLane(MTrackEvent* track)
{
    // The cast gives null both for a null track and for one whose parent is an ordinary list.
    // Either comes back unchanged, so callers may pass any row's track without asking first
    // whether it is a lane.
    auto* automation = dynamic_cast<MAutomationNode*>(track ? track->getParentNode() : nullptr);
    if (!automation)
        return track;
    // Being a user of the node is not enough: the track has to name this very node as its
    // automation. If none does, the result is null and the caller must skip the lane.
    for (MEvent* user : automation->getUserEvents())
        if (user->isTrackEvent() && static_cast<MTrackEvent*>(user)->getAutomation() == automation)
            return static_cast<MTrackEvent*>(user);
    return nullptr;
}

// The track event that owns a track list node (a folder's node), none for the root's.
MTrackEvent* trackOwningNode(MDataNode* node)
{
    if (!node)
        return nullptr;
    // The node test picks out the event for which this is the track list itself, not one that uses
    // the node in some other way. The root's list has no such event, so null also means "not
    // inside a folder".
    for (MEvent* user : node->getUserEvents())
        if (user->isTrackEvent() && user->getNode() == node)
            return static_cast<MTrackEvent*>(user);
    return nullptr;
}

int32_t indexInList(MDataNode* list, const MEvent* track)
{
    // A null list ends the loop at once and gives -1, as an unknown track does. The caller adds 1
    // to get the place behind the track: index 2 becomes position 3.
    for (int32_t i = 0; list && i < list->getEventCount(); ++i)
        if (list->getEvent(i) == track)
            return i;
    return -1;
}

// The chosen file of an open or save dialog titled `title` for the filter's type, starting in
// the folder stored under "MIDI Files"; empty when cancelled.
std::string chooseMidiFile(dialogs::DialogMode mode, const char* title, bool storeFolder)
{
    dialogs::DialogRequest request;
    request.mode = mode;
    request.title = tr(title);
    // The filter entry needs a non-empty extension. Without one the dialog runs with no type
    // filter.
    if (const FFileType* type = MMidiFilter::fileType(); type && type->getExtension() && *type->getExtension())
        request.filters.push_back({type->getDescription() ? type->getDescription() : "", {type->getExtension()}});
    // The result of loading is kept in known, because it decides twice: whether the dialog gets a
    // start folder, and whether a folder is written back after a save.
    FNPath remembered(kPathFolder);
    const bool known = remembered.loadDefault(kMidiFolderKey);
    if (known)
        request.startFolder = remembered.nativePath();
    const dialogs::DialogAnswer answer = dialogs::backend().run(request);
    if (answer.paths.empty())
        return std::string();
    // The answer is a file path, so its last part is dropped and the kind set to folder before
    // storing. Otherwise the next dialog would be told to start in a file. A cancelled dialog
    // returned earlier and stores nothing.
    if (storeFolder) {
        FNPath folder(answer.paths.front().c_str(), kPathFile);
        folder.ascend();
        folder.setKind(kPathFolder);
        folder.storeAsDefault(kMidiFolderKey);
    } else if (known) {
        // The save leaves the stored folder as it was.
        remembered.storeAsDefault(kMidiFolderKey);
    }
    return answer.paths.front();
}

} // namespace

void PArrangeController::setSetupDialogRunner(PSetupDialogRunner runner) { gSetupRunner = runner; }
void PArrangeController::setSaveToNewFolder(PSaveToNewFolder save) { gSaveToNewFolder = save; }
PSetupDialogRunner PArrangeController::getSetupDialogRunner() { return gSetupRunner; }
PSaveToNewFolder PArrangeController::getSaveToNewFolder() { return gSaveToNewFolder; }
void PArrangeController::setProjectFilterHandler(PProjectFilterExport handler) { gProjectFilterHandler = handler; }

// With no handler set this is false, which the action "Save Project to New Folder" turns into -1.
bool PArrangeController::saveToNewFolder() { return gSaveToNewFolder && gSaveToNewFolder(this); }

// Inside this class an answer is a number: 0 not handled, 1 handled, -1 refused, or another
// receiver's own value. A bool can't carry that, so numbers other than 0 and 1 travel as an
// attribute of the message. An answer of -1 returns true with -1 attached; an answer of 1 returns
// true with nothing attached.
bool PArrangeController::handleMessage(FMessage* message)
{
    if (!message)
        return false;
    // An answer left by an earlier receiver is not ours.
    message->getAttributes().remove(kAnswerKey);
    const int32_t answer = dispatch(message);
    // The base class or a receiver the message was offered to may have attached a number on the
    // way. When the final answer is 0 or 1 that number has to go, or the sender would read it in
    // place of the bool.
    if (answer != 0 && answer != 1)
        setMessageAnswer(message, answer);
    else
        message->getAttributes().remove(kAnswerKey);
    return answer != 0;
}

// This is the reverse of what handleMessage does: it turns the base class's bool and any attached
// number back into one number. Branches of dispatch and actionAnswer can then return it like an
// answer of their own.
int32_t PArrangeController::baseAnswer(FMessage* message)
{
    const bool handled = MEditUnitController::handleMessage(message);
    int64_t written = 0;
    if (writtenAnswer(message, written))
        return int32_t(written);
    return handled ? 1 : 0;
}

int32_t PArrangeController::dispatch(FMessage* message)
{
    // The document may be absent, so root may be null here, and the branches that need it test it.
    MRoot* root = document_ ? document_->getRoot() : nullptr;
    // Idle work comes on top of the base class's own, which is why this branch still ends in
    // baseAnswer.
    if (message->isID(UController::kIdleMessage)) {
        refreshRecordInfoWhenDue();
        // The setup follows the rate the audio runs at.
        PArrangeSetup* setup = document_ ? document_->getSetup() : nullptr;
        // Only the active project follows the transport's rate; a project in the background keeps
        // the one it has. The comparison also keeps applySetup from running at every idle pass: a
        // setup at 44100 with the transport at 48000 is changed once, and the next pass finds them
        // equal.
        if (root && setup && MProject::instance().getActiveRoot() == root &&
            setup->sampleRate != gTransport().getSampleRate()) {
            setup->sampleRate = gTransport().getSampleRate();
            document_->applySetup(true);
        }
        return baseAnswer(message);
    }
    if (message->isID(kActionPerform) || message->isID(kActionQuery)) {
        // The type is asked by name before the static cast, since any object could be stored under
        // "Action". A message without a real action is refused with -1 and does not reach the base
        // class.
        CmObject* object = message->getObject("Action");
        auto* action = object && object->isA("GAction") ? static_cast<GAction*>(object) : nullptr;
        if (!action)
            return -1;
        return actionAnswer(action, message, message->isID(kActionQuery));
    }
    auto* editor = dynamic_cast<PTimeEditController*>(getController());
    if (message->isID(UController::kMenuCommandMessage)) {
        const int32_t tag = message->getInt("Tag");
        // Both tags are consumed even when there is no time editor to switch; the click then
        // changes nothing.
        if (tag == int32_t(kMenuTagShowInfo) || tag == int32_t(kMenuTagHideInfo)) {
            if (UValue* info = editor ? editor->getShowInfoValue() : nullptr)
                info->changeValue(tag == int32_t(kMenuTagShowInfo) ? 1 : 0);
            return 1;
        }
        return baseAnswer(message);
    }
    if (message->isID(kContextMenu)) {
        // The base class fills the menu first, so that the info item ends up last. An answer of -1
        // leaves the menu without the item.
        const int32_t answer = baseAnswer(message);
        CmObject* object = message->getObject("ContextMenu");
        auto* menu = object && object->isA("UContextMenu") ? static_cast<UContextMenu*>(object) : nullptr;
        if (menu && answer != -1) {
            // The separator is added only below existing items, so a menu that is still empty does
            // not begin with one.
            if (menu->countItems() > 0)
                menu->appendItem("~-~", 0);
            UValue* info = editor ? editor->getShowInfoValue() : nullptr;
            // The item offers the opposite of the present state. Without an editor there is no
            // value to read and "Show Info" is offered.
            if (!info || info->getValue() == 0)
                menu->appendItem(tr("Show Info"), int32_t(kMenuTagShowInfo), this);
            else
                menu->appendItem(tr("Hide Info"), int32_t(kMenuTagHideInfo), this);
        }
        return answer;
    }
    if (message->is("ToolConfigure")) {
        // Only the two selection tools are configured here. Any other tool gets 0 directly,
        // without a call to the base class.
        CmObject* tool = message->getObject("Tool");
        if (!tool || (!tool->isA("GSelectTool") && !tool->isA("PRangeSelectTool")))
            return 0;
        // The track views keep the select tool's option and swap a range tool's ranges.
        if (trackViewList_)
            offerMessage(trackViewList_, message);
        return 1;
    }
    if (message->is("Selection Changed")) {
        // The inspector is refreshed only when the change concerns this project and was started by
        // this window's own track list. Changes from other initiators still go on to the base
        // class.
        if (root && message->getObject("Model") == root && trackList_ && message->getObject("Initiator") == trackList_)
            updateInspector();
        return baseAnswer(message);
    }
    if (message->is("ModelCompare"))
        return document_ && message->getObject("Model") == document_ ? 1 : 0;
    if (message->is("Record Snap"))
        return trackViewList_ ? offerMessage(trackViewList_, message) : 0;
    if (message->is("Document Activation")) {
        updateInspector();
        return 1;
    }
    if (message->is("Document Deactivation")) {
        // The shown track's controls let go of the inspector with it.
        if (inspector_)
            inspector_->setObject(nullptr);
        return 1;
    }
    if (message->is("TD Mouse Down")) {
        // The setup stays shut while recording, as it does for the "Setup" action, but here the
        // runner gets false as its second argument instead of true. The click is answered with 1
        // whether or not the setup opened.
        if (message->getInt("Tag") == kTransportDisplaySetupTag && !isPunchedIn() && gSetupRunner && document_)
            gSetupRunner(document_, false);
        return 1;
    }
    return baseAnswer(message);
}

// One track sheet a project: asking again brings its window to the front.
void PArrangeController::openTrackSheet(MRoot* root)
{
    UDesktop* desktop = UDesktop::getDesktop();
    // The window is looked up by class name and project together, so a sheet open for another
    // project is not taken for this one.
    UWindow* window = desktop ? desktop->findWindowForModel("PTrackSheetWindow", root) : nullptr;
    if (!window) {
        // The sheet prints its times as the project window shows them: in the transport's
        // display format, following its changes.
        auto* display = new TTimeValue(gSecondsDomain, true);
        display->setFollowsDisplayDomain(true);
        window = new PTrackSheetWindow(root, display);
        display->release(); // the sheet's from here on
        window->show();
    }
    window->bringToFront();
}

int32_t PArrangeController::actionAnswer(GAction* action, FMessage* message, bool query)
{
    // Actions are told apart by category and name as text. With query set, the sender asks whether
    // the action is possible, so a branch has to return before it changes the project or opens
    // anything. Branches that pass the message on rely on its id, which still says whether it is a
    // query. Names not claimed here go to the base class.
    const CmStr& category = action->getCategory();
    const CmStr& name = action->getName();
    MRoot* root = document_ ? document_->getRoot() : nullptr;

    // This one is matched by name alone and ahead of the categories, so it is taken whatever
    // category it comes under.
    if (same(name, "Save Project to New Folder"))
        return query ? 1 : (saveToNewFolder() ? 1 : -1);
    // In this category the name is the kind of track to add, such as "MIDI", "Marker", "Multiple"
    // or "Default".
    if (same(category, "AddTrack"))
        return query ? 1 : addTracks(action);

    if (same(category, "Project")) {
        if (same(name, "Remove Track"))
            return removeTracks(action, query);
        if (same(name, "TrackColor")) {
            if (query)
                return trackList_ && trackList_->getFirstSelected() ? 1 : 0;
            colorTracks(action);
            return 1;
        }
        if (same(name, "Show Used Automation") || same(name, "Hide All Automation")) {
            if (!query)
                showAutomation(same(name, "Show Used Automation"));
            return 1;
        }
        // Each row ties an action name to the kind of window to open. Another tool window of this
        // sort needs only another row.
        struct ToolWindow {
            const char* name;
            int32_t kind;
        };
        static constexpr ToolWindow kToolWindows[] = {{"Open Pool", kPoolWindow},
                                                      {"Open Markers", kMarkerWindow},
                                                      {"Open MasterTrack", kMasterTrackWindow},
                                                      {"Notepad", kNotepadWindow}};
        for (const ToolWindow& window : kToolWindows)
            if (same(name, window.name)) {
                if (!query)
                    openToolWindow(window.kind, true);
                return 1;
            }
        if (same(name, "Open Track Sheet")) {
            if (!query && root)
                openTrackSheet(root);
            return root ? 1 : 0;
        }
        if (same(name, "Open Browser")) {
            if (!query && document_)
                if (auto* browser = dynamic_cast<UWindow*>(document_->createWindow(1)))
                    browser->bringToFront();
            return 1;
        }
        if (same(name, "Setup")) {
            // The test stands before the query, so a menu asking during a recording already learns
            // that the setup is unavailable.
            if (isPunchedIn() || !gSetupRunner)
                return -1;
            if (!query && document_)
                gSetupRunner(document_, true);
            return 1;
        }
        return baseAnswer(message);
    }

    if (same(category, "Editors")) {
        if (same(name, "Show/Hide Inspector")) {
            // The value toggles between 0 and its maximum: with a maximum of 1, a value of 0
            // becomes 1 and a value of 1 becomes 0.
            if (!query)
                inspectorValue_->changeValue(inspectorValue_->getValue() <= 0 ? inspectorValue_->getMax() : 0);
            return 1;
        }
        return baseAnswer(message);
    }

    if (same(category, "Color") && same(name, "Setup Changed")) {
        // Only a change to this project's own colour set concerns the window. The sets are
        // compared by identity, so an equal set of another project goes to the base class.
        CmObject* colors = root ? root->getAttributes().getObject(MEventImage::kEventColorsAttribute, "UColorSet") : nullptr;
        if (!colors || action->getAttribute("ColorSet") != colors)
            return baseAnswer(message);
        if (!query) {
            root->setModified();
            if (UController* controller = UController::getController())
                if (UDesktop* desktop = controller->getDesktop()) {
                    // The colours show in every window owned by a time editor, not just in this
                    // one, so all windows are collected and those are redrawn.
                    std::vector<UWindow*> windows;
                    desktop->collectWindows(nullptr, windows);
                    for (UWindow* window : windows)
                        if (dynamic_cast<PTimeEditController*>(window->getOwner()))
                            window->invalidateAll();
                }
        }
        return 1;
    }

    if (same(category, "File")) {
        if (same(name, "Import MIDI File"))
            return query ? 1 : importMidiFile();
        if (same(name, "Export MIDI File")) {
            // The query lets a menu disable the export when the project has no MIDI track: 3
            // tracks give 1, none give 0. exportMidiFile counts again, because it can be performed
            // without a query before it.
            if (query)
                return PAddTracks::countTracks(document_, "MMidiTrackEvent") > 0 ? 1 : 0;
            return exportMidiFile();
        }
        // The chosen files go into the pool and their clips onto a track that takes them
        // at the cursor: video onto the project's video track, made when there is none.
        const bool importAudio = same(name, "Import Audiofile");
        if (importAudio || same(name, "Import Videofile")) {
            if (query)
                return 1;
            PPool* pool = root ? root->getPool() : nullptr;
            if (!pool)
                return -1;
            // The pool reports what it really took in. If that is nothing, the insertion is
            // skipped and the action still counts as handled.
            std::vector<PMediaDescriptor*> added;
            if (importAudio)
                pool->importAudioFiles(&added);
            else
                pool->importVideoFiles(&added);
            if (!added.empty()) {
                CmLinkedList list;
                list.setOwnershipMode(CmContainer::Mode(0));
                for (PMediaDescriptor* item : added)
                    list.add(static_cast<CmObject*>(item));
                insertMedia(list, trackViewList_, true);
            }
            return 1;
        }
        // The pool window extracts a movie's sound; the project window leaves it to it.
        if (same(name, "Import Audio from Video"))
            return query ? 1 : -1;
        // The grabbed files go into the pool and onto the track at the cursor, as
        // "Import Audiofile" puts them.
        if (same(name, "Import from Audio CD")) {
            if (query)
                return PAudioCDGrabbingDialog::isAvailable() ? 1 : 0;
            PPool* pool = root ? root->getPool() : nullptr;
            // Availability is tested again here, since an action may be performed without having
            // been queried.
            if (!pool || !PAudioCDGrabbingDialog::isAvailable())
                return -1;
            std::vector<PMediaDescriptor*> added;
            importAudioCD(*pool, &added);
            if (!added.empty()) {
                CmLinkedList list;
                list.setOwnershipMode(CmContainer::Mode(0));
                for (PMediaDescriptor* item : added)
                    list.add(static_cast<CmObject*>(item));
                insertMedia(list, trackViewList_, true);
            }
            return 1;
        }
        if (same(name, "Export Audio Mixdown")) {
            if (query)
                return 1;
            const TGTransport& transport = gTransport();
            // With both locators at the same place the range to mix down has no length, so the
            // user gets a note and the export does not start.
            if (transport.getLocatorDistance() == 0.0) {
                showNoteAlert(tr("The left and right locators must be set!"));
                return -1;
            }
            exportAudioMixdown();
            return 1;
        }
        return baseAnswer(message);
    }

    if (same(category, "Export")) {
        // The handler is called first with a null document, as a question whether it knows a
        // filter of this name. Both query and perform go through it, and only the later call with
        // the real document exports.
        if (!gProjectFilterHandler || !gProjectFilterHandler(nullptr, name.text() ? name.text() : ""))
            return -1;
        if (query)
            return 1;
        return gProjectFilterHandler(document_, name.text() ? name.text() : "") ? 1 : -1;
    }

    if (same(category, "Media")) {
        PPool* pool = root ? root->getPool() : nullptr;
        if (!pool)
            return baseAnswer(message);
        // The window is attached before the pool sees the message, so that the pool can tell which
        // project window it came from.
        message->setObject("Window", projectWindow(), 0);
        return offerMessage(pool, message);
    }

    // Media handed in by another window (the pool's, a clip's editor): the track views
    // place it, as the window's own insert does.
    if (same(category, "Edit") && same(name, "Insert") && action->getAttribute("Transfer")) {
        if (query)
            return trackViewList_ ? 1 : 0;
        return trackViewList_ ? offerMessage(trackViewList_, message) : 0;
    }

    if (same(category, "Audio") && same(name, "Find Selected in Pool"))
        return findSelectedInPool(query);

    if (same(category, GCommandManager::kToolCategory)) {
        if (!same(name, "Toggle Range Selection"))
            return baseAnswer(message);
        // Toggling makes sense only while the range tool is the track views' current tool. With
        // any other tool the cast gives null, no button is searched for and the answer is 0.
        auto* range = dynamic_cast<PRangeSelectTool*>(trackViewList_ ? trackViewList_->getTool() : nullptr);
        GToolGroup* group = getController() ? getController()->getToolGroup() : nullptr;
        GOptionToolButton* button = nullptr;
        // The button wanted is the one holding this very tool object. It must also be an option
        // button; otherwise the search goes on and may end with none.
        for (int32_t i = 0; range && group && i < group->countToolButtons() && !button; ++i)
            if (GToolButton* candidate = group->getToolButton(i); candidate && candidate->getTool() == range)
                button = dynamic_cast<GOptionToolButton*>(candidate);
        if (!button)
            return 0;
        // Option 0 becomes 1, and any other option goes back to 0.
        if (!query)
            button->selectOption(button->getCurrentOption() == 0 ? 1 : 0, true);
        return 1;
    }

    if (same(category, "Zoom")) {
        action->setAttribute("View", reinterpret_cast<CmObject*>(controlList_), false);
        // The track list has the first chance to zoom. Any answer of its own except 0, even -1,
        // ends here as 1; the base class is asked only after a 0.
        if (trackList_ && offerMessage(trackList_, message) != 0)
            return 1;
        return baseAnswer(message);
    }
    return baseAnswer(message);
}

// ---- The pool

void PArrangeController::collectSelectedClips(CmContainer& clips) const
{
    // Only a list selection holds whole events, so a selection of another kind, such as a range,
    // adds no clips.
    GSelection* selection = trackViewList_ ? trackViewList_->getSelection() : nullptr;
    if (!selection || selection->getKind() != GSelection::kKindList)
        return;
    CmIterator* it = selection->newIterator();
    while (CmObject* element = it->next()) {
        auto* event = dynamic_cast<MAudioEvent*>(element);
        PAudioClip* clip = event ? event->getClip() : nullptr;
        // Several selected events can play the same clip. It is added once: three events on two
        // clips give two entries.
        if (clip && !clips.containsIdentical(clip))
            clips.add(clip);
    }
    delete it;
}

int32_t PArrangeController::findSelectedInPool(bool query)
{
    CmLinkedList clips;
    // The list merely refers to the clips, which belong to the project, so it must not delete them
    // when it goes out of scope.
    clips.setOwnershipMode(CmContainer::kModeNone);
    collectSelectedClips(clips);
    if (clips.isEmpty())
        return -1;
    if (query)
        return 1;
    // The pool window has to be open before the pool is told to select in it.
    openToolWindow(kPoolWindow, true);
    MRoot* root = document_ ? document_->getRoot() : nullptr;
    if (PPool* pool = root ? root->getPool() : nullptr)
        pool->selectInWindow(clips);
    return 1;
}

// ---- Adding tracks

int32_t PArrangeController::addTracks(GAction* action)
{
    MRoot* root = document_ ? document_->getRoot() : nullptr;
    if (!root)
        return -1;
    // With nothing selected, the new track goes to the end of the project's own list.
    MDataNode* list = root->getNode();
    int32_t position = PAddTracks::kAtEnd;
    std::string kind = action->getName().text() ? action->getName().text() : "";
    const bool byDefault = kind == "Default";
    // For a named kind each selected row overwrites the place, so the last one wins: with rows 2
    // and 5 selected the new track goes behind the track of row 5. "Default" works differently:
    // the first selected track decides only the kind, and the place stays the end of the project's
    // list.
    for (int32_t i = 0; trackList_ && i < trackList_->getEntryCount(); ++i) {
        PTrackListEntry* entry = trackList_->getEntry(i);
        if (!entry->isSelected())
            continue;
        // A selected lane counts as its track, so the new track lands behind that track and not
        // among its lanes.
        MTrackEvent* track = ownerOfLane(entry->getTrackEvent());
        if (!track)
            continue;
        if (byDefault) {
            if (track->isA("MAudioTrackEvent"))
                kind = "Audio";
            else if (track->isA("MMidiTrackEvent"))
                kind = "MIDI";
            break;
        }
        MDataNode* parent = track->getParentNode();
        MTrackEvent* owner = trackOwningNode(parent);
        // A track of an automation folder sends the new one to the project's own list, at
        // the place the tracks before it chose.
        if (owner && document_->isAutomationFolder(owner)) {
            list = root->getNode();
            break;
        }
        // The parent may be a folder's node, in which case the new track joins that folder
        // directly behind the selected one.
        list = parent;
        position = indexInList(list, track) + 1;
    }
    if (!list)
        return -1;
    // "Default" is still unresolved if nothing was selected or the first selected track was
    // neither audio nor MIDI, a folder for instance.
    if (kind == "Default")
        kind = "MIDI";

    PAddTracks::Outcome outcome;
    if (kind == "Multiple") {
        auto* dialog = new PAddMultipleTracksDialog();
        dialog->runModal();
        // The dialog's values are read before release, since the object may be gone after it.
        const bool accepted = dialog->isAccepted();
        const char* type = PAddMultipleTracksDialog::typeName(dialog->getType());
        const int32_t count = dialog->getCount();
        dialog->release();
        // Cancelling is a normal end, so the action counts as handled although no track was added.
        if (!accepted || !type)
            return 1;
        outcome = PAddTracks::addSeveral(document_, type, count, list, position, action);
    } else {
        outcome = PAddTracks::add(document_, kind, list, position, action);
    }
    if (outcome.status == PAddTracks::Status::refused && kind == "Marker") {
        // The marker track already there is the one selected.
        if (PMarkerDevice* markers = root->getMarkerDevice(); markers && markers->getMarkerEvent()) {
            if (trackList_)
                trackList_->deselectAll();
            markers->getMarkerEvent()->setSelected(true);
        }
    }
    if (outcome.status != PAddTracks::Status::added)
        return outcome.answer();
    // The new track's row may come only with the rows' next rebuild; it takes the track's
    // own selection then.
    outcome.track->setSelected(true);
    // The edit selection goes, so that the next command acts on the new track.
    if (UController* controller = UController::getController();
        controller && projectWindow() && controller->getActiveWindow() == projectWindow())
        if (GCommand* command = GCommandManager::instance().getCommand("Edit", "Select None"))
            command->execute(0);
    return 1;
}

// ---- Removing tracks

int32_t PArrangeController::removeTracks(GAction* action, bool query)
{
    // Removal is refused while recording, for the query too, so that no track disappears under a
    // running take.
    if (isPunchedIn())
        return -1;
    MRoot* root = document_ ? document_->getRoot() : nullptr;
    if (!root || !trackList_)
        return query ? -1 : 1;
    // above remembers the last row passed that stays, and toSelect takes it over at the first
    // track to be removed. With rows A, B, C, D and B and D selected, A is selected afterwards,
    // not C.
    PTrackListEntry* above = nullptr;
    PTrackListEntry* toSelect = nullptr;
    bool fixed = false;
    MDataNode* parent = nullptr;
    std::vector<MTrackEvent*> removed;
    const int32_t count = trackList_->getEntryCount();
    for (int32_t i = 0; i < count; ++i) {
        PTrackListEntry* entry = trackList_->getEntry(i);
        MTrackEvent* track = entry->getTrackEvent();
        // Row and track must both be selected. If only one of them is, the row counts as staying
        // and may become the one selected later.
        if (!entry->isSelected() || !track || !track->isSelected()) {
            above = entry;
            continue;
        }
        // Lanes are not removed by this action, and a query finding only selected lanes answers
        // -1.
        if (track->isAutomationTrack())
            continue;
        if (query)
            return 1;
        if (!fixed) {
            fixed = true;
            toSelect = above;
            parent = track->getParentNode();
        }
        // The first removable track fixes the list, and selected tracks in other lists stay. A
        // child selected together with its folder is therefore not removed a second time on its
        // own, and every remove command below can be given the same parent.
        if (track->getParentNode() != parent)
            continue;
        // A track found on more than one row must get only one remove command.
        if (std::find(removed.begin(), removed.end(), track) == removed.end())
            removed.push_back(track);
    }
    if (query)
        return -1;
    if (removed.empty())
        return 1;
    // The selection is cleared while the tracks are still in the list, before the commands take
    // them out.
    for (MTrackEvent* track : removed)
        trackList_->setTrackSelected(track, false);
    // The macro bundles the removals, so they are performed together under one name, however many
    // tracks there are.
    auto* macro = new MMacroCommand;
    for (MTrackEvent* track : removed)
        macro->addCommand(new MRemoveTrackCommand(track, parent));
    macro->performWithAction(action, tr("Remove Selected Tracks"), root);
    macro->release();
    // Performing the macro may have rebuilt the rows, so the remembered pointer is looked up in
    // the list before it is used. It is null if the topmost row was removed.
    if (toSelect && trackList_->containsEntry(toSelect))
        toSelect->setSelected(true);
    return 1;
}

// ---- Colours

void PArrangeController::colorTracks(GAction* action)
{
    MRoot* root = document_ ? document_->getRoot() : nullptr;
    if (!trackList_ || !root)
        return;
    CmObject* color = action->getAttribute("Color");
    // Each selected row gets a sub-action of its own: with rows 1 and 4 selected, two are added,
    // with "Index" 1 and 4.
    for (int32_t i = 0; i < trackList_->getEntryCount(); ++i) {
        if (!trackList_->getEntry(i)->isSelected())
            continue;
        auto* sub = new GAction("Project", "TrackColor");
        // Every sub-action carries its own clone of the colour, so none depends on the object in
        // the main action. Without a colour the attribute is left out.
        if (CmObject* copy = color ? color->clone() : nullptr) {
            // A shared copy is retained by the attribute; a plain one is handed over.
            sub->addAttribute("Color", copy, true);
            if (copy->isA("FShared"))
                copy->release();
        }
        // The index is the row's present number, so the rows must not move between this loop and
        // the perform call.
        sub->addIntAttribute("Index", i);
        sub->setTarget(trackList_);
        action->addSubAction(sub);
    }
    // The processor runs the main action once, after all sub-actions are attached. Without a
    // processor no track is coloured.
    if (GActionProcessor* processor = root->getActionProcessor())
        processor->perform(action);
}

// ---- Automation lanes

void PArrangeController::showAutomation(bool used)
{
    MRoot* root = document_ ? document_->getRoot() : nullptr;
    if (!root)
        return;
    // Every track of the project is visited, selected or not. Tracks without an automation node
    // are passed over.
    for (MTrackEvent* track : PAddTracks::listTracks(root)) {
        MAutomationNode* automation = track->getAutomation();
        if (!automation)
            continue;
        bool opened = false;
        for (int32_t i = 0; i < automation->getEventCount(); ++i) {
            MEvent* event = automation->getEvent(i);
            auto* lane = event && event->isA("MAutomationTrackEvent") ? static_cast<MTrackEvent*>(event) : nullptr;
            // Hidden lanes keep their flags and do not count as the lane to open.
            if (!lane || (lane->getTrackFlags() & PTrackList::kTrackHidden))
                continue;
            MDataNode* points = lane->getNode();
            const bool holdsEvents = points && points->getEventCount() > 0;
            // At most one lane opens per track, the first that holds points. With lanes of 0, 3
            // and 5 points the second opens and the other two close. When used is false this is
            // false for all lanes, so they all close.
            const bool open = used && holdsEvents && !opened;
            opened = opened || open;
            lane->setTrackFlags(open ? lane->getTrackFlags() | PTrackList::kTrackOpen
                                     : lane->getTrackFlags() & ~PTrackList::kTrackOpen);
        }
        // The node is expanded exactly when one of its lanes was opened; a track without points is
        // folded up.
        automation->setExpanded(opened);
        if (!opened)
            continue;
        // The folders around the track open, so that its lane can be seen.
        for (MTrackEvent* folder = track->getFolder(); folder; folder = folder->getFolder()) {
            if (!folder->isFolder())
                continue;
            folder->setTrackFlags(folder->getTrackFlags() | PTrackList::kTrackOpen);
            if (MDataNode* node = folder->getNode())
                node->changed(1);
        }
    }
    if (used) {
        root->getNode()->setChangeFlags(MDataNode::kChangedEvents);
        root->getNode()->changed(1);
    }
}

// ---- MIDI files

int32_t PArrangeController::importMidiFile()
{
    const int32_t answer = showCautionAlert(tr("Do you want to create a new project?"), tr("Create"), tr("No"), tr("Cancel"));
    // The alert numbers its buttons from 1 in the order given: 1 is "Create", 2 is "No", and
    // anything else is taken as cancelling.
    if (answer == 1)
        return 0; // the application imports the file as a new project
    if (answer != 2)
        return -1;
    MRoot* root = document_ ? document_->getRoot() : nullptr;
    const std::string file = chooseMidiFile(dialogs::DialogMode::openFile, "Import MIDI", true);
    if (file.empty() || !root)
        return -1;
    auto* stream = new FFileStream(1);
    if (!stream->openNative(file.c_str(), "rb")) {
        stream->release();
        return -1;
    }
    auto* filter = new MMidiFilter();
    // The merge bit is added to the options the filter already has, so none of those is lost.
    filter->setOptions(uint16_t(filter->getOptions() | MMidiFilter::kMergeOption));
    filter->setStream(stream); // lent
    filter->read(root);
    // The stream was only lent, so the filter must let go of it before both are released.
    filter->setStream(nullptr);
    filter->release();
    stream->release();
    document_->activate();
    return 1;
}

int32_t PArrangeController::exportMidiFile()
{
    if (PAddTracks::countTracks(document_, "MMidiTrackEvent") == 0) {
        showNoteAlert(tr("This project contains no MIDI track!"));
        return -1;
    }
    MRoot* root = document_->getRoot();
    const std::string file = chooseMidiFile(dialogs::DialogMode::saveFile, "Export MIDI File", false);
    if (file.empty() || !root)
        return -1;
    // Never over the project's own file; otherwise the old file stays until the new one is
    // whole.
    if (FNPath* own = document_->getPath(); own && own->nativePath() == file) {
        showNoteAlert(tr("The project file can not be overwritten by an export."));
        return -1;
    }
    auto* filter = new MMidiFilter();
    // These flags tell three failures apart. If the writer never ran, asked is false and the user
    // gets a note. If the filter itself declined, asked is true and written false, and it stays
    // quiet. If the filter wrote but the file could not be put in place, written is true and the
    // note appears.
    bool asked = false, written = false;
    FSafeSaveResult result;
    const bool saved = saveFileSafely(
        file,
        [&](FFileStream& stream) {
            asked = true;
            filter->setStream(&stream);
            written = filter->write(root);
            // The stream belongs to the saving function, so the filter, which lives on after this
            // callback, must not keep a pointer to it.
            filter->setStream(nullptr);
            return written;
        },
        FSafeSaveMode::replace, &result);
    filter->release();
    // A refused type question is no failure to report; a refused target is.
    if (!saved && (written || !asked))
        showNoteAlert(result.fullText().c_str());
    return saved ? 1 : -1;
}

// ---- Media

void PArrangeController::insertMedia(CmLinkedList& list, PTrackViewList* trackViewList, bool intoSelectedTrack)
{
    if (!trackViewList)
        return;
    auto* matrix = new MTransferMatrix();
    // Only shared objects can go into the matrix; others in the list are left out. All entries
    // start at offset 0.0.
    for (int32_t i = 0; i < list.getCount(); ++i)
        if (CmObject* object = list.at(i); object && object->isA("FShared"))
            matrix->addEntry(0.0, object);
    // This is the same "Insert" with a "Transfer" that actionAnswer passes on for other windows,
    // so the track views place media in one way only.
    auto* action = new GAction("Edit", "Insert");
    action->addAttribute("Transfer", matrix, true);
    // The action holds its own reference to the matrix by now, so the one from new is given up
    // here.
    matrix->release();
    if (intoSelectedTrack)
        action->addIntAttribute("SelectedTrack", 1);
    // The message goes straight to the track views and not through this controller's own dispatch.
    FMessage message{uint32_t(kActionPerform)};
    message.setObject("Action", action, 1);
    offerMessage(trackViewList, &message);
}

} // namespace lumetra
