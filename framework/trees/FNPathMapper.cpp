/*
 * Translates the path of a moved file by swapping a learned prefix, and otherwise looks for the
 * file by name in a list of folders. The two-path constructor compares both texts from their ends
 * to find the prefixes; map() applies them, getCandidate() builds one guess per search folder, and
 * resolve() tries the mapped path first, then the guesses in list order, testing each on disk.
 * Paths returned by map(), getCandidate() and resolve() are new references that the caller
 * releases, while the search folders belong to the mapper.
 */
#include "framework/trees/FNPathMapper.h"

#include "foundation/object/FClass.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/FPath.h"

#include <cctype>
#include <deque>
#include <utility>

namespace lumetra {

namespace {

// std::toupper is undefined for negative values other than EOF, so a char above 127 has to pass
// through unsigned char first.
int upper(char c) { return std::toupper(static_cast<unsigned char>(c)); }

// A path of the kind from a full path text in the application's encoding.
FNPath* pathFromText(const CmStr& text, int16_t kind)
{
    // The last slash stays with the folder: "/a/b/c.txt" gives the folder "/a/b/" and the name
    // "c.txt".
    auto* path = new FNPath(kind);
    const int32_t slash = text.findLastChar('/');
    path->setFolder(text.mid(0, slash + 1).text());
    path->setName(text.mid(slash + 1).text());
    return path;
}

// The folder that holds the path: a copy moved one level up.
FNPath folderOf(const FNPath& path)
{
    FNPath folder(path);
    folder.ascend();
    return folder;
}

// The name of the folder that holds the path; empty at the top.
CmStr parentName(const FNPath& path) { return CmStr(folderOf(path).getName()); }

bool exists(FNPath* path)
{
    FNFileSystem& files = FNFileSystem::getNativeFileSystem();
    return path->isFolder() ? files.folderExists(path) : files.exists(path);
}

} // namespace

FNPathMapper::FNPathMapper(const FNPath* oldPath, const FNPath* newPath)
{
    if (newPath)
        searchFolders_.push_back(new FNPath(folderOf(*newPath)));
    if (oldPath && newPath)
        learn(*oldPath, *newPath);
}

FNPathMapper::FNPathMapper(const FNPath* path)
{
    if (path)
        searchFolders_.push_back(new FNPath(path->isFolder() ? *path : folderOf(*path)));
}

FNPathMapper::FNPathMapper(const FNPathMapper& other)
    : CmObject(other), mapped_(other.mapped_), oldPrefix_(other.oldPrefix_), newPrefix_(other.newPrefix_)
{
    // Each mapper holds its own path objects, since both destructors release what their list
    // holds.
    for (const FNPath* folder : other.searchFolders_)
        searchFolders_.push_back(new FNPath(*folder));
}

FNPathMapper::~FNPathMapper()
{
    for (FNPath* folder : searchFolders_)
        folder->release();
}

void FNPathMapper::learn(const FNPath& oldPath, const FNPath& newPath)
{
    CmStr from = oldPath.fullPath();
    CmStr to = newPath.fullPath();
    for (int32_t attempt = 0; attempt < 2; ++attempt) {
        // Walks back over the common tail. For "/old/p/x.wav" and "/new/p/x.wav" the tail is
        // "/p/x.wav" and both indexes stop at 3, so the prefixes become "/old" and "/new"; map()
        // then turns "/old/q/y.wav" into "/new/q/y.wav".
        int32_t i = from.length() - 1;
        int32_t j = to.length() - 1;
        while (i >= 0 && j >= 0 && upper(from[i]) == upper(to[j])) {
            --i;
            --j;
        }
        // One text is a tail of the other (equal paths among them): nothing to learn.
        if (i < 0 || j < 0)
            return;
        if (i == from.length() - 1 && j == to.length() - 1) {
            // The names differ in their last character: try the folders once.
            if (attempt > 0 || !oldPath.isFile() || !newPath.isFile())
                return;
            from = folderOf(oldPath).fullPath();
            to = folderOf(newPath).fullPath();
            continue;
        }
        oldPrefix_ = from.mid(0, i + 1);
        newPrefix_ = to.mid(0, j + 1);
        mapped_ = true;
        return;
    }
}

const FNPath* FNPathMapper::getSearchFolder(int32_t index) const
{
    return index >= 0 && index < getSearchFolderCount() ? searchFolders_[size_t(index)] : nullptr;
}

bool FNPathMapper::holdsFolder(const FNPath& folder) const
{
    for (const FNPath* held : searchFolders_)
        if (held->isEqual(&folder))
            return true;
    return false;
}

bool FNPathMapper::addSearchFolders(const FNPath* folder)
{
    FNFileSystem& files = FNFileSystem::getNativeFileSystem();
    FNPath start(kPathFolder);
    if (folder) {
        start = *folder;
        start.setKind(kPathFolder);
        if (!files.folderExists(&start))
            return false;
        if (!holdsFolder(start))
            searchFolders_.push_back(new FNPath(start));
    } else {
        if (searchFolders_.empty())
            return true;
        start = *searchFolders_.front();
    }
    std::deque<std::pair<int32_t, FNPath>> queue;
    queue.emplace_back(0, start);
    while (!queue.empty()) {
        // The pair is moved out before pop_front() destroys its slot; listed then lives as long as
        // the iterator that points at it.
        auto [depth, listed] = std::move(queue.front());
        queue.pop_front();
        FNFileIterator it(&listed);
        while (FPath* entry = it.next()) {
            // Following links could lead back to a folder above and list the same folders again.
            if (!entry->isFolder() || entry->isLink())
                continue;
            const auto& found = static_cast<const FNPath&>(*entry);
            // The start has depth 0, so folders at depths 0 to 3 are listed and those found at
            // depth 4 are just added. A folder already held is still queued, because its
            // sub-folders may be new.
            if (depth < kListedDepth)
                queue.emplace_back(depth + 1, found);
            if (!holdsFolder(found))
                searchFolders_.push_back(new FNPath(found));
        }
    }
    return true;
}

FNPath* FNPathMapper::map(const FNPath* path) const
{
    if (!mapped_ || !path || !path->isAbsolute())
        return nullptr;
    const CmStr text = path->fullPath();
    const int32_t n = oldPrefix_.length();
    if (text.length() < n)
        return nullptr;
    for (int32_t i = 0; i < n; ++i)
        if (upper(text[i]) != upper(oldPrefix_[i]))
            return nullptr;
    CmStr mapped(newPrefix_);
    // The rest keeps the case of the given path; case is ignored in the prefix comparison alone.
    mapped += text.mid(n);
    return pathFromText(mapped, path->getKind());
}

FNPath* FNPathMapper::getCandidate(const FNPath* path, int32_t index, bool anyFolder) const
{
    const FNPath* folder = getSearchFolder(index);
    if (!folder || !path)
        return nullptr;
    FNPath* candidate = nullptr;
    // When folder 0 is itself the thing looked for, it is the candidate: "/old/Kits" with folder 0
    // "/new/Kits" gives "/new/Kits", not "/new/Kits/Kits".
    if (index == 0 && CmStr(folder->getName()).compare(CmStr(path->getName())) == 0)
        candidate = new FNPath(*folder);
    else
        candidate = new FNPath(path->getName(), *folder, path->getKind());
    if (index >= 1 && !anyFolder) {
        const CmStr theirs = parentName(*path);
        const CmStr ours = parentName(*candidate);
        // "/old/Drums/kick.wav" is not looked for in "/new/Bass", as "Drums" and "Bass" differ. An
        // empty name on either side, as at the top, lets the candidate through.
        if (!theirs.isEmpty() && !ours.isEmpty() && theirs.compare(ours) != 0) {
            candidate->release();
            return nullptr;
        }
    }
    return candidate;
}

FNPath* FNPathMapper::resolve(const FNPath* path, bool anyFolder) const
{
    if (!path)
        return nullptr;
    FNPath* candidate = map(path);
    // Each round tests the candidate made before it and then makes the next. With two folders the
    // order is mapped path, folder 0, folder 1, and i = 2 ends the search. A candidate that fails
    // is released here; the one that exists passes to the caller.
    for (int32_t i = 0;; ++i) {
        if (candidate && exists(candidate))
            return candidate;
        if (candidate)
            candidate->release();
        if (i >= getSearchFolderCount())
            return nullptr;
        candidate = getCandidate(path, i, anyFolder);
    }
}

void registerPathMapperClass()
{
    registerClass<FNPathMapper>(CmObject::classRecord(), &createDefaultInstance<FNPathMapper>, 0);
}

} // namespace lumetra
