#pragma once
// Score attribute records: the notation data a MIDI event has no room for (the glyph and
// offset of an accent, the text of a lyric, a chord symbol's name). An event keeps its
// records in one collection in its attribute list under 'ScAr'; records are shared by
// count between that collection, the undo commands and the score elements that show them.

#include "foundation/containers/CmArray.h"
#include "foundation/object/FShared.h"
#include "model/MEvent.h"

#include <cstdint>

namespace lumetra {

class CmStr;
class FByteStream;

// An offset of a score mark in relative units, where one staff size is 16 units: a value
// shown on a staff of size S is value × S / 16 on the page. Bit 0 of the flags says that
// the layout places the mark vertically; a move by hand clears it.
struct ScCoord {
    static constexpr int16_t kAutoVertical = 0x1;
    static constexpr int16_t kUnitSize = 16;

    float x = 0.0f;
    float y = 0.0f;
    int16_t flags = kAutoVertical;

    void set(float newX, int16_t newFlags, float newY);
    void copyThreeWords(const ScCoord& from) { *this = from; }
    // The copy converted to relative units (toRelative) or to page units.
    void copyScaled(const ScCoord& from, int16_t size, bool toRelative);
    void toAbsolute(int16_t size);
    void toRelative(int16_t size);
    static float scaleToAbsolute(float value, int16_t size);
    static float scaleToRelative(float value, int16_t size);
    // Page-unit offsets stored converted to relative units.
    void setRelative(float absX, int16_t size, float absY);
    void setRelativeX(int16_t size, float absX);
    void setRelativeY(int16_t size, float absY);
    // In page units: converted, moved by dx and dy, converted back.
    void offsetAbsolute(float dx, int16_t size, float dy);

    // x float32, y float32, flags int16.
    bool write(FByteStream& stream) const;
    bool read(FByteStream& stream);
    bool operator==(const ScCoord&) const = default;
};
// The other name the score model uses for it.
using ScoreCoord = ScCoord;

class ScAttrib : public FShared {
    LUMETRA_DECLARE_CLASS(ScAttrib, FShared)
public:
    // Bit 0: the selection mark of an attached record.
    static constexpr uint8_t kSelectedFlag = 0x1;

    ScAttrib() = default;
    ScAttrib(const ScAttrib& other) : FShared(other), attribFlags(other.attribFlags) {}
    CmObject* clone() const override { return nullptr; }

    // The score event kind the record describes; -1 for records of no single kind.
    virtual int16_t getKind() const = 0;
    int16_t getAttribType() const { return getKind(); }
    virtual int16_t getSubtype() const { return 0; }

    uint8_t attribFlags = 0; // not stored
};

// The record of a graphic mark (accent, dynamic, graphic symbol).
class ScCoordAttrib : public ScAttrib {
    LUMETRA_DECLARE_CLASS(ScCoordAttrib, ScAttrib)
public:
    static constexpr int16_t kKind = 24;

    ScCoordAttrib() = default;
    ScCoordAttrib(float x, int16_t flags, int8_t size, uint8_t glyph, float y);
    ScCoordAttrib(const ScCoordAttrib& other) = default;
    CmObject* clone() const override { return new ScCoordAttrib(*this); }
    int16_t getKind() const override { return kKind; }

    // x float32, y float32, flags int16, size int8, glyph uint8.
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;
    // "x", "y", "Flags", "Size", "Glyph".
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

    ScCoord coord;
    uint8_t glyph = 0;
    // In 48ths of the staff's size; 0 and 48 both mean the staff's size.
    int8_t size = 0;
};

// The records of one event, in the order they were added; they are retained while held.
class CmAttribCollection : public CmArray {
    LUMETRA_DECLARE_CLASS(CmAttribCollection, CmArray)
public:
    static constexpr uint32_t kAttributeId = eventAttributeId("ScAr");
    static constexpr int32_t kCapacity = 4;
    static constexpr int32_t kGrowthStep = 2;
    // Far more than any mark has: a stored count beyond it is damage.
    static constexpr int32_t kMaxStoredRecords = 4096;

    CmAttribCollection();
    CmAttribCollection(const CmAttribCollection& other) = default;
    CmObject* clone() const override { return new CmAttribCollection(*this); }

    // Kind 0 or more: the first record of that kind; below 0: the first record.
    ScAttrib* findByKind(int16_t kind) const;
    // Only score records enter.
    bool add(CmObject* element) override;

    // The array's form (growth step, mode, count, records); reading takes score records
    // only and keeps the collection shared.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    // "Records": the records in order.
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;
};

// The collection under 'ScAr' of the event's attributes, then its record of that kind.
ScAttrib* getScoreAttributes(const MEvent* event, int16_t kind);
// The event's collection, made and stored (owned by the list) when missing and `make`.
CmAttribCollection* scoreAttributesOf(MEvent* event, bool make);
// Adds the record to the event's collection, making the collection when missing.
void setScoreAttributes(MEvent* event, ScAttrib* record);

// One more reference on an object that may be none, and the release of one: the score's
// records and commands hold what they point to.
template <class T>
T* retainIfSet(T* object)
{
    if (object)
        object->retain();
    return object;
}
inline void releaseIfSet(CmObject* object)
{
    if (object)
        object->release();
}

// Reads a text in its stored form (length, characters, zero byte); false when the length is
// damaged or claims more bytes than the stream still holds.
bool readBoundedText(FArchive& archive, CmStr& text);

void registerScoreAttribClasses();

} // namespace lumetra
