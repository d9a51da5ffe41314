#include "persistence/files/FFileArchive.h"

#include "foundation/object/FClass.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/FPath.h"
#include "persistence/files/PathParts.h"
#include "persistence/streams/FFileStream.h"
#include "persistence/streams/FStreamProxy.h"

#include <cstring>
#include <vector>

namespace lumetra {

namespace {

FNFileSystem& native() { return FNFileSystem::getNativeFileSystem(); }

FFileArchiveNode* asNode(CmILink* link) { return static_cast<FFileArchiveNode*>(link); }

// Entry names are the trimmed parts of a path.
std::vector<CmStr> partsOf(const CmStr& text) { return pathParts(text, true); }

// Marks an entry and everything below it removed; their cached copies went with the
// cache folder or file that held them.
void markRemoved(FFileArchiveNode* entry)
{
    entry->setState((entry->getState() | FFileArchiveNode::kRemoved) & ~FFileArchiveNode::kChanged);
    for (CmILink* c = entry->getChildren().getFirst(); c; c = c->getNext())
        markRemoved(asNode(c));
}

// Copies a stored file's content into the cache; the entry is marked changed only when
// the copy succeeded.
void copyIntoCache(FFileArchive& archive, FPath* path, FFileArchiveNode& entry)
{
    FNPath* cached = archive.getCachePath(path);
    if (!cached)
        return;
    bool copied = false;
    if (entry.getSize() < 1) {
        // Nothing stored to copy: the cached copy starts empty.
        if (FStream* empty = native().createFile(cached, kOpenForWriting)) {
            int32_t error = 0;
            native().closeFile(empty, &error);
            copied = error == 0;
        }
    } else {
        copied = FFileSystem::copyBetween(archive, path, native(), cached, nullptr, true) != nullptr;
    }
    cached->release();
    if (copied)
        entry.setState(entry.getState() | FFileArchiveNode::kChanged);
}

bool hasChangedBelow(const FFileArchiveNode* entry)
{
    if (entry->isChanged())
        return true;
    for (CmILink* c = entry->getChildren().getFirst(); c; c = c->getNext())
        if (hasChangedBelow(asNode(c)))
            return true;
    return false;
}

} // namespace

// --- FFileArchiveNode -----------------------------------------------------------------------

FFileArchiveNode::FFileArchiveNode() { children_.setOwnershipMode(CmContainer::kModeOwned); }

FFileArchiveNode::FFileArchiveNode(const FFileArchiveNode& other) : CmILink(other), state_(other.state_)
{
    children_.setOwnershipMode(CmContainer::kModeOwned);
}

bool FFileArchiveNode::isEqual(const CmObject* other) const
{
    if (!other || !other->isA("FFileArchiveNode"))
        return false;
    const auto* node = static_cast<const FFileArchiveNode*>(other);
    CmStr a, b;
    getName(a);
    node->getName(b);
    return node->isFolder() == isFolder() && compareIgnoreCase(a.text(), b.text()) == 0;
}

int32_t FFileArchiveNode::compare(const CmObject* other) const
{
    if (!other || !other->isA("FFileArchiveNode"))
        return CmObject::compare(other);
    const auto* node = static_cast<const FFileArchiveNode*>(other);
    if (isFolder() != node->isFolder())
        return isFolder() ? -1 : 1;
    CmStr a, b;
    getName(a);
    node->getName(b);
    return compareIgnoreCase(a.text(), b.text());
}

void FFileArchiveNode::addChild(FFileArchiveNode* child)
{
    child->parent_ = this;
    children_.addLast(child);
}

FFileArchiveNode* FFileArchiveNode::findChild(const char* name, bool foldersOnly) const
{
    // A live entry wins over a removed one of the same name.
    FFileArchiveNode* removed = nullptr;
    CmStr childName;
    for (CmILink* c = children_.getFirst(); c; c = c->getNext()) {
        FFileArchiveNode* child = asNode(c);
        if (foldersOnly && !child->isFolder())
            continue;
        child->getName(childName);
        if (compareIgnoreCase(childName.text(), name) != 0)
            continue;
        if (!child->isRemoved())
            return child;
        if (!removed)
            removed = child;
    }
    return removed;
}

bool FFileArchiveNode::isLive() const
{
    for (const FFileArchiveNode* node = this; node; node = node->parent_)
        if (node->isRemoved())
            return false;
    return true;
}

// --- FFileArchiveIterator -------------------------------------------------------------------

FFileArchiveIterator::FFileArchiveIterator() : current_(new FPath()) {}

FFileArchiveIterator::FFileArchiveIterator(FFileArchive* archive, FPath* folder)
    : FFileIterator(folder), archive_(archive), current_(new FPath())
{
    FFileArchiveNode* entry = archive ? archive->findEntry(folder) : nullptr;
    if (entry && entry->isFolder())
        folderEntry_ = entry;
    reset();
}

FFileArchiveIterator::FFileArchiveIterator(const FFileArchiveIterator& other)
    : FFileIterator(other), archive_(other.archive_), folderEntry_(other.folderEntry_),
      position_(other.position_), current_(new FPath(*other.current_))
{
}

FFileArchiveIterator::~FFileArchiveIterator() { current_->release(); }

void FFileArchiveIterator::skipRemoved()
{
    while (position_ && position_->isRemoved())
        position_ = asNode(position_->getNext());
}

FPath* FFileArchiveIterator::getEntry()
{
    if (!archive_ || !position_)
        return nullptr;
    archive_->getEntryPath(position_, *current_);
    return current_;
}

FPath* FFileArchiveIterator::next()
{
    FPath* entry = getEntry();
    if (position_) {
        position_ = asNode(position_->getNext());
        skipRemoved();
    }
    return entry;
}

void FFileArchiveIterator::reset()
{
    position_ = folderEntry_ ? asNode(folderEntry_->getChildren().getFirst()) : nullptr;
    skipRemoved();
}

// --- FFileArchive ---------------------------------------------------------------------------

FFileArchive::FFileArchive() = default;

FFileArchive::FFileArchive(const FPath& path) : path_(static_cast<FPath*>(path.clone())) {}

FFileArchive::~FFileArchive()
{
    FFileArchive::close();
    if (path_)
        path_->release();
    if (cacheFolder_) {
        native().removeFolder(cacheFolder_, true);
        cacheFolder_->release();
    }
}

bool FFileArchive::createFromFolder(FPath*, int32_t, ProgressForwarder*) { return false; }

bool FFileArchive::open()
{
    if (!path_)
        return false;
    closeStream();
    stream_ = native().openFile(path_, kOpenForReading);
    return stream_ != nullptr;
}

bool FFileArchive::save(int32_t, FPath*, ProgressForwarder*) { return false; }

void FFileArchive::closeStream()
{
    if (!stream_)
        return;
    // A file from the native file system, or a stream the archive was handed.
    if (stream_->isTypeOf("FFileStream"))
        native().closeFile(stream_);
    else
        stream_->release();
    stream_ = nullptr;
}

bool FFileArchive::close()
{
    closeStream();
    setRoot(nullptr);
    return true;
}

bool FFileArchive::extractFile(FPath* path, FPath* targetFolder, ProgressForwarder* progress)
{
    if (!path || !targetFolder || !targetFolder->isA("FNPath") || !exists(path))
        return false;
    // The name is an entry name, so the copy stays inside the target folder.
    FNPath target(path->getName(), *targetFolder, kPathFile);
    return copyBetween(*this, path, native(), &target, progress, true) != nullptr;
}

FFileArchiveNode* FFileArchive::createEntry(bool) { return nullptr; }

void FFileArchive::setRoot(FFileArchiveNode* root)
{
    if (root_)
        root_->release();
    root_ = root;
}

bool FFileArchive::isValidEntryName(const char* name)
{
    if (!name || !*name)
        return false;
    const size_t length = std::strlen(name);
    if (length > size_t(kMaxNameLength) || std::strchr(name, '/'))
        return false;
    return std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0;
}

FFileArchiveNode* FFileArchive::findEntry(FPath* path) const
{
    if (!root_ || !path)
        return nullptr;
    if (path->isRoot())
        return root_;
    FFileArchiveNode* entry = root_;
    for (const CmStr& part : partsOf(path->fullPath())) {
        entry = entry->findChild(part.text());
        if (!entry)
            return nullptr;
    }
    return entry;
}

FFileArchiveNode* FFileArchive::createEntriesForPath(FPath* path)
{
    if (!path)
        return nullptr;
    const bool file = path->isFile();
    std::vector<CmStr> folders = partsOf(file ? CmStr(path->getFolder()) : path->fullPath());
    CmStr name;
    if (file) {
        name = path->getName();
        name.trim();
        if (!isValidEntryName(name.text()))
            return nullptr;
    }
    for (const CmStr& part : folders)
        if (!isValidEntryName(part.text()))
            return nullptr;
    if (!root_) {
        FFileArchiveNode* root = createEntry(true);
        if (!root)
            return nullptr;
        setRoot(root);
    }
    FFileArchiveNode* entry = root_;
    for (const CmStr& part : folders) {
        FFileArchiveNode* child = entry->findChild(part.text());
        if (child && !child->isFolder())
            return nullptr; // a file stands where the folder must be
        if (!child) {
            child = createEntry(true);
            if (!child)
                return nullptr;
            child->setName(part.text());
            entry->addChild(child);
        }
        entry = child;
    }
    if (!file)
        return entry;
    FFileArchiveNode* child = createEntry(false);
    if (!child)
        return nullptr;
    child->setName(name.text());
    entry->addChild(child);
    return child;
}

FNPath* FFileArchive::cacheFolder()
{
    if (cacheFolder_)
        return cacheFolder_;
    const char* name = path_ && *path_->getName() ? path_->getName() : "filearchive";
    auto* folder = new FNPath(name, FNPath::kTemporaryFolder, kPathFolder, "fcache", true);
    if (!folder->makeUniqueName() || !native().createFolder(folder)) {
        folder->release();
        return nullptr;
    }
    cacheFolder_ = folder;
    return cacheFolder_;
}

FNPath* FFileArchive::getCachePath(FPath* path)
{
    FNPath* folder = path ? cacheFolder() : nullptr;
    if (!folder)
        return nullptr;
    std::vector<CmStr> parts = partsOf(path->fullPath());
    for (const CmStr& part : parts)
        if (!isValidEntryName(part.text()))
            return nullptr;
    auto* cached = new FNPath(*folder);
    for (size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        cached->descend(parts[i].text(), last && path->isFile() ? kPathFile : kPathFolder);
    }
    return cached;
}

void FFileArchive::getEntryPath(const FFileArchiveNode* entry, FPath& out) const
{
    std::vector<const FFileArchiveNode*> chain;
    for (const FFileArchiveNode* node = entry ? entry->getParent() : nullptr; node && node->getParent();
         node = node->getParent())
        chain.push_back(node);
    CmStr folder("/");
    CmStr name;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        (*it)->getName(name);
        folder += name;
        folder += '/';
    }
    name = CmStr();
    if (entry && entry->getParent())
        entry->getName(name);
    if (entry && !entry->getParent()) {
        // The root.
        out.setFolder("");
        out.setName("/");
    } else {
        out.setFolder(folder.text());
        out.setName(name.text());
    }
    out.setKind(entry && entry->isFolder() ? kPathFolder : kPathFile);
}

int32_t FFileArchive::countTreeEntries(const FFileArchiveNode* folder, bool countFolders, bool recursive) const
{
    int32_t count = 0;
    if (!folder)
        return 0;
    for (CmILink* c = folder->getChildren().getFirst(); c; c = c->getNext()) {
        const FFileArchiveNode* child = asNode(c);
        if (child->isRemoved())
            continue;
        if (child->isFolder()) {
            if (countFolders)
                ++count;
            if (recursive)
                count += countTreeEntries(child, countFolders, recursive);
        } else {
            ++count;
        }
    }
    return count;
}

FStreamProxy* FFileArchive::openStored(const FFileArchiveNode& entry)
{
    if (!stream_ || entry.isFolder() || entry.getOffset() < 0 || entry.getSize() < 1)
        return nullptr;
    return new FStreamProxy(stream_, entry.getOffset(), entry.getSize(), 1);
}

bool FFileArchive::isOwnProxy(FStream* stream) const
{
    return stream && stream_ && stream->isA("FStreamProxy") && static_cast<FStreamProxy*>(stream)->getSource() == stream_;
}

FStream* FFileArchive::createFile(FPath* path, int32_t openMode, int32_t* errorCode, CmStr* errorText)
{
    if (!path || !path->isFile())
        return nullptr;
    FFileArchiveNode* entry = findEntry(path);
    if (entry && entry->isFolder())
        return nullptr;
    if (!entry)
        entry = createEntriesForPath(path);
    if (!entry)
        return nullptr;
    FNPath* cached = getCachePath(path);
    if (!cached)
        return nullptr;
    FStream* stream = native().createFile(cached, openMode, errorCode, errorText);
    cached->release();
    if (!stream)
        return nullptr;
    // A file created in a removed folder brings its folders back.
    for (FFileArchiveNode* node = entry; node; node = node->getParent())
        node->setState(node->getState() & ~FFileArchiveNode::kRemoved);
    entry->setState(entry->getState() | FFileArchiveNode::kChanged);
    return stream;
}

FStream* FFileArchive::openFile(FPath* path, int32_t openMode, int32_t* errorCode, CmStr* errorText)
{
    if (!path || !path->isFile() || !stream_)
        return nullptr;
    FFileArchiveNode* entry = findEntry(path);
    if (!entry || !entry->isLive() || entry->isFolder())
        return nullptr;
    // Written content goes to the cache; when the stored content cannot be copied there,
    // the answer is a window on the stored content, whose writes fail.
    if ((openMode & kOpenForWriting) && !entry->isChanged())
        copyIntoCache(*this, path, *entry);
    if (entry->isChanged()) {
        FNPath* cached = getCachePath(path);
        if (!cached)
            return nullptr;
        FStream* stream = native().openFile(cached, openMode, errorCode, errorText);
        cached->release();
        return stream;
    }
    return openStored(*entry);
}

bool FFileArchive::closeFile(FStream* stream, int32_t* errorCode, CmStr* errorText)
{
    if (!stream)
        return false;
    if (stream->isTypeOf("FFileStream"))
        return native().closeFile(stream, errorCode, errorText);
    if (isOwnProxy(stream)) {
        if (errorCode)
            *errorCode = 0;
        stream->release();
        return true;
    }
    return false;
}

bool FFileArchive::removeFile(FPath* path)
{
    FFileArchiveNode* entry = findEntry(path);
    if (!entry || entry == root_)
        return false;
    if (hasChangedBelow(entry)) {
        if (FNPath* cached = getCachePath(path)) {
            if (entry->isFolder())
                native().removeFolder(cached, true);
            else
                native().removeFile(cached);
            cached->release();
        }
    }
    markRemoved(entry);
    return true;
}

bool FFileArchive::exists(FPath* path)
{
    FFileArchiveNode* entry = findEntry(path);
    return entry && entry->isLive();
}

bool FFileArchive::renameFile(FPath* path, const char* newName)
{
    FFileArchiveNode* entry = findEntry(path);
    if (!entry || entry == root_ || !entry->isLive() || !isValidEntryName(newName))
        return false;
    FFileArchiveNode* sibling = entry->getParent()->findChild(newName);
    if (sibling && sibling != entry && !sibling->isRemoved())
        return false;
    CmStr oldName;
    entry->getName(oldName);
    FNPath* oldCache = hasChangedBelow(entry) ? getCachePath(path) : nullptr;
    entry->setName(newName);
    if (oldCache) {
        FPath renamed;
        getEntryPath(entry, renamed);
        FNPath* newCache = getCachePath(&renamed);
        const bool moved = newCache && native().moveFile(oldCache, newCache, false);
        if (newCache)
            newCache->release();
        oldCache->release();
        if (!moved) {
            entry->setName(oldName.text());
            return false;
        }
    }
    return true;
}

int32_t FFileArchive::getFileSize(FPath* path)
{
    FFileArchiveNode* entry = findEntry(path);
    if (!entry || !entry->isLive() || entry->isFolder())
        return 0;
    if (entry->isChanged()) {
        FNPath* cached = getCachePath(path);
        const int32_t size = cached ? native().getFileSize(cached) : 0;
        if (cached)
            cached->release();
        return size;
    }
    return int32_t(entry->getSize());
}

int32_t FFileArchive::getStreamSize(FStream* stream)
{
    if (stream && stream->isTypeOf("FFileStream"))
        return native().getStreamSize(stream);
    if (isOwnProxy(stream))
        return int32_t(static_cast<FStreamProxy*>(stream)->getLength());
    return 0;
}

FFileIterator* FFileArchive::createIterator(FPath* folder)
{
    FFileArchiveNode* entry = findEntry(folder);
    if (!entry || !entry->isLive() || !entry->isFolder())
        return nullptr;
    return new FFileArchiveIterator(this, folder);
}

void registerFileArchiveClasses()
{
    registerClass<FFileArchiveNode>(CmILink::classRecord(), nullptr);
    registerClass<FFileArchive>(FFileSystem::classRecord(), &createDefaultInstance<FFileArchive>);
    registerClass<FFileArchiveIterator>(FFileIterator::classRecord(), &createDefaultInstance<FFileArchiveIterator>);
}

} // namespace lumetra
