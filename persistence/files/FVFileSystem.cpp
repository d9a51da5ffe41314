#include "persistence/files/FVFileSystem.h"

#include "foundation/containers/CmLinkedList.h"
#include "foundation/object/FClass.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/FPath.h"
#include "persistence/files/PathParts.h"

#include <cstring>
#include <vector>

namespace lumetra {

namespace {

CmLinkedList& handlers()
{
    static CmLinkedList* list = [] {
        auto* made = new CmLinkedList(); // kept until exit
        made->setOwnershipMode(CmContainer::kModeOwned);
        return made;
    }();
    return *list;
}

// Gives up a reference on every path out of a scope.
struct Held {
    explicit Held(FPath* path) : path(path) {}
    ~Held()
    {
        if (path)
            path->release();
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    FPath* path;
};

} // namespace

// --- FVfsHandler ----------------------------------------------------------------------------

void FVfsHandler::registerHandler(const FFileType& type, Mount mount)
{
    handlers().addLast(new FVfsHandler(type, mount));
}

const FVfsHandler* FVfsHandler::findHandler(const FFileType& type)
{
    CmIterator* it = handlers().newIterator();
    const FVfsHandler* found = nullptr;
    while (CmObject* element = it->next()) {
        const auto* handler = static_cast<const FVfsHandler*>(element);
        if (handler->type_.matches(type)) {
            found = handler;
            break;
        }
    }
    delete it;
    return found;
}

void FVfsHandler::resetHandlersForTesting() { handlers().removeAll(); }

// --- FVFileSystem ---------------------------------------------------------------------------

FVFileSystem::FVFileSystem(FNPath* path, bool readOnly) : access_(readOnly ? kRead : kRead | kWrite)
{
    if (!path)
        return;
    FNFileSystem& native = FNFileSystem::getNativeFileSystem();
    FNPath probe(*path);
    if (native.folderExists(&probe)) {
        backing_ = &native;
        backing_->retain();
        root_ = new FNPath(probe);
        return;
    }
    const FVfsHandler* handler = FVfsHandler::findHandler(path->getFileType());
    if (handler && handler->getMount())
        backing_ = handler->getMount()(path);
}

FVFileSystem::~FVFileSystem()
{
    if (backing_)
        backing_->release();
    if (root_)
        root_->release();
}

FPath* FVFileSystem::mapPath(FPath* path)
{
    if (!path)
        return nullptr;
    const std::vector<CmStr> parts = pathParts(path->fullPath());
    for (const CmStr& part : parts)
        if (std::strcmp(part.text(), ".") == 0 || std::strcmp(part.text(), "..") == 0)
            return nullptr;
    if (!root_) {
        path->retain();
        return path;
    }
    auto* mapped = new FNPath(*root_);
    for (size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        mapped->descend(parts[i].text(), last && path->isFile() ? kPathFile : kPathFolder);
    }
    if (parts.empty())
        mapped->setKind(kPathFolder);
    return mapped;
}

FPath* FVFileSystem::unmapPath(FPath* path)
{
    if (!path)
        return nullptr;
    if (!root_) {
        path->retain();
        return path;
    }
    CmStr folder(path->getFolder());
    const CmStr rootText = root_->fullPath();
    const int32_t at = folder.find(rootText.text());
    if (at >= 0)
        folder.erase(at, rootText.length());
    if (folder.isEmpty())
        folder = "/";
    return new FPath(path->getName(), folder.text(), path->isFolder() ? kPathFolder : kPathFile);
}

FStream* FVFileSystem::createFile(FPath* path, int32_t openMode, int32_t* errorCode, CmStr* errorText)
{
    if (!canWrite())
        return nullptr;
    Held mapped(mapPath(path));
    return mapped.path ? backing_->createFile(mapped.path, openMode, errorCode, errorText) : nullptr;
}

FStream* FVFileSystem::openFile(FPath* path, int32_t openMode, int32_t* errorCode, CmStr* errorText)
{
    if (!backing_)
        return nullptr;
    // A file stream keeps its own reference to the mapped path.
    Held mapped(mapPath(path));
    return mapped.path ? backing_->openFile(mapped.path, openMode, errorCode, errorText) : nullptr;
}

bool FVFileSystem::closeFile(FStream* stream, int32_t* errorCode, CmStr* errorText)
{
    return backing_ && backing_->closeFile(stream, errorCode, errorText);
}

bool FVFileSystem::removeFile(FPath* path)
{
    if (!canWrite())
        return false;
    Held mapped(mapPath(path));
    return mapped.path && backing_->removeFile(mapped.path);
}

bool FVFileSystem::exists(FPath* path)
{
    if (!backing_)
        return false;
    Held mapped(mapPath(path));
    return mapped.path && backing_->exists(mapped.path);
}

bool FVFileSystem::renameFile(FPath* path, const char* newName)
{
    if (!canWrite())
        return false;
    Held mapped(mapPath(path));
    if (!mapped.path || !backing_->renameFile(mapped.path, newName))
        return false;
    path->setName(newName);
    return true;
}

bool FVFileSystem::moveFile(FPath* source, FPath* target, bool updateSource)
{
    if (!canWrite())
        return false;
    Held from(mapPath(source)), to(mapPath(target));
    if (!from.path || !to.path || !backing_->moveFile(from.path, to.path, updateSource))
        return false;
    if (updateSource)
        *source = *target;
    return true;
}

FPath* FVFileSystem::copyFile(FPath* source, FPath* target, ProgressForwarder* progress)
{
    if (!canWrite())
        return nullptr;
    Held from(mapPath(source)), to(mapPath(target));
    if (!from.path || !to.path)
        return nullptr;
    FPath* copied = backing_->copyFile(from.path, to.path, progress);
    if (!copied)
        return nullptr;
    if (copied == to.path)
        return target;
    FPath* answer = unmapPath(copied);
    copied->release();
    return answer;
}

FPath* FVFileSystem::chooseOrCreateFolder(const char* title, FPath* start)
{
    if (!canWrite())
        return nullptr;
    Held mapped(start ? mapPath(start) : nullptr);
    FPath* chosen = backing_->chooseOrCreateFolder(title, mapped.path);
    if (!chosen)
        return nullptr;
    FPath* answer = unmapPath(chosen);
    chosen->release();
    return answer;
}

FPath* FVFileSystem::chooseFolder(const char*, FPath*) { return nullptr; }

bool FVFileSystem::createFolder(FPath* path)
{
    if (!canWrite())
        return false;
    Held mapped(mapPath(path));
    return mapped.path && backing_->createFolder(mapped.path);
}

bool FVFileSystem::setCurrentFolder(FPath* path)
{
    if (!backing_)
        return false;
    Held mapped(mapPath(path));
    return mapped.path && backing_->setCurrentFolder(mapped.path);
}

bool FVFileSystem::getVolumeName(FPath* path, CmStr& name)
{
    if (!backing_) {
        name = CmStr();
        return false;
    }
    Held mapped(mapPath(path));
    return mapped.path && backing_->getVolumeName(mapped.path, name);
}

bool FVFileSystem::removeFolder(FPath* path, bool recursive)
{
    if (!canWrite())
        return false;
    Held mapped(mapPath(path));
    return mapped.path && backing_->removeFolder(mapped.path, recursive);
}

bool FVFileSystem::getFileTimes(FPath* path, CmTime* modified, CmTime* created)
{
    if (!backing_)
        return false;
    Held mapped(mapPath(path));
    return mapped.path && backing_->getFileTimes(mapped.path, modified, created);
}

int32_t FVFileSystem::getFileSize(FPath* path)
{
    if (!backing_)
        return 0;
    Held mapped(mapPath(path));
    return mapped.path ? backing_->getFileSize(mapped.path) : 0;
}

int32_t FVFileSystem::getStreamSize(FStream* stream) { return backing_ ? backing_->getStreamSize(stream) : 0; }

bool FVFileSystem::makeValidName(CmStr& name) { return backing_ ? backing_->makeValidName(name) : false; }

FFileIterator* FVFileSystem::createIterator(FPath* folder)
{
    if (!exists(folder))
        return nullptr;
    return new FVFileIterator(this, folder);
}

// --- FVFileIterator -------------------------------------------------------------------------

FVFileIterator::FVFileIterator(FVFileSystem* system, FPath* folder) : FFileIterator(folder), system_(system)
{
    if (!system_ || !system_->getBackingSystem())
        return;
    mappedFolder_ = system_->mapPath(folder);
    if (mappedFolder_)
        backing_ = system_->getBackingSystem()->createIterator(mappedFolder_);
}

FVFileIterator::~FVFileIterator()
{
    if (backing_)
        backing_->release();
    if (current_)
        current_->release();
    if (mappedFolder_)
        mappedFolder_->release();
}

FPath* FVFileIterator::getEntry()
{
    FPath* entry = backing_ ? backing_->getEntry() : nullptr;
    if (!entry)
        return nullptr;
    if (current_)
        current_->release();
    current_ = system_->unmapPath(entry);
    return current_;
}

FPath* FVFileIterator::next()
{
    FPath* entry = getEntry();
    if (backing_)
        backing_->next();
    return entry;
}

void FVFileIterator::reset()
{
    if (backing_)
        backing_->reset();
}

void registerVirtualFileSystemClasses()
{
    registerClass<FVfsHandler>(CmObject::classRecord(), &createDefaultInstance<FVfsHandler>);
    registerClass<FVFileSystem>(FFileSystem::classRecord(), &createDefaultInstance<FVFileSystem>);
    registerClass<FVFileIterator>(FFileIterator::classRecord(), &createDefaultInstance<FVFileIterator>);
}

} // namespace lumetra
