#pragma once
// After an edit, the fades and crossfades of a track's or part's audio events are brought
// back in line with the events: fades no longer than their event, crossfades only between
// events that still overlap in order, a crossfade handed to the event that replaced its
// partner. The corrections join the action's command, so one undo takes back the edit
// and them together. The same pass sets the audio track's stereo switch from the channel
// counts of its clips, by majority.

namespace lumetra {

class GAction;
class MDataNode;
class MEvent;

// The node is the track's or part's data node, the action the one just performed (its
// "Command" the command that carried it out); the track event may be none (then the
// first enclosing audio track is found through the node's users).
void checkFadesAfterEdit(MDataNode* node, GAction* action, MEvent* trackEvent);

// Installs the pass as the audio tracks' automatic fade adjustment.
void registerFadeConstraints();

} // namespace lumetra
