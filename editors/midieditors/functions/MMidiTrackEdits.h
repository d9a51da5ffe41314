#pragma once
// The track-making MIDI functions' edits, free of the UI so that lumetra-cli runs them too:
// "Dissolve Part" (a part split by channel or by pitch onto new tracks, the part muted) and
// "Merge Midi" (what plays between two positions copied into one new part "Merged").

#include <cstdint>
#include <vector>

namespace lumetra {

class MEditTransaction;
class MMacroCommand;
class MMidiPartEvent;
class MMidiTrackEvent;
class MRoot;

// Whether the part's events use more than one channel, and its notes more than one pitch.
struct DissolveChoices {
    bool channels = false;
    bool pitches = false;
};
DissolveChoices dissolveChoices(const MMidiPartEvent& part);

// The dissolve of the parts (each able to split that way) as one macro: for every key in
// the order it first occurs a copy of the part with its events (by pitch, every other event
// too) on a new track appended to the source track's list, the part muted. Null when there
// is nothing to do; the caller performs and releases it.
MMacroCommand* makeDissolveCommand(const std::vector<MMidiPartEvent*>& parts, bool byChannel);

// Whether the project has a MIDI track to merge.
bool hasMidiTracks(MRoot* root);
// The project's first selected MIDI track, where "Merge Midi" puts what it merges; none.
MMidiTrackEvent* firstSelectedMidiTrack(MRoot* root);
// What the MIDI tracks play from left to right (global seconds, as the locators), played
// through their channels (the inserts' effects with includeInserts, the sends' output with
// includeSends), into a new part "Merged" (drawn in front) on the destination MIDI track, or
// (none) on a new MIDI track at the end; with eraseDestination what lay below it on that
// track is cleared. False (nothing added) without MIDI tracks or with left after right.
bool mergeLoop(MRoot* root, MMidiTrackEvent* destination, double left, double right, bool eraseDestination,
               MEditTransaction& transaction, bool includeInserts = false, bool includeSends = false);

} // namespace lumetra
