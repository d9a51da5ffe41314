/*
 * Walks folders depth first without recursion. The start list keeps the starting folders, pending
 * is the stack of folders still to list, and listing reads the folder in current. next answers
 * entries from the listing, pushes sub-folders onto pending and takes the next folder when the
 * listing runs out. Both constructors end with reset, which fills pending from start.
 */
#include "persistence/files/FFileWalker.h"

#include "persistence/files/FNFileSystem.h"
#include "persistence/files/FPath.h"

namespace lumetra {

FFileWalker::FFileWalker(FNPath* folder)
{
    pending.setOwnershipMode(CmContainer::kModeOwned);
    start.setOwnershipMode(CmContainer::kModeOwned);
    if (folder)
        start.addLast(folder);
    else
        addVolumes(FNFileSystem::kVolumeAllKinds);
    reset();
}

FFileWalker::FFileWalker(int32_t mask)
{
    pending.setOwnershipMode(CmContainer::kModeOwned);
    start.setOwnershipMode(CmContainer::kModeOwned);
    addVolumes(mask);
    reset();
}

FFileWalker::~FFileWalker()
{
    if (listing)
        listing->release();
    if (current)
        current->release();
}

void FFileWalker::reset()
{
    pending.removeAll();
    CmIterator* it = start.newIterator();
    // Clones are queued because next removes and releases the queued folders, while start must
    // keep its own for another reset.
    while (CmObject* folder = it->next())
        pending.addLast(folder->clone());
    delete it;
    if (listing)
        listing->release();
    listing = nullptr;
    if (current)
        current->release();
    current = nullptr;
}

void FFileWalker::addVolumes(int32_t mask) { FNFileSystem::getNativeFileSystem().listVolumes(start, mask); }

FPath* FFileWalker::next()
{
    FNFileSystem& native = FNFileSystem::getNativeFileSystem();
    for (;;) {
        if (!listing) {
            auto* folder = static_cast<FNPath*>(pending.removeFirst());
            if (!folder)
                return nullptr;
            // A folder may have disappeared since it was queued; it is skipped and the walk goes
            // on.
            if (!native.folderExists(folder)) {
                folder->release();
                continue;
            }
            current = folder;
            listing = new FNFileIterator(current);
        }
        FPath* entry = listing->next();
        if (!entry) {
            // The listing goes first because it uses the path in current without holding a
            // reference.
            listing->release();
            listing = nullptr;
            current->release();
            current = nullptr;
            continue;
        }
        auto* path = static_cast<FNPath*>(entry);
        // The entry belongs to the listing, so the stack gets its own copy.
        if (path->isFolder() && !path->isLink() && path->canDescend() && !path->isPackage())
            pending.addFirst(new FNPath(*path));
        return entry;
    }
}

} // namespace lumetra
