#include "project/export/CoderEngine.h"

#include "foundation/messaging/FMessage.h"
#include "persistence/files/FSafeSave.h"
#include "platform/fsmeta/FsMeta.h"

#include <cerrno>
#include <filesystem>
#include <fcntl.h>
#include <unistd.h>

namespace lumetra {

std::string folderOfPath(const std::string& path)
{
    const std::string folder = std::filesystem::path(path).parent_path().string();
    return folder.empty() ? "." : folder;
}

void CoderEngine::setChannelMask(uint32_t, const std::vector<int32_t>&, int32_t) {}

bool CoderEngine::handleMessage(FMessage* message) { return CmObject::handleMessage(message); }

const FNPath* CoderEngine::getOutputPath(int32_t index) const
{
    return index >= 0 && size_t(index) < outputs_.size() ? &outputs_[size_t(index)] : nullptr;
}

// --- Temporary outputs ---------------------------------------------------------------------

TemporaryOutput::~TemporaryOutput() { discard(); }

bool TemporaryOutput::reserve(const std::string& given)
{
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
    bool ok = true;
    const int fd = ::open(temporary_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0)
        ok = false;
    if (fd >= 0)
        ::close(fd);
    if (ok)
        ok = fsmeta::replaceItem(temporary_.c_str(), target_.c_str()) == 0;
    if (!ok) {
        discard();
        return false;
    }
    temporary_.clear();
    syncSavedFolder(folderOfPath(target_));
    return true;
}

void TemporaryOutput::discard()
{
    if (!temporary_.empty())
        ::unlink(temporary_.c_str());
    temporary_.clear();
}

} // namespace lumetra
