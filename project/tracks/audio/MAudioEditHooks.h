#pragma once
// What the audio track kinds need of the audio editing layer above them: the edit
// operations of audio events, the automatic fades after a command, the audio part that
// gluing two clips makes, the audio player and the segment reader of a track's output.
// One process-wide table that the editing layer fills at start-up; until it does, the
// defaults below hold.

#include <cstdint>

namespace lumetra {

class FMessage;
class GAction;
class MContext;
class MDataNode;
class MEvent;
class MEventOperations;
class MPlayer;
class MTrack;
class PEvent;
class TTimeDomain;

struct MAudioEditHooks {
    // The edit operations of audio events and audio tracks; null: the default operations.
    MEventOperations* (*operations)() = nullptr;
    // Adds to the action's command the fade and crossfade adjustments that its changes
    // to the node need; null: none are added.
    void (*applyAutoFadesAfterCommand)(MDataNode* node, GAction* action, MEvent* trackEvent) = nullptr;
    // Refreshes the fades and crossfades of the node's audio events (context may be null).
    void (*refreshAudioFades)(MDataNode* node, const MContext* context) = nullptr;
    // A new audio part event (one reference for the caller) whose node receives events;
    // null: none, so gluing events of two clips gives none.
    MEvent* (*makeAudioPart)(const char* name, const TTimeDomain& domain) = nullptr;
    // The one audio player (the editing layer's MAudioPlayer); null: a plain player with a
    // look-ahead of 20 seconds that plays clips unfaded (the tracks' own tests).
    MPlayer* (*audioPlayer)() = nullptr;
    // The next segment the track's output hands the mixer channel (one reference for the
    // caller), read through the track's segment feeder; null: the output takes the
    // track's next queued segment.
    PEvent* (*readSegment)(MTrack* track, PEvent* request) = nullptr;
    // The preference "Create Images During Record" (the recording device's); null: on.
    bool (*createImagesDuringRecord)() = nullptr;
    // Hands a "Record Snap" message to the application, which snaps its "Time" to the edit
    // grid; answers the application's answer. Null: 0, nothing is snapped.
    int32_t (*sendToApplication)(FMessage* message) = nullptr;
};

MAudioEditHooks& audioEditHooks();
// Tests: back to the defaults.
void resetAudioEditHooks();

// Through the table, with its defaults.
MEventOperations& audioEventOperations();
MPlayer& audioPlayer();
bool createImagesDuringRecord();

} // namespace lumetra
