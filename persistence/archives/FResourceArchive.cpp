#include "persistence/archives/FResourceArchive.h"

#include "foundation/misc/FComponentManager.h"
#include "foundation/misc/UniqueID.h"
#include "foundation/object/ByteOrder.h"
#include "foundation/object/FClass.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/FPath.h"
#include "persistence/files/FVFileSystem.h"
#include "persistence/files/ProgramFileTypes.h"
#include "persistence/files/ProgressForwarder.h"
#include "persistence/streams/FCompressionStream.h"
#include "persistence/streams/FMemoryStream.h"
#include "persistence/streams/FStreamProxy.h"
#include "platform/fsmeta/FsMeta.h"

#include <cstring>
#include <limits>
#include <vector>

namespace lumetra {

namespace {

constexpr int64_t kHeaderLength = int64_t(sizeof kResourceArchiveHeader - 1);
constexpr int64_t kCopyBlock = 65536;
constexpr int64_t kTrialBytes = 8192;
constexpr double kLevel = 0.5;
constexpr int64_t kMaxField = std::numeric_limits<int32_t>::max();

FNFileSystem& native() { return FNFileSystem::getNativeFileSystem(); }

FResourceEntry* asEntry(CmILink* link) { return static_cast<FResourceEntry*>(link); }

// Copies source into target (a stream, or a compressor writing one) in 64 KB blocks until
// the source ends; false when the target takes fewer bytes than were read. copied receives
// the bytes read.
template <class Target>
bool copyStream(FStream& source, Target&& put, uint8_t* buffer, int64_t& copied)
{
    copied = 0;
    for (;;) {
        const int64_t got = source.read(buffer, kCopyBlock);
        if (got <= 0)
            return true;
        if (!put(buffer, got))
            return false;
        copied += got;
    }
}

// A file beside the given one, to write into before it replaces the original.
FNPath* siblingForWriting(const FNPath& final)
{
    auto* temp = new FNPath(final);
    CmStr name(".");
    name += final.getName();
    name += ".saving";
    temp->setName(name.text());
    temp->setKind(kPathFile);
    if (!temp->makeUniqueName()) {
        temp->release();
        return nullptr;
    }
    return temp;
}

// The temporary file of the last resort: in the "fcompact" folder of the temporary folder.
FNPath* compactFile(const char* name)
{
    auto* temp = new FNPath(name, FNPath::kTemporaryFolder, kPathFile, "fcompact", true);
    if (!temp->makeUniqueName()) {
        temp->release();
        return nullptr;
    }
    return temp;
}

// Puts a finished file in place of final: renamed when both lie on one volume, else
// copied and the temporary file removed. After a failed copy the temporary file is left to
// the caller.
bool replaceWith(FNPath& temp, FNPath& final)
{
    const std::string from = temp.nativePath(), to = final.nativePath();
    if (fsmeta::replaceItem(from.c_str(), to.c_str()) == 0)
        return true;
    if (FFileSystem::copyBetween(native(), &temp, native(), &final, nullptr, true) == nullptr)
        return false;
    native().removeFile(&temp);
    return true;
}

FFileSystem* mountResourceArchive(FNPath* path)
{
    auto* archive = new FResourceArchive(*path);
    if (archive->open())
        return archive;
    archive->release();
    return nullptr;
}

bool startResourceArchives()
{
    static bool registered = false;
    if (!registered) {
        registered = true;
        FVfsHandler::registerHandler(programFileType(FProgramType::kBrevantResource), &mountResourceArchive);
    }
    return true;
}

} // namespace

// --- FResourceEntry -------------------------------------------------------------------------

FResourceEntry::FResourceEntry(const FResourceEntry& other)
    : FFileArchiveNode(other), flags_(other.flags_), offset_(other.offset_), storedSize_(other.storedSize_),
      expandedSize_(other.expandedSize_), name_(other.name_)
{
}

void FResourceEntry::setRecord(int32_t flags, int64_t offset, int64_t storedSize, int64_t expandedSize)
{
    flags_ = flags;
    offset_ = offset;
    storedSize_ = storedSize;
    expandedSize_ = expandedSize;
}

// --- FResourceArchive -----------------------------------------------------------------------

FResourceArchive::~FResourceArchive()
{
    FResourceArchive::close();
    delete[] buffer_;
}

void FResourceArchive::dropEngine()
{
    delete compressor_;
    compressor_ = nullptr;
    if (engine_) {
        engine_->release();
        engine_ = nullptr;
    }
}

bool FResourceArchive::close()
{
    dropEngine();
    return FFileArchive::close();
}

FCompressor* FResourceArchive::compressor()
{
    if (!compressor_ && engine_)
        compressor_ = engine_->createCompressor();
    return compressor_;
}

uint8_t* FResourceArchive::copyBuffer()
{
    if (!buffer_)
        buffer_ = new uint8_t[size_t(kCopyBlock)];
    return buffer_;
}

FFileArchiveNode* FResourceArchive::createEntry(bool isFolder) { return new FResourceEntry(isFolder); }

bool FResourceArchive::setCompressionEngine(const UniqueID* uid)
{
    dropEngine();
    CmObject* made = uid ? FComponentManager::createComponentByUID(this, *uid)
                         : FComponentManager::createComponentAt(this, kCompressionEngineCategory, 0);
    if (made && made->isA("FCompressionEngine"))
        engine_ = static_cast<FCompressionEngine*>(made);
    else if (made)
        made->release();
    return engine_ != nullptr;
}

bool FResourceArchive::failOpen()
{
    close();
    return false;
}

bool FResourceArchive::open() { return FFileArchive::open() && readArchive(); }

bool FResourceArchive::openStream(FStream* stream)
{
    close();
    if (!stream)
        return false;
    setStream(stream);
    return readArchive();
}

bool FResourceArchive::readArchive()
{
    FStream* stream = getStream();
    stream->byteOrder = 0;
    char header[kHeaderLength];
    if (stream->read(header, kHeaderLength) != kHeaderLength ||
        std::memcmp(header, kResourceArchiveHeader, size_t(kHeaderLength)) != 0)
        return failOpen();

    const int64_t size = stream->seek(0, kSeekFromEnd);
    if (size < kHeaderLength + 16 || stream->seek(size - 16, kSeekFromStart) < 0)
        return failOpen();
    FResourceTrailer trailer;
    uint32_t magic = 0;
    if (!stream->readInt32(trailer.directoryLength) || !stream->readInt32(trailer.recordCount) ||
        !stream->readInt32(trailer.trailerLength) || !stream->readUInt32(magic))
        return failOpen();
    trailer.magic = magic;
    if (!(magic == kMagicPlain && trailer.trailerLength == 16) &&
        !(magic == kMagicCompressed && trailer.trailerLength == 48))
        return failOpen();
    if (trailer.trailerLength == 48) {
        if (size < kHeaderLength + 48 || stream->seek(size - 48, kSeekFromStart) < 0 ||
            stream->read(trailer.uid, 32) != 32)
            return failOpen();
        char text[33];
        std::memcpy(text, trailer.uid, 32);
        text[32] = 0;
        UniqueID uid;
        uid.fromString(text); // stays zero unless it is 32 hexadecimal digits
        if (!setCompressionEngine(&uid))
            return failOpen();
    }
    if (trailer.directoryLength < 0 || trailer.recordCount < 0 ||
        kHeaderLength + int64_t(trailer.directoryLength) + trailer.trailerLength > size)
        return failOpen();

    const int64_t dataEnd = size - trailer.trailerLength - trailer.directoryLength;
    std::vector<uint8_t> directory(size_t(trailer.directoryLength));
    if (stream->seek(dataEnd, kSeekFromStart) != dataEnd ||
        stream->read(directory.data(), trailer.directoryLength) != trailer.directoryLength)
        return failOpen();
    FResourceEntry* root = parseDirectory(directory.data(), int64_t(directory.size()), trailer.recordCount, dataEnd);
    if (!root)
        return failOpen();
    setRoot(root);
    return true;
}

FResourceEntry* FResourceArchive::parseDirectory(const uint8_t* bytes, int64_t length, int32_t recordCount,
                                                 int64_t dataEnd)
{
    auto fail = [](FResourceEntry* root) -> FResourceEntry* {
        root->release();
        return nullptr;
    };
    auto* root = new FResourceEntry(true);
    std::vector<FResourceEntry*> open{root};
    int64_t at = 0;
    for (int32_t i = 0; i < recordCount; ++i) {
        if (length - at < 12)
            return fail(root); // directory ends inside a record
        const int32_t flags = int32_t(loadLE32(bytes + at));
        const int64_t offset = int32_t(loadLE32(bytes + at + 4));
        const int64_t stored = int32_t(loadLE32(bytes + at + 8));
        at += 12;
        int64_t expanded = stored;
        if (flags & FResourceEntry::kCompressed) {
            if (length - at < 4)
                return fail(root); // directory ends inside a record
            expanded = int32_t(loadLE32(bytes + at));
            at += 4;
        }
        const int64_t reach = std::min<int64_t>(length - at, kMaxNameLength + 1);
        const auto* end = static_cast<const uint8_t*>(std::memchr(bytes + at, 0, size_t(reach)));
        if (!end)
            return fail(root); // entry name without its end within 255 bytes
        const std::string name(reinterpret_cast<const char*>(bytes + at), size_t(end - (bytes + at)));
        at += int64_t(name.size()) + 1;

        if (flags == FResourceEntry::kFolder && name == "..") {
            if (open.size() == 1)
                return fail(root); // folder closer at the root
            open.pop_back();
            continue;
        }
        if (flags != FResourceEntry::kFolder && flags != FResourceEntry::kFile &&
            flags != (FResourceEntry::kFile | FResourceEntry::kCompressed))
            return fail(root); // unknown entry flags
        if (!isValidEntryName(name.c_str()))
            return fail(root); // invalid entry name
        auto* entry = new FResourceEntry(flags == FResourceEntry::kFolder);
        entry->setName(name.c_str());
        if (flags == FResourceEntry::kFolder) {
            open.back()->addChild(entry);
            if (int32_t(open.size()) > kMaxDepth)
                return fail(root); // folders nested too deeply
            open.push_back(entry);
            continue;
        }
        if (stored < 0 || expanded < 0 || offset < 0 || (stored > 0 && offset < kHeaderLength) ||
            offset + stored > dataEnd) {
            entry->release();
            return fail(root); // stored bytes outside the archive
        }
        entry->setRecord(flags, offset, stored, expanded);
        open.back()->addChild(entry);
    }
    if (open.size() != 1)
        return fail(root); // folder without its closer
    if (at != length)
        return fail(root); // directory length differs from its records
    return root;
}

bool FResourceArchive::createEmpty(int32_t flags)
{
    close();
    if (flags & kCompress)
        setCompressionEngine(nullptr);
    if (!getPath())
        return false;
    FStream* stream = native().createFile(getPath(), kOpenForWriting);
    if (!stream)
        return false;
    setStream(stream);
    stream->byteOrder = 0;
    writeFailed_ = stream->write(kResourceArchiveHeader, kHeaderLength) != kHeaderLength;
    setRoot(createEntry(true));
    return true;
}

bool FResourceArchive::addFile(FStream* source, FResourceEntry& entry)
{
    FStream* stream = getStream();
    if (!source || !stream)
        return false;
    uint8_t* buffer = copyBuffer();
    FCompressor* packer = compressor();
    bool compress = false;
    if (packer) {
        const int64_t got = source->read(buffer, kTrialBytes);
        double ratio = 1.0;
        FStreamCounter counter;
        // A begun trial is always finished, or the compressor could not begin again.
        if (got > 0 && packer->begin(&counter, kLevel)) {
            const bool written = packer->write(buffer, got);
            if (packer->finish() && written)
                ratio = double(counter.getSize()) / double(got);
        }
        source->rewind();
        compress = ratio < 1.0;
    }
    const int64_t offset = stream->tell();
    int64_t stored = 0, expanded = 0;
    bool ok;
    if (compress) {
        ok = packer->begin(stream, kLevel) &&
             copyStream(*source, [&](const uint8_t* b, int64_t n) { return packer->write(b, n); }, buffer,
                        expanded);
        ok = packer->finish() && ok;
        stored = stream->tell() - offset;
    } else {
        ok = copyStream(*source, [&](const uint8_t* b, int64_t n) { return stream->write(b, n) == n; }, buffer,
                        expanded);
        stored = expanded;
    }
    if (!ok || offset < 0 || offset + stored > kMaxField || expanded > kMaxField) {
        writeFailed_ = true;
        return false;
    }
    entry.setRecord(compress ? (FResourceEntry::kFile | FResourceEntry::kCompressed) : FResourceEntry::kFile,
                    offset, stored, expanded);
    return true;
}

bool FResourceArchive::writeEntries(const FFileArchiveNode& folder, FMemoryStream& out, int32_t& count,
                                    int32_t depth)
{
    for (CmILink* c = folder.getChildren().getFirst(); c; c = c->getNext()) {
        const FResourceEntry* entry = asEntry(c);
        if (entry->isRemoved())
            continue;
        out.writeInt32(entry->getFlags());
        out.writeInt32(int32_t(entry->getOffset()));
        out.writeInt32(int32_t(entry->getSize()));
        if (entry->isCompressed())
            out.writeInt32(int32_t(entry->getExpandedSize()));
        out.writeString(entry->nameText(), true);
        ++count;
        if (entry->isFolder()) {
            // A deeper folder would make an archive that open refuses.
            if (depth > kMaxDepth || !writeEntries(*entry, out, count, depth + 1))
                return false;
            out.writeInt32(FResourceEntry::kFolder);
            out.writeInt32(0);
            out.writeInt32(0);
            out.writeString("..", true);
            ++count;
        }
    }
    return true;
}

bool FResourceArchive::writeDirectory()
{
    FStream* stream = getStream();
    if (!stream || !getRoot())
        return false;
    FMemoryStream directory;
    directory.byteOrder = 0;
    directory.reserve(4096);
    int32_t count = 0;
    const bool complete = writeEntries(*getRoot(), directory, count, 1);
    const int64_t length = directory.getSize();
    if (!complete || length > kMaxField) {
        writeFailed_ = true;
        return false;
    }
    if (engine_) {
        UniqueID id;
        char text[33];
        engine_->getComponentID(id).toString(text);
        directory.write(text, 32);
    }
    directory.writeInt32(int32_t(length));
    directory.writeInt32(count);
    directory.writeInt32(engine_ ? 48 : 16);
    directory.writeUInt32(engine_ ? kMagicCompressed : kMagicPlain);
    const bool written = stream->write(directory.getBuffer(), directory.getSize()) == directory.getSize();
    writeFailed_ = writeFailed_ || !written;
    return written;
}

bool FResourceArchive::finishWriting()
{
    int32_t closeError = 0;
    native().closeFile(getStream(), &closeError);
    setStream(nullptr);
    return !writeFailed_ && closeError == 0;
}

bool FResourceArchive::addFolder(FResourceEntry& into, FPath* folder, bool subfolders, ProgressForwarder* progress,
                                 const uint8_t* cancelled)
{
    FFileIterator* iterator = native().createIterator(folder);
    if (!iterator)
        return true;
    iterator->reset();
    bool ok = true;
    while (ok && !*cancelled) {
        FPath* item = iterator->next();
        if (!item)
            break;
        if (!isValidEntryName(item->getName()))
            continue;
        // The archive being written may lie inside the folder it is made from.
        if (getPath() && item->isA("FNPath") && getPath()->isA("FNPath") &&
            static_cast<FNPath*>(item)->isSamePath(*static_cast<FNPath*>(getPath())))
            continue;
        if (item->isFolder()) {
            if (!subfolders)
                continue;
            auto* entry = new FResourceEntry(true);
            entry->setName(item->getName());
            into.addChild(entry);
            ok = addFolder(*entry, item, subfolders, progress, cancelled);
            continue;
        }
        FStream* source = native().openFile(item, kOpenForReading);
        if (!source)
            continue; // unreadable files are left out
        auto* entry = new FResourceEntry(false);
        entry->setName(item->getName());
        if (progress)
            progress->setText(item->getName());
        ok = addFile(source, *entry);
        if (ok && entry->getSize() >= 1)
            into.addChild(entry);
        else
            entry->release();
        native().closeFile(source);
        if (progress)
            progress->setPosition(progress->getPosition() + 1);
    }
    iterator->release();
    return ok;
}

bool FResourceArchive::createFromFolder(FPath* folder, int32_t flags, ProgressForwarder* progress)
{
    close();
    FPath* final = getPath();
    if (!folder || !final || !final->isA("FNPath") || !native().folderExists(folder))
        return false;
    FNPath* temp = siblingForWriting(*static_cast<FNPath*>(final));
    if (!temp)
        return false;
    FResourceArchive writer(*temp);
    if (!writer.createEmpty(flags & kCompress)) {
        temp->release();
        return false;
    }
    const bool subfolders = (flags & kIncludeSubfolders) != 0;
    uint8_t cancelled = 0;
    if (progress) {
        progress->setAbortFlag(&cancelled);
        progress->setText("");
        progress->setMinimum(0);
        progress->setMaximum(native().countEntries(folder, false, subfolders));
        progress->setPosition(0);
        progress->begin();
    }
    bool ok = writer.addFolder(*static_cast<FResourceEntry*>(writer.getRoot()), folder, subfolders, progress,
                               &cancelled);
    ok = ok && !cancelled && writer.writeDirectory();
    if (progress) {
        progress->end();
        progress->setAbortFlag(nullptr);
    }
    ok = writer.finishWriting() && ok;
    writer.close();
    ok = ok && replaceWith(*temp, *static_cast<FNPath*>(final));
    if (!ok)
        native().removeFile(temp);
    temp->release();
    return ok && open();
}

bool FResourceArchive::copyEntries(const FFileArchiveNode& from, FResourceEntry& into, FResourceArchive& target,
                                   ProgressForwarder* progress)
{
    FPath path;
    CmStr name;
    for (CmILink* c = from.getChildren().getFirst(); c; c = c->getNext()) {
        const auto* entry = asEntry(c);
        if (entry->isRemoved())
            continue;
        auto* copy = new FResourceEntry(entry->isFolder());
        copy->setName(entry->nameText());
        into.addChild(copy);
        if (entry->isFolder()) {
            if (!copyEntries(*entry, *copy, target, progress))
                return false;
            continue;
        }
        if (!entry->isChanged() && entry->getSize() < 1) {
            // A stored empty file stays an empty file.
            copy->setRecord(FResourceEntry::kFile, target.getStream()->tell(), 0, 0);
            continue;
        }
        getEntryPath(entry, path);
        FStream* source = openFile(&path, kOpenForReading);
        if (!source)
            return false;
        if (progress)
            progress->setText(entry->nameText());
        const bool added = target.addFile(source, *copy);
        closeFile(source);
        if (!added)
            return false;
        if (progress)
            progress->setPosition(progress->getPosition() + 1);
    }
    return true;
}

bool FResourceArchive::save(int32_t flags, FPath* targetPath, ProgressForwarder* progress)
{
    if (!getPath() || !isOpen() || !getRoot() || !getPath()->isA("FNPath"))
        return false;
    if ((flags & kCompress) && !engine_)
        setCompressionEngine(nullptr);
    FNPath* final = targetPath && targetPath->isA("FNPath") ? static_cast<FNPath*>(targetPath)
                                                             : static_cast<FNPath*>(getPath());
    uint8_t cancelled = 0;
    if (progress) {
        progress->setAbortFlag(&cancelled);
        progress->setText("");
        progress->setMinimum(0);
        progress->setMaximum(countTreeEntries(getRoot(), false, true));
        progress->setPosition(0);
        progress->begin();
    }
    auto finishProgress = [&] {
        if (progress) {
            progress->end();
            progress->setAbortFlag(nullptr);
        }
    };

    // Written beside the file it replaces, so that a rename puts it in place; where that
    // folder takes no new file, in the temporary folder.
    FNPath* temp = siblingForWriting(*final);
    auto* writer = temp ? new FResourceArchive(*temp) : nullptr;
    if (!writer || !writer->createEmpty(flags & kCompress)) {
        if (writer)
            writer->release();
        if (temp)
            temp->release();
        temp = compactFile(final->getName());
        writer = temp ? new FResourceArchive(*temp) : nullptr;
        if (!writer || !writer->createEmpty(flags & kCompress)) {
            if (writer)
                writer->release();
            if (temp)
                temp->release();
            finishProgress();
            return false;
        }
    }
    bool ok = copyEntries(*getRoot(), *static_cast<FResourceEntry*>(writer->getRoot()), *writer, progress) &&
              writer->writeDirectory();
    ok = writer->finishWriting() && ok;
    writer->release();
    if (!ok) {
        // This archive still reads its own file with its own records.
        native().removeFile(temp);
        temp->release();
        finishProgress();
        return false;
    }
    const std::string from = temp->nativePath(), to = final->nativePath();
    if (to != static_cast<FNPath*>(getPath())->nativePath()) {
        ok = replaceWith(*temp, *final);
        if (!ok)
            native().removeFile(temp); // this archive still holds everything
    } else if (fsmeta::replaceItem(from.c_str(), to.c_str()) != 0) {
        // Only a copy can put the file in place, and it writes over the file this archive
        // reads, whose offsets the archive then no longer holds: it closes first.
        close();
        ok = replaceWith(*temp, *final); // a failed copy keeps the one whole new file
    }
    // A rename leaves the open file readable: until the new file is in place, the archive
    // keeps its records and cached changes.
    temp->release();
    finishProgress();
    if (!ok && isOpen())
        return false;
    close();
    return open() && ok;
}

FStream* FResourceArchive::openFile(FPath* path, int32_t openMode, int32_t* errorCode, CmStr* errorText)
{
    if (path && path->isFile() && isOpen() && !(openMode & kOpenForWriting)) {
        auto* entry = static_cast<FResourceEntry*>(findEntry(path));
        if (entry && entry->isLive() && !entry->isFolder() && !entry->isChanged() && entry->isCompressed()) {
            if (entry->getOffset() < 0 || entry->getSize() < 1 || !engine_)
                return nullptr;
            auto* window = new FStreamProxy(getStream(), entry->getOffset(), entry->getSize(), 1);
            auto* expander = new FCompressionStream(window, engine_);
            if (!expander->beginDecompression(int32_t(entry->getExpandedSize()))) {
                expander->release();
                window->release();
                return nullptr;
            }
            if (errorCode)
                *errorCode = 0;
            return expander;
        }
    }
    return FFileArchive::openFile(path, openMode, errorCode, errorText);
}

bool FResourceArchive::closeFile(FStream* stream, int32_t* errorCode, CmStr* errorText)
{
    if (stream && stream->isA("FCompressionStream")) {
        FStream* inner = static_cast<FCompressionStream*>(stream)->getStream();
        if (!isOwnProxy(inner))
            return false;
        stream->release();
        inner->release();
        if (errorCode)
            *errorCode = 0;
        return true;
    }
    return FFileArchive::closeFile(stream, errorCode, errorText);
}

int32_t FResourceArchive::getStreamSize(FStream* stream)
{
    if (stream && stream->isA("FCompressionStream")) {
        auto* expander = static_cast<FCompressionStream*>(stream);
        return isOwnProxy(expander->getStream()) ? expander->getExpandedSize() : 0;
    }
    return FFileArchive::getStreamSize(stream);
}

void registerResourceArchiveClasses()
{
    registerClass<FResourceEntry>(FFileArchiveNode::classRecord(), &createDefaultInstance<FResourceEntry>);
    registerClass<FResourceArchive>(FFileArchive::classRecord(), &createDefaultInstance<FResourceArchive>);
    // At once, not among the start-up hooks: an application loads its skin archive while it
    // initialises, before those hooks run.
    startResourceArchives();
}

} // namespace lumetra
