/*
 * Feeds a tree with native paths: it titles an entry by the path's name and lists a folder's items
 * when the tree asks for children. The informer first finds the folder's entry to learn its depth,
 * then clones the items that pass the depth limit and the excluded type into the caller's list.
 * Objects that are no FNPath are answered with false.
 */
#include "framework/trees/GFileBrowser.h"

#include "foundation/containers/CmContainer.h"
#include "foundation/object/FClass.h"
#include "persistence/files/FFileType.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/FPath.h"

namespace lumetra {

namespace {

FNPath* asNativePath(CmObject* object)
{
    return object && object->isA("FNPath") ? static_cast<FNPath*>(object) : nullptr;
}

} // namespace

// The excluded type is copied, so the caller's object may go while the informer lives.
GNFileInformer::GNFileInformer(GTree* tree, int32_t options, int32_t depthLimit, const FFileType* excluded)
    : GTreeInformer(tree, options), depthLimit_(depthLimit), excluded_(excluded ? new FFileType(*excluded) : nullptr)
{
}

GNFileInformer::GNFileInformer(const GNFileInformer& other)
    : GTreeInformer(other), depthLimit_(other.depthLimit_),
      excluded_(other.excluded_ ? new FFileType(*other.excluded_) : nullptr)
{
}

GNFileInformer::~GNFileInformer() { delete excluded_; }

bool GNFileInformer::getTitle(CmObject* object, CmStr& title)
{
    FNPath* path = asNativePath(object);
    if (!path)
        return false;
    title = path->getName();
    return true;
}

bool GNFileInformer::hasChildren(CmObject* object)
{
    FNPath* path = asNativePath(object);
    return path && path->isFolder();
}

bool GNFileInformer::getChildren(CmObject* object, CmContainer& list, int32_t&)
{
    FNPath* folder = asNativePath(object);
    if (!folder)
        return false;
    // Without a limit the depth stays two below it, so it is never reached.
    int32_t depth = depthLimit_ - 2;
    if (depthLimit_ >= 0) {
        // The search walks the tree, so it is made just when a limit needs the depth. A folder
        // without an entry counts as depth 0.
        GTreeEntry* entry = getTree() ? getTree()->findEntryEqual(folder) : nullptr;
        depth = entry ? entry->getDepth() : 0;
        if (depth >= depthLimit_)
            return true;
    }
    FNFileIterator items(folder);
    while (FPath* item = items.next()) {
        // Files are still listed where sub-folders are not: with limit 2, a folder at depth 1
        // shows its files but no folders, since 1 + 1 reaches the limit.
        if (item->isFolder() && depthLimit_ >= 0 && depth + 1 >= depthLimit_)
            continue;
        if (excluded_ && excluded_->matches(item->getFileType()))
            continue;
        CmObject* copy = item->clone();
        // A clone the list refuses has no other holder and is released here.
        if (!list.add(copy))
            copy->release();
    }
    return true;
}

void registerFileBrowserClasses()
{
    registerClass<GFileBrowserTree>(GTree::classRecord(), &createDefaultInstance<GFileBrowserTree>);
    registerClass<GNFileInformer>(GTreeInformer::classRecord(), &createDefaultInstance<GNFileInformer>);
    registerClass<GFileBrowserWindow>(UDocWindow::classRecord(), &createDefaultInstance<GFileBrowserWindow>);
}

} // namespace lumetra
