#pragma once
// The score settings of a track in an older-generation song (display quantize, key, clefs,
// split point, options: six bytes) turned into the staff settings of the imported track.
// The importer knows nothing of the score: it asks the process-wide factory for a converter.

#include <cstdint>

namespace lumetra {

class CmObject;
class MEvent;
class Polyphonic;
class StaffKeyClefAttrib;
class StaffQuantizeAttrib;

class ScoreConverter {
public:
    static constexpr const char* kHookName = "ScoreConverter";
    static constexpr int32_t kOldLengthCount = 24;
    // The note lengths of the old quantize codes: for each value from 1/128 to 1/1 its
    // triplet, plain and dotted length in integer ticks (the dotted 1/128 is 21).
    static const int32_t* oldNoteLengthTable();

    virtual ~ScoreConverter() = default;
    // The six bytes of one old track record in the importer's order: display quantize, key
    // and flags, split and flag, lower staff, options, upper clef bits. The three staff
    // records are stored on the track at once (the import is not undone step by step).
    virtual void convertTrack(MEvent* track, uint8_t b1, uint8_t b2, uint8_t b3, uint8_t b4, uint8_t b5, uint8_t b6);
    // Never called by the importer.
    virtual void convertStaff(MEvent*) {}
    virtual void reset() {}
    // The part conversion the importer calls: there is nothing to convert, so it answers
    // none and the importer keeps what it has.
    virtual CmObject* convertPart(MEvent*, CmObject*) { return nullptr; }
    virtual CmObject* keepPart(MEvent*, CmObject* value) { return value; }

    // The records convertTrack stores, from their defaults.
    static void convertBytes(uint8_t b1, uint8_t b2, uint8_t b3, uint8_t b4, uint8_t b5, uint8_t b6,
                             StaffQuantizeAttrib& quantize, StaffKeyClefAttrib& keyClef, Polyphonic& polyphonic);
};

// None until the start-up hook "ScoreConverter" ran; the importer calls it once per song.
using ScoreConverterFactory = ScoreConverter* (*)();
extern ScoreConverterFactory scoreConverterFactory;

// Places the start-up hook that sets the factory.
void registerScoreConverter();

} // namespace lumetra
