#include "platform/fsmeta/FsMeta.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumetra::fsmeta {

namespace {

std::atomic<bool> forceUnknown{false};

ItemKind kindOfMode(mode_t mode)
{
    if (S_ISREG(mode))
        return ItemKind::file;
    if (S_ISDIR(mode))
        return ItemKind::folder;
    if (S_ISLNK(mode))
        return ItemKind::link;
    return ItemKind::other;
}

EntryType entryTypeOf(ItemKind kind)
{
    switch (kind) {
    case ItemKind::file: return EntryType::file;
    case ItemKind::folder: return EntryType::folder;
    case ItemKind::link: return EntryType::link;
    case ItemKind::other: return EntryType::other;
    case ItemKind::missing: break;
    }
    return EntryType::unknown;
}

std::string xdgFolder(const char* variable, const char* homeRelative)
{
    const char* value = std::getenv(variable);
    if (value && value[0] == '/')
        return value;
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/')
        return {};
    return std::string(home) + homeRelative;
}

} // namespace

ItemKind itemKind(const char* native)
{
    struct stat st;
    if (!native || !*native || ::lstat(native, &st) != 0)
        return ItemKind::missing;
    return kindOfMode(st.st_mode);
}

bool exists(const char* native) { return itemKind(native) != ItemKind::missing; }

bool folderExists(const char* native) { return itemKind(native) == ItemKind::folder; }

bool createFolders(const char* native)
{
    if (!native || !*native)
        return false;
    std::string path(native);
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (folderExists(path.c_str()))
        return true;
    // Create each missing parent in turn; one loop, so an empty or root text cannot recurse.
    for (size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos != path.size() && path[pos] != '/')
            continue;
        std::string prefix = path.substr(0, pos);
        if (::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
    }
    return folderExists(path.c_str());
}

bool listFolder(const char* native, const std::function<bool(std::string_view, EntryType)>& visit)
{
    if (!native || !*native)
        return false;
    DIR* dir = ::opendir(native);
    if (!dir)
        return false;
    const int dirFd = ::dirfd(dir);
    bool unknown = forceUnknown.load(std::memory_order_relaxed);
    while (struct dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        EntryType type = EntryType::unknown;
        if (!unknown) {
            switch (entry->d_type) {
            case DT_REG: type = EntryType::file; break;
            case DT_DIR: type = EntryType::folder; break;
            case DT_LNK: type = EntryType::link; break;
            case DT_UNKNOWN: break;
            default: type = EntryType::other; break;
            }
        }
        if (type == EntryType::unknown) {
            struct stat st;
            if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue; // gone between readdir and the status call
            type = entryTypeOf(kindOfMode(st.st_mode));
        }
        if (!visit(name, type))
            break;
    }
    ::closedir(dir);
    return true;
}

int64_t readPrefix(const char* native, void* buffer, int64_t capacity)
{
    if (!native || !*native)
        return -1;
    int fd = ::open(native, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    int64_t total = 0;
    while (total < capacity) {
        ssize_t got = ::read(fd, static_cast<char*>(buffer) + total, size_t(capacity - total));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        total += got;
    }
    ::close(fd);
    return total;
}

void setForceUnknownEntriesForTesting(bool on) { forceUnknown.store(on, std::memory_order_relaxed); }

std::string configHome() { return xdgFolder("XDG_CONFIG_HOME", "/.config"); }

std::string dataHome() { return xdgFolder("XDG_DATA_HOME", "/.local/share"); }

std::string privateTempFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string base = (tmp && tmp[0] == '/') ? tmp : "/tmp";
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    std::string folder = base + "/lumetra-" + std::to_string(::getuid());
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    // Another user may have made the name first: accept only our own real folder, and
    // close it to everyone else.
    struct stat st;
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return {};
    if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0)
        return {};
    return folder;
}

std::string executableFolder()
{
    char buffer[4096];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return {};
    std::string path(buffer, size_t(n));
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {};
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

} // namespace lumetra::fsmeta
