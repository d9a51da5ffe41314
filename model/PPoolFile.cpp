// The pool's stored forms: its record in object archives and attribute trees, the pool
// file of its own (a RIFF container with the root "Pool1"), and the cache file of per-item
// data that is kept beside a project or pool file.

#include "model/PPool.h"

#include "foundation/object/ByteOrder.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/text/UTranslator.h"
#include "framework/trees/GTree.h"
#include "model/MRoot.h"
#include "model/MStoredBounds.h"
#include "model/PMediaDescriptor.h"
#include "persistence/archives/FRiffFile.h"
#include "persistence/archives/SettingsFile.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/FPath.h"
#include "persistence/files/ProgramFileTypes.h"
#include "persistence/streams/FMemoryStream.h"
#include "persistence/streams/FStreamProxy.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <string>

namespace lumetra {

namespace {

constexpr int32_t kPoolFormType = int32_t(fourcc("SORV"));
constexpr int32_t kPresenceBits = 32;

// The classes a stored pool may name: the pool, its tree, paths, media items and what
// their attributes hold, and the media classes that register.
struct PoolClasses {
    FClassAllowList list{"PPool",           "GTree",      "GContainerTree", "GTreeEntry", "CmIDLinkedList",
                         "FPath",           "FNPath",     "PMediaDescriptor", "PSourceInfo", "TTime"};
    std::deque<std::string> added; // the names the list points into
};

PoolClasses& poolClasses()
{
    static PoolClasses* classes = new PoolClasses;
    return *classes;
}

void replacePath(FNPath*& held, FNPath* path)
{
    if (path)
        path->retain();
    if (held)
        held->release();
    held = path;
}

// The stored tree's own data bits are the pool's: the entries release what they hold.
constexpr int32_t kPoolTreeFlags = GTree::kReleaseData | GTree::kSortNewEntries;

} // namespace

const FClassFilter& PPool::archiveClasses() { return poolClasses().list; }

void PPool::registerMediaClass(const char* className)
{
    if (!className || !*className)
        return;
    PoolClasses& classes = poolClasses();
    for (const std::string& name : classes.added)
        if (name == className)
            return;
    classes.added.emplace_back(className);
    classes.list.add(classes.added.back().c_str());
}

const FFileType& PPool::getFileType(int32_t kind)
{
    return programFileType(kind == kPoolCacheFileType ? FProgramType::kPoolCache : FProgramType::kPool);
}

// ---------------------------------------------------------------- archive and attributes

bool PPool::adoptTree(GTree* tree, GTreeEntry* recordFolder)
{
    if (tree_)
        tree_->release();
    tree_ = tree;
    audioFolder_ = videoFolder_ = trashFolder_ = recordFolder_ = nullptr;
    GTreeEntry* root = tree_ ? tree_->getRoot() : nullptr;
    if (!root)
        return false;
    // The standard folders are plain folders: a stored tree whose first children hold data
    // is no pool's.
    GTreeEntry* child = root->getFirstChild();
    for (int32_t i = 0; i < 3 && child; ++i, child = child->getNextSibling())
        if (child->getDataObject())
            return false;
    if (root->countChildren(false) < 2)
        return false;
    tree_->setFlags((tree_->getFlags() & ~(GTree::kRetainData | GTree::kModified)) | kPoolTreeFlags);
    retitleFolders();
    // Only an entry of this tree that holds no item can be the record folder.
    if (recordFolder && !recordFolder->getDataObject() && root->contains(recordFolder, true))
        recordFolder_ = recordFolder == audioFolder_ ? nullptr : recordFolder;
    // The items filed in the tree are this pool's: one without an owner would count as
    // having entered by itself on its first user, and leave the pool with its last.
    std::vector<PMediaDescriptor*> items;
    collectMedia(items);
    for (PMediaDescriptor* item : items)
        if (!item->getOwner())
            item->setOwner(this);
    tree_->clearModified();
    return true;
}

bool PPool::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    return stream && archive.writeObject(tree_, true) && archive.writeObject(workingDirectory_, true) &&
           archive.writeObject(documentPath_, true) && archive.writeObject(recordFolder_, true) &&
           stream->writeUInt32(poolId_) && archive.getError() == kArchiveNoError;
}

bool PPool::read(FArchive& archive)
{
    const int32_t version = archive.getClassVersion();
    FByteStream* stream = archive.getStream();
    dropActionProcessor();
    if (tree_) {
        tree_->release();
        tree_ = nullptr;
    }
    audioFolder_ = videoFolder_ = trashFolder_ = recordFolder_ = nullptr;
    if (!stream)
        return false;
    auto* tree = readObjectOf<GTree>(archive, "GTree");
    if (!tree)
        return false;
    FNPath* directory = readObjectOf<FNPath>(archive, "FNPath");
    if (!directory && archive.getError() != kArchiveNoError) {
        tree->release();
        return false;
    }
    replacePath(workingDirectory_, directory);
    if (directory)
        directory->release();
    FNPath* document = readObjectOf<FNPath>(archive, "FNPath");
    if (!document && archive.getError() != kArchiveNoError) {
        tree->release();
        return false;
    }
    replacePath(documentPath_, document);
    if (document)
        document->release();
    GTreeEntry* record = nullptr;
    if (version >= 1) {
        record = readObjectOf<GTreeEntry>(archive, "GTreeEntry");
        if (!record && archive.getError() != kArchiveNoError) {
            tree->release();
            return false;
        }
    }
    uint32_t id = 0;
    const bool ok = version < 2 || stream->readUInt32(id);
    poolId_ = id;
    if (!ok)
        tree->release();
    const bool adopted = ok && adoptTree(tree, record);
    // The tree keeps the record folder; the reference reading handed out goes at once.
    if (record)
        record->release();
    return adopted && archive.getError() == kArchiveNoError;
}

bool PPool::saveAttributes(FAttributes& attributes)
{
    attributes.setObject("Media Tree", tree_);
    if (workingDirectory_)
        attributes.setObject("Working Directory", workingDirectory_);
    if (documentPath_)
        attributes.setObject("Document Path", documentPath_);
    if (recordFolder_)
        attributes.setObject("Record Folder", recordFolder_);
    attributes.setInt("Pool ID", int64_t(poolId_));
    return true;
}

bool PPool::loadAttributes(FAttributes& attributes)
{
    auto* tree = dynamic_cast<GTree*>(attributes.getObject("Media Tree", "GTree"));
    if (!tree)
        return false;
    dropActionProcessor();
    // Records lend their objects: the pool takes references of its own.
    tree->retain();
    replacePath(workingDirectory_, dynamic_cast<FNPath*>(attributes.getObject("Working Directory", "FNPath")));
    replacePath(documentPath_, dynamic_cast<FNPath*>(attributes.getObject("Document Path", "FNPath")));
    auto* record = dynamic_cast<GTreeEntry*>(attributes.getObject("Record Folder", "GTreeEntry"));
    uint32_t id = 0;
    attributes.getUInt32("Pool ID", id);
    poolId_ = id;
    return adoptTree(tree, record);
}

// ---------------------------------------------------------------- pool file

bool PPool::writePoolFile(FNPath* path)
{
    if (!path)
        return false;
    return saveSettingsFile(path->nativePath(), [this](FStream& stream) {
        stream.byteOrder = 1;
        FRiffFile riff(&stream);
        riff.addRoot(kRootName, this);
        return riff.write(kPoolFormType);
    });
}

bool PPool::savePool()
{
    if (!documentPath_) {
        FNPath* start = getFolderPath();
        FNPath from(kPathFolder);
        if (start)
            from = *start;
        FPath* chosen = FNFileSystem::getNativeFileSystem().chooseSaveFileOfType(
            UTranslator::instance().translate("Save As"), getFileType(kPoolFileType), start ? &from : nullptr, nullptr, 0, 0);
        auto* native = dynamic_cast<FNPath*>(chosen);
        if (!native) {
            if (chosen)
                chosen->release();
            return false;
        }
        setDocumentPath(native);
        native->release();
    }
    if (!writePoolFile(documentPath_))
        return false;
    writeCacheFile(documentPath_, getFileType(kPoolCacheFileType));
    return true;
}

PPool* PPool::readPoolStream(FStream& stream)
{
    stream.byteOrder = 1;
    FRiffFile riff(&stream);
    riff.setClassFilter(&archiveClasses());
    if (!riff.read(kPoolFormType))
        return nullptr;
    const FRiffRoot* root = riff.getRoot(riff.findRoot(kRootName));
    // Nothing is made unless the stored root says it is a pool.
    if (!root || root->className != "PPool")
        return nullptr;
    CmObject* object = riff.restoreRoot(kRootName);
    auto* pool = dynamic_cast<PPool*>(object);
    if (!pool && object)
        object->release();
    return pool;
}

PPool* PPool::readPoolFile(FNPath* path)
{
    if (!path)
        return nullptr;
    PPool* pool = nullptr;
    loadSettingsFile(path->nativePath(), [&pool](FStream& stream) {
        pool = readPoolStream(stream);
        return pool != nullptr;
    });
    // The working directory and the media files follow the file to where it lies now. A
    // folder that cannot be found leaves the pool as it was stored.
    if (pool)
        pool->checkWorkingDirectory(path, false);
    return pool;
}

// ---------------------------------------------------------------- cache file

FNPath* PPool::makeCachePath(FNPath* documentPath, const FFileType& type)
{
    if (!documentPath)
        return nullptr;
    auto* path = new FNPath(*documentPath);
    path->setFileType(type);
    path->addExtension(true);
    return path;
}

bool PPool::writeCache(FStream& stream, bool& wroteAny)
{
    std::vector<PMediaDescriptor*> items;
    collectMedia(items);
    const int32_t count = int32_t(items.size());
    std::vector<uint32_t> words(size_t((count + kPresenceBits - 1) / kPresenceBits), 0u);
    auto writePresence = [&] {
        if (!stream.writeInt32(count))
            return false;
        // The presence words are the one little-endian field of the file.
        for (uint32_t word : words) {
            uint8_t bytes[4] = {uint8_t(word), uint8_t(word >> 8), uint8_t(word >> 16), uint8_t(word >> 24)};
            if (stream.write(bytes, 4) != 4)
                return false;
        }
        return true;
    };
    wroteAny = false;
    if (!writePresence())
        return false;
    for (int32_t i = 0; i < count; ++i) {
        const int64_t p = stream.tell();
        if (p < 0 || !stream.writeInt32(0))
            return false;
        if (items[size_t(i)]->writeCache(stream)) {
            const int64_t e = stream.tell();
            if (e - p > INT32_MAX || stream.seek(p, 0) != p || !stream.writeInt32(int32_t(e - p)) ||
                stream.seek(e, 0) != e)
                return false;
            words[size_t(i / kPresenceBits)] |= 1u << (i % kPresenceBits);
            wroteAny = true;
        } else if (stream.seek(p, 0) != p) {
            return false;
        }
    }
    if (!wroteAny)
        return true;
    const int64_t end = stream.tell();
    return stream.seek(0, 0) == 0 && writePresence() && stream.seek(end, 0) == end;
}

bool PPool::readCache(FStream& stream)
{
    std::vector<PMediaDescriptor*> items;
    collectMedia(items);
    if (items.empty())
        return true;
    const int64_t start = stream.tell();
    const int64_t size = stream.seek(0, 2);
    if (start < 0 || stream.seek(start, 0) != start)
        return false;
    int32_t count = 0;
    // A cache of another pool (another item count) is not this pool's: skip it whole.
    if (!stream.readInt32(count) || count != int32_t(items.size()))
        return false;
    std::vector<uint32_t> words(size_t((count + kPresenceBits - 1) / kPresenceBits), 0u);
    for (uint32_t& word : words) {
        uint8_t bytes[4];
        if (stream.read(bytes, 4) != 4)
            return false;
        word = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    }
    for (int32_t i = 0; i < count; ++i) {
        if (!(words[size_t(i / kPresenceBits)] & (1u << (i % kPresenceBits))))
            continue;
        const int64_t p = stream.tell();
        int32_t length = 0;
        // A length that does not cover its own field or runs past the end leaves no way to
        // the following records.
        if (!stream.readInt32(length) || length < 4 || (size >= 0 && p + length > size))
            return false;
        if (length > 4) {
            // The item sees its own record only, so damaged data cannot reach the next.
            FStreamProxy record(&stream, p + 4, length - 4, 0);
            record.byteOrder = stream.byteOrder;
            items[size_t(i)]->readCache(record);
        }
        if (stream.seek(p + length, 0) != p + length)
            return false;
    }
    return true;
}

bool PPool::writeCacheFile(FNPath* documentPath, const FFileType& type)
{
    if (countMedia() == 0)
        return true;
    std::unique_ptr<FNPath, void (*)(FNPath*)> path(makeCachePath(documentPath, type), [](FNPath* p) {
        if (p)
            p->release();
    });
    if (!path)
        return true;
    // The records are framed in memory, where going back to a length field costs nothing,
    // and reach the file in one write.
    FMemoryStream image;
    image.byteOrder = 1;
    bool wroteAny = false;
    const bool framed = writeCache(image, wroteAny);
    const bool written = framed && wroteAny && saveSettingsFile(path->nativePath(), [&image](FStream& stream) {
        return stream.write(image.getBuffer(), image.getSize()) == image.getSize();
    });
    if (!written && !wroteAny) {
        // Nothing to keep: an older cache beside the document would describe other data.
        FNFileSystem& files = FNFileSystem::getNativeFileSystem();
        if (files.exists(path.get()))
            files.removeFile(path.get());
    }
    return true;
}

bool PPool::readCacheFile(FNPath* documentPath, const FFileType& type)
{
    if (countMedia() == 0)
        return true;
    FNPath* path = makeCachePath(documentPath, type);
    if (!path)
        return true;
    bool ok = true;
    if (FNFileSystem::getNativeFileSystem().exists(path))
        ok = loadSettingsFile(path->nativePath(), [this](FStream& stream) {
            // Read whole, in pieces that grow with what arrives, then taken apart in memory.
            std::vector<uint8_t> bytes;
            for (int64_t piece = 1 << 16;; piece = int64_t(bytes.size())) {
                const size_t at = bytes.size();
                bytes.resize(at + size_t(piece));
                const int64_t got = stream.read(bytes.data() + at, piece);
                bytes.resize(at + size_t(std::max<int64_t>(got, 0)));
                if (got < piece)
                    break;
            }
            FMemoryStream image(bytes.data(), int64_t(bytes.size()));
            image.byteOrder = 1;
            return readCache(image);
        });
    path->release();
    return ok;
}

bool PPool::removeCacheFile(FNPath* documentPath, const FFileType& type)
{
    FNPath* path = makeCachePath(documentPath, type);
    if (!path)
        return false;
    FNFileSystem& files = FNFileSystem::getNativeFileSystem();
    const bool removed = !files.exists(path) || files.removeFile(path);
    path->release();
    return removed;
}

bool PPool::writeCache(FNPath* documentPath)
{
    return writeCacheFile(documentPath, programFileType(FProgramType::kCacheFile));
}

bool PPool::readCache(FNPath* documentPath)
{
    return readCacheFile(documentPath, programFileType(FProgramType::kCacheFile));
}

bool PPool::deleteCache(FNPath* documentPath)
{
    return removeCacheFile(documentPath, programFileType(FProgramType::kCacheFile));
}

} // namespace lumetra
