#pragma once
// The records of the score marks beyond texts, graphic marks and chord symbols: pedal
// marks, arpeggios, display quantize changes, spacers, value pairs and rehearsal marks,
// global texts and the line records. Each answers the score event kind it belongs to.

#include "foundation/text/CmStr.h"
#include "score/data/ScAttrib.h"
#include "score/data/ScTextAttrib.h"

#include <cstdint>

namespace lumetra {

class FByteStream;

// Up to eight staves a mark is shown on; an unused entry has staff −1.
struct StaffPlacementList {
    static constexpr int32_t kEntries = 8;
    static constexpr int32_t kMaxSelected = 128;

    int16_t staff[kEntries];
    int16_t a[kEntries] = {};
    int16_t b[kEntries] = {};

    StaffPlacementList() { init(); }
    void init();
    // The first eight of the selected staves (at most 128 are looked at), staff n stored
    // as 2 × n; with none selected the first entry holds staff 0.
    void fillFrom(const bool* selected, int32_t count);
    // Entry by entry: staff, a, b (int16).
    bool write(FByteStream& stream) const;
    bool read(FByteStream& stream);
    bool operator==(const StaffPlacementList& other) const;
};

class ScDamperAttrib : public ScAttrib {
    LUMETRA_DECLARE_CLASS(ScDamperAttrib, ScAttrib)
public:
    static constexpr int16_t kKind = 44;
    ScDamperAttrib() = default;
    ScDamperAttrib(const ScDamperAttrib& other) = default;
    CmObject* clone() const override { return new ScDamperAttrib(*this); }
    int16_t getKind() const override { return kKind; }
    // The coordinate: x, y, flags.
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;

    ScCoord coord;
};

class ScArpAttrib : public ScAttrib {
    LUMETRA_DECLARE_CLASS(ScArpAttrib, ScAttrib)
public:
    static constexpr int16_t kKind = 4;
    ScArpAttrib() = default;
    ScArpAttrib(const ScArpAttrib& other) = default;
    CmObject* clone() const override { return new ScArpAttrib(*this); }
    int16_t getKind() const override { return kKind; }
    // The coordinate, then the two values.
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;

    ScCoord coord;
    int16_t value1 = 0;
    int16_t value2 = 0;
};

class ScQuantizeAttrib : public ScAttrib {
    LUMETRA_DECLARE_CLASS(ScQuantizeAttrib, ScAttrib)
public:
    static constexpr int16_t kKind = 13;
    ScQuantizeAttrib() = default;
    ScQuantizeAttrib(const ScQuantizeAttrib& other) = default;
    CmObject* clone() const override { return new ScQuantizeAttrib(*this); }
    int16_t getKind() const override { return kKind; }
    // notes int16, rests int16, flags int32.
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;

    int16_t notes = 0;
    int16_t rests = 0;
    int32_t flags = 0;
};

// A spacer's three values and the object it shares. A copy starts as a new record.
class ScSpacerData : public ScAttrib {
    LUMETRA_DECLARE_CLASS(ScSpacerData, ScAttrib)
public:
    static constexpr int16_t kKind = 6;
    ScSpacerData() = default;
    // A fresh record (attribFlags 0) with the three values and the shared object, retained.
    ScSpacerData(const ScSpacerData& other);
    ScSpacerData& operator=(const ScSpacerData&) = delete;
    ~ScSpacerData() override;
    CmObject* clone() const override { return new ScSpacerData(*this); }
    int16_t getKind() const override { return kKind; }
    // The three values, then the shared object's record (none: an empty one).
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;

    // Retained; null clears.
    void setShared(CmObject* object);
    CmObject* getShared() const { return shared_; }

    int16_t values[3] = {};

private:
    CmObject* shared_ = nullptr;
};

class ScLongValue : public ScAttrib {
    LUMETRA_DECLARE_CLASS(ScLongValue, ScAttrib)
public:
    ScLongValue() = default;
    ScLongValue(int32_t first, int32_t second) : value1(first), value2(second) {}
    ScLongValue(const ScLongValue& other) = default;
    CmObject* clone() const override { return new ScLongValue(*this); }
    int16_t getKind() const override { return -1; }
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;

    int32_t value1 = 0;
    int32_t value2 = 0;
};

class ScRehearsalData : public ScLongValue {
    LUMETRA_DECLARE_CLASS(ScRehearsalData, ScLongValue)
public:
    ScRehearsalData() = default;
    ScRehearsalData(const ScRehearsalData& other) = default;
    CmObject* clone() const override { return new ScRehearsalData(*this); }
    // The coordinate, the staff list, then the two values.
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;

    ScCoord coord;
    StaffPlacementList staffList;
};

class ScGlobalTextAttrib : public ScTextAttrib {
    LUMETRA_DECLARE_CLASS(ScGlobalTextAttrib, ScTextAttrib)
public:
    static constexpr int16_t kKind = 40;
    ScGlobalTextAttrib() = default;
    ScGlobalTextAttrib(const ScGlobalTextAttrib& other) = default;
    CmObject* clone() const override { return new ScGlobalTextAttrib(*this); }
    int16_t getKind() const override { return kKind; }
    // The text record's form, then the staff list.
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;

    StaffPlacementList staffList;
};

// The heights of a line's two ends (relative units, whole numbers), its style and two more
// values.
class ScLineData : public ScAttrib {
    LUMETRA_DECLARE_CLASS(ScLineData, ScAttrib)
public:
    static constexpr int16_t kKind = 0;
    ScLineData() = default;
    ScLineData(const ScLineData& other) = default;
    CmObject* clone() const override { return new ScLineData(*this); }
    int16_t getKind() const override { return kKind; }
    // y1 int32, y2 int32, style int16, the two values int16.
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;

    int32_t y1 = 0;
    int32_t y2 = 0;
    int16_t style = 0;
    int16_t value1 = 0;
    int16_t value2 = 0;
};

class ScOctaveData : public ScLineData {
    LUMETRA_DECLARE_CLASS(ScOctaveData, ScLineData)
public:
    ScOctaveData() = default;
    ScOctaveData(const ScOctaveData& other) = default;
    CmObject* clone() const override { return new ScOctaveData(*this); }
    int16_t getKind() const override { return 1; }
};

class ScTrillerData : public ScLineData {
    LUMETRA_DECLARE_CLASS(ScTrillerData, ScLineData)
public:
    ScTrillerData() = default;
    ScTrillerData(const ScTrillerData& other) = default;
    CmObject* clone() const override { return new ScTrillerData(*this); }
    int16_t getKind() const override { return 25; }
};

class ScEndingData : public ScLineData {
    LUMETRA_DECLARE_CLASS(ScEndingData, ScLineData)
public:
    ScEndingData() = default;
    ScEndingData(const ScEndingData& other) = default;
    CmObject* clone() const override { return new ScEndingData(*this); }
    int16_t getKind() const override { return 36; }
    // The line's form, then the text as a zero-terminated text.
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;

    CmStr text;
};

// A slur's shape: its two ends (horizontal offsets from their notes in steps of the staff
// size, heights), the control point's offset from the ends' midpoint, the style and the
// automatic shaping bits.
class SlurData : public ScAttrib {
    LUMETRA_DECLARE_CLASS(SlurData, ScAttrib)
public:
    static constexpr int16_t kKind = 10;
    static constexpr int8_t kStyleThin = 84;
    static constexpr int8_t kStyleThick = 87;
    SlurData() = default;
    explicit SlurData(int8_t newStyle) : style(newStyle) {}
    SlurData(const SlurData& other) = default;
    CmObject* clone() const override { return new SlurData(*this); }
    int16_t getKind() const override { return kKind; }
    // startX int16, startY int16, control x and y int32, endX int16, endY int16, style int8,
    // autoShape int8.
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;
    bool operator==(const SlurData& other) const;

    int16_t startX = 0;
    int16_t startY = 0;
    int32_t controlX = 0;
    int32_t controlY = 0;
    int16_t endX = 0;
    int16_t endY = 0;
    int8_t style = 0;
    int8_t autoShape = 0;
};

// A tuplet's span in ticks, its number and the text shown instead of the number (none: the
// number is shown).
class ScTupletAttrib : public ScAttrib {
    LUMETRA_DECLARE_CLASS(ScTupletAttrib, ScAttrib)
public:
    static constexpr int16_t kKind = 5;
    ScTupletAttrib() = default;
    ScTupletAttrib(const ScTupletAttrib& other) = default;
    CmObject* clone() const override { return new ScTupletAttrib(*this); }
    int16_t getKind() const override { return kKind; }
    // length int32, number int16, then the text in its stored form.
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;

    int32_t length = 0;
    int16_t number = 0;
    CmStr text;
};

void registerScoreMarkRecordClasses();

} // namespace lumetra
