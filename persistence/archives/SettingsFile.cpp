#include "persistence/archives/SettingsFile.h"

#include "persistence/files/FPath.h"
#include "persistence/files/FSafeSave.h"
#include "persistence/streams/FFileStream.h"
#include "persistence/streams/FMemoryStream.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace lumetra {

namespace {

// The whole file is read into memory first: its readers ask how much is left before each
// count they read, which a buffered file answers by seeking to its end and filling its
// buffer again. A file that cannot be read to its end is not handed to the reader.
bool readThroughFile(const std::string& path, const std::function<bool(FStream&)>& body)
{
    auto* file = new FFileStream(1);
    auto* memory = new FMemoryStream();
    bool ok = file->openNative(path.c_str(), "rb");
    if (ok) {
        if (const int64_t size = file->getSize(); size > 0)
            ok = memory->reserve(size);
        std::vector<uint8_t> block(size_t(65536));
        for (int64_t got = 0; ok && (got = file->read(block.data(), int64_t(block.size()))) > 0;)
            ok = memory->write(block.data(), got) == got;
        ok = file->close() && file->getError() == 0 && ok;
    }
    if (ok) {
        memory->rewind();
        ok = body(*memory);
    }
    memory->release();
    file->release();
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
