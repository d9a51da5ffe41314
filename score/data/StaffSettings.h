#pragma once
// The records a staff's settings are made of: key and clef, display quantize, drum pitches,
// size, instrument with its strings, and the split or polyphonic voicing. Each is counted
// like a shared object but is a plain record by class (isA answers its own name and
// CmObject), equal to another of its class with equal fields.

#include "foundation/object/FShared.h"

#include <cstdint>

namespace lumetra {

#define LUMETRA_STAFF_RECORD(Name)                                                  \
    LUMETRA_DECLARE_CLASS(Name, CmObject)                                           \
public:                                                                             \
    Name(const Name& other) = default;                                              \
    Name& operator=(const Name& other) = default;                                   \
    CmObject* clone() const override { return new Name(*this); }                    \
    bool isEqual(const CmObject* other) const override;                             \
    bool write(FArchive& archive) override;                                         \
    bool read(FArchive& archive) override;                                          \
    bool saveAttributes(FAttributes& attributes) override;                          \
    bool loadAttributes(FAttributes& attributes) override;

class StaffKeyClefAttrib : public FShared {
    LUMETRA_STAFF_RECORD(StaffKeyClefAttrib)
    StaffKeyClefAttrib() = default;

    int16_t upperKey = 0;
    int16_t lowerKey = 0;
    int16_t upperClef = 0;
    int16_t lowerClef = 1;
    int16_t flags = 0;
};

// The display quantize; the same three values with the same defaults are also embedded as
// a plain value.
struct StaffQuantize {
    static constexpr int32_t kDefaultFlags = 0x400F;
    int16_t notes = 120;
    int16_t rests = 120;
    int32_t flags = kDefaultFlags;
};
void initStaffQuantize(StaffQuantize& quantize);

class StaffQuantizeAttrib : public FShared {
    LUMETRA_STAFF_RECORD(StaffQuantizeAttrib)
    static constexpr int32_t kTicksPerQuarter = 480;
    StaffQuantizeAttrib() = default;

    StaffQuantize quantize;
};

class StaffDrumAttrib : public FShared {
    LUMETRA_STAFF_RECORD(StaffDrumAttrib)
    StaffDrumAttrib() = default;

    int8_t singleLowerPitch = 60;
    int8_t singleUpperPitch = 72;
    int16_t flags = 0;
    int16_t fixedUp = -12;
    int16_t fixedDown = 42;
};

class StaffSizeAttrib : public FShared {
    LUMETRA_STAFF_RECORD(StaffSizeAttrib)
    StaffSizeAttrib() = default;

    static constexpr int16_t kMaxLines = 127;
    // The sizes and line spaces the staff settings offer.
    static constexpr int16_t kMinSystem = 25, kMaxSystem = 250;
    static constexpr int16_t kMinLinespace = 1, kMaxLinespace = 8;
    // What the score shows: the stored values held to what the staff settings offer (a value
    // from a file beyond them shows as the nearer limit). The stored fields are kept, so that a
    // file written again loses nothing.
    int16_t shownSystem() const { return system < kMinSystem ? kMinSystem : system > kMaxSystem ? kMaxSystem : system; }
    int16_t shownLines() const { return numLines < 0 ? int16_t(0) : numLines > kMaxLines ? kMaxLines : numLines; }
    int16_t shownLinespace() const
    {
        return linespace < kMinLinespace ? kMinLinespace : linespace > kMaxLinespace ? kMaxLinespace : linespace;
    }
    // Half the distance of the staff's lines in score units of `unit`: the line space, on a page
    // at the staff's size (the staff is drawn at its size whole, its lines too, so its note
    // heads fill its spaces), at least 1.
    int32_t shownStepHeight(int32_t unit, bool sized) const
    {
        const int32_t step = unit * shownLinespace() * (sized ? shownSystem() : 100) / 100;
        return step < 1 ? 1 : step;
    }

    int16_t system = 100;
    int16_t numLines = 5;
    int16_t linespace = 3;
};

class StaffInstrumentAttrib : public FShared {
    LUMETRA_STAFF_RECORD(StaffInstrumentAttrib)
    static constexpr int32_t kStringCount = 12;
    StaffInstrumentAttrib() = default;
    bool equals(const StaffInstrumentAttrib& other) const;

    int16_t instrument = 0;
    int16_t transpose = 0;
    int16_t flags = 0;
    // MIDI note numbers of the strings; 0 ends the list.
    uint8_t strings[kStringCount] = {64, 59, 55, 50, 45, 40, 0, 0, 0, 0, 0, 0};
};

class Polyphonic : public FShared {
    LUMETRA_STAFF_RECORD(Polyphonic)
    static constexpr int32_t kVoiceCount = 8;
    static constexpr int16_t kDefaultSplit = 60;
    static constexpr uint8_t kFirstVoice = 178;
    static constexpr uint8_t kSecondVoice = 36;
    enum Mode : int16_t { kSingle = 0, kSplit = 1, kPolyphonic = 2 };
    struct Voice {
        int8_t channel = -1; // -1: not used
        uint8_t attributes = 0;
        bool operator==(const Voice&) const = default;
    };

    // Two voices on each staff.
    Polyphonic();

    void setMode(int16_t mode);
    int16_t getMode() const;
    int16_t countVoices() const;
    int16_t countStaves() const;
    // Over voices first ... end - 1: the first used one (or -1); true when more than one is.
    bool scanVoices(int32_t first, int32_t end, int32_t& firstUsed) const;
    // The voices and optimize of preset 0 ... 2; on and the split note stay.
    void applyPreset(int32_t index);
    bool equals(const Polyphonic& other) const;
    static const Polyphonic& preset(int32_t index);
    static void initPolyphonicPresets();

    Voice voices[kVoiceCount];
    uint8_t optimize = 0;
    uint8_t on = 0;
    int16_t splitNote = 0;
};

#undef LUMETRA_STAFF_RECORD

void registerStaffSettingsClasses();

} // namespace lumetra
