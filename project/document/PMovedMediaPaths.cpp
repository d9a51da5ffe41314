/*
 * Finds media files of a moved project again by taking their old place relative to the saved
 * folder and sending it through the path filters. Files that the pool's mappers already resolve
 * are left out; the rest are tried once, offered to the installed runner if the caller allows it,
 * and tried again. A file is re-bound only when the filtered path exists.
 */
#include "project/document/PMovedMediaPaths.h"

#include "framework/trees/FNPathMapper.h"
#include "model/PPool.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/FPath.h"
#include "persistence/files/FRelativePath.h"

#include <memory>

namespace lumetra {

namespace {

PathResolverRunner gRunner = nullptr;

// Lets unique_ptr give up a reference through release instead of deleting a counted object.
struct Released {
    void operator()(CmObject* object) const
    {
        if (object)
            object->release();
    }
};

// One missing file and its place relative to the saved folder.
struct Pending {
    FNPath* missing; // a reference of the pool's list
    std::unique_ptr<FRelativePath, Released> relative;
    bool done = false;
};

bool foundByMappers(const PPool& pool, const FNPath* path)
{
    for (const FNPathMapper* mapper : pool.getPathMappers()) {
        // Only whether a mapper finds the file matters here, so the path it returns is released at
        // once.
        if (FNPath* found = mapper->resolve(path, true)) {
            found->release();
            return true;
        }
    }
    return false;
}

// Through the first active filter that fits, to a file that is there: re-bound.
bool rebindThroughFilters(PPool& pool, Pending& item)
{
    const PPathFilterTable* filter = item.relative->findFilter();
    if (!filter)
        return false;
    std::unique_ptr<FNPath, Released> made(item.relative->resolveThrough(*filter));
    if (!made || !FNFileSystem::getNativeFileSystem().exists(made.get()))
        return false;
    return pool.rebindFile(item.missing, made.get());
}

} // namespace

void setPathResolverRunner(PathResolverRunner runner) { gRunner = runner; }

PathResolverRunner getPathResolverRunner() { return gRunner; }

int32_t resolveMovedMedia(PPool& pool, const FNPath& savedFolder, const FNPath& projectFolder, bool offerResolver)
{
    std::vector<FNPath*> missing;
    if (!pool.collectMissingFiles(&missing))
        return 0;
    // The project folder filter stands for the folder the project is in now.
    auto* home = static_cast<FNPath*>(projectFolder.clone());
    // Must come before the first pass, since the project folder filter resolves against this
    // folder.
    FRelativePath::setHomeFolder(home);
    home->release();

    std::vector<Pending> pending;
    for (FNPath* path : missing) {
        if (foundByMappers(pool, path))
            continue;
        // The relative path holds its base.
        std::unique_ptr<FNPath, Released> base(static_cast<FNPath*>(savedFolder.clone()));
        std::unique_ptr<FRelativePath, Released> relative(new FRelativePath);
        // A file that has no relative form from the saved folder cannot go through a filter and is
        // not offered to the runner either.
        if (!relative->set(base.get(), path) || !relative->isRelative())
            continue;
        pending.push_back(Pending{path, std::move(relative)});
    }
    int32_t rebound = 0;
    // Runs up to twice; done keeps a file from being re-bound and counted again. With five files
    // pending, three found first and one after the runner, the result is 4.
    auto pass = [&] {
        for (Pending& item : pending)
            if (!item.done && rebindThroughFilters(pool, item)) {
                item.done = true;
                ++rebound;
            }
    };
    pass();
    std::vector<FRelativePath*> unresolved;
    for (Pending& item : pending)
        if (!item.done)
            unresolved.push_back(item.relative.get());
    if (!unresolved.empty() && offerResolver && gRunner) {
        gRunner(unresolved, &projectFolder);
        pass();
    }
    // Released last because the pending items hold these pointers without a reference of their
    // own; this also covers the files skipped above.
    for (FNPath* path : missing)
        path->release();
    return rebound;
}

} // namespace lumetra
