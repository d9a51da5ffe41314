#include "persistence/archives/SettingsFile.h"

#include "persistence/files/FPath.h"
#include "persistence/files/FSafeSave.h"
#include "persistence/streams/FFileStream.h"

#include <functional>
#include <string>

namespace lumetra {

namespace {

bool readThroughFile(const std::string& path, const std::function<bool(FStream&)>& body)
{
    auto* stream = new FFileStream(1);
    bool ok = stream->openNative(path.c_str(), "rb");
    if (ok) {
        ok = body(*stream);
        const bool closed = stream->close() && stream->getError() == 0;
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

bool saveSettingsFile(const std::string& path, const std::function<bool(FStream&)>& body, std::string* reason,
                      bool privateFile)
{
    FSafeSaveResult result;
    const bool ok = saveFileSafely(path, [&body](FFileStream& stream) { return body(stream); }, FSafeSaveMode::replace,
                                   &result, nullptr, privateFile ? 0600 : -1);
    if (!ok && reason)
        *reason = result.fullText();
    return ok;
}

bool saveNewFile(const std::string& path, const std::function<bool(FStream&)>& body)
{
    return saveFileSafely(path, [&body](FFileStream& stream) { return body(stream); }, FSafeSaveMode::createOnly);
}

bool loadSettingsFile(const std::string& path, const std::function<bool(FStream&)>& body)
{
    return !path.empty() && readThroughFile(path, body);
}

} // namespace lumetra
