/*
 * Copies the bar, staff and line markers of a layout and moves them to and from an archive. The
 * values are stored without names, so each write and its matching read must keep the same order. A
 * read collects everything into locals and assigns only once all checks have passed, so a refused
 * read leaves the marker as it was. Lines own their staff markers but only point at bars: a copied
 * or freshly read line has null bar pointers until the tree relinks them from the bar count.
 */
#include "score/layout/Xmarker.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FByteStream.h"

#include <algorithm>
#include <cmath>

namespace lumetra {

namespace {

// Used for y and indent, which may be negative, so only NaN and infinities are refused.
bool finite(float v) { return std::isfinite(v); }

// A bar's stored x and width lie on a page: from 0 to the reach of the spacing's 16-bit
// widths, which no paper at the finest unit passes. Beyond it the layout is not this
// program's, and reading it on would overflow the spacing.
bool onAPage(float v) { return v >= 0.0f && v <= float(Xmarker::kMaxStoredExtent); }

} // namespace

// The natural width travels with the flags, so a copy marked as measured still has the width that
// the mark vouches for.
Xmarker::Xmarker(const Xmarker& other)
    : CmIDLink(other), start(other.start), length(other.length), barNumber(other.barNumber), width(other.width),
      x(other.x), flags(other.flags), naturalWidth(other.naturalWidth)
{
}

bool Xmarker::write(FArchive& archive)
{
    FByteStream* s = archive.getStream();
    return s && s->writeInt32(start) && s->writeInt32(length) && s->writeInt16(barNumber) && s->writeFloat(x) &&
           s->writeFloat(width) && s->writeInt16(int16_t(flags));
}

bool Xmarker::read(FArchive& archive)
{
    FByteStream* s = archive.getStream();
    int32_t readStart = 0, readLength = 0;
    int16_t number = 0, readFlags = 0;
    float readX = 0.0f, readWidth = 0.0f;
    // NaN fails both comparisons in the range check, so it needs no test of its own; a width of
    // 32767 passes, 32768 or -1 does not.
    if (!s || !s->readInt32(readStart) || !s->readInt32(readLength) || !s->readInt16(number) || !s->readFloat(readX) ||
        !s->readFloat(readWidth) || !s->readInt16(readFlags) || !onAPage(readX) || !onAPage(readWidth))
        return false;
    start = readStart;
    length = readLength;
    barNumber = number;
    x = readX;
    width = readWidth;
    // The casts keep the bit pattern: 0x8000 is written as -32768 and comes back as 0x8000.
    flags = uint16_t(readFlags);
    return true;
}

bool Ymarker::write(FArchive& archive)
{
    FByteStream* s = archive.getStream();
    return s && s->writeFloat(y) && s->writeInt16(int16_t(flags));
}

// Leaves staffIndex and owner alone; the line's read sets the owner afterwards.
bool Ymarker::read(FArchive& archive)
{
    FByteStream* s = archive.getStream();
    float readY = 0.0f;
    int16_t readFlags = 0;
    if (!s || !s->readFloat(readY) || !s->readInt16(readFlags) || !finite(readY))
        return false;
    y = readY;
    flags = uint16_t(readFlags);
    return true;
}

int32_t Ymarker::compare(const CmObject* other) const
{
    // A null or an object of another type fails the cast and falls to the base order.
    if (const auto* marker = dynamic_cast<const Ymarker*>(other))
        return staffIndex < marker->staffIndex ? -1 : staffIndex > marker->staffIndex ? 1 : 0;
    return CmIDLink::compare(other);
}

GrandStaff::GrandStaff() { staves.setOwnershipMode(CmContainer::kModeOwned); }

GrandStaff::GrandStaff(const GrandStaff& other)
    : CmIDLink(other), start(other.start), length(other.length), indent(other.indent), barCount(other.barCount),
      y(other.y), flags(other.flags)
{
    staves.setOwnershipMode(CmContainer::kModeOwned);
    for (Ymarker* m = other.firstStaffMarker(); m; m = m->following()) {
        auto* copy = new Ymarker(*m);
        // The marker's default copy still points at the source line.
        copy->owner = this;
        staves.addLast(copy);
    }
}

GrandStaff::~GrandStaff() = default;

bool GrandStaff::write(FArchive& archive)
{
    FByteStream* s = archive.getStream();
    if (!s || !s->writeInt32(start) || !s->writeInt32(length) || !s->writeFloat(y) || !s->writeFloat(indent) ||
        !s->writeInt16(int16_t(flags)) || !s->writeInt8(int8_t(std::clamp(barCount, 0, kMaxStoredBarCount))) ||
        !staves.writeElements(archive))
        return false;
    // A line without bars stores empty bars, which read back as a failed line.
    Xmarker none;
    return archive.writeObject(firstBar ? firstBar : &none, false) && archive.writeObject(lastBar ? lastBar : &none, false);
}

bool GrandStaff::read(FArchive& archive)
{
    FByteStream* s = archive.getStream();
    int32_t readStart = 0, readLength = 0;
    float readY = 0.0f, readIndent = 0.0f;
    int16_t readFlags = 0;
    int8_t count = 0;
    if (!s || !s->readInt32(readStart) || !s->readInt32(readLength) || !s->readFloat(readY) ||
        !s->readFloat(readIndent) || !s->readInt16(readFlags) || !s->readInt8(count) || !finite(readY) ||
        !finite(readIndent) || count < 0)
        return false;
    // Read into a temporary list, so the current staves survive a refusal further down.
    CmIDLinkedList read;
    if (!read.readElements(archive) || read.getOwnershipMode() != CmContainer::kModeOwned)
        return false;
    // Checking each element here is what makes the static_cast below valid.
    for (CmIDLink* link = read.getFirst(); link; link = link->getNext())
        if (!link->isA("Ymarker"))
            return false;
    // The stored first and last bar: objects of their own, which the tree's relink by
    // counts replaces with members of its bar list.
    for (int i = 0; i < 2; ++i) {
        CmObject* bar = archive.readObject("Xmarker", false);
        if (!bar)
            return false;
        bar->release();
    }
    // Nothing from here on can refuse the data, so the old staves may go.
    staves.removeAll();
    staves.setOwnershipMode(CmContainer::kModeOwned);
    while (CmIDLink* link = read.removeFirst()) {
        auto* marker = static_cast<Ymarker*>(link);
        marker->owner = this;
        staves.addLast(marker);
    }
    start = readStart;
    length = readLength;
    y = readY;
    indent = readIndent;
    flags = uint16_t(readFlags);
    barCount = count;
    firstBar = lastBar = nullptr;
    return true;
}

void registerLayoutMarkerClasses()
{
    // The factory needs a default constructor in each marker class.
    registerClass<Xmarker>(CmIDLink::classRecord(), &createDefaultInstance<Xmarker>);
    registerClass<Ymarker>(CmIDLink::classRecord(), &createDefaultInstance<Ymarker>);
    registerClass<GrandStaff>(CmIDLink::classRecord(), &createDefaultInstance<GrandStaff>);
}

} // namespace lumetra
