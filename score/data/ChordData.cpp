/*
 * Stores a chord symbol, and a chord type with its tensions, in two forms: a byte stream of fixed
 * order through write and read, and a keyed tree through saveAttributes and loadAttributes. Stream
 * reads fill temporaries and touch the object only once every value has arrived, so a stream that
 * ends early leaves the old values in place. Text enters the chord's fixed fields through setText,
 * or as raw bytes that are terminated before they are copied in.
 */
#include "score/data/ChordData.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "persistence/attributes/FAttributes.h"

#include <cstring>

namespace lumetra {

namespace {

// strcmp and strncpy must not be given null, so a missing text becomes an empty one before it gets
// there.
const char* orEmpty(const char* text) { return text ? text : ""; }

// A text field always ends within its 16 bytes, whatever was stored.
void terminate(char (&field)[ChordData::kTextSize]) { field[ChordData::kTextSize - 1] = 0; }

} // namespace

ChordData::ChordData() { initDefaults(); }

bool ChordData::initDefaults()
{
    // The constructor relies on this too, so a new chord starts with the root text "C" rather than
    // the empty field its member initialiser gives.
    mask = kDefaultMask;
    type = cross = bass = voice = small = key = 0;
    setText(rootText, "C");
    setText(typeText, "");
    setText(tensionsText, "");
    setText(bassText, "");
    y = 0;
    return true;
}

void ChordData::setText(char (&field)[kTextSize], const char* text)
{
    // Clearing first supplies the final zero, since strncpy is limited to 15 bytes and adds none
    // when the text fills them: of 20 characters the first 15 stay and byte 15 is zero. It also
    // means text must not point into field itself.
    std::memset(field, 0, kTextSize);
    std::strncpy(field, orEmpty(text), kTextSize - 1);
}

bool ChordData::write(FArchive& archive)
{
    FByteStream* s = archive.getStream();
    if (!s || !s->writeInt16(mask))
        return false;
    // The order here is the format: read takes the values back by position, with no keys to tell
    // them apart.
    for (int8_t value : {type, cross, bass, voice, small, key})
        if (!s->writeInt8(value))
            return false;
    // Whole fields go out whatever the text's length, so a record is always 2 + 6 + 4 * 16 + 2 =
    // 74 bytes.
    for (const char* text : {rootText, typeText, tensionsText, bassText})
        if (!s->writeBytes(text, kTextSize))
            return false;
    return s->writeInt16(y);
}

bool ChordData::read(FArchive& archive)
{
    FByteStream* s = archive.getStream();
    ChordData in;
    if (!s || !s->readInt16(in.mask))
        return false;
    for (int8_t* value : {&in.type, &in.cross, &in.bass, &in.voice, &in.small, &in.key})
        if (!s->readInt8(*value))
            return false;
    for (char* text : {in.rootText, in.typeText, in.tensionsText, in.bassText})
        if (!s->readBytes(text, kTextSize))
            return false;
    if (!s->readInt16(in.y))
        return false;
    // The raw bytes may hold no zero at all, and later string calls would then run past the field.
    // The list holds pointers to arrays because terminate needs the array type, not a plain char
    // pointer.
    for (auto* text : {&in.rootText, &in.typeText, &in.tensionsText, &in.bassText})
        terminate(*text);
    mask = in.mask;
    type = in.type;
    cross = in.cross;
    bass = in.bass;
    voice = in.voice;
    small = in.small;
    key = in.key;
    std::memcpy(rootText, in.rootText, kTextSize);
    std::memcpy(typeText, in.typeText, kTextSize);
    std::memcpy(tensionsText, in.tensionsText, kTextSize);
    std::memcpy(bassText, in.bassText, kTextSize);
    y = in.y;
    return true;
}

bool ChordData::saveAttributes(FAttributes& attributes)
{
    attributes.setInt("Mask", mask);
    attributes.setInt("Type Num", type);
    attributes.setInt("Cross", cross);
    attributes.setInt("Bass Num", bass);
    attributes.setInt("Voice", voice);
    attributes.setInt("Small", small);
    attributes.setInt("Key", key);
    attributes.setInt("Y", y);
    attributes.setCString("Root", rootText);
    attributes.setCString("Type", typeText);
    attributes.setCString("Tensions", tensionsText);
    attributes.setCString("Bass", bassText);
    return true;
}

bool ChordData::loadAttributes(FAttributes& attributes)
{
    attributes.getInt16("Mask", mask);
    // "Type" serves twice: as the fallback for the number here and as the text below. A tree with
    // only "Type" set to "7" gives the number 7 and the text "7".
    if (!attributes.getInt8("Type Num", type))
        attributes.getInt8("Type", type);
    attributes.getInt8("Cross", cross);
    if (!attributes.getInt8("Bass Num", bass))
        attributes.getInt8("Bass", bass);
    attributes.getInt8("Voice", voice);
    attributes.getInt8("Small", small);
    attributes.getInt8("Key", key);
    attributes.getInt16("Y", y);
    setText(rootText, attributes.getCString("Root"));
    setText(typeText, attributes.getCString("Type"));
    setText(tensionsText, attributes.getCString("Tensions"));
    setText(bassText, attributes.getCString("Bass"));
    return true;
}

bool ChordTypeString::isEqual(const CmObject* other) const
{
    // A null or unrelated object fails the cast and compares unequal.
    auto* chord = dynamic_cast<const ChordTypeString*>(other);
    return chord && std::strcmp(orEmpty(type.text()), orEmpty(chord->type.text())) == 0 &&
           std::strcmp(orEmpty(tension.text()), orEmpty(chord->tension.text())) == 0;
}

bool ChordTypeString::write(FArchive& archive) { return type.write(archive) && tension.write(archive); }

bool ChordTypeString::read(FArchive& archive)
{
    // Both strings are read before either is assigned, so a failure in the second can't leave a
    // new type beside an old tension.
    CmString inType, inTension;
    if (!inType.read(archive) || !inTension.read(archive))
        return false;
    type = inType;
    tension = inTension;
    return true;
}

bool ChordTypeString::saveAttributes(FAttributes& attributes)
{
    attributes.setCString("type", orEmpty(type.text()));
    attributes.setCString("tension", orEmpty(tension.text()));
    return true;
}

bool ChordTypeString::loadAttributes(FAttributes& attributes)
{
    type = CmString(orEmpty(attributes.getCString("type")));
    tension = CmString(orEmpty(attributes.getCString("tension")));
    return true;
}

void registerChordDataClasses()
{
    registerClass<ChordData>(ScAttrib::classRecord(), &createDefaultInstance<ChordData>);
    registerClass<ChordTypeString>(FShared::classRecord(), &createDefaultInstance<ChordTypeString>);
}

} // namespace lumetra
