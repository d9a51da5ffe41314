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
        const PortReference& connection = track->getTrack()->getPortReference();
        if (connection.deviceName.text() && std::strcmp(connection.deviceName.text(), device->getName().text()) == 0)
            ++count;
    }
    return count;
}

bool containsTrack(MRoot* root, const MEvent* wanted)
{
    const std::vector<MTrackEvent*> tracks = PAddTracks::listTracks(root);
    return std::find(tracks.begin(), tracks.end(), wanted) != tracks.end();
}

bool hasTrackClass(const std::string& kind)
{
    return FComponentManager::findComponent(kTrackClass, kind.c_str()) != nullptr;
}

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

void PAddTracksDevice::set(PAddTracksDevice* device) { gDevice = device; }

// ---- PAddTracks

std::vector<MTrackEvent*> PAddTracks::listTracks(MRoot* root)
{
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
    if (kind == "Marker") {
        MRoot* root = document ? document->getRoot() : nullptr;
        return root && root->getMarkerDevice() && root->getMarkerDevice()->getMarkerEvent();
    }
    return hasTrackClass(kind);
}

PAddTracks::Outcome PAddTracks::add(PArrangement* document, const std::string& kind, MDataNode* list,
                                    int32_t position, GAction* action)
{
    Outcome outcome;
    MRoot* root = document ? document->getRoot() : nullptr;
    if (!root)
        return outcome;
    if (!list)
        list = root->getNode();
    if (!list)
        return outcome;
    if (!isAvailable(document, kind)) {
        outcome.status = Status::unavailable;
        return outcome;
    }
    PAddTracksDevice& devices = PAddTracksDevice::get();

    // The limits, before anything is made.
    PDevice* audio = nullptr;
    bool numbered = false;
    if (kind == "Audio" || kind == "Group Channel") {
        audio = devices.audioDevice();
        if (!audio) {
            outcome.status = Status::noAudioDevice;
            return outcome;
        }
        if (devices.isRecording(audio)) {
            note("Can not add tracks while recording.");
            outcome.status = Status::refused;
            return outcome;
        }
        if (kind == "Audio") {
            if (countTracks(document, "MAudioTrackEvent") >= kMaxAudioTracks ||
                devices.freeChannelCount(audio, kAudioChannelKind) <= 0) {
                note("Can not add more tracks. The audio track count is at the limit.");
                outcome.status = Status::refused;
                return outcome;
            }
            numbered = true;
        } else if (countGroupChannels(root, audio) >= kMaxGroupChannels ||
                   devices.freeChannelCount(audio, kGroupChannelKind) <= 0) {
            note("Can not add more tracks. The group channel count is at the limit.");
            outcome.status = Status::refused;
            return outcome;
        }
    } else if (kind == "MIDI") {
        if (countTracks(document, "MMidiTrackEvent") >= kMaxMidiTracks) {
            note("Can not add more tracks. The MIDI track count is at the limit.");
            outcome.status = Status::refused;
            return outcome;
        }
        numbered = true;
    } else if (kind == "Video") {
        if (countTracks(document, "MVideoTrackEvent") > 0) {
            note("This project already contains a video track!");
            outcome.status = Status::refused;
            return outcome;
        }
    }

    auto* macro = new MMacroCommand;
    MTrackEvent* track = nullptr;
    if (kind == "Marker") {
        MTrackEvent* marker = root->getMarkerDevice()->getMarkerEvent();
        if (containsTrack(root, marker)) {
            note("This project already contains a marker track!");
            macro->release();
            outcome.status = Status::refused;
            return outcome;
        }
        if (marker->getTrack())
            marker->getTrack()->setRoot(root);
        marker->retain();
        macro->addCommand(new MInsertTrackCommand(marker, list, position));
        track = marker;
    } else {
        track = makeTrack(root, kind);
        if (!track) {
            macro->release();
            // The one master automation track: its factory has said why it made none.
            if (kind == "Master Automation")
                outcome.status = Status::refused;
            return outcome;
        }
        // A device track goes to its type's automation folder, made when missing; types
        // without a folder (group channels) stay where they were asked for.
        if (track->isA("MDeviceTrackEvent") && kind != "Audio" && kind != "MIDI") {
            const int32_t type = static_cast<MDeviceTrackEvent*>(track)->getDeviceType();
            if (PArrangement::automationFolderCode(type) != 0) {
                MTrackEvent* folder = document->findAutomationFolder(type);
                if (!folder)
                    folder = document->createAutomationFolder(type, macro);
                if (folder && folder->getNode()) {
                    list = folder->getNode();
                    position = 0xffff;
                }
            }
        }
        auto* insert = new MInsertTrackCommand(track, list, position);
        if (numbered)
            insert->setFlag(MInsertTrackCommand::kMakeUniqueName, true);
        macro->addCommand(insert);
    }

    auto* rows = dynamic_cast<PTrackList*>(root->getTrackListModel());
    if (rows)
        rows->deselectAll();
    const bool done = action ? macro->performWithAction(action, tr("Add Track"), root)
                             : macro->perform(tr("Add Track"), root);
    macro->release();
    if (!done || !containsTrack(root, track))
        return outcome;
    // The new track is the one selected.
    if (rows)
        rows->setTrackSelected(track, true);
    outcome.status = Status::added;
    outcome.track = track;
    return outcome;
}

} // namespace lumetra
