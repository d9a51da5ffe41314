// Volumes, the trash, links and resource forks of the host.
#include "platform/fsmeta/FsMeta.h"
#include "platform/fsmeta/AppleDoubleForkStore.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <set>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace lumetra::fsmeta {

namespace {

// Both pointers are borrowed, not owned: what is installed must outlive its use, and null brings
// the host's own answer back.
std::atomic<const std::vector<Volume>*> testVolumes{nullptr};
std::atomic<ForkStore*> installedForks{nullptr};

// The kernel's own file systems, which hold no user files.
const std::set<std::string>& pseudoTypes()
{
    static const std::set<std::string> types = {
        "proc", "sysfs", "devtmpfs", "devpts", "cgroup", "cgroup2", "securityfs", "pstore", "debugfs",
        "tracefs", "configfs", "fusectl", "mqueue", "hugetlbfs", "bpf", "binfmt_misc", "autofs", "rpc_pipefs",
        "nsfs", "efivarfs", "selinuxfs", "ramfs", "squashfs", "tmpfs", "devfs"};
    return types;
}

// Names are matched whole, so "fuse.sshfs" counts as network while a plain "fuse" does not.
bool isNetworkType(const std::string& type)
{
    static const std::set<std::string> types = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs", "9p",
                                                "ceph", "glusterfs", "fuse.sshfs", "davfs", "fuse.davfs2"};
    return types.count(type) != 0;
}

// Whether the block device (or the disk a partition belongs to) is removable.
bool isRemovable(const std::string& majorMinor)
{
    // A disk such as 8:0 has its own "removable" file and is answered by the first try. A
    // partition such as 8:1 has none; its sysfs entry is a link into the disk's folder, so ".."
    // leads to the disk, whose flag then decides. A device with neither file is taken as fixed.
    for (const char* file : {"/removable", "/../removable"}) {
        std::ifstream in("/sys/dev/block/" + majorMinor + file);
        int flag = 0;
        if (in >> flag)
            return flag == 1;
    }
    return false;
}

// Undoes the octal escapes mountinfo uses for blanks and the like: "\040" gives 0*64 + 4*8 + 0 =
// 32, a space. A backslash with fewer than three characters after it is copied as it is.
std::string unescape(std::string_view field)
{
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            out += char((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

std::vector<Volume> hostVolumes()
{
    std::vector<Volume> volumes;
    std::set<std::string> seen;
    std::ifstream info("/proc/self/mountinfo");
    std::string line;
    while (std::getline(info, line)) {
        // id parent major:minor root mount-point options [optional fields] - type source ...
        std::vector<std::string_view> fields;
        std::string_view rest(line);
        while (!rest.empty()) {
            size_t blank = rest.find(' ');
            fields.push_back(rest.substr(0, blank));
            rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
        }
        // Six fixed fields come first, then any number of optional ones, so the lone "-" is
        // searched from index 6. In "36 35 8:1 / /mnt rw - ext4 /dev/sda1 rw" it sits at 6 and the
        // type, ext4, at 7. A line without a dash or a type after it is skipped.
        size_t dash = 6;
        while (dash < fields.size() && fields[dash] != "-")
            ++dash;
        if (fields.size() < 5 || dash + 1 >= fields.size())
            continue;
        const std::string type(fields[dash + 1]);
        if (pseudoTypes().count(type))
            continue;
        Volume volume;
        volume.mountPoint = unescape(fields[4]);
        // Files bound into place (as containers do) are no volumes.
        if (!folderExists(volume.mountPoint.c_str()) || !seen.insert(volume.mountPoint).second)
            continue;
        if (isNetworkType(type))
            volume.kind = VolumeKind::network;
        else if (isRemovable(std::string(fields[2])))
            volume.kind = VolumeKind::removable;
        volumes.push_back(volume);
    }
    return volumes;
}

// Compares whole path components: "/home" holds "/home" and "/home/a" but not "/homework", because
// the slash is part of the match. The root needs its own case, as adding a slash would give "//".
bool holds(const std::string& mount, const std::string& path)
{
    if (mount == "/")
        return !path.empty() && path[0] == '/';
    return path == mount || path.compare(0, mount.size() + 1, mount + "/") == 0;
}

// Percent-encodes a path for a trash information file (RFC 2396 path characters stay).
std::string encodePath(const std::string& path)
{
    static const char* keep = "/-_.!~*'()";
    std::string out;
    char hex[4];
    // The unsigned type keeps bytes above 127 valid for isalnum and makes %02X print two digits. A
    // space becomes %20, and a UTF-8 letter is encoded byte by byte, as in %C3%A9.
    for (unsigned char c : path) {
        if (std::isalnum(c) || std::strchr(keep, c)) {
            out += char(c);
        } else {
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

} // namespace

std::vector<Volume> listVolumes()
{
    if (const std::vector<Volume>* volumes = testVolumes.load())
        return *volumes;
    return hostVolumes();
}

// The longest mount point that holds the path wins: with "/" and "/media/stick" listed,
// "/media/stick/a" takes the stick's kind. Links are resolved first, so a link counts by where its
// target lives; a path that can't be resolved is matched as given. No match means local.
VolumeKind volumeKind(const char* native)
{
    if (!native || !*native)
        return VolumeKind::local;
    char* resolved = ::realpath(native, nullptr);
    const std::string path = resolved ? resolved : native;
    std::free(resolved);
    const Volume* best = nullptr;
    // best points into this copy, which therefore has to live until the return.
    const std::vector<Volume> volumes = listVolumes();
    for (const Volume& volume : volumes)
        if (holds(volume.mountPoint, path) && (!best || volume.mountPoint.size() > best->mountPoint.size()))
            best = &volume;
    return best ? best->kind : VolumeKind::local;
}

namespace {
std::atomic<const uint64_t*> testVolumeSpace{nullptr};
} // namespace

bool volumeSpace(const char* native, uint64_t& freeBytes)
{
    if (const uint64_t* fixed = testVolumeSpace.load()) {
        freeBytes = *fixed;
        return native && *native;
    }
    struct statvfs info;
    if (!native || !*native || ::statvfs(native, &info) != 0)
        return false;
    // f_bavail leaves out blocks reserved for the superuser, and the block counts are in units of
    // f_frsize, not f_bsize. Widening both first keeps the product in 64 bits.
    freeBytes = uint64_t(info.f_bavail) * uint64_t(info.f_frsize);
    return true;
}

void setVolumesForTesting(const std::vector<Volume>* volumes) { testVolumes.store(volumes); }

void setVolumeSpaceForTesting(const uint64_t* freeBytes) { testVolumeSpace.store(freeBytes); }

// Returns 0 or an errno value. The item is only renamed, never copied, so a rename error such as
// EXDEV goes back to the caller with the item still in place.
int moveToTrash(const char* native)
{
    if (!native || !*native || itemKind(native) == ItemKind::missing)
        return ENOENT;
    const std::string data = dataHome();
    if (data.empty())
        return ENOENT;
    const std::string trash = data + "/Trash";
    if (!createFolders((trash + "/files").c_str()) || !createFolders((trash + "/info").c_str()))
        return EACCES;
    char* resolved = ::realpath(native, nullptr);
    std::string absolute = resolved ? resolved : native;
    std::free(resolved);
    if (itemKind(native) == ItemKind::link) // the link goes, not what it points to
        absolute = native;
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, which keeps the whole string. The
    // root folder leaves an empty name and is refused here.
    std::string base = absolute.substr(absolute.rfind('/') + 1);
    if (base.empty())
        return EINVAL;

    char stamp[32];
    const std::time_t now = std::time(nullptr);
    struct tm parts;
    ::localtime_r(&now, &parts);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &parts);
    const std::string body = "[Trash Info]\nPath=" + encodePath(absolute) + "\nDeletionDate=" + stamp + "\n";
    // Names run "a.txt", "a.txt.2", "a.txt.3" up to ".9999"; the number goes after the extension.
    // The information file and the trashed item share the name, which is what pairs them.
    for (int n = 1; n < 10000; ++n) {
        const std::string name = n == 1 ? base : base + "." + std::to_string(n);
        const std::string infoFile = trash + "/info/" + name + ".trashinfo";
        // The information file claims the name first, so two programs never pick the same.
        const int fd = ::open(infoFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return errno;
        }
        // A short write counts as a failure too. The record is complete before the item moves, so
        // nothing enters the trash without its path and date.
        const bool written = ::write(fd, body.data(), body.size()) == ssize_t(body.size());
        ::close(fd);
        const int error = written ? renameItem(native, (trash + "/files/" + name).c_str()) : EIO;
        // The name was free under info but taken under files, so the claim is given back and the
        // next number tried.
        if (error == EEXIST) {
            ::unlink(infoFile.c_str());
            continue;
        }
        if (error != 0)
            ::unlink(infoFile.c_str());
        return error;
    }
    return EEXIST;
}

// Follows the whole chain to the final, absolute path. For a dangling link or an item that is no
// link it returns false and leaves target as it was.
bool resolveLink(const char* native, std::string& target)
{
    if (itemKind(native) != ItemKind::link)
        return false;
    char* resolved = ::realpath(native, nullptr);
    if (!resolved)
        return false;
    target = resolved;
    std::free(resolved);
    return true;
}

// --- Resource forks -------------------------------------------------------------------------

class MemoryForkHandle : public ForkHandle {
public:
    // The handle keeps references to the store and to one fork's bytes, so both must outlive it.
    MemoryForkHandle(MemoryForkStore& store, std::vector<uint8_t>& bytes) : store_(store), bytes_(bytes) {}

    int64_t read(void* buffer, int64_t count) override
    {
        if (failing(count))
            return -1;
        // Reads go on from position_, which writes don't move. At the end n is 0 and the call
        // returns 0, not an error.
        const int64_t n = std::min<int64_t>(count, int64_t(bytes_.size()) - position_);
        if (n <= 0)
            return 0;
        std::memcpy(buffer, bytes_.data() + position_, size_t(n));
        position_ += n;
        moved_ += n;
        store_.bytesRead_ += n;
        return n;
    }
    int64_t write(const void* buffer, int64_t count) override
    {
        if (failing(count))
            return -1;
        const auto* p = static_cast<const uint8_t*>(buffer);
        // Writes append at the end.
        bytes_.insert(bytes_.end(), p, p + count);
        moved_ += count;
        return count;
    }
    int64_t readAt(int64_t offset, void* buffer, int64_t count) override
    {
        if (offset < 0 || count < 0 || failing(count))
            return -1;
        if (offset >= int64_t(bytes_.size()))
            return 0;
        const int64_t n = std::min<int64_t>(count, int64_t(bytes_.size()) - offset);
        if (n <= 0)
            return 0;
        std::memcpy(buffer, bytes_.data() + offset, size_t(n));
        moved_ += n;
        store_.bytesRead_ += n;
        return n;
    }
    int64_t size() override { return int64_t(bytes_.size()); }

private:
    // Reads and writes of one handle share the limit, and the count asked for is what is tested.
    // With failAfter_ 10 and 8 bytes moved, a request for 4 makes 12 and fails whole, moving
    // nothing. A negative failAfter_ sets no limit.
    bool failing(int64_t count) const { return store_.failAfter_ >= 0 && moved_ + count > store_.failAfter_; }

    MemoryForkStore& store_;
    std::vector<uint8_t>& bytes_;
    int64_t position_ = 0;
    int64_t moved_ = 0;
};

int64_t MemoryForkStore::length(const char* native)
{
    // find, unlike operator[], adds no empty fork for a path that is merely asked about.
    auto it = forks_.find(native ? native : "");
    return it == forks_.end() ? 0 : int64_t(it->second.size());
}

ForkHandle* MemoryForkStore::open(const char* native, bool forWriting)
{
    if (!native || !exists(native))
        return nullptr;
    // An existing item without a fork gets an empty one here, even when opened for reading.
    // Opening for writing empties the bytes, so other handles on the same fork see them vanish.
    std::vector<uint8_t>& bytes = forks_[native];
    if (forWriting)
        bytes.clear();
    return new MemoryForkHandle(*this, bytes);
}

ForkStore& forkStore()
{
    // Built on the first call, even when another store is installed.
    static AppleDoubleForkStore host;
    ForkStore* store = installedForks.load();
    return store ? *store : host;
}

void setForkStore(ForkStore* store) { installedForks.store(store); }

} // namespace lumetra::fsmeta
