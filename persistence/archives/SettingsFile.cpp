#include "persistence/archives/SettingsFile.h"

#include "persistence/files/FPath.h"
#include "persistence/files/FSafeSave.h"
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
    FSafeSaveResult result;
    const bool ok = saveFileSafely(path, [&body](FFileStream& stream) { return body(stream); }, FSafeSaveMode::replace,
                                   &result);
    if (!ok && reason)
        *reason = result.text;
    return ok;
}

bool saveNewFile(const std::string& path, const std::function<bool(FStream&)>& body)
{
    return saveFileSafely(path, [&body](FFileStream& stream) { return body(stream); }, FSafeSaveMode::createOnly);
}

bool loadSettingsFile(const std::string& path, const std::function<bool(FStream&)>& body)
{
    return !path.empty() && passThroughFile(path, false, body);
}

} // namespace lumetra
