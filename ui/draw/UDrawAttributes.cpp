/*
 * Stores and restores pens and brushes as fixed sequences of values, and manages the brush's
 * reference to its pattern bitmap. Each read() collects the values in locals and assigns them only
 * once all have arrived, in the order that write() puts them. All changes of the bitmap go through
 * setBitmapPattern(), which keeps its reference count balanced.
 */
#include "ui/draw/UDrawAttributes.h"

#include "ui/draw/DrawArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "persistence/attributes/FAttributes.h"

namespace lumetra {

// --- UPen -----------------------------------------------------------------------------------

bool UPen::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    UColor c;
    int16_t m = 0, p = 0;
    int32_t w = 0;
    float a = 0;
    bool f = false;
    if (!stream || !c.read(archive) || !stream->readInt16(m) || !stream->readInt16(p) || !stream->readInt32(w) ||
        !stream->readFloat(a) || !stream->readBool(f))
        return false;
    color = c;
    mode = uint16_t(m);
    pattern = uint16_t(p);
    width = w;
    alpha = a;
    flag = f;
    // The pen has already changed here, so false from this check doesn't mean that the old values
    // were kept.
    return archiveIsClear(archive);
}

bool UPen::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    // The chain stops at the first failure, and what was written before it stays in the stream.
    // Mode and pattern travel as signed values: 40000 is written as -25536 and the cast in read()
    // restores 40000.
    return stream && color.write(archive) && stream->writeInt16(int16_t(mode)) &&
           stream->writeInt16(int16_t(pattern)) && stream->writeInt32(width) && stream->writeFloat(alpha) &&
           stream->writeBool(flag) && archiveIsClear(archive);
}

// --- UBrush ---------------------------------------------------------------------------------

UBrush::UBrush(CmObject* bitmap) : color(UColor::kBlack) { setBitmapPattern(bitmap); }

UBrush::UBrush(const UBrush& other) : CmObject(other), mode(other.mode), pattern(other.pattern), color(other.color)
{
    // The member is still null from its initialiser, so this only retains the shared bitmap and
    // releases nothing.
    setBitmapPattern(other.bitmapPattern_);
}

UBrush& UBrush::operator=(const UBrush& other)
{
    color = other.color;
    mode = other.mode;
    pattern = other.pattern;
    alpha = other.alpha;
    // Assigning a brush to itself works, because the bitmap is retained before it is released.
    setBitmapPattern(other.bitmapPattern_);
    return *this;
}

UBrush::~UBrush() { setBitmapPattern(nullptr); }

void UBrush::setBitmapPattern(CmObject* bitmap)
{
    // Retained before the old one goes, so that setting the same bitmap again keeps it.
    if (bitmap)
        bitmap->retain();
    if (bitmapPattern_)
        bitmapPattern_->release();
    bitmapPattern_ = bitmap;
}

bool UBrush::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    UColor c;
    int16_t m = 0, p = 0;
    float a = 0;
    if (!stream || !c.read(archive) || !stream->readInt16(m) || !stream->readInt16(p) || !stream->readFloat(a))
        return false;
    // The pattern bitmap isn't part of the stream, so a brush keeps the one it had.
    color = c;
    mode = uint16_t(m);
    pattern = uint16_t(p);
    alpha = a;
    return archiveIsClear(archive);
}

bool UBrush::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    return stream && color.write(archive) && stream->writeInt16(int16_t(mode)) &&
           stream->writeInt16(int16_t(pattern)) && stream->writeFloat(alpha) && archiveIsClear(archive);
}

bool UBrush::saveAttributes(FAttributes& attributes)
{
    // Stops at the first attribute that can't be stored; those before it remain.
    return attributes.storeMember("Color", &color) && attributes.setInt("Mode", mode) &&
           attributes.setInt("Pattern", pattern) && attributes.setFloat("Alpha", alpha);
}

bool UBrush::loadAttributes(FAttributes& attributes)
{
    // What is missing keeps its value, as for the colour itself.
    attributes.restoreMember("Color", &color);
    attributes.getUInt16("Mode", mode);
    attributes.getUInt16("Pattern", pattern);
    attributes.getFloat("Alpha", alpha);
    // Succeeds even when none of the four was found, so a partial set of attributes is enough.
    return true;
}

void registerDrawAttributeClasses()
{
    registerClass<UPen>(CmObject::classRecord(), &createDefaultInstance<UPen>);
    registerClass<UBrush>(CmObject::classRecord(), &createDefaultInstance<UBrush>);
}

} // namespace lumetra
