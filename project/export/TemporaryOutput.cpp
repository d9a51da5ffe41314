/*
 * Carries one output file from reservation to its final name. After reserve, the caller writes to
 * the temporary path, then commit syncs and renames it or discard deletes it. A non-empty
 * temporary_ marks an open reservation, so a second discard does nothing and a second commit
 * returns false.
 */
#include "project/export/TemporaryOutput.h"

#include "persistence/files/FSafeSave.h"
#include "platform/fsmeta/AppleDoubleForkStore.h"
#include "platform/fsmeta/FsMeta.h"

#include <cerrno>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumetra {

namespace {

// fsync of a file; a missing file is no failure when it may be absent.
bool syncFile(const std::string& path, bool mayBeMissing)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return mayBeMissing && errno == ENOENT;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool exists(const std::string& path)
{
    // lstat does not follow links, so a dangling link counts as existing.
    struct stat status;
    return ::lstat(path.c_str(), &status) == 0;
}

} // namespace

std::string folderOfPath(const std::string& path)
{
    const std::string folder = std::filesystem::path(path).parent_path().string();
    return folder.empty() ? "." : folder;
}

TemporaryOutput::~TemporaryOutput() { discard(); }

bool TemporaryOutput::reserve(const std::string& given)
{
    // Reserving again drops an earlier reservation that was not committed.
    discard();
    // Through a link, the file the link names is replaced; the link stays.
    std::string target;
    if (given.empty() || !followFileLinks(given, target))
        return false;
    const std::string name = std::filesystem::path(target).filename().string();
    if (name.empty())
        return false;
    const std::string folder = folderOfPath(target);
    removeStaleTemporaries(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = folder + "/" + safeSaveTemporaryName(name);
        // O_EXCL fails with EEXIST instead of opening a file already there; only that error leads
        // to another name, up to 100 tries. The empty file then holds the name until the writer
        // opens it.
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            target_ = target;
            temporary_ = candidate;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

bool TemporaryOutput::commit()
{
    if (temporary_.empty())
        return false;
    const std::string sidecar = fsmeta::AppleDoubleForkStore::sidecarPath(temporary_);
    const bool withSidecar = exists(sidecar);
    // Contents must reach the disk before the renames, or a crash could leave the target's name on
    // incomplete data.
    bool ok = syncFile(temporary_, false) && (!withSidecar || syncFile(sidecar, false));
    // The fork first: a target that appears has its fork already.
    if (ok && withSidecar)
        ok = fsmeta::replaceItem(sidecar.c_str(), fsmeta::AppleDoubleForkStore::sidecarPath(target_).c_str()) == 0;
    if (ok)
        ok = fsmeta::replaceItem(temporary_.c_str(), target_.c_str()) == 0;
    if (!ok) {
        discard();
        return false;
    }
    // Ends the reservation so that the destructor has nothing to delete; target_ stays readable.
    temporary_.clear();
    // The renames are changes to the folder, which needs its own sync to keep them after a crash.
    syncSavedFolder(folderOfPath(target_));
    return true;
}

void TemporaryOutput::discard()
{
    if (temporary_.empty())
        return;
    ::unlink(temporary_.c_str());
    ::unlink(fsmeta::AppleDoubleForkStore::sidecarPath(temporary_).c_str());
    temporary_.clear();
}

} // namespace lumetra
