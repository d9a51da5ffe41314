#include "persistence/archives/SettingsFile.h"

#include "persistence/files/FPath.h"
#include "platform/fsmeta/FsMeta.h"
#include "persistence/streams/FFileStream.h"

#include <atomic>
#include <cstdint>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace lumetra {

namespace {

std::string systemError(const char* what, int error)
{
    return std::string(what) + ": " + std::strerror(error);
}

bool passThroughFile(const std::string& path, bool writing, const std::function<bool(FStream&)>& body,
                     std::string* reason = nullptr, bool* opened = nullptr)
{
    auto* stream = new FFileStream(writing ? 2 : 1);
    errno = 0;
    bool ok = stream->openNative(path.c_str(), writing ? "wb" : "rb");
    if (opened)
        *opened = ok;
    if (!ok && reason)
        *reason = systemError(writing ? "The file could not be created" : "The file could not be opened", errno);
    if (ok) {
        ok = body(*stream);
        if (!ok && reason)
            *reason = "The data could not be written.";
        errno = 0;
        stream->flush();
        const bool closed = stream->close() && stream->getError() == 0;
        if (!closed && ok && reason)
            *reason = systemError("The file could not be written", errno ? errno : EIO);
        ok = closed && ok;
    }
    stream->release();
    return ok;
}

} // namespace

std::string settingsFilePath(const char* name, FProgramType type)
{
    FNPath path(name, FNPath::kPreferencesFolder, kPathFile, nullptr, true);
    path.setFileType(programFileType(type));
    path.addExtension(false);
    return path.getFolder()[0] ? path.nativePath() : std::string();
}

bool saveSettingsFile(const std::string& path, const std::function<bool(FStream&)>& body, std::string* reason)
{
    if (path.empty()) {
        if (reason)
            *reason = "The file has no name.";
        return false;
    }
    const std::string temp = path + ".tmp" + std::to_string(getpid());
    bool created = false;
    bool ok = passThroughFile(temp, true, body, reason, &created);
    if (ok && std::rename(temp.c_str(), path.c_str()) != 0) {
        if (reason)
            *reason = systemError("The file could not be replaced", errno);
        ok = false;
    }
    // Only what this write made goes: whatever already had the temporary name (an
    // empty folder, say) is not ours to remove.
    if (!ok && created)
        std::remove(temp.c_str());
    return ok;
}

bool saveNewFile(const std::string& path, const std::function<bool(FStream&)>& body)
{
    if (path.empty())
        return false;
    // A short name of its own beside the file: the file's name may already be as long as
    // names can be.
    static std::atomic<uint32_t> serial{0};
    const size_t slash = path.rfind('/');
    const std::string temp = path.substr(0, slash == std::string::npos ? 0 : slash + 1) + ".new-" +
                             std::to_string(getpid()) + "-" + std::to_string(serial++) + ".tmp";
    const bool ok = passThroughFile(temp, true, body) && fsmeta::renameItem(temp.c_str(), path.c_str()) == 0;
    if (!ok)
        std::remove(temp.c_str());
    return ok;
}

bool loadSettingsFile(const std::string& path, const std::function<bool(FStream&)>& body)
{
    return !path.empty() && passThroughFile(path, false, body);
}

} // namespace lumetra
