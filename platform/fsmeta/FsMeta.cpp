/*
 * Wraps the Linux file calls so that callers see item kinds, booleans and errno values. Status
 * calls share one mapping from mode bits to kinds, and folder listings and tree removal work
 * relative to an open folder descriptor, so a renamed path does not lead them elsewhere. Functions
 * that take a path test it for null or empty before any system call. Two process-wide atomics let
 * tests force unknown entry types and failing renames; they stay in effect until reset.
 */
#include "platform/fsmeta/FsMeta.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace lumetra::fsmeta {

namespace {

// Each flag stands alone and guards no other data, so relaxed loads and stores are enough.
std::atomic<bool> forceUnknown{false};
std::atomic<int> injectedRenameError{0};

// Deeper trees than this are left in place by removeTree rather than risk the stack and
// the process's open-file limit: one folder stays open per level.
constexpr int kMaxRemovalDepth = 256;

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
    // A listing entry has no type for a missing item, so that kind maps to unknown.
    return EntryType::unknown;
}

void fillStatus(const struct stat& st, ItemStatus& out)
{
    out.kind = kindOfMode(st.st_mode);
    out.size = int64_t(st.st_size);
    out.mode = uint32_t(st.st_mode);
    out.owner = uint32_t(st.st_uid);
    out.group = uint32_t(st.st_gid);
    out.modified = int64_t(st.st_mtim.tv_sec);
    // struct stat carries no birth time, so the modification time stands in, as itemStatus does
    // when the file system records none.
    out.created = out.modified;
}

std::string withoutTrailingSlashes(const char* native)
{
    std::string path(native);
    // The size test keeps a lone "/" from being trimmed to an empty path.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

bool isDotOrDotDot(const char* name)
{
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

// Removes the named item of the folder parent; a folder with everything inside it first.
bool removeAt(int parent, const char* name, int depth)
{
    struct stat st;
    // Tests the item itself, not a link's target, so a link to a folder is unlinked as a link and
    // not descended into.
    if (::fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (!S_ISDIR(st.st_mode))
        return ::unlinkat(parent, name, 0) == 0;
    if (depth < kMaxRemovalDepth) {
        // O_NOFOLLOW: should the folder have been swapped for a link since the status
        // call, the open fails and the link's target is left alone.
        int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            // On success the DIR owns fd and closedir releases it; only the failing branch may
            // close fd directly.
            if (DIR* dir = ::fdopendir(fd)) {
                std::vector<std::string> names;
                // The names are collected before anything is removed, because deleting entries
                // while readdir is still scanning can disturb the scan.
                while (struct dirent* entry = ::readdir(dir))
                    if (!isDotOrDotDot(entry->d_name))
                        names.emplace_back(entry->d_name);
                // A child that cannot be removed needs no check here: it leaves the folder
                // non-empty, and the final unlinkat then fails and reports it.
                for (const std::string& child : names)
                    removeAt(::dirfd(dir), child.c_str(), depth + 1);
                ::closedir(dir);
            } else {
                ::close(fd);
            }
        }
    }
    // Also reached when the depth limit or a failed open skipped the contents; it then succeeds
    // only for an empty folder.
    return ::unlinkat(parent, name, AT_REMOVEDIR) == 0;
}

std::string xdgFolder(const char* variable, const char* homeRelative)
{
    const char* value = std::getenv(variable);
    // Only an absolute value counts; an unset, empty or relative one falls back to HOME, which
    // must be absolute too. An empty result means neither could be used.
    if (value && value[0] == '/')
        return value;
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/')
        return {};
    return std::string(home) + homeRelative;
}

// Mount points in /proc/self/mountinfo write blanks, tabs, newlines and backslashes as
// three octal digits after a backslash.
std::string unescapeMountField(std::string_view field)
{
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        // The first digit stops at 3 because three octal digits must fit one byte: 377 is 255. The
        // text \040 becomes 0 * 64 + 4 * 8 + 0 = 32, a blank. A backslash without three such
        // digits is copied as it stands.
        if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3' &&
            field[i + 2] >= '0' && field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7') {
            out += char((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

} // namespace

bool itemStatus(const char* native, ItemStatus& out, bool followLinks)
{
    // Reset first, so a failed call leaves the kind missing instead of values from an earlier use.
    out = ItemStatus();
    if (!native || !*native)
        return false;
    struct statx sx;
    const int flags = followLinks ? 0 : AT_SYMLINK_NOFOLLOW;
    if (::statx(AT_FDCWD, native, flags, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
        return false;
    out.kind = kindOfMode(sx.stx_mode);
    out.size = int64_t(sx.stx_size);
    out.mode = sx.stx_mode;
    out.owner = sx.stx_uid;
    out.group = sx.stx_gid;
    out.modified = sx.stx_mtime.tv_sec;
    // statx succeeds even where the file system records no birth time; the returned mask tells
    // whether stx_btime was filled in.
    out.created = (sx.stx_mask & STATX_BTIME) ? int64_t(sx.stx_btime.tv_sec) : out.modified;
    return true;
}

ItemKind itemKind(const char* native)
{
    struct stat st;
    if (!native || !*native || ::lstat(native, &st) != 0)
        return ItemKind::missing;
    return kindOfMode(st.st_mode);
}

bool exists(const char* native) { return itemKind(native) != ItemKind::missing; }

bool folderExists(const char* native, bool followLinks)
{
    if (!followLinks)
        return itemKind(native) == ItemKind::folder;
    struct stat st;
    return native && *native && ::stat(native, &st) == 0 && S_ISDIR(st.st_mode);
}

bool createFolders(const char* native)
{
    if (!native || !*native)
        return false;
    const std::string path = withoutTrailingSlashes(native);
    if (folderExists(path.c_str()))
        return true;
    // Create each missing parent in turn; one loop, so an empty or root text cannot recurse.
    for (size_t pos = 1; pos <= path.size(); ++pos) {
        // Stops at each slash and at the end of the text: "/a/b" makes "/a" at 2 and "/a/b" at 4.
        // Starting at 1 skips the empty prefix before a leading slash.
        if (pos != path.size() && path[pos] != '/')
            continue;
        const std::string prefix = path.substr(0, pos);
        // EEXIST is normal for parents that are already there or that another process has just
        // made. It can also mean a plain file, so the last line checks that a folder resulted.
        if (::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
    }
    return folderExists(path.c_str());
}

int64_t readPrefix(const char* native, void* buffer, int64_t capacity)
{
    if (!native || !*native)
        return -1;
    int fd = ::open(native, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    int64_t total = 0;
    // One read may return less than asked, so it repeats until the buffer is full or the file
    // ends. An error after opening ends the loop as well, and the bytes read so far are the
    // answer.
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

int makeFolder(const char* native, uint32_t mode)
{
    if (!native || !*native)
        return ENOENT;
    return ::mkdir(native, mode_t(mode)) == 0 ? 0 : errno;
}

int renameItem(const char* from, const char* to)
{
    if (!from || !*from || !to || !*to)
        return ENOENT;
    if (int injected = injectedRenameError.load(std::memory_order_relaxed))
        return injected;
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return 0;
    // Saved at once, because the lstat calls below may overwrite errno.
    int error = errno;
    struct stat a, b;
    // Equal device and inode numbers mean both names reach one item, as when "Song" is renamed to
    // "song" on a volume that ignores case.
    const bool sameItem = error == EEXIST && ::lstat(from, &a) == 0 && ::lstat(to, &b) == 0 &&
                          a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    // Without the no-replace rename (EINVAL on some file systems), test first; a new
    // spelling of the same item on a case-blind volume is no replacement either.
    if (error == EINVAL || sameItem) {
        if (!sameItem && itemKind(to) != ItemKind::missing)
            return EEXIST;
        return ::rename(from, to) == 0 ? 0 : errno;
    }
    return error;
}

int replaceItem(const char* from, const char* to)
{
    if (!from || !*from || !to || !*to)
        return ENOENT;
    // The injected error applies here too, so a test can also make a replacement fail, and with it
    // the sidecar writes built on it.
    if (int injected = injectedRenameError.load(std::memory_order_relaxed))
        return injected;
    return ::rename(from, to) == 0 ? 0 : errno;
}

int removeItem(const char* native)
{
    if (!native || !*native)
        return ENOENT;
    return std::remove(native) == 0 ? 0 : errno;
}

bool removeTree(const char* native)
{
    if (!native || !*native)
        return false;
    // Slashes go first: lstat of "link/" would resolve to the target folder, while "link" names
    // the link itself.
    return removeAt(AT_FDCWD, withoutTrailingSlashes(native).c_str(), 0);
}

int changeCurrentFolder(const char* native)
{
    if (!native || !*native)
        return ENOENT;
    return ::chdir(native) == 0 ? 0 : errno;
}

bool volumeName(const char* native, std::string& out)
{
    struct stat st;
    if (!native || !*native || ::stat(native, &st) != 0)
        return false;
    // realpath allocates its result when given null, hence the free below. The path must be
    // resolved because mount points are compared with it as text.
    char* resolved = ::realpath(native, nullptr);
    const std::string real = resolved ? resolved : native;
    std::free(resolved);
    std::ifstream info("/proc/self/mountinfo");
    std::string line, best;
    bool found = false;
    // mountinfo names a device as "major:minor", for example "8:1", so the number from stat is put
    // in the same form.
    const std::string device = std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
    while (std::getline(info, line)) {
        // id parent major:minor root mount-point ...
        std::string_view rest(line);
        std::string_view fields[5];
        // Splits off the first five blank-separated fields. On a line with fewer, rest becomes
        // empty and so do the remaining fields.
        for (std::string_view& field : fields) {
            size_t blank = rest.find(' ');
            field = rest.substr(0, blank);
            rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
        }
        if (fields[2] != device)
            continue;
        std::string mount = unescapeMountField(fields[4]);
        // The added slash makes the match end at a component: "/mnt/a" holds "/mnt/a/x" but not
        // "/mnt/ab/x". The root is tested apart, since "/" plus a slash would match nothing.
        const bool inside = mount == "/" || real == mount || real.compare(0, mount.size() + 1, mount + "/") == 0;
        // Of several mounts of one device, the deepest that holds the item.
        if (!found || (inside && mount.size() > best.size())) {
            best = mount;
            found = true;
        }
    }
    if (!found)
        return false;
    size_t slash = best.rfind('/');
    // "/media/usb" gives "usb"; the root has no last component and stays "/".
    out = (best == "/" || slash == std::string::npos) ? best : best.substr(slash + 1);
    return true;
}

// --- FolderListing ----------------------------------------------------------------------

FolderListing::FolderListing(const FolderListing& other)
    : folder_(other.folder_ >= 0 ? ::fcntl(other.folder_, F_DUPFD_CLOEXEC, 0) : -1), names_(other.names_),
      starts_(other.starts_), types_(other.types_)
{
}

// The copy gets its own duplicate descriptor, so that each listing can close its own. Without the
// self-assignment test, close() would wipe the very data about to be copied. If duplicating fails,
// names and types are still copied but status() answers false.
FolderListing& FolderListing::operator=(const FolderListing& other)
{
    if (this != &other) {
        close();
        folder_ = other.folder_ >= 0 ? ::fcntl(other.folder_, F_DUPFD_CLOEXEC, 0) : -1;
        names_ = other.names_;
        starts_ = other.starts_;
        types_ = other.types_;
    }
    return *this;
}

FolderListing::~FolderListing() { close(); }

void FolderListing::close()
{
    if (folder_ >= 0)
        ::close(folder_);
    // Setting -1 makes a repeated close harmless; open() and the destructor both rely on that.
    folder_ = -1;
    names_.clear();
    starts_.clear();
    types_.clear();
}

bool FolderListing::open(const char* native)
{
    close();
    if (!native || !*native)
        return false;
    folder_ = ::open(native, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_ < 0)
        return false;
    // fdopendir takes over its descriptor and closedir closes it, so the scan runs on a duplicate
    // and folder_ stays open for later status calls.
    int scan = ::fcntl(folder_, F_DUPFD_CLOEXEC, 0);
    DIR* dir = scan >= 0 ? ::fdopendir(scan) : nullptr;
    if (!dir) {
        if (scan >= 0)
            ::close(scan);
        close();
        return false;
    }
    const bool unknown = forceUnknown.load(std::memory_order_relaxed);
    while (struct dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (isDotOrDotDot(name))
            continue;
        EntryType type = EntryType::unknown;
        // With the test flag on, the directory's own type is ignored and every entry goes through
        // the fstatat path below.
        if (!unknown) {
            switch (entry->d_type) {
            case DT_REG: type = EntryType::file; break;
            case DT_DIR: type = EntryType::folder; break;
            case DT_LNK: type = EntryType::link; break;
            case DT_UNKNOWN: break;
            // Sockets, pipes and devices end up here.
            default: type = EntryType::other; break;
            }
        }
        if (type == EntryType::unknown) {
            struct stat st;
            if (::fstatat(folder_, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue; // gone between the scan and the status call
            type = entryTypeOf(kindOfMode(st.st_mode));
        }
        // Offsets are stored instead of pointers because names_ may move as it grows. starts_ and
        // types_ gain one element together, which keeps an index valid for both.
        starts_.push_back(uint32_t(names_.size()));
        names_.append(name);
        names_.push_back(0);
        types_.push_back(type);
    }
    ::closedir(dir);
    return true;
}

std::string_view FolderListing::name(int32_t index) const
{
    // The 0 byte after each name ends the view. The index is not checked, so it must lie in 0 to
    // count() - 1, and the view lasts only until the listing is changed or destroyed.
    return std::string_view(names_.data() + starts_[size_t(index)]);
}

bool FolderListing::status(int32_t index, ItemStatus& out) const
{
    out = ItemStatus();
    if (folder_ < 0 || index < 0 || index >= count())
        return false;
    struct stat st;
    // Looks the name up in the open folder, so the answer comes from the folder that was listed
    // even if its path now leads elsewhere.
    if (::fstatat(folder_, names_.data() + starts_[size_t(index)], &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    fillStatus(st, out);
    return true;
}

// --- Test hooks and standard folders ------------------------------------------------------

void setForceUnknownEntriesForTesting(bool on) { forceUnknown.store(on, std::memory_order_relaxed); }

void setRenameErrorForTesting(int errnoValue) { injectedRenameError.store(errnoValue, std::memory_order_relaxed); }

std::string configHome() { return xdgFolder("XDG_CONFIG_HOME", "/.config"); }

std::string dataHome() { return xdgFolder("XDG_DATA_HOME", "/.local/share"); }

std::string privateTempFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string base = (tmp && tmp[0] == '/') ? tmp : "/tmp";
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    std::string folder = base + "/lumetra-" + std::to_string(::getuid());
    // An existing name is not yet a failure: it is normally this user's folder from an earlier
    // run, and the checks below decide whether it can be used.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    // Another user may have made the name first: accept only our own real folder, and
    // close it to everyone else.
    struct stat st;
    // lstat, not stat, so a link planted under this name fails the folder test whatever it points
    // to.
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
    // readlink writes no terminating 0 byte, so the string is built from the returned length.
    std::string path(buffer, size_t(n));
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {};
    // A program directly in the root has its slash at 0, where cutting before the slash would give
    // an empty path.
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

} // namespace lumetra::fsmeta
