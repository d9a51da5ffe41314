/*
 * Reads a folder into a sorted list and does the path arithmetic for moving up and down the tree.
 * Paths are handled purely as text, so neither links nor ".." are resolved.
 */
#include "platform/dialogs/FolderListing.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace lumetra::dialogs {

namespace {

// Folds ASCII letters only; the bytes of other UTF-8 characters stay as they are.
char folded(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Sorts by a key made once per entry (folders first, then the name with letters folded),
// the name itself deciding between keys that fold alike.
void sortEntries(std::vector<FolderEntry>& entries)
{
    std::vector<std::string> keys(entries.size());
    std::vector<uint32_t> order(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        std::string& key = keys[i];
        key.reserve(entries[i].name.size() + 1);
        // The leading byte outranks the name: folder "b" sorts before file "A", because 0 is less
        // than 1.
        key += entries[i].folder ? '\0' : '\1';
        for (char c : entries[i].name)
            key += folded(c);
        order[i] = uint32_t(i);
    }
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        const int byKey = keys[a].compare(keys[b]);
        return byKey != 0 ? byKey < 0 : entries[a].name < entries[b].name;
    });
    std::vector<FolderEntry> sorted;
    sorted.reserve(entries.size());
    for (uint32_t i : order)
        sorted.push_back(std::move(entries[i]));
    entries.swap(sorted);
}

} // namespace

bool listFolder(const std::string& folder, std::vector<FolderEntry>& entries, std::string& error)
{
    entries.clear();
    error.clear();
    DIR* dir = opendir(folder.empty() ? "/" : folder.c_str());
    if (!dir) {
        error = std::strerror(errno);
        return false;
    }
    const int fd = dirfd(dir);
    for (;;) {
        // A null from readdir means either the end or an error, and only errno tells them apart.
        // It is reset on each pass because fstatat below may have set it.
        errno = 0;
        const dirent* entry = readdir(dir);
        if (!entry)
            break;
        if (entry->d_name[0] == '.')
            continue;
        bool isFolder = entry->d_type == DT_DIR;
        // Some file systems do not report a type, and a link's own type says nothing of its
        // target. With flags 0 fstatat follows the link; if it fails, as for a dangling link, the
        // entry is listed as a file.
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            struct stat info;
            isFolder = fstatat(fd, entry->d_name, &info, 0) == 0 && S_ISDIR(info.st_mode);
        }
        entries.push_back(FolderEntry{entry->d_name, isFolder});
    }
    // Saved first, since closedir may change errno.
    const int failed = errno;
    closedir(dir);
    if (failed) {
        entries.clear();
        error = std::strerror(failed);
        return false;
    }
    sortEntries(entries);
    return true;
}

std::string parentFolder(const std::string& folder)
{
    std::string path = folder;
    // Trailing slashes go first, or "/a/b/" would yield "/a/b" instead of "/a".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return "/";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string childPath(const std::string& folder, const std::string& name)
{
    // Avoids a doubled slash: "/" and "etc" give "/etc".
    if (folder.empty() || folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

} // namespace lumetra::dialogs
