#pragma once
// The MIDI functions that change the notes and controllers of one part: each only adds
// commands to the scope's transaction. Tick constants (legato's tick, the overlap cut's
// 12 ticks, whole-tick truncation) are project ticks, converted in a linear part.

#include <cstdint>
#include <string>

namespace lumetra {

class MContext;
class MidiFunctionScope;
class PDrumMap;

// Extends notes to the next start (one tick short of a repeated pitch, else by the MIDI
// setup's legato overlap when it is 0 or more); never shortens.
void legato(MidiFunctionScope& scope);
void fixLengths(MidiFunctionScope& scope, double length);
// Of equal notes (start, pitch and channel) the first in node order stays; whole part.
void deleteDoubles(MidiFunctionScope& scope);
// Poly pressure, controllers, channel pressure and pitch bend; whole part.
void deleteControllers(MidiFunctionScope& scope);
void fixVelocity(MidiFunctionScope& scope, int32_t velocity);
// The settings sections the dialogs write ("MidiTranspose", "MidiVelocityDefaults",
// "RemoveNotesDefaults"): each function reads its own.
void transposeNotes(MidiFunctionScope& scope);
void changeVelocity(MidiFunctionScope& scope);
void deleteNotes(MidiFunctionScope& scope);
void restrictPolyphony(MidiFunctionScope& scope, int32_t voices);
// Controller 64 per channel: pedal-downs removed, the notes they held lengthened to the
// pedal-up.
void pedalsToNoteLength(MidiFunctionScope& scope);
// Mirrors the starts between the first and the last; lengths stay.
void reverseEvents(MidiFunctionScope& scope);
// mode 1: a note is cut where a note of its pitch begins; mode 0: chords are cut where the
// next chord begins (at least 12 ticks remain).
void deleteOverlaps(MidiFunctionScope& scope, int32_t mode);
// The drum map of the context's track when the track uses one; none.
const PDrumMap* trackDrumMap(const MContext* context);
// Output notes back to the pitch of the lowest sound that sends each (the drum map's
// O-notes); asks first when two sounds send one output note (false: the user cancelled,
// the part stays).
bool convertONotes(MidiFunctionScope& scope, const PDrumMap& map);
// The alert's text for the map: the translated format only when its conversions are the
// English one's, the name put in as text.
std::string oNoteQuestion(const char* mapName);

} // namespace lumetra
