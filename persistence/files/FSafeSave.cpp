/*
 * Replaces a file by writing a temporary beside it and renaming that over the target.
 * saveFileSafely drives everything: it resolves links, inspects the target, clears leftovers, lets
 * the caller's body write into a stream, then syncs, closes, optionally checks and renames, in
 * that order. Each step runs on the success of those before it, and the first failure is what the
 * result reports. Leftovers are recognised by the name pattern that temporaryName builds, by an
 * age compared with this process's start, and by a search of /proc for open descriptors. The only
 * state shared between calls is a random serial and the cached start time.
 */
#include "persistence/files/FSafeSave.h"

#include "persistence/streams/FFileStream.h"
#include "platform/fsmeta/FsMeta.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace lumetra {

namespace {

constexpr size_t kMaxNameLength = 255;
constexpr const char* kSuffix = ".tmp";
// Bounds the walk in followFileLinks, so that links pointing at each other end in ELOOP and not in
// an endless loop.
constexpr int kMaxLinkDepth = 40;

// Records a failure only if none is recorded yet, so a later step cannot hide the first cause. An
// error of 0 becomes EIO: a failure reported here always carries an errno value.
void fail(FSafeSaveResult& result, const char* what, int error)
{
    if (result.error || !result.text.empty())
        return;
    result.error = error ? error : EIO;
    result.text = std::string(what) + ": " + std::strerror(result.error);
}

// Works on the text alone: "a" gives ".", "/a" gives "/", and "/x/a" gives "/x".
std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

bool followFileLinks(const std::string& path, std::string& out)
{
    out = path;
    // Each round replaces the path with what its link names. The walk ends at the first item that
    // is no link or does not exist, which is how a dangling link yields its missing file.
    for (int depth = 0; depth < kMaxLinkDepth; ++depth) {
        struct stat status;
        if (::lstat(out.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            return true;
        // One byte more than the reported size lets a completely filled buffer show that the link
        // grew since lstat. Some links report size 0; they get 257 bytes.
        std::string target(size_t(status.st_size > 0 ? status.st_size : 256) + 1, '\0');
        const ssize_t n = ::readlink(out.c_str(), target.data(), target.size());
        if (n < 0 || size_t(n) >= target.size())
            return false;
        target.resize(size_t(n));
        // A relative link counts from the folder holding the link, not from the working directory:
        // "/a/l" pointing at "../b" becomes "/a/../b".
        out = target[0] == '/' ? target : folderOf(out) + "/" + target;
    }
    errno = ELOOP;
    return false;
}

namespace {

// Joins two 32-bit device words and adds a serial that moves on with each call, so that repeated
// device output still gives different words within this process. The serial is atomic because
// saves may run in several threads.
uint64_t randomWord()
{
    static std::atomic<uint64_t> serial{0};
    std::random_device device;
    return (uint64_t(device()) << 32 ^ device()) + serial.fetch_add(0x9e3779b97f4a7c15ull);
}

// Must agree with the "%012llx" format and the 48-bit mask in temporaryName. The name test and the
// stale search both count characters by it.
constexpr size_t kRandomDigits = 12;

// How much of the target's name a temporary holds: ".", the name, ".", 12 digits, ".tmp"
// within the longest name a folder holds.
size_t temporaryNameRoom(const std::string& name)
{
    // The fixed parts take 18 of the 255 bytes, which leaves 237. A 5-byte name is held whole; a
    // 250-byte name is cut to 237, giving a temporary of exactly 255 bytes.
    return std::min(kMaxNameLength - 1 - 1 - kRandomDigits - std::strlen(kSuffix), name.size());
}

std::string temporaryName(const std::string& name)
{
    char random[17];
    std::snprintf(random, sizeof random, "%012llx", (unsigned long long)(randomWord() & 0xffffffffffffull));
    std::string temporary(1, '.');
    temporary.append(name, 0, temporaryNameRoom(name));
    temporary.push_back('.');
    temporary.append(random);
    temporary.append(kSuffix);
    return temporary;
}

// Makes the rename itself durable: syncing the file covers its data, while the new name belongs to
// the folder.
void syncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    // The file is in place already: a folder that cannot be synced (some file systems
    // refuse) changes nothing about the outcome.
    (void)::fsync(fd);
    ::close(fd);
}

// When this process started, on the wall clock: the kernel gives the start in clock ticks
// since boot, which the boot-time clock measures too. Zero when /proc cannot tell.
struct timespec processStart()
{
    struct timespec start {};
    std::FILE* file = std::fopen("/proc/self/stat", "re");
    if (!file)
        return start;
    char line[1024];
    const size_t got = std::fread(line, 1, sizeof line - 1, file);
    std::fclose(file);
    line[got] = '\0';
    // The command name may hold spaces and parentheses: the fields follow its last ')'.
    const char* at = std::strrchr(line, ')');
    // A tv_sec of 0 is the "unknown" answer, which makes removeStaleTemporaries remove nothing.
    if (!at)
        return start;
    ++at;
    // Field 22 (the start time) is the 20th after the name (the state is the first).
    for (int field = 0; field < 20 && at; ++field) {
        while (*at == ' ')
            ++at;
        if (field == 19)
            break;
        at = std::strchr(at, ' ');
    }
    if (!at || !*at)
        return start;
    // Rounded up to the next tick: a file a killed process wrote just before this one
    // started is older, and a running writer's file is open, which keeps it anyway.
    const unsigned long long ticks = std::strtoull(at, nullptr, 10) + 1;
    // The tick rate is asked for because the file counts in ticks: at 100 per second, 12345 ticks
    // are 123.45 seconds.
    const long perSecond = ::sysconf(_SC_CLK_TCK);
    struct timespec now, sinceBoot;
    if (perSecond <= 0 || ::clock_gettime(CLOCK_REALTIME, &now) != 0 || ::clock_gettime(CLOCK_BOOTTIME, &sinceBoot) != 0)
        return start;
    const int64_t nowNs = int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
    const int64_t bootNs = int64_t(sinceBoot.tv_sec) * 1000000000 + sinceBoot.tv_nsec;
    // Wall clock minus time since boot is the moment of boot, and the start ticks are added to it.
    // Whole seconds and the remaining ticks are converted apart, so the tick count is never
    // multiplied by a billion as a whole, which could overflow.
    const int64_t startNs = nowNs - bootNs + int64_t(ticks / (unsigned long long)perSecond) * 1000000000 +
                            int64_t(ticks % (unsigned long long)perSecond) * (1000000000 / perSecond);
    start.tv_sec = time_t(startNs / 1000000000);
    start.tv_nsec = long(startNs % 1000000000);
    return start;
}

bool before(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// Identifies a file whatever name it is reached by. Both parts are needed, since inode numbers are
// unique only within one device.
struct FileId {
    dev_t device;
    ino_t inode;
};

// Drops from `files` every one that some process holds open (any of its descriptors).
void dropOpenFiles(std::vector<std::pair<std::string, FileId>>& files)
{
    DIR* processes = ::opendir("/proc");
    if (!processes) {
        files.clear(); // nothing can be known: nothing is removed
        return;
    }
    while (const dirent* process = ::readdir(processes)) {
        // Process folders are the entries named by a number; the others in /proc are passed over.
        if (!std::isdigit(static_cast<unsigned char>(process->d_name[0])))
            continue;
        const std::string fds = std::string("/proc/") + process->d_name + "/fd";
        DIR* list = ::opendir(fds.c_str());
        if (!list)
            continue;
        while (const dirent* fd = ::readdir(list)) {
            if (fd->d_name[0] == '.')
                continue;
            struct stat status;
            // stat follows the descriptor's link to the open file itself, so the comparison does
            // not depend on path spelling. A descriptor closed in the meantime fails here and is
            // skipped.
            if (::stat((fds + "/" + fd->d_name).c_str(), &status) != 0)
                continue;
            std::erase_if(files, [&](const auto& file) {
                return file.second.device == status.st_dev && file.second.inode == status.st_ino;
            });
        }
        ::closedir(list);
        if (files.empty())
            break;
    }
    ::closedir(processes);
}

} // namespace

int32_t removeStaleTemporaries(const std::string& target)
{
    const std::string name = nameOf(target);
    if (name.empty())
        return 0;
    const std::string folder = folderOf(target);
    const size_t room = temporaryNameRoom(name);
    // For the target "a.txt" this is 1 + 5 + 1 + 12 + 4 = 23. Requiring the exact length keeps
    // temporaries of "a.txt.bak" out, although they begin with the same letters, and guarantees
    // that the prefix comparison has enough characters to read.
    const size_t length = 1 + room + 1 + kRandomDigits + std::strlen(kSuffix);
    std::vector<std::pair<std::string, FileId>> stale;
    // Worked out once, on the first call, and kept for the life of the process.
    static const struct timespec start = processStart();
    if (start.tv_sec == 0)
        return 0;
    DIR* entries = ::opendir(folder.c_str());
    if (!entries)
        return 0;
    while (const dirent* entry = ::readdir(entries)) {
        if (std::strlen(entry->d_name) != length || !isSafeSaveTemporaryName(entry->d_name) ||
            name.compare(0, room, entry->d_name + 1, room) != 0)
            continue;
        const std::string path = folder + "/" + entry->d_name;
        struct stat status;
        // lstat keeps a symbolic link with a matching name from counting as a regular file.
        // Candidates are only collected here; unlinking waits until the folder is read and open
        // files are dropped.
        if (::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && before(status.st_mtim, start))
            stale.push_back({path, FileId{status.st_dev, status.st_ino}});
    }
    ::closedir(entries);
    if (stale.empty())
        return 0;
    dropOpenFiles(stale);
    int32_t removed = 0;
    for (const auto& file : stale)
        removed += ::unlink(file.first.c_str()) == 0 ? 1 : 0;
    return removed;
}

std::string safeSaveTemporaryName(const std::string& name) { return temporaryName(name); }

void syncSavedFolder(const std::string& folder) { syncFolder(folder); }

std::string FSafeSaveResult::systemReason() const { return error ? std::strerror(error) : std::string(); }

// The reason goes in before the full stop: "The data could not be written." with ENOSPC becomes
// "The data could not be written (No space left on device)." Texts made by fail already contain
// the reason and come back unchanged.
std::string FSafeSaveResult::fullText() const
{
    const std::string why = systemReason();
    if (why.empty() || text.find(why) != std::string::npos)
        return text;
    std::string full = text;
    if (!full.empty() && full.back() == '.')
        full.pop_back();
    return full + " (" + why + ").";
}

bool isSafeSaveTemporaryName(const char* name)
{
    if (!name || name[0] != '.')
        return false;
    const size_t n = std::strlen(name);
    const size_t suffix = std::strlen(kSuffix);
    // The shortest match has 19 characters, one of them from the target's name. This bound also
    // keeps digits[-1] below inside the string and apart from the leading dot.
    if (n < 1 + 1 + kRandomDigits + suffix + 1 || std::strcmp(name + n - suffix, kSuffix) != 0)
        return false;
    const char* digits = name + n - suffix - kRandomDigits;
    if (digits[-1] != '.')
        return false;
    for (size_t i = 0; i < kRandomDigits; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(digits[i])))
            return false;
    return true;
}

bool saveFileSafely(const std::string& target, const std::function<bool(FFileStream&)>& body, FSafeSaveMode mode,
                    FSafeSaveResult* out, const FSafeSaveCheck& check, int32_t forcedPermissions)
{
    FSafeSaveResult local;
    FSafeSaveResult& result = out ? *out : local;
    // Cleared first because fail keeps whatever is already there: a result reused from an earlier
    // failed save would otherwise swallow the new reason.
    result = FSafeSaveResult{};
    if (target.empty() || target.back() == '/') {
        fail(result, "The file has no name", EINVAL);
        return false;
    }
    // From here on the resolved path is used, so the temporary lies in the destination's folder
    // and the rename replaces the file, not the link.
    std::string file;
    if (!followFileLinks(target, file)) {
        fail(result, "The file's link could not be followed", errno);
        return false;
    }
    struct stat status;
    // For a new file the process's umask reduces these bits at open; keepPermissions marks bits
    // that must be set exactly.
    mode_t permissions = 0666;
    bool keepPermissions = false;
    // An existing target is not refused here in createOnly mode. The rename at the end decides, so
    // body still runs.
    if (::stat(file.c_str(), &status) == 0) {
        result.targetExisted = true;
        // Only a file is replaced: a rename would put a plain file in place of a folder,
        // a device node, a pipe or a socket.
        if (S_ISDIR(status.st_mode)) {
            fail(result, "The file could not be created", EISDIR);
            return false;
        }
        if (!S_ISREG(status.st_mode)) {
            result.error = EINVAL;
            result.text = "The target is a device, a pipe or a socket, not a file: nothing was written.";
            return false;
        }
        permissions = status.st_mode & 07777;
        keepPermissions = true;
    }
    if (forcedPermissions >= 0) {
        permissions = mode_t(forcedPermissions) & 07777;
        keepPermissions = true;
    }
    const std::string folder = folderOf(file);
    removeStaleTemporaries(file);
    std::string temp;
    int fd = -1;
    // O_EXCL fails on a name already taken, and only that failure is worth another random name.
    // Any other error ends the loop with errno intact for the report.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = folder + "/" + temporaryName(nameOf(file));
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, permissions);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        fail(result, "The file could not be created", errno);
        return false;
    }
    // open applied the umask, so 0666 under a umask of 022 would have become 0644. fchmod restores
    // the wanted bits; its failure does not stop the save.
    if (keepPermissions)
        (void)::fchmod(fd, permissions);
    std::FILE* handle = ::fdopen(fd, "wb");
    if (!handle) {
        // Reported before close and unlink, which may change errno. The descriptor still belongs
        // to this function, because fdopen takes it over only on success.
        fail(result, "The file could not be created", errno);
        ::close(fd);
        ::unlink(temp.c_str());
        return false;
    }
    auto* stream = new FFileStream(2);
    stream->attachFile(handle);
    bool ok = body(*stream);
    if (!ok) {
        // The writer's own refusal has a system reason only when the stream failed.
        result.error = stream->getError();
        result.text = "The data could not be written.";
    }
    // A body may return true without having noticed a failed write, so the stream is asked as
    // well.
    if (ok && stream->getError() != 0) {
        fail(result, "The file could not be written", stream->getError());
        ok = false;
    }
    errno = 0;
    // The data must be on disk before the rename; otherwise a crash could leave the target's name
    // on an incomplete file.
    if (ok && !stream->sync()) {
        fail(result, "The file could not be written", stream->getError());
        ok = false;
    }
    errno = 0;
    // close stands first in the condition so that it runs after a failure too; its own error
    // counts only if nothing failed before.
    if (!stream->close() && ok) {
        fail(result, "The file could not be closed", stream->getError());
        ok = false;
    }
    stream->release();
    // Runs on the closed temporary while the old target is still in place, so a refusal costs only
    // the temporary.
    if (ok && check) {
        std::string why;
        if (!check(temp, why)) {
            result.error = 0;
            result.text = "The written file does not read back: " + (why.empty() ? std::string("it is damaged") : why) +
                          ".";
            ok = false;
        }
    }
    if (ok) {
        // Both renames give 0 or the errno value; the create-only one never replaces a file.
        const int error = mode == FSafeSaveMode::replace ? fsmeta::replaceItem(temp.c_str(), file.c_str())
                                                         : fsmeta::renameItem(temp.c_str(), file.c_str());
        if (error != 0) {
            // Set before fail, which fills in result.error and would make this test false.
            result.replaceFailed = mode == FSafeSaveMode::replace && result.error == 0;
            fail(result, mode == FSafeSaveMode::replace ? "The file could not be replaced" : "The file could not be created",
                 error);
            ok = false;
        }
    }
    // Failures since the stream was made meet here, so the temporary is removed in one place.
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    syncFolder(folder);
    return true;
}

} // namespace lumetra
