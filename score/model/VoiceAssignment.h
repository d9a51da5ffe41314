#pragma once
// Which voice of its track a staff header shows (channel, voice number, voice flags), the
// header's shortcuts to its staff settings, track and parts, the state in force at a tick,
// and the pitch at a vertical position of a staff.

#include <cstdint>

namespace lumetra {

class MContext;
class MTrack;
class Polyphonic;
class StaffDrumAttrib;
class StaffInstrumentAttrib;
class StaffKeyClefAttrib;
class StaffQuantizeAttrib;
class StaffSizeAttrib;
class Voice;

// Voice flags a header gets.
enum : uint8_t {
    kVoiceShowsRests = 0x01,
    kVoiceSharesRests = 0x02,
    kVoiceFurther = 0x04,
    kVoicePairUpper = 0x08,
    kVoiceStemsUp = 0x10,
    kVoiceOwnStems = 0x20,
    kVoiceCue = 0x40,
    kVoiceHidesBarRests = 0x80,
};

// Gives the header the n-th used voice of its track; answers the transposition stored.
int32_t assignVoice(Voice* header, int16_t n);
// After polyphonic settings changed: notes of the track that belong to no voice are, when the
// user agrees (or `noAsk`), given the first used voice's channel as undoable commands of the
// current edit. -1 when the user chose to leave them, 1 when a note was corrected, else
// `noAsk`; 0 on a drum staff. With `reset` every event is deselected first.
int32_t checkVoices(Voice* header, bool noAsk, bool reset);

const Polyphonic& polyphonicOf(const Voice& header);
const StaffKeyClefAttrib& keyClefOf(const Voice& header);
const StaffQuantizeAttrib& quantizeOf(const Voice& header);
const StaffDrumAttrib& drumOf(const Voice& header);
const StaffSizeAttrib& sizeOf(const Voice& header);
const StaffInstrumentAttrib& instrumentOf(const Voice& header);
int32_t displayTranspose(const Voice& header);
bool isTablature(const Voice& header);
bool isDrumStaff(const Voice& header);
int32_t voiceCountOf(const Voice& header);
int32_t staffCountOf(const Voice& header);

int32_t clampToTrackRange(const Voice& header, int32_t tick);
// The part of the header's track that holds the tick (start set to its start), else the last
// part; null without parts.
MContext* partAt(const Voice& header, int32_t tick, int32_t& start);
MTrack* trackOf(const Voice& header);
int32_t midiChannelOf(const Voice& header);

// The key, clef and transposition in force on a staff at a tick.
struct StaffState {
    Voice* staff = nullptr;
    int16_t key = -1;
    int16_t clef = -1;
    int16_t transposition = 0;
};
StaffState staffStateAt(Voice* staff, int32_t tick);
// The staff step of the top line's reference by clef kind (45 on a tablature staff).
int16_t clefReferenceStep(int16_t clef, bool tablature);

// The MIDI pitch (0 to 127) at device y on the header's staff at the tick; `modifiers` are
// the event's (bit 0x08 the control key).
int32_t pitchAt(Voice* header, int16_t y, int32_t tick, int16_t modifiers);
int32_t tabPitchAt(Voice* header, int16_t y);
// The pitch raised or lowered by the key code's sharps or flats.
int16_t applyKeySignature(int16_t pitch, int16_t key);
int16_t transpositionAt(const Voice& header, const StaffState& state);

} // namespace lumetra
