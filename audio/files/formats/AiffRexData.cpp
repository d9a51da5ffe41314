/*
 * Carries a loop's tempo, tick unit and slices to and from an archive. The write and read methods
 * go through the same fields in the same order, so a change to one needs the same change in the
 * other. Reading rebuilds the list through addSlice, and the factory registered at the end makes
 * an empty object for it to fill.
 */
#include "audio/files/formats/AiffRexData.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"

namespace lumetra {

namespace {
// A stored count is believed only as far as the stream could hold its slices.
constexpr int32_t kMaxSlices = 1 << 20;
} // namespace

AiffRexData::AiffRexData(int32_t capacity)
{
    // The capacity is only a hint: zero or less reserves nothing, and 5000000 is cut to 1048576.
    if (capacity > 0)
        slices.reserve(size_t(std::min(capacity, kMaxSlices)));
}

void AiffRexData::addSlice(const Slice& slice)
{
    // Grows by ten slices at a time.
    if (slices.size() == slices.capacity())
        slices.reserve(slices.size() + 10);
    slices.push_back(slice);
}

bool AiffRexData::equals(const AiffRexData& other) const
{
    // Equal sizes must be settled first, because the loop below indexes both lists with one
    // counter.
    if (tempo != other.tempo || ticksPerQuarter != other.ticksPerQuarter || slices.size() != other.slices.size())
        return false;
    for (size_t i = 0; i < slices.size(); ++i) {
        const Slice& a = slices[i];
        const Slice& b = other.slices[i];
        if (a.start != b.start || a.length != b.length || a.position != b.position)
            return false;
    }
    return true;
}

bool AiffRexData::write(FArchive& archive)
{
    FByteStream& stream = *archive.getStream();
    bool ok = stream.writeDouble(tempo) && stream.writeInt32(ticksPerQuarter) && stream.writeInt32(getSliceCount());
    // After a failed write ok stays false, so the remaining slices write nothing.
    for (const Slice& slice : slices)
        ok = ok && stream.writeInt32(int32_t(slice.start)) && stream.writeInt32(int32_t(slice.length)) &&
             stream.writeDouble(slice.position);
    return ok;
}

bool AiffRexData::read(FArchive& archive)
{
    FByteStream& stream = *archive.getStream();
    int32_t count = 0;
    slices.clear();
    // Tempo and tick unit are read straight into the members, so a refused count leaves them
    // replaced and the list empty.
    if (!stream.readDouble(tempo) || !stream.readInt32(ticksPerQuarter) || !stream.readInt32(count) || count < 0 ||
        count > kMaxSlices)
        return false;
    for (int32_t i = 0; i < count; ++i) {
        int32_t start = 0, length = 0;
        double position = 0.0;
        if (!stream.readInt32(start) || !stream.readInt32(length) || !stream.readDouble(position))
            return false;
        // The casts undo those in write: a start of 4294967295 is stored as -1 and comes back
        // unchanged.
        addSlice({uint32_t(start), uint32_t(length), position});
    }
    return archive.getError() == kArchiveNoError;
}

namespace {
CmObject* createAiffRexData() { return new AiffRexData(0); }
} // namespace

void registerAiffRexDataClasses() { registerClass<AiffRexData>(CmObject::classRecord(), &createAiffRexData); }

} // namespace lumetra
