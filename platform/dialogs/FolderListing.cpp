#include "platform/dialogs/FolderListing.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace lumetra::dialogs {

namespace {

char folded(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool before(const FolderEntry& a, const FolderEntry& b)
{
    if (a.folder != b.folder)
        return a.folder;
    const size_t n = std::min(a.name.size(), b.name.size());
    for (size_t i = 0; i < n; ++i) {
        const char x = folded(a.name[i]), y = folded(b.name[i]);
        if (x != y)
            return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    }
    if (a.name.size() != b.name.size())
        return a.name.size() < b.name.size();
    return a.name < b.name;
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
        errno = 0;
        const dirent* entry = readdir(dir);
        if (!entry)
            break;
        if (entry->d_name[0] == '.')
            continue;
        bool isFolder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            struct stat info;
            isFolder = fstatat(fd, entry->d_name, &info, 0) == 0 && S_ISDIR(info.st_mode);
        }
        entries.push_back(FolderEntry{entry->d_name, isFolder});
    }
    const int failed = errno;
    closedir(dir);
    if (failed) {
        entries.clear();
        error = std::strerror(failed);
        return false;
    }
    std::sort(entries.begin(), entries.end(), before);
    return true;
}

std::string parentFolder(const std::string& folder)
{
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return "/";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string childPath(const std::string& folder, const std::string& name)
{
    if (folder.empty() || folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

} // namespace lumetra::dialogs
