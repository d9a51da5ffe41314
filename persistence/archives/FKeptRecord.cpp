/*
 * Stores an object record of an unknown class as opaque bytes, together with the position and
 * class definitions needed to interpret them later, and loads it back. write and read must keep
 * the same field order, since nothing in the stored form labels a field. read fills local
 * variables and checks counts, positions and lengths as it goes, then moves them into the members
 * at the very end, so a failed read leaves the record as it was.
 */
#include "persistence/archives/FKeptRecord.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "persistence/archives/ArchiveSupport.h"
#include "persistence/streams/FStream.h"

#include <string>
#include <utility>

namespace lumetra {

namespace {
// Bytes left in the archive's stream, or -1 when it cannot tell.
int64_t bytesLeft(FArchive& archive)
{
    // Measuring needs the seek and tell of an FStream; any other stream gives -1, and read then
    // skips its size checks. The seek back must land exactly where it began, or the next field
    // would be read from the wrong place.
    auto* stream = dynamic_cast<FStream*>(archive.getStream());
    if (!stream)
        return -1;
    const int64_t here = stream->tell();
    const int64_t end = stream->seek(0, kSeekFromEnd);
    if (here < 0 || end < here || stream->seek(here, kSeekFromStart) != here)
        return -1;
    return end - here;
}

bool readName(FByteStream& stream, std::string& name)
{
    std::vector<char> text;
    if (!archive_support::readClassName(stream, text))
        return false;
    name = text.data();
    return true;
}
} // namespace

FKeptRecord::FKeptRecord(std::string className, int32_t origin, std::vector<Definition> definitions,
                         std::vector<uint8_t> bytes)
    : className_(std::move(className)), origin_(origin), definitions_(std::move(definitions)), bytes_(std::move(bytes))
{
}

bool FKeptRecord::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!stream || !stream->writeCString(className_.c_str()) || !stream->writeInt32(origin_) ||
        !stream->writeInt32(int32_t(definitions_.size())))
        return false;
    for (const Definition& d : definitions_)
        if (!stream->writeInt32(d.position) || !stream->writeCString(d.name.c_str()) || !stream->writeInt16(d.version))
            return false;
    return stream->writeUInt32(uint32_t(bytes_.size())) && stream->writeBytes(bytes_.data(), int64_t(bytes_.size()));
}

bool FKeptRecord::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    int32_t origin = 0;
    int32_t count = 0;
    std::string className;
    if (!stream || !readName(*stream, className) || !stream->readInt32(origin) || !stream->readInt32(count))
        return false;
    if (origin < 0) {
        archive.noteFailure("the kept record's position " + std::to_string(origin) + " is negative");
        return false;
    }
    // A definition takes at least 10 bytes: position, name length, one byte, version.
    const int64_t left = bytesLeft(archive);
    // Checked before the resize, so that a damaged count cannot cause a huge allocation. With 100
    // bytes left, 10 definitions pass and 11 are refused.
    if (count < 0 || count > kMaxDefinitions || (left >= 0 && int64_t(count) * 10 > left)) {
        archive.noteFailure("the kept record's definition count " + std::to_string(count) + " is out of range");
        return false;
    }
    std::vector<Definition> definitions;
    definitions.resize(size_t(count));
    int32_t previous = -1;
    for (Definition& d : definitions) {
        if (!stream->readInt32(d.position) || !readName(*stream, d.name) || !stream->readInt16(d.version))
            return false;
        // Starting from -1 refuses negative positions, and the strict comparison refuses
        // duplicates: with origin 50, the positions 0, 20, 20 fail at the third. An origin of 0
        // leaves room for no definition at all.
        if (d.position <= previous || d.position >= origin) {
            archive.noteFailure("the kept record's definitions are not in order before it");
            return false;
        }
        previous = d.position;
    }
    uint32_t length = 0;
    if (!stream->readUInt32(length))
        return false;
    const int64_t after = bytesLeft(archive);
    // A whole record has at least its class header, so a length of 0 means damage. A length equal
    // to what is left passes.
    if (length == 0 || (after >= 0 && int64_t(length) > after)) {
        archive.noteFailure("the kept record's length " + std::to_string(length) + " does not fit");
        return false;
    }
    std::vector<uint8_t> bytes(length);
    if (!stream->readBytes(bytes.data(), int64_t(length)))
        return false;
    className_ = std::move(className);
    origin_ = origin;
    definitions_ = std::move(definitions);
    bytes_ = std::move(bytes);
    return true;
}

void registerKeptRecordClasses()
{
    registerClass<FKeptRecord>(FShared::classRecord(), &createDefaultInstance<FKeptRecord>);
}

} // namespace lumetra
