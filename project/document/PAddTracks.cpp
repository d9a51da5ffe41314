/*
 * Adds one or more tracks of a named kind to a project through a single macro command, and reports
 * a status, the first new track and how many were made. Both public entry points end in addTracks,
 * which checks that the kind is available, asks roomFor how many tracks still fit, builds the
 * tracks with their insert commands, performs the macro and then moves the selection. Questions
 * about the audio device go through one shared PAddTracksDevice, which can be replaced with set()
 * and falls back to a built-in one while none is set.
 */
#include "project/document/PAddTracks.h"

#include "devices/core/PDevice.h"
#include "devices/core/PStudio.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/text/UTranslator.h"
#include "model/MDeviceTrackEvent.h"
#include "model/MRoot.h"
#include "model/MTrack.h"
#include "model/MTrackEvent.h"
#include "model/MTrackList.h"
#include "model/MMarkerTrackEvent.h"
#include "model/PMarkerDevice.h"
#include "model/commands/MCommand.h"
#include "model/commands/MInsertCommand.h"
#include "platform/dialogs/Alerts.h"
#include "project/document/PArrangement.h"
#include "project/model/PTrackList.h"

#include <algorithm>
#include <cstring>

namespace lumetra {

namespace {

constexpr const char* kTrackClass = "Track Class";
// The pointer is stored as given and not released here, so a device passed to set() has to outlive
// its use; null selects the fallback in get().
PAddTracksDevice* gDevice = nullptr;

void note(const char* message)
{
    dialogs::AlertRequest request;
    request.kind = dialogs::AlertKind::note;
    request.message = tr(message);
    request.buttons.emplace_back(tr("OK"));
    dialogs::alertBackend().run(request);
}

// Device tracks connected to the audio device are its group channels.
int32_t countGroupChannels(MRoot* root, PDevice* device)
{
    int32_t count = 0;
    for (MTrackEvent* track : PAddTracks::listTracks(root)) {
        if (!track->isA("MDeviceTrackEvent") || !track->getTrack() || !device)
            continue;
        // Tracks are matched to the device by name. The name's text is tested first because strcmp
        // must not be given a null pointer; a null device leaves the count at 0.
        const PortReference& connection = track->getTrack()->getPortReference();
        if (connection.deviceName.text() && std::strcmp(connection.deviceName.text(), device->getName().text()) == 0)
            ++count;
    }
    return count;
}

// Compares addresses only and never dereferences `wanted`, so it can be asked about a track that
// may no longer exist.
bool containsTrack(MRoot* root, const MEvent* wanted)
{
    const std::vector<MTrackEvent*> tracks = PAddTracks::listTracks(root);
    return std::find(tracks.begin(), tracks.end(), wanted) != tracks.end();
}

bool hasTrackClass(const std::string& kind)
{
    return FComponentManager::findComponent(kTrackClass, kind.c_str()) != nullptr;
}

// Returns null both when the factory makes nothing and when it makes something that is not a
// track; in the second case the object is released here, since no caller gets to see it.
MTrackEvent* makeTrack(MRoot* root, const std::string& kind)
{
    CmObject* made = FComponentManager::createComponent(root, kTrackClass, kind.c_str());
    auto* track = dynamic_cast<MTrackEvent*>(made);
    if (!track && made)
        made->release();
    return track;
}

} // namespace

// ---- PAddTracksDevice

PDevice* PAddTracksDevice::audioDevice()
{
    PStudio* studio = PStudio::getStudio();
    return studio ? studio->findDeviceOfClass("PAudioDevice") : nullptr;
}

// With this answer the recording refusal in roomFor is never taken.
bool PAddTracksDevice::isRecording(PDevice*) { return false; }

int32_t PAddTracksDevice::freeChannelCount(PDevice* device, int32_t kind)
{
    // A device that cannot say how many channels it has left is limited by the project's
    // own track limits alone.
    (void)device;
    return kind == PAddTracks::kGroupChannelKind ? PAddTracks::kMaxGroupChannels : PAddTracks::kMaxAudioTracks;
}

PAddTracksDevice& PAddTracksDevice::get()
{
    static PAddTracksDevice fallback;
    return gDevice ? *gDevice : fallback;
}

// Passing null brings the fallback back.
void PAddTracksDevice::set(PAddTracksDevice* device) { gDevice = device; }

// ---- PAddTracks

std::vector<MTrackEvent*> PAddTracks::listTracks(MRoot* root)
{
    // `root` is dereferenced unchecked, so callers test it first, as countTracks and addTracks do.
    std::vector<MTrackEvent*> tracks;
    CmLinkedList list;
    list.setOwnershipMode(CmContainer::Mode(0));
    MGroupEvent::collectTracksOf(root->getNode(), list, true);
    for (int32_t i = 0; i < list.getCount(); ++i)
        if (auto* track = dynamic_cast<MTrackEvent*>(list.at(i)))
            tracks.push_back(track);
    return tracks;
}

int32_t PAddTracks::countTracks(PArrangement* document, const char* className)
{
    MRoot* root = document ? document->getRoot() : nullptr;
    if (!root)
        return 0;
    int32_t count = 0;
    for (MTrackEvent* track : listTracks(root))
        if (track->isA(className))
            ++count;
    return count;
}

bool PAddTracks::isAvailable(PArrangement* document, const std::string& kind)
{
    // The marker track is not made by a factory: it already exists in the root's marker device, so
    // that is what has to be present. For the other kinds the document plays no part, only whether
    // a track class is registered under that name.
    if (kind == "Marker") {
        MRoot* root = document ? document->getRoot() : nullptr;
        return root && root->getMarkerDevice() && root->getMarkerDevice()->getMarkerEvent();
    }
    return hasTrackClass(kind);
}

namespace {

// How many tracks of the kind the project and the device leave room for (at most `wanted`);
// 0 after the refusal's alert, with the status set.
int32_t roomFor(PArrangement* document, const std::string& kind, int32_t wanted, PAddTracks::Status& status,
                bool& numbered)
{
    // The caller guarantees a document with a root. The status is preset to refused so that the
    // early returns need not set it; only a missing audio device changes it, and that case returns
    // without an alert. It still reads refused when there is room, so the caller must overwrite
    // it.
    MRoot* root = document->getRoot();
    PAddTracksDevice& devices = PAddTracksDevice::get();
    status = PAddTracks::Status::refused;
    numbered = false;
    int32_t room = wanted;
    if (kind == "Audio" || kind == "Group Channel") {
        PDevice* audio = devices.audioDevice();
        if (!audio) {
            status = PAddTracks::Status::noAudioDevice;
            return 0;
        }
        if (devices.isRecording(audio)) {
            note("Can not add tracks while recording.");
            return 0;
        }
        const bool isAudio = kind == "Audio";
        const int32_t present = isAudio ? PAddTracks::countTracks(document, "MAudioTrackEvent")
                                        : countGroupChannels(root, audio);
        const int32_t limit = isAudio ? PAddTracks::kMaxAudioTracks : PAddTracks::kMaxGroupChannels;
        // The smallest of three numbers wins: with 8 wanted, 3 left under the project's limit and
        // 5 free on the device, the room is 3. A project already over its limit gives a negative
        // number, which the test below treats as full.
        room = std::min({room, limit - present,
                         devices.freeChannelCount(audio, isAudio ? PAddTracks::kAudioChannelKind
                                                                 : PAddTracks::kGroupChannelKind)});
        if (room <= 0) {
            note(isAudio ? "Can not add more tracks. The audio track count is at the limit."
                         : "Can not add more tracks. The group channel count is at the limit.");
            return 0;
        }
        numbered = isAudio;
    } else if (kind == "MIDI") {
        room = std::min(room, PAddTracks::kMaxMidiTracks - PAddTracks::countTracks(document, "MMidiTrackEvent"));
        if (room <= 0) {
            note("Can not add more tracks. The MIDI track count is at the limit.");
            return 0;
        }
        numbered = true;
    } else if (kind == "Video") {
        if (PAddTracks::countTracks(document, "MVideoTrackEvent") > 0) {
            note("This project already contains a video track!");
            return 0;
        }
        room = std::min(room, 1);
    }
    // Kinds without a branch above have no limit and get all they asked for.
    return room;
}

PAddTracks::Outcome addTracks(PArrangement* document, const std::string& kind, int32_t wanted, MDataNode* list,
                              int32_t position, GAction* action, bool several)
{
    PAddTracks::Outcome outcome;
    MRoot* root = document ? document->getRoot() : nullptr;
    if (!root || wanted <= 0)
        return outcome;
    if (!list)
        list = root->getNode();
    if (!list)
        return outcome;
    // This must come before the marker branch, which uses the marker device and its event without
    // testing them again.
    if (!PAddTracks::isAvailable(document, kind)) {
        outcome.status = PAddTracks::Status::unavailable;
        return outcome;
    }

    auto* macro = new MMacroCommand;
    std::vector<MTrackEvent*> made;
    if (kind == "Marker") {
        MTrackEvent* marker = root->getMarkerDevice()->getMarkerEvent();
        if (containsTrack(root, marker)) {
            note("This project already contains a marker track!");
            macro->release();
            outcome.status = PAddTracks::Status::refused;
            return outcome;
        }
        if (marker->getTrack())
            marker->getTrack()->setRoot(root);
        // The marker device already holds this track, so an extra reference is taken for the
        // insert command; a track fresh from makeTrack is handed over without one.
        marker->retain();
        macro->addCommand(new MInsertTrackCommand(marker, list, position));
        made.push_back(marker);
    } else {
        // The limits, before anything is made.
        bool numbered = false;
        const int32_t n = roomFor(document, kind, wanted, outcome.status, numbered);
        if (n <= 0) {
            macro->release();
            return outcome;
        }
        bool folderFixed = false;
        for (int32_t i = 0; i < n; ++i) {
            MTrackEvent* track = makeTrack(root, kind);
            // A failure part way keeps what was made: if the third of five fails, two tracks are
            // inserted and the outcome counts two.
            if (!track)
                break;
            // A device track goes to its type's automation folder, made when missing; types
            // without a folder (group channels) stay where they were asked for. The first
            // track fixes the place for the others.
            if (!folderFixed && track->isA("MDeviceTrackEvent") && kind != "Audio" && kind != "MIDI") {
                // Set even when no folder is found, so the lookup happens at most once per call.
                folderFixed = true;
                const int32_t type = static_cast<MDeviceTrackEvent*>(track)->getDeviceType();
                if (PArrangement::automationFolderCode(type) != 0) {
                    MTrackEvent* folder = document->findAutomationFolder(type);
                    if (!folder)
                        folder = document->createAutomationFolder(type, macro);
                    if (folder && folder->getNode()) {
                        list = folder->getNode();
                        // `list` and `position` are replaced for the rest of the loop, so the
                        // caller's place no longer counts. A single add runs the loop once, so its
                        // position is not stepped to another track.
                        position = several ? PAddTracks::kAtEnd : 0xffff;
                    }
                }
            }
            auto* insert = new MInsertTrackCommand(track, list, position);
            if (numbered)
                insert->setFlag(MInsertTrackCommand::kMakeUniqueName, true);
            macro->addCommand(insert);
            made.push_back(track);
            // Starting at 2, three tracks are inserted at 2, 3 and 4. A negative position is
            // passed unchanged to each insert.
            if (position >= 0)
                ++position;
        }
        if (made.empty()) {
            // Nothing was made, so no command was added and there is nothing to undo.
            macro->release();
            // The one master automation track: its factory has said why it made none.
            outcome.status = kind == "Master Automation" ? PAddTracks::Status::refused : PAddTracks::Status::failed;
            return outcome;
        }
    }

    const bool done = action ? macro->performWithAction(action, tr("Add Track"), root)
                             : macro->perform(tr("Add Track"), root);
    macro->release();
    outcome.status = PAddTracks::Status::failed;
    // A performed macro is not enough: the first track must also be found in the project. It is
    // looked up by address before any use, because the macro has been released by now.
    if (!done || !containsTrack(root, made.front()))
        return outcome;
    // The (first) new track is the one selected. The others lose theirs only now: the rows'
    // rebuild while the tracks are added would find none selected and select the first.
    if (auto* rows = dynamic_cast<PTrackList*>(root->getTrackListModel())) {
        rows->deselectAll();
        rows->setTrackSelected(made.front(), true);
    }
    outcome.status = PAddTracks::Status::added;
    outcome.track = made.front();
    outcome.count = int32_t(made.size());
    return outcome;
}

} // namespace

// Differs from addSeveral with a count of 1 only in the position used inside an automation folder.
PAddTracks::Outcome PAddTracks::add(PArrangement* document, const std::string& kind, MDataNode* list,
                                    int32_t position, GAction* action)
{
    return addTracks(document, kind, 1, list, position, action, false);
}

// Fewer tracks than `count` may be added, so callers should read the outcome's count. A count of
// zero or less returns a default outcome with no alert and no change.
PAddTracks::Outcome PAddTracks::addSeveral(PArrangement* document, const std::string& kind, int32_t count,
                                           MDataNode* list, int32_t position, GAction* action)
{
    return addTracks(document, kind, count, list, position, action, true);
}

} // namespace lumetra
