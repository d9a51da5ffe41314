#pragma once
// Adding a track of a named kind to a project, without any window: the track limits and
// their alerts, the "Track Class" component that makes the track, the insert at a place in
// a track list, and one undoable "Add Track" step. The project window decides the place
// from its selection; the command-line program appends to the root's track list.

#include "midi/tracks/MMidiTrackEvent.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lumetra {

class GAction;
class MDataNode;
class MRoot;
class MTrackEvent;
class PArrangement;
class PDevice;

// What adding audio tracks and group channels asks of the studio's audio device.
class PAddTracksDevice {
public:
    virtual ~PAddTracksDevice() = default;
    // The first studio device of class "PAudioDevice"; none when there is no studio.
    virtual PDevice* audioDevice();
    virtual bool isRecording(PDevice* device);
    // Free channels of the kind (1 audio tracks, 4 group channels).
    virtual int32_t freeChannelCount(PDevice* device, int32_t kind);

    // The one in use; null restores the default.
    static PAddTracksDevice& get();
    static void set(PAddTracksDevice* device);
};

class PAddTracks {
public:
    static constexpr int32_t kMaxAudioTracks = 48;
    static constexpr int32_t kMaxMidiTracks = MMidiTrackEvent::kMaxTracks;
    static constexpr int32_t kMaxGroupChannels = 4;
    static constexpr int32_t kAudioChannelKind = 1;
    static constexpr int32_t kGroupChannelKind = 4;
    // The position that appends.
    static constexpr int32_t kAtEnd = -1;

    enum class Status {
        added,          // the track is in the project
        refused,        // a limit or the project's state refused it; an alert said why
        noAudioDevice,  // the kind needs the studio's audio device
        unavailable,    // no track class of that kind is registered
        failed,         // the track could not be made or inserted
    };

    struct Outcome {
        Status status = Status::failed;
        MTrackEvent* track = nullptr; // the new track (owned by the project), when added
        int32_t count = 0;            // how many were added
        // The project window's answer: 1 handled, -1 refused.
        int32_t answer() const { return status == Status::noAudioDevice || status == Status::failed ? -1 : 1; }
    };

    // One track of `kind` ("Audio", "MIDI", "Group Channel", "Marker", "Video" or another
    // "Track Class" name) at `position` of `list` (the root's track list when none). Every
    // limit is tested before anything is made, so a refusal leaves the project unchanged.
    // `action`, when given, is the action the step is recorded with.
    static Outcome add(PArrangement* document, const std::string& kind, MDataNode* list = nullptr,
                       int32_t position = kAtEnd, GAction* action = nullptr);

    // Up to `count` tracks of `kind` ("Audio", "MIDI" or "Group Channel") in one "Add
    // Track" step, as many as the kind's limit and the device's free channels leave room
    // for; from `position` on (growing by one per track unless negative). `track` is the
    // first of them. No room at all is refused with the kind's alert.
    static Outcome addSeveral(PArrangement* document, const std::string& kind, int32_t count,
                              MDataNode* list = nullptr, int32_t position = kAtEnd, GAction* action = nullptr);

    // Whether a track class of the kind can be made ("Marker" needs the root's marker track).
    static bool isAvailable(PArrangement* document, const std::string& kind);

    // Tracks of the project, folders included, that are of the class or derived from it.
    static int32_t countTracks(PArrangement* document, const char* className);

    // The project's tracks, folders included: the track list from the top, every folder's
    // tracks after the folder.
    static std::vector<MTrackEvent*> listTracks(MRoot* root);
};

} // namespace lumetra
