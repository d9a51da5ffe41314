/*
 * Writes and reads a RIFF container of named roots, and can check a written one against a log. For
 * writing, addRoot and addRawRoot queue the roots, then write sends each out as a ROOT and an ARCH
 * chunk through FRiffChunkIO, filling in lengths once the data is out. Reading has two stages:
 * read walks the chunk list and notes where each root's archive begins, and restoreRoot or
 * readRootBytes later seeks there on demand. Both loaders refuse to work unless chunkIO_ is set,
 * which a successful read leaves behind and write clears. The chunk helper and the file share one
 * stream position, so the order of calls matters.
 */
#include "persistence/archives/FRiffFile.h"

#include "foundation/object/ByteOrder.h"
#include "foundation/object/CmObject.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FClassRegistry.h"
#include "persistence/archives/ArchiveSupport.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FStream.h"

#include <algorithm>
#include <cstring>

namespace lumetra {

namespace {
// Kept as int32_t, the type the stream calls exchange, so a tag just read compares directly with
// these.
constexpr int32_t kRiffTag = int32_t(fourcc("RIFF"));
constexpr int32_t kRootTag = int32_t(fourcc("ROOT"));
constexpr int32_t kArchTag = int32_t(fourcc("ARCH"));
// Tag, length and form type, four bytes each; the stored container length leaves these out.
constexpr int32_t kHeaderSize = 12;
// Tag and length; a chunk's stored length counts only the body after them.
constexpr int32_t kChunkHeaderSize = 8;
} // namespace

// write passes length 0 here because the total is known only after the last chunk; finish fills it
// in.
bool FRiffChunkIO::writeHeader(int32_t formType, int32_t length)
{
    stream_->rewind();
    return stream_->writeInt32(kRiffTag) && stream_->writeInt32(length) && stream_->writeInt32(formType);
}

// Needs the stream at the end of the last chunk, since the length comes from the current position:
// an end at 142 gives 142 - 12 = 130, written over bytes 4 to 7.
bool FRiffChunkIO::finish()
{
    const int64_t length = stream_->tell() - kHeaderSize;
    if (length < 0 || length > INT32_MAX)
        return false;
    stream_->rewind();
    stream_->seek(4, 1);
    return stream_->writeInt32(int32_t(length));
}

// Remembers the chunk's start for endChunk. There is one such slot, so chunks cannot nest: one
// must end before the next begins.
bool FRiffChunkIO::beginChunk(int32_t tag, int32_t length)
{
    chunkStart_ = stream_->tell();
    return chunkStart_ >= 0 && stream_->writeInt32(tag) && stream_->writeInt32(length);
}

// Measures the body from the current position. A chunk begun at 34 with the stream now at 142 has
// 142 - 34 - 8 = 100 bytes; going back 104 lands on its length field at 38, and after the four
// bytes written there, 100 forward returns to 142.
bool FRiffChunkIO::endChunk()
{
    const int64_t length = stream_->tell() - chunkStart_ - kChunkHeaderSize;
    // The length field is a signed 32-bit number, so a larger body cannot be recorded and fails
    // the write.
    if (length < 0 || length > INT32_MAX)
        return false;
    stream_->seek(-(length + 4), 1);
    const bool ok = stream_->writeInt32(int32_t(length));
    stream_->seek(length, 1);
    return ok;
}

bool FRiffChunkIO::readHeader(int32_t& length, int32_t& formType)
{
    // Cleared first because read computes the container's end from length even when the header is
    // refused.
    length = formType = 0;
    stream_->rewind();
    int32_t tag;
    if (!stream_->readInt32(tag) || tag != kRiffTag)
        return false;
    return stream_->readInt32(length) && stream_->readInt32(formType);
}

bool FRiffChunkIO::readChunkHeader(int32_t& tag, int32_t& length)
{
    if (stream_->readInt32(tag) && stream_->readInt32(length))
        return true;
    // A header cut in half must not leave a valid tag beside a missing length.
    tag = length = 0;
    return false;
}

int64_t FRiffChunkIO::seek(int64_t offset, int32_t mode) { return stream_->seek(offset, mode); }

namespace {
// n characters into text, read in pieces that grow with what arrives, so that a damaged
// length costs no more memory than the stream holds; false on a short read.
bool readCharacters(FStream& stream, int32_t n, std::string& text)
{
    constexpr int64_t kFirstPiece = 1 << 16;
    text.clear();
    int64_t got = 0;
    while (got < n) {
        // Each piece is at most as long as what has already arrived, with a floor of 65536. For n
        // = 200000 the pieces are 65536, 65536 and 68928; a stream that ends early stops the
        // growth there.
        const int64_t piece = std::min<int64_t>(n - got, std::max(got, kFirstPiece));
        text.resize(size_t(got + piece));
        if (stream.read(text.data() + got, piece) != piece)
            return false;
        got += piece;
    }
    // Names end at their first zero byte, as their stored texts would.
    text.resize(std::strlen(text.c_str()));
    return true;
}
} // namespace

FRiffFile::FRiffFile(FStream* stream) : stream_(stream) {}

FRiffFile::~FRiffFile() = default;

void FRiffFile::addRoot(const char* name, CmObject* object, const FClassFilter* filter)
{
    FRiffRoot root;
    root.name = name ? name : "";
    // The class name is taken now and stored in the ROOT chunk; restoreRoot hands it to the
    // archive as the expected class. A null object gets an empty one.
    root.className = object ? object->getClassName() : "";
    root.object = object;
    root.filter = filter;
    roots_.push_back(std::move(root));
}

void FRiffFile::addRawRoot(const char* name, const char* className, const std::vector<uint8_t>* bytes)
{
    FRiffRoot root;
    root.name = name ? name : "";
    root.className = className ? className : "";
    // Setting bytes is what makes write copy the data instead of archiving an object. No records
    // are logged for such a root, so checkWritten compares just its names and chunk lengths.
    root.bytes = bytes;
    roots_.push_back(std::move(root));
}

bool FRiffFile::write(int32_t formType, FRiffWriteLog* log)
{
    failure_.clear();
    if (!stream_)
        return false;
    if (log)
        *log = FRiffWriteLog{};
    chunkIO_ = std::make_unique<FRiffChunkIO>(stream_);
    bool ok = chunkIO_->writeHeader(formType, 0);
    for (const FRiffRoot& root : roots_) {
        if (!ok)
            break;
        ok = chunkIO_->beginChunk(kRootTag, 0) && stream_->writeInt32(int32_t(root.name.size())) &&
             stream_->writeBytes(root.name.data(), int64_t(root.name.size())) &&
             stream_->writeInt32(int32_t(root.className.size())) &&
             stream_->writeBytes(root.className.data(), int64_t(root.className.size())) &&
             chunkIO_->endChunk();
        // Taken after the ROOT chunk is closed, so this is the position of the ARCH header, the
        // same place read will later find as the root's position.
        const int64_t archAt = stream_->tell();
        ok = ok && chunkIO_->beginChunk(kArchTag, 0);
        if (!ok)
            break;
        FRiffWriteLog::Root* logged = nullptr;
        if (log) {
            log->roots.push_back({root.name, root.className, archAt, 0, root.filter, {}});
            // The pointer stays good for this pass only: the next push_back may move the roots,
            // and by then the archive using the record list is gone.
            logged = &log->roots.back();
        }
        if (root.bytes) {
            ok = root.bytes->empty() || stream_->writeBytes(root.bytes->data(), int64_t(root.bytes->size()));
        } else {
            FBinaryArchive archive(stream_, true);
            archive.setClassFilter(root.filter);
            if (logged)
                archive.setWrittenLog(&logged->records);
            ok = archive.writeObject(root.object, true);
            // The archive's reason is copied out here because the archive ends with this block.
            if (!ok && failure_.empty())
                failure_ = archive.getFailure();
        }
        if (logged)
            logged->archLength = stream_->tell() - archAt - kChunkHeaderSize;
        // endChunk comes first in the expression so that the length is patched even when the body
        // failed; finish below is called the same way.
        ok = chunkIO_->endChunk() && ok;
    }
    if (log)
        log->length = stream_->tell() - kHeaderSize;
    ok = chunkIO_->finish() && ok;
    chunkIO_.reset();
    return ok;
}

namespace {
// The class header of one logged record at the stream's place: base and class definitions
// or a reference to one made before, then the body size. defined holds the positions of
// the definitions met so far, ascending.
bool checkRecordHeader(FStream& stream, int64_t archStart, const FBinaryArchive::WrittenRecord& record,
                       const FClassFilter* filter, std::vector<int32_t>& defined, std::string& className)
{
    // Record positions count from the start of the ARCH data, and so do class references, hence
    // the archStart added here and subtracted below.
    if (stream.seek(archStart + record.at, 0) != archStart + record.at)
        return false;
    int32_t tag;
    int64_t tagAt = record.at;
    std::vector<char> name;
    int16_t version;
    if (!stream.readInt32(tag))
        return false;
    // Base class definitions may precede the record's own class. Each position is kept, since a
    // later reference may point at any of them, but the filter is not applied to bases.
    while (tag == FBinaryArchive::kBaseDefinitionTag) {
        if (!archive_support::readClassName(stream, name) || !stream.readInt16(version))
            return false;
        defined.push_back(int32_t(tagAt));
        tagAt = stream.tell() - archStart;
        if (!stream.readInt32(tag))
            return false;
    }
    if (tag == FBinaryArchive::kClassDefinitionTag) {
        if (!archive_support::readClassName(stream, name) || !stream.readInt16(version))
            return false;
        // Set before the class is judged, so that the caller can name a refused class in its
        // message. For a reference it stays empty.
        className = name.data();
        const FClass* known = FClassRegistry::getRegistry().findClass(name.data());
        if (!known || (filter && !record.classOnly && !filter->allows(*known)))
            return false;
        defined.push_back(int32_t(tagAt));
    } else if (tag < 0 && (uint32_t(tag) & FBinaryArchive::kClassReferenceBit)) {
        const int32_t q = int32_t(uint32_t(tag) & ~FBinaryArchive::kClassReferenceBit);
        // A reference points back at a definition this check met: its class was checked there.
        if (!std::binary_search(defined.begin(), defined.end(), q))
            return false;
    } else {
        return false;
    }
    uint32_t size;
    return stream.readUInt32(size) && size == record.size;
}
} // namespace

bool FRiffFile::checkWritten(FStream& stream, int32_t formType, const FRiffWriteLog& log, std::string& why)
{
    why.clear();
    FRiffChunkIO chunks(&stream);
    int32_t length, storedForm;
    if (!chunks.readHeader(length, storedForm)) {
        why = "it has no container header";
        return false;
    }
    if (storedForm != formType) {
        why = "it is a container of another kind";
        return false;
    }
    // The length must match both the log and the real end of the stream, which catches missing
    // bytes as well as trailing ones.
    const int64_t end = stream.seek(0, 2);
    if (length != log.length || end != kHeaderSize + log.length) {
        why = "its list of stored parts is damaged or cut short";
        return false;
    }
    int64_t at = kHeaderSize;
    for (const FRiffWriteLog::Root& root : log.roots) {
        int32_t tag, chunkLength;
        std::string name, className;
        // Two four-byte counts plus the texts: name "Mix" with class "Doc" gives 8 + 3 + 3 = 14.
        const int64_t rootLength = 8 + int64_t(root.name.size()) + int64_t(root.className.size());
        bool ok = stream.seek(at, 0) == at && chunks.readChunkHeader(tag, chunkLength) && tag == kRootTag &&
                  chunkLength == rootLength;
        int32_t n = 0, m = 0;
        // Each count is compared with the logged size before its text is read, so a damaged count
        // never drives a read.
        ok = ok && stream.readInt32(n) && n == int32_t(root.name.size()) && readCharacters(stream, n, name) &&
             name == root.name && stream.readInt32(m) && m == int32_t(root.className.size()) &&
             readCharacters(stream, m, className) && className == root.className;
        ok = ok && stream.tell() == root.archAt && chunks.readChunkHeader(tag, chunkLength) && tag == kArchTag &&
             chunkLength == root.archLength;
        if (!ok) {
            why = "its list of stored parts is damaged or cut short";
            return false;
        }
        const int64_t archStart = root.archAt + kChunkHeaderSize;
        // Starts empty for each root because every ARCH chunk is written by its own archive, with
        // its own class definitions.
        std::vector<int32_t> defined;
        for (const FBinaryArchive::WrittenRecord& record : root.records) {
            std::string recordClass;
            if (!checkRecordHeader(stream, archStart, record, root.filter, defined, recordClass)) {
                why = "its \"" + root.name + "\" holds a record" +
                      (recordClass.empty() ? std::string() : " of class \"" + recordClass + "\"") +
                      " that is damaged or cut short";
                return false;
            }
        }
        at = archStart + root.archLength;
    }
    if (at != end) {
        why = "its list of stored parts is damaged or cut short";
        return false;
    }
    return true;
}

bool FRiffFile::read(int32_t formType)
{
    roots_.clear();
    if (!stream_)
        return false;
    chunkIO_ = std::make_unique<FRiffChunkIO>(stream_);
    int32_t length, storedForm;
    const bool headerRead = chunkIO_->readHeader(length, storedForm);
    bool ok = headerRead && storedForm == formType && length >= 0;
    int64_t remaining = length;
    containerEnd_ = kHeaderSize + int64_t(length);
    // Ends exactly at zero, as the fit test below keeps remaining from going negative. With 130
    // left, a ROOT body of 14 takes 22 and an ARCH body of 100 takes 108.
    while (ok && remaining != 0) {
        int32_t tag, chunkLength;
        // A chunk must fit in what the container says is left: negative or oversized
        // lengths would seek backwards or far beyond the data.
        if (!chunkIO_->readChunkHeader(tag, chunkLength) || chunkLength < 0 ||
            int64_t(chunkLength) + kChunkHeaderSize > remaining) {
            ok = false;
            break;
        }
        const int64_t bodyStart = stream_->tell();
        if (tag == kRootTag) {
            FRiffRoot root;
            int32_t n, m;
            int64_t left = chunkLength;
            // left tracks the unread part of the chunk. After the name at least 4 bytes must
            // remain for the class name's count; a body of 14 with two three-letter texts goes 14,
            // 7, 0.
            ok = stream_->readInt32(n) && n >= 0 && (left -= 4 + int64_t(n)) >= 4 &&
                 readCharacters(*stream_, n, root.name) && stream_->readInt32(m) && m >= 0 &&
                 (left -= 4 + int64_t(m)) >= 0 && readCharacters(*stream_, m, root.className);
            if (!ok)
                break;
            // The ARCH chunk is expected right behind this one, so its header position is noted
            // without being read yet.
            root.position = bodyStart + chunkLength;
            roots_.push_back(std::move(root));
        }
        // Moves on by the declared length, which skips archive bodies, chunks with other tags and
        // any surplus in a ROOT chunk.
        if (stream_->seek(bodyStart + chunkLength, 0) != bodyStart + chunkLength) {
            ok = false;
            break;
        }
        remaining -= kChunkHeaderSize + int64_t(chunkLength);
    }
    // Seeking passes the end of a cut-off file without a complaint: the last byte the
    // container claims must be there.
    if (ok && containerEnd_ > kHeaderSize) {
        uint8_t last;
        ok = stream_->seek(containerEnd_ - 1, 0) == containerEnd_ - 1 && stream_->read(&last, 1) == 1;
    }
    if (!ok) {
        // Roots listed before the damage stay in roots_, but without chunkIO_ neither loader will
        // touch them.
        chunkIO_.reset();
        failure_ = !headerRead ? "it has no container header"
                   : storedForm != formType ? "it is a container of another kind"
                                            : "its list of stored parts is damaged or cut short";
    } else {
        failure_.clear();
    }
    return ok;
}

int32_t FRiffFile::findRoot(const char* name) const
{
    if (!name)
        return -1;
    // With duplicate names the first root wins.
    for (size_t i = 0; i < roots_.size(); ++i)
        if (roots_[i].name == name)
            return int32_t(i);
    return -1;
}

const FRiffRoot* FRiffFile::getRoot(int32_t index) const
{
    return index >= 0 && index < getRootCount() ? &roots_[size_t(index)] : nullptr;
}

bool FRiffFile::readRootBytes(const char* name, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    const int32_t index = chunkIO_ ? findRoot(name) : -1;
    if (index < 0)
        return false;
    const FRiffRoot& root = roots_[size_t(index)];
    int32_t tag, length;
    // The length is held against the container's end before the buffer is sized, so a damaged one
    // cannot cause a huge allocation. It also rejects a ROOT chunk that came last with no archive
    // behind it.
    if (stream_->seek(root.position, 0) != root.position || !chunkIO_->readChunkHeader(tag, length) || length < 0 ||
        root.position + kChunkHeaderSize + int64_t(length) > containerEnd_)
        return false;
    bytes.resize(size_t(length));
    return length == 0 || stream_->read(bytes.data(), length) == length;
}

CmObject* FRiffFile::restoreRoot(const char* name)
{
    if (!chunkIO_)
        return nullptr;
    const int32_t index = findRoot(name);
    if (index < 0) {
        failure_ = std::string("it holds no \"") + name + "\"";
        return nullptr;
    }
    FRiffRoot& root = roots_[size_t(index)];
    int32_t tag, length;
    if (stream_->seek(root.position, 0) != root.position || !chunkIO_->readChunkHeader(tag, length)) {
        // Blocks further loading until read succeeds again.
        chunkIO_.reset();
        failure_ = std::string("its \"") + name + "\" is cut short";
        return nullptr;
    }
    FBinaryArchive archive(stream_, false);
    archive.setClassFilter(filter_);
    // The root keeps a plain copy of the pointer without a reference of its own; the reference
    // belongs to the caller.
    root.object = archive.readObject(root.className.c_str(), true);
    // A root whose reading passed over damage would come back without what it held.
    if (archive_support::takeDamage(archive) && root.object) {
        root.object->release();
        root.object = nullptr;
    }
    failure_.clear();
    if (!root.object)
        failure_ = archive.getFailure().empty() ? std::string("its \"") + name + "\" cannot be read"
                                                : archive.getFailure();
    return root.object;
}

} // namespace lumetra
