/*
 * Converts mark offsets between page units and units of a sixteenth of the staff size, and keeps
 * score records in a collection held in an event's attribute list. Records enter an event through
 * scoreAttributesOf, which finds or makes that collection, and are looked up with findByKind.
 * Offsets, records and collection each have a binary form over the archive's stream, and records
 * and collection a keyed form over FAttributes. Lengths and counts read from a stream are checked
 * before they size a buffer or drive a loop.
 */
#include "score/data/ScAttrib.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/text/CmStr.h"
#include "model/MStoredBounds.h"
#include "persistence/attributes/FAttributes.h"

namespace lumetra {

// --- ScCoord ---------------------------------------------------------------------------------

void ScCoord::set(float newX, int16_t newFlags, float newY)
{
    x = newX;
    flags = newFlags;
    y = newY;
}

float ScCoord::scaleToAbsolute(float value, int16_t size)
{
    if (size == kUnitSize)
        return value;
    // At size 24 a relative 8 becomes 8 × 24 / 16 = 12, and scaleToRelative turns 12 back into 16
    // × 12 / 24 = 8.
    return float(value * float(size)) * (1.0f / float(kUnitSize));
}

float ScCoord::scaleToRelative(float value, int16_t size)
{
    // A staff without a size has no relative measure: the value stays as it is rather
    // than becoming infinite.
    if (size == kUnitSize || size == 0)
        return value;
    return float(double(kUnitSize) * double(value) / double(size));
}

void ScCoord::copyScaled(const ScCoord& from, int16_t size, bool toRel)
{
    *this = from;
    if (toRel)
        toRelative(size);
    else
        toAbsolute(size);
}

void ScCoord::toAbsolute(int16_t size)
{
    x = scaleToAbsolute(x, size);
    y = scaleToAbsolute(y, size);
}

void ScCoord::toRelative(int16_t size)
{
    x = scaleToRelative(x, size);
    y = scaleToRelative(y, size);
}

void ScCoord::setRelative(float absX, int16_t size, float absY)
{
    x = scaleToRelative(absX, size);
    y = scaleToRelative(absY, size);
}

void ScCoord::setRelativeX(int16_t size, float absX) { x = scaleToRelative(absX, size); }

void ScCoord::setRelativeY(int16_t size, float absY) { y = scaleToRelative(absY, size); }

void ScCoord::offsetAbsolute(float dx, int16_t size, float dy)
{
    // The move is given in page units, so the stored offset must be converted before the addition.
    // At size 32 a relative 8 is 16 on the page, a dx of 4 makes it 20, and 10 is stored. The
    // flags stay as they were; clearing kAutoVertical is left to the caller.
    toAbsolute(size);
    x += dx;
    y += dy;
    toRelative(size);
}

bool ScCoord::write(FByteStream& stream) const
{
    return stream.writeFloat(x) && stream.writeFloat(y) && stream.writeInt16(flags);
}

bool ScCoord::read(FByteStream& stream)
{
    // Reading into a local leaves this offset unchanged when the stream ends midway.
    ScCoord in;
    if (!stream.readFloat(in.x) || !stream.readFloat(in.y) || !stream.readInt16(in.flags))
        return false;
    *this = in;
    return true;
}

// --- ScCoordAttrib ---------------------------------------------------------------------------

ScCoordAttrib::ScCoordAttrib(float x, int16_t flags, int8_t glyphSize, uint8_t glyphCode, float y)
    : glyph(glyphCode), size(glyphSize)
{
    coord.set(x, flags, y);
}

bool ScCoordAttrib::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    // Twelve bytes: two floats, the flags, then size before glyph, the reverse of their order in
    // the class. read has to follow the same sequence.
    return stream && coord.write(*stream) && stream->writeInt8(size) && stream->writeUInt8(glyph);
}

bool ScCoordAttrib::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    ScCoord in;
    int8_t inSize = 0;
    uint8_t inGlyph = 0;
    if (!stream || !in.read(*stream) || !stream->readInt8(inSize) || !stream->readUInt8(inGlyph))
        return false;
    coord = in;
    size = inSize;
    glyph = inGlyph;
    return true;
}

bool ScCoordAttrib::saveAttributes(FAttributes& attributes)
{
    attributes.setFloat("x", coord.x);
    attributes.setFloat("y", coord.y);
    attributes.setInt("Flags", coord.flags);
    attributes.setInt("Size", size);
    attributes.setInt("Glyph", glyph);
    return true;
}

bool ScCoordAttrib::loadAttributes(FAttributes& attributes)
{
    attributes.getFloat("x", coord.x);
    attributes.getFloat("y", coord.y);
    attributes.getInt16("Flags", coord.flags);
    attributes.getInt8("Size", size);
    attributes.getUInt8("Glyph", glyph);
    return true;
}

// --- CmAttribCollection ----------------------------------------------------------------------

CmAttribCollection::CmAttribCollection() : CmArray(kCapacity, kGrowthStep) { setOwnershipMode(kModeShared); }

ScAttrib* CmAttribCollection::findByKind(int16_t kind) const
{
    for (int32_t i = 0; i < getCount(); ++i) {
        auto* record = static_cast<ScAttrib*>(at(i));
        if (kind < 0 || record->getKind() == kind)
            return record;
    }
    return nullptr;
}

bool CmAttribCollection::add(CmObject* element)
{
    // findByKind casts the elements without a check and relies on this test.
    return element && element->isA("ScAttrib") && CmArray::add(element);
}

bool CmAttribCollection::write(FArchive& archive) { return CmArray::write(archive); }

bool CmAttribCollection::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    int32_t step = 0;
    int16_t mode = 0;
    int32_t count = 0;
    if (!stream || !stream->readLong(step) || !stream->readInt16(mode) || !stream->readInt32(count))
        return false;
    // The collection shares its records whatever a file says; a count it could never hold,
    // or more records than the bytes left could carry, is damage.
    const int64_t left = remainingBytes(stream);
    // Step and mode are checked but not applied. With 10 bytes left a count of 11 is refused; a
    // negative `left` switches that test off, and kMaxStoredRecords alone bounds the count.
    if (step < 0 || step > kMaxStoredGrowthStep || mode < kModeNone || mode > kModeShared || count < 0 ||
        count > kMaxStoredRecords || (left >= 0 && count > left))
        return false;
    // The old records go only once the header has passed. A failure in the loop leaves the
    // collection with the records read up to then.
    removeAll();
    for (int32_t i = 0; i < count; ++i) {
        CmObject* element = archive.readObject("ScAttrib", true);
        if (!element)
            return false;
        if (!element->isA("ScAttrib")) {
            element->release();
            return false;
        }
        // The collection takes its own reference; the archive keeps the one it remembers.
        const bool added = add(element);
        element->release();
        if (!added)
            return false;
    }
    return archive.getError() == kArchiveNoError;
}

bool CmAttribCollection::saveAttributes(FAttributes& attributes)
{
    for (int32_t i = 0; i < getCount(); ++i)
        attributes.appendObject("Records", at(i));
    return true;
}

bool CmAttribCollection::loadAttributes(FAttributes& attributes)
{
    CmObject* member = attributes.getObject("Records");
    // The value's type decides who gives up a reference: an object taken from a CmLinkedList is
    // released after the add, so that only the collection's own reference remains, while one from
    // another kind of value is not released here.
    const bool handsOver = member && member->isA("CmLinkedList");
    removeAll();
    while (CmObject* object = attributes.getNextObject("Records", "ScAttrib")) {
        add(object);
        if (handsOver)
            object->release();
    }
    return true;
}

// --- Access ----------------------------------------------------------------------------------

CmAttribCollection* scoreAttributesOf(MEvent* event, bool make)
{
    if (!event)
        return nullptr;
    CmObject* held = event->getAttributes().getObject(CmAttribCollection::kAttributeId, "CmAttribCollection");
    if (held || !make)
        return static_cast<CmAttribCollection*>(held);
    auto* collection = new CmAttribCollection();
    // Stored as owned, the new collection passes to the list, so no release follows here.
    event->getAttributes().setObject(CmAttribCollection::kAttributeId, collection, CmContainer::kModeOwned);
    return collection;
}

ScAttrib* getScoreAttributes(const MEvent* event, int16_t kind)
{
    CmObject* held =
        event ? event->getAttributes().getObject(CmAttribCollection::kAttributeId, "CmAttribCollection") : nullptr;
    return held ? static_cast<CmAttribCollection*>(held)->findByKind(kind) : nullptr;
}

void setScoreAttributes(MEvent* event, ScAttrib* record)
{
    // Testing the record first keeps a null one from leaving an empty collection on the event.
    if (record)
        if (CmAttribCollection* collection = scoreAttributesOf(event, true))
            collection->add(record);
}

bool readBoundedText(FArchive& archive, CmStr& text)
{
    FByteStream* stream = archive.getStream();
    const int64_t left = remainingBytes(stream);
    int32_t length = 0;
    // `left` was taken before the length was read, so the length's own four bytes are subtracted:
    // with 10 bytes left, 6 passes and 7 is refused.
    if (!stream || !stream->readLong(length) || length < 0 || length > CmStr::kMaxStoredLength ||
        (left >= 0 && length > left - 4))
        return false;
    if (length == 0) {
        text = CmStr();
        return true;
    }
    std::string bytes(size_t(length), '\0');
    if (!stream->readBytes(bytes.data(), length))
        return false;
    // The stored length counts the closing zero, so a text of three characters has length 4.
    // Forcing the last byte to zero ends the text whatever the stream held there; an earlier zero
    // cuts it short.
    bytes.back() = '\0';
    text = CmStr(bytes.c_str());
    return true;
}


void registerScoreAttribClasses()
{
    // ScAttrib is abstract because of getKind, so it is registered without a creator.
    registerClass<ScAttrib>(FShared::classRecord(), nullptr);
    registerClass<ScCoordAttrib>(ScAttrib::classRecord(), &createDefaultInstance<ScCoordAttrib>);
    registerClass<CmAttribCollection>(CmArray::classRecord(), &createDefaultInstance<CmAttribCollection>);
}

} // namespace lumetra
