#include "persistence/files/FSafeSave.h"

#include "persistence/streams/FFileStream.h"
#include "platform/fsmeta/FsMeta.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace lumetra {

namespace {

constexpr size_t kMaxNameLength = 255;
constexpr const char* kSuffix = ".tmp";
constexpr int kMaxLinkDepth = 40;

void fail(FSafeSaveResult& result, const char* what, int error)
{
    if (result.error)
        return;
    result.error = error ? error : EIO;
    result.text = std::string(what) + ": " + std::strerror(result.error);
}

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

// The file a chain of symbolic links ends at (the path itself when it is no link); a
// dangling link gives the missing file it names.
bool followLinks(const std::string& path, std::string& out)
{
    out = path;
    for (int depth = 0; depth < kMaxLinkDepth; ++depth) {
        struct stat status;
        if (::lstat(out.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            return true;
        std::string target(size_t(status.st_size > 0 ? status.st_size : 256) + 1, '\0');
        const ssize_t n = ::readlink(out.c_str(), target.data(), target.size());
        if (n < 0 || size_t(n) >= target.size())
            return false;
        target.resize(size_t(n));
        out = target[0] == '/' ? target : folderOf(out) + "/" + target;
    }
    errno = ELOOP;
    return false;
}

uint64_t randomWord()
{
    static std::atomic<uint64_t> serial{0};
    std::random_device device;
    return (uint64_t(device()) << 32 ^ device()) + serial.fetch_add(0x9e3779b97f4a7c15ull);
}

std::string temporaryName(const std::string& name)
{
    char random[17];
    std::snprintf(random, sizeof random, "%012llx", (unsigned long long)(randomWord() & 0xffffffffffffull));
    // ".", the name, ".", 12 digits, ".tmp" within the longest name a folder holds.
    const size_t room = kMaxNameLength - 1 - 1 - 12 - std::strlen(kSuffix);
    std::string temporary(1, '.');
    temporary.append(name, 0, std::min(room, name.size()));
    temporary.push_back('.');
    temporary.append(random);
    temporary.append(kSuffix);
    return temporary;
}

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

} // namespace

std::string safeSaveTemporaryName(const std::string& name) { return temporaryName(name); }

void syncSavedFolder(const std::string& folder) { syncFolder(folder); }

std::string FSafeSaveResult::systemReason() const { return error ? std::strerror(error) : std::string(); }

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
    if (n < 1 + 1 + 12 + suffix + 1 || std::strcmp(name + n - suffix, kSuffix) != 0)
        return false;
    const char* digits = name + n - suffix - 12;
    if (digits[-1] != '.')
        return false;
    for (int i = 0; i < 12; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(digits[i])))
            return false;
    return true;
}

bool saveFileSafely(const std::string& target, const std::function<bool(FFileStream&)>& body, FSafeSaveMode mode,
                    FSafeSaveResult* out)
{
    FSafeSaveResult local;
    FSafeSaveResult& result = out ? *out : local;
    result = FSafeSaveResult{};
    if (target.empty() || target.back() == '/') {
        fail(result, "The file has no name", EINVAL);
        return false;
    }
    std::string file;
    if (!followLinks(target, file)) {
        fail(result, "The file's link could not be followed", errno);
        return false;
    }
    struct stat status;
    mode_t permissions = 0666;
    bool keepPermissions = false;
    if (::stat(file.c_str(), &status) == 0) {
        result.targetExisted = true;
        if (S_ISDIR(status.st_mode)) {
            fail(result, "The file could not be created", EISDIR);
            return false;
        }
        permissions = status.st_mode & 07777;
        keepPermissions = true;
    }
    const std::string folder = folderOf(file);
    std::string temp;
    int fd = -1;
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
    if (keepPermissions)
        (void)::fchmod(fd, permissions);
    std::FILE* handle = ::fdopen(fd, "wb");
    if (!handle) {
        fail(result, "The file could not be created", errno);
        ::close(fd);
        ::unlink(temp.c_str());
        return false;
    }
    auto* stream = new FFileStream(2);
    stream->attachFile(handle);
    bool ok = body(*stream);
    if (!ok) {
        result.error = stream->getError() ? stream->getError() : EIO;
        result.text = "The data could not be written.";
    }
    if (ok && stream->getError() != 0) {
        fail(result, "The file could not be written", stream->getError());
        ok = false;
    }
    errno = 0;
    if (ok && !stream->sync()) {
        fail(result, "The file could not be written", stream->getError());
        ok = false;
    }
    errno = 0;
    if (!stream->close() && ok) {
        fail(result, "The file could not be closed", stream->getError());
        ok = false;
    }
    stream->release();
    if (ok) {
        // Both renames give 0 or the errno value; the create-only one never replaces a file.
        const int error = mode == FSafeSaveMode::replace ? fsmeta::replaceItem(temp.c_str(), file.c_str())
                                                         : fsmeta::renameItem(temp.c_str(), file.c_str());
        if (error != 0) {
            result.replaceFailed = mode == FSafeSaveMode::replace && result.error == 0;
            fail(result, mode == FSafeSaveMode::replace ? "The file could not be replaced" : "The file could not be created",
                 error);
            ok = false;
        }
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    syncFolder(folder);
    return true;
}

} // namespace lumetra
