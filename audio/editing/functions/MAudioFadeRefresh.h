#pragma once
// After the audio of a clip changed (a process, an undo of one): the fades and crossfades of
// the audio events that play the changed frames are rendered again, and every event's stale
// fades are brought up to date. The audio tracks call it for their node when it changed.

namespace lumetra {

class MContext;
class MDataNode;

// Marks dirty what covers a changed frame range of its clip (a range that touches a fade
// counts) and renders what is stale: in the context when there is one, else queued for
// rendering. Audio parts are followed into their own nodes. Nothing without a changed range
// on the node.
void refreshFadesAfterAudioChange(MDataNode* node, const MContext* context);

// Makes it the audio tracks' refresh (the layer's registration does).
void installFadeRefresh();

} // namespace lumetra
