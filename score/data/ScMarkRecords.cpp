/*
 * Stores and restores the records of score marks as fixed runs of numbers on the archive's stream,
 * some followed by a text or an object. A write stops at the first call that fails, and the
 * matching read must take the same fields in the same order and widths, because the numbers carry
 * no names. Most reads fill locals and assign the members only after the last step succeeds, so a
 * record cut short leaves the old values standing. Derived records run their base class's form as
 * part of their own. The registrations at the end tie the classes to their parents.
 */
#include "score/data/ScMarkRecords.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "model/MStoredBounds.h"

#include <algorithm>
#include <string>

namespace lumetra {

// --- StaffPlacementList ----------------------------------------------------------------------

void StaffPlacementList::init()
{
    // Zero cannot stand for an unused entry, since fillFrom stores staff 0 as 0.
    std::fill(std::begin(staff), std::end(staff), int16_t(-1));
    std::fill(std::begin(a), std::end(a), int16_t(0));
    std::fill(std::begin(b), std::end(b), int16_t(0));
}

// Selected staves are packed to the front without gaps, in rising order. With staves 1 and 3
// selected, the entries become 2, 6 and then six times −1. A ninth selected staff is dropped.
void StaffPlacementList::fillFrom(const bool* selected, int32_t count)
{
    // Clears what an earlier selection left, because the loop writes only as many entries as it
    // finds.
    init();
    int32_t filled = 0;
    // A null selection or a count of 0 or less skips the loop and ends in the fallback below. With
    // at most 128 staves looked at, the largest stored value is 2 × 127 = 254, well within int16.
    for (int32_t n = 0; selected && n < std::min(count, kMaxSelected) && filled < kEntries; ++n)
        if (selected[n])
            staff[filled++] = int16_t(2 * n);
    if (filled == 0)
        staff[0] = 0;
}

bool StaffPlacementList::write(FByteStream& stream) const
{
    // All eight entries are written, used or not, so the list takes 8 × 3 × 2 = 48 bytes whatever
    // it holds. A change to kEntries would therefore shift every field stored after a list.
    for (int32_t i = 0; i < kEntries; ++i)
        if (!stream.writeInt16(staff[i]) || !stream.writeInt16(a[i]) || !stream.writeInt16(b[i]))
            return false;
    return true;
}

bool StaffPlacementList::read(FByteStream& stream)
{
    // The list is replaced in one assignment at the end, so a stream that ends at the fifth entry
    // does not leave four new entries mixed with old ones.
    StaffPlacementList in;
    for (int32_t i = 0; i < kEntries; ++i)
        if (!stream.readInt16(in.staff[i]) || !stream.readInt16(in.a[i]) || !stream.readInt16(in.b[i]))
            return false;
    *this = in;
    return true;
}

bool StaffPlacementList::operator==(const StaffPlacementList& o) const
{
    // Entries are compared by position, the unused ones included: the same staves in another order
    // make a different list.
    return std::equal(std::begin(staff), std::end(staff), std::begin(o.staff)) &&
           std::equal(std::begin(a), std::end(a), std::begin(o.a)) &&
           std::equal(std::begin(b), std::end(b), std::begin(o.b));
}

// --- pedal marks, arpeggios, quantize --------------------------------------------------------

bool ScDamperAttrib::write(FArchive& archive)
{
    FByteStream* s = archive.getStream();
    return s && coord.write(*s);
}

bool ScDamperAttrib::read(FArchive& archive)
{
    FByteStream* s = archive.getStream();
    return s && coord.read(*s);
}

bool ScArpAttrib::write(FArchive& archive)
{
    FByteStream* s = archive.getStream();
    return s && coord.write(*s) && s->writeInt16(value1) && s->writeInt16(value2);
}

bool ScArpAttrib::read(FArchive& archive)
{
    FByteStream* s = archive.getStream();
    ScCoord in;
    int16_t first = 0, second = 0;
    // The tests run left to right and stop at the first failure, so the null stream is caught
    // before it is used.
    if (!s || !in.read(*s) || !s->readInt16(first) || !s->readInt16(second))
        return false;
    coord = in;
    value1 = first;
    value2 = second;
    return true;
}

bool ScQuantizeAttrib::write(FArchive& archive)
{
    FByteStream* s = archive.getStream();
    return s && s->writeInt16(notes) && s->writeInt16(rests) && s->writeInt32(flags);
}

bool ScQuantizeAttrib::read(FArchive& archive)
{
    FByteStream* s = archive.getStream();
    int16_t inNotes = 0, inRests = 0;
    int32_t inFlags = 0;
    // Eight bytes in all: two int16 and one int32. The members are still untouched if any of them
    // is missing.
    if (!s || !s->readInt16(inNotes) || !s->readInt16(inRests) || !s->readInt32(inFlags))
        return false;
    notes = inNotes;
    rests = inRests;
    flags = inFlags;
    return true;
}

// --- spacers ---------------------------------------------------------------------------------

ScSpacerData::ScSpacerData(const ScSpacerData& other) : ScAttrib()
{
    std::copy(std::begin(other.values), std::end(other.values), std::begin(values));
    // shared_ is still null in the new record, so this only adds a reference. Original and copy
    // then each hold one on the same object.
    setShared(other.shared_);
}

// Gives back the reference taken by the last setShared.
ScSpacerData::~ScSpacerData() { setShared(nullptr); }

void ScSpacerData::setShared(CmObject* object)
{
    // Retaining comes before releasing because the new object may be the one already held. If this
    // record had the last reference to it, releasing first would destroy the object before it
    // could be kept.
    if (object)
        object->retain();
    if (shared_)
        shared_->release();
    shared_ = object;
}

bool ScSpacerData::write(FArchive& archive)
{
    FByteStream* s = archive.getStream();
    return s && s->writeInt16(values[0]) && s->writeInt16(values[1]) && s->writeInt16(values[2]) &&
           archive.writeObject(shared_, true);
}

// Values and object are both read before either is stored, so a failure in the object's record
// also leaves the three old values in place.
bool ScSpacerData::read(FArchive& archive)
{
    FByteStream* s = archive.getStream();
    int16_t in[3] = {};
    if (!s || !s->readInt16(in[0]) || !s->readInt16(in[1]) || !s->readInt16(in[2]))
        return false;
    // A record stored before the target event was kept (class version 0) ends after the
    // three values.
    CmObject* object = nullptr;
    if (archive.getClassVersion() >= 1) {
        object = archive.readObject(nullptr, true);
        // A null object alone is no failure, since a spacer without a shared object is stored as
        // an empty record. Only the archive's error state tells the two cases apart.
        if (!object && archive.getError() != kArchiveNoError)
            return false;
    }
    std::copy(std::begin(in), std::end(in), std::begin(values));
    // For a version 0 record, object is still null here, so an object held from before is cleared.
    setShared(object);
    // setShared has taken its own reference, so the one that came with the read is given up.
    // Without this the object would keep one reference too many.
    if (object)
        object->release();
    return true;
}

// --- value pairs and rehearsal marks ---------------------------------------------------------

bool ScLongValue::write(FArchive& archive)
{
    FByteStream* s = archive.getStream();
    return s && s->writeInt32(value1) && s->writeInt32(value2);
}

bool ScLongValue::read(FArchive& archive)
{
    FByteStream* s = archive.getStream();
    int32_t first = 0, second = 0;
    // ScRehearsalData::read relies on this being all or nothing: both numbers arrive or neither
    // member changes.
    if (!s || !s->readInt32(first) || !s->readInt32(second))
        return false;
    value1 = first;
    value2 = second;
    return true;
}

bool ScRehearsalData::write(FArchive& archive)
{
    FByteStream* s = archive.getStream();
    return s && coord.write(*s) && staffList.write(*s) && ScLongValue::write(archive);
}

bool ScRehearsalData::read(FArchive& archive)
{
    FByteStream* s = archive.getStream();
    ScCoord inCoord;
    StaffPlacementList inList;
    // The base read comes last because it stores value1 and value2 in this record directly. Once
    // it succeeds nothing else can fail, so the coordinate and the list can follow without a way
    // back. Its place must also match the order in write.
    if (!s || !inCoord.read(*s) || !inList.read(*s) || !ScLongValue::read(archive))
        return false;
    coord = inCoord;
    staffList = inList;
    return true;
}

// --- global texts ----------------------------------------------------------------------------

bool ScGlobalTextAttrib::write(FArchive& archive)
{
    FByteStream* s = archive.getStream();
    return ScTextAttrib::write(archive) && s && staffList.write(*s);
}

bool ScGlobalTextAttrib::read(FArchive& archive)
{
    // The base read works on this record itself, not on a copy, so the style is kept here to be
    // put back if the staff list after it cannot be read.
    const ScTextStyle before = style;
    StaffPlacementList inList;
    FByteStream* s = archive.getStream();
    if (!ScTextAttrib::read(archive) || !s || !inList.read(*s)) {
        style = before;
        return false;
    }
    staffList = inList;
    return true;
}

// --- lines -----------------------------------------------------------------------------------

bool ScLineData::write(FArchive& archive)
{
    FByteStream* s = archive.getStream();
    // The form is 4 + 4 + 2 + 2 + 2 = 14 bytes. ScOctaveData and ScTrillerData add no fields and
    // use it as it is, and ScEndingData puts its text behind it, so a change here alters all of
    // them.
    return s && s->writeInt32(y1) && s->writeInt32(y2) && s->writeInt16(style) && s->writeInt16(value1) &&
           s->writeInt16(value2);
}

bool ScLineData::read(FArchive& archive)
{
    FByteStream* s = archive.getStream();
    int32_t inY1 = 0, inY2 = 0;
    int16_t inStyle = 0, first = 0, second = 0;
    if (!s || !s->readInt32(inY1) || !s->readInt32(inY2) || !s->readInt16(inStyle) || !s->readInt16(first) ||
        !s->readInt16(second))
        return false;
    y1 = inY1;
    y2 = inY2;
    style = inStyle;
    value1 = first;
    value2 = second;
    return true;
}

bool ScEndingData::write(FArchive& archive)
{
    FByteStream* s = archive.getStream();
    return ScLineData::write(archive) && s && s->writeCString(text.text());
}

bool ScEndingData::read(FArchive& archive)
{
    FByteStream* s = archive.getStream();
    // A separate line record takes the base part, so this ending's own line stays as it was if the
    // text after it fails.
    ScLineData line;
    int32_t length = 0;
    if (!s || !line.read(archive) || !s->readLong(length))
        return false;
    // A stored length may not claim more than the stream still holds.
    const int64_t left = remainingBytes(s);
    // Checked before the buffer is made, so a damaged length cannot ask for a huge block. A length
    // of 12 with 5 bytes left fails here. A negative count of remaining bytes skips only that
    // comparison; the fixed limit still holds.
    if (length < 0 || length > CmStr::kMaxStoredLength || (left >= 0 && length > left))
        return false;
    std::string bytes(size_t(length), '\0');
    if (length > 0 && !s->readBytes(bytes.data(), length))
        return false;
    y1 = line.y1;
    y2 = line.y2;
    style = line.style;
    value1 = line.value1;
    value2 = line.value2;
    // Taking the bytes as a C string ends the text at the first zero, so a stored terminator does
    // not become part of it. The string's own terminator closes a text stored without one.
    text = length > 0 ? CmStr(bytes.c_str()) : CmStr();
    return true;
}

bool SlurData::write(FArchive& archive)
{
    FByteStream* s = archive.getStream();
    // The control offset is int32 while the ends are int16, so the form is 18 bytes: 2 + 2 + 4 + 4
    // + 2 + 2 + 1 + 1.
    return s && s->writeInt16(startX) && s->writeInt16(startY) && s->writeInt32(controlX) && s->writeInt32(controlY) &&
           s->writeInt16(endX) && s->writeInt16(endY) && s->writeInt8(style) && s->writeInt8(autoShape);
}

bool SlurData::read(FArchive& archive)
{
    FByteStream* s = archive.getStream();
    SlurData in;
    if (!s || !s->readInt16(in.startX) || !s->readInt16(in.startY) || !s->readInt32(in.controlX) ||
        !s->readInt32(in.controlY) || !s->readInt16(in.endX) || !s->readInt16(in.endY) || !s->readInt8(in.style) ||
        !s->readInt8(in.autoShape))
        return false;
    // Copied field by field rather than by assigning the whole record, which leaves the ScAttrib
    // part of this slur alone.
    startX = in.startX;
    startY = in.startY;
    controlX = in.controlX;
    controlY = in.controlY;
    endX = in.endX;
    endY = in.endY;
    style = in.style;
    autoShape = in.autoShape;
    return true;
}

bool SlurData::operator==(const SlurData& other) const
{
    // Compares the shape only; what the ScAttrib base holds does not count.
    return startX == other.startX && startY == other.startY && controlX == other.controlX &&
           controlY == other.controlY && endX == other.endX && endY == other.endY && style == other.style &&
           autoShape == other.autoShape;
}

bool ScTupletAttrib::write(FArchive& archive)
{
    FByteStream* s = archive.getStream();
    return s && s->writeInt32(length) && s->writeInt16(number) && archive.writeString(text);
}

bool ScTupletAttrib::read(FArchive& archive)
{
    FByteStream* s = archive.getStream();
    int32_t inLength = 0;
    int16_t inNumber = 0;
    CmStr inText;
    // The text goes through readBoundedText into a local, so length and number change only when it
    // was read too.
    if (!s || !s->readInt32(inLength) || !s->readInt16(inNumber) || !readBoundedText(archive, inText))
        return false;
    length = inLength;
    number = inNumber;
    text = inText;
    return true;
}

void registerScoreMarkRecordClasses()
{
    registerClass<SlurData>(ScAttrib::classRecord(), &createDefaultInstance<SlurData>);
    registerClass<ScTupletAttrib>(ScAttrib::classRecord(), &createDefaultInstance<ScTupletAttrib>);
    registerClass<ScDamperAttrib>(ScAttrib::classRecord(), &createDefaultInstance<ScDamperAttrib>);
    registerClass<ScArpAttrib>(ScAttrib::classRecord(), &createDefaultInstance<ScArpAttrib>);
    registerClass<ScQuantizeAttrib>(ScAttrib::classRecord(), &createDefaultInstance<ScQuantizeAttrib>);
    // The 1 is the class version that ScSpacerData::read tests: from it on, a shared object
    // follows the three values. A further stored field would need a higher number and its own test
    // there.
    registerClass<ScSpacerData>(ScAttrib::classRecord(), &createDefaultInstance<ScSpacerData>, 1);
    registerClass<ScLongValue>(ScAttrib::classRecord(), &createDefaultInstance<ScLongValue>);
    registerClass<ScRehearsalData>(ScLongValue::classRecord(), &createDefaultInstance<ScRehearsalData>);
    registerClass<ScGlobalTextAttrib>(ScTextAttrib::classRecord(), &createDefaultInstance<ScGlobalTextAttrib>);
    registerClass<ScLineData>(ScAttrib::classRecord(), &createDefaultInstance<ScLineData>);
    registerClass<ScOctaveData>(ScLineData::classRecord(), &createDefaultInstance<ScOctaveData>);
    registerClass<ScTrillerData>(ScLineData::classRecord(), &createDefaultInstance<ScTrillerData>);
    registerClass<ScEndingData>(ScLineData::classRecord(), &createDefaultInstance<ScEndingData>);
}

} // namespace lumetra
