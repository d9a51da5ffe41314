// Effect program and bank records ("fxp", "fxb"): one program's name and values or chunk, or
// all programs or one bank chunk, big-endian. Records come from files users exchange, so
// every count and chunk is bounded by the bytes that remain (and 64 MiB) before anything is
// handed to the plug-in.

#include <cstdio>
#include <cstring>
#include <vector>

#include "foundation/object/ByteOrder.h"
#include "foundation/text/UTranslator.h"
#include "persistence/files/FFileType.h"
#include "persistence/streams/FFileStream.h"
#include "platform/dialogs/FileDialogs.h"
#include "zovhost/plugins/AFxManager.h"
#include "zovhost/plugins/AFxManagerHooks.h"
#include "zovhost/plugins/ANEffect.h"

namespace lumetra {

namespace {

constexpr int32_t kChunkMagic = int32_t(fourcc("CcnK"));
constexpr int32_t kProgramMagic = int32_t(fourcc("FxCk"));
constexpr int32_t kProgramChunkMagic = int32_t(fourcc("FPCh"));
constexpr int32_t kBankMagic = int32_t(fourcc("FxBk"));
constexpr int32_t kBankChunkMagic = int32_t(fourcc("FBCh"));
constexpr int64_t kMaxChunk = 64 * 1024 * 1024;
constexpr int64_t kNameField = 28;
constexpr int64_t kReserved = 128;

int64_t bytesLeft(FStream& stream)
{
    const int64_t at = stream.tell();
    if (at < 0)
        return INT64_MAX;
    const int64_t end = stream.seek(0, kSeekFromEnd);
    stream.seek(at, kSeekFromStart);
    return end < 0 ? INT64_MAX : end - at;
}

bool hasChunks(ANEffect& effect) { return (effect.getFlags() & effFlagsProgramChunks) != 0; }

void writeHead(FStream& stream, int32_t fxMagic, ANEffect& effect, int32_t count)
{
    const ZovEffectRecord* record = effect.getRecord();
    stream.writeInt32(kChunkMagic);
    stream.writeInt32(0);
    stream.writeInt32(fxMagic);
    stream.writeInt32(1);
    stream.writeInt32(record != nullptr ? record->uniqueID : 0);
    stream.writeInt32(record != nullptr ? record->version : 0);
    stream.writeInt32(count);
}

void writeProgramName(FStream& stream, ANEffect& effect)
{
    std::string name;
    if (effect.getProgramName(name) < 0)
        name.clear();
    char field[kNameField] = {};
    std::strncpy(field, name.c_str(), kNameField - 1);
    stream.write(field, kNameField);
}

// Asks the plug-in for its chunk and writes the size and the bytes (size 0 without one).
int32_t writeChunk(FStream& stream, ANEffect& effect, int32_t index)
{
    void* data = nullptr;
    const intptr_t size = effect.dispatch(effGetChunk, index, 1, &data, 0.0f);
    if (size > 0 && size <= INT32_MAX && data != nullptr) {
        stream.writeInt32(int32_t(size));
        stream.write(data, size);
        return int32_t(size);
    }
    stream.writeInt32(0);
    return 0;
}

bool skip(FStream& stream, int64_t count)
{
    return count == 0 || stream.seek(count, kSeekFromCurrent) >= 0;
}

} // namespace

int32_t AFxManager::writeProgramChunk(FStream& stream, ANEffect* effect)
{
    writeHead(stream, kProgramChunkMagic, *effect, effect->getNumParams());
    writeProgramName(stream, *effect);
    return writeChunk(stream, *effect, 1);
}

int32_t AFxManager::writeProgram(FStream& stream, ANEffect* effect)
{
    if (effect == nullptr)
        return 0;
    if (hasChunks(*effect))
        return writeProgramChunk(stream, effect);
    const int32_t count = effect->getNumParams();
    writeHead(stream, kProgramMagic, *effect, count);
    writeProgramName(stream, *effect);
    for (int32_t i = 0; i < count; ++i)
        stream.writeFloat(effect->getParameter(i));
    return 1;
}

bool AFxManager::readProgram(FStream& stream, ANEffect* effect)
{
    if (effect == nullptr)
        return false;
    int32_t magic = 0, byteSize = 0, fxMagic = 0;
    if (!stream.readInt32(magic) || magic != kChunkMagic || !stream.readInt32(byteSize) || !stream.readInt32(fxMagic))
        return false;
    if (fxMagic != kProgramMagic && !(fxMagic == kProgramChunkMagic && hasChunks(*effect)))
        return false;
    int32_t version = 0, uniqueId = 0, pluginVersion = 0, count = 0;
    if (!stream.readInt32(version) || !stream.readInt32(uniqueId) || !stream.readInt32(pluginVersion) ||
        !stream.readInt32(count))
        return false;
    if (uniqueId != effect->getUniqueId() || count < 0)
        return false;
    char field[kNameField] = {};
    if (stream.read(field, kNameField) != kNameField)
        return false;
    const std::string stored = ANEffect::takeText(field, kNameField);
    const char* name = stored.c_str();
    if (fxMagic == kProgramMagic) {
        // Every value must be there before the program changes.
        if (int64_t(count) * 4 > bytesLeft(stream))
            return false;
        effect->beginSetProgram();
        effect->setProgramName(name);
        effect->setProgramEntry(effect->getProgram(), name);
        const int32_t params = effect->getNumParams();
        for (int32_t i = 0; i < count; ++i) {
            float value = 0.0f;
            if (!stream.readFloat(value))
                break;
            // A value the plug-in could not take is passed over; the rest are brought into range.
            if (i < params && ANEffect::parameterValue(value))
                effect->setParameter(i, value);
        }
        effect->endSetProgram();
        return true;
    }
    int32_t size = 0;
    if (!stream.readInt32(size) || size < 0 || size > kMaxChunk || size > bytesLeft(stream))
        return false;
    effect->beginSetProgram();
    effect->setProgramName(name);
    effect->setProgramEntry(effect->getProgram(), name);
    if (size > 0) {
        std::vector<uint8_t> chunk(static_cast<size_t>(size));
        if (stream.read(chunk.data(), size) != size) {
            effect->endSetProgram();
            return false;
        }
        effect->dispatch(effSetChunk, 1, size, chunk.data(), 0.0f);
    }
    effect->endSetProgram();
    if (AFxManagerHooks& hooks = fxManagerHooks(); hooks.updateEffectParameterView != nullptr)
        hooks.updateEffectParameterView(effect);
    return true;
}

int32_t AFxManager::writeBankChunk(FStream& stream, ANEffect* effect)
{
    writeHead(stream, kBankChunkMagic, *effect, effect->getNumPrograms());
    const char reserved[kReserved] = {};
    stream.write(reserved, kReserved);
    writeChunk(stream, *effect, 0);
    return 1;
}

int32_t AFxManager::writeBank(FStream& stream, ANEffect* effect)
{
    stream.byteOrder = 1;
    if (effect == nullptr)
        return 0;
    if (hasChunks(*effect))
        return writeBankChunk(stream, effect);
    const int32_t programs = effect->getNumPrograms();
    writeHead(stream, kBankMagic, *effect, programs);
    const char reserved[kReserved] = {};
    stream.write(reserved, kReserved);
    const int32_t current = effect->getProgram();
    for (int32_t i = 0; i < programs; ++i) {
        effect->setProgram(i);
        writeProgram(stream, effect);
    }
    effect->setProgram(current);
    return 1;
}

bool AFxManager::readBank(FStream& stream, ANEffect* effect)
{
    stream.byteOrder = 1;
    if (effect == nullptr || effect->getRecord() == nullptr)
        return false;
    int32_t magic = 0, byteSize = 0, fxMagic = 0;
    if (!stream.readInt32(magic) || magic != kChunkMagic || !stream.readInt32(byteSize) || !stream.readInt32(fxMagic))
        return false;
    if (fxMagic != kBankMagic && !(fxMagic == kBankChunkMagic && hasChunks(*effect)))
        return false;
    int32_t version = 0, uniqueId = 0, pluginVersion = 0, programs = 0;
    if (!stream.readInt32(version) || !stream.readInt32(uniqueId) || !stream.readInt32(pluginVersion) ||
        !stream.readInt32(programs))
        return false;
    const ZovEffectRecord* record = effect->getRecord();
    // A chunk is the plug-in's own: whether another version of it can take it is its to say.
    const bool foreign = uniqueId != record->uniqueID || (fxMagic == kBankMagic && pluginVersion != record->version);
    if (fxMagic == kBankMagic) {
        if (foreign || programs != effect->getNumPrograms() || !skip(stream, kReserved))
            return false;
        const int32_t current = effect->getProgram();
        for (int32_t i = 0; i < programs; ++i) {
            effect->setProgram(i);
            if (!readProgram(stream, effect))
                break;
        }
        effect->setProgram(current);
        effect->bankLoaded();
        effect->modified = false;
        return true;
    }
    int32_t size = 0;
    if (!skip(stream, kReserved) || !stream.readInt32(size) || size < 0 || size > kMaxChunk ||
        size > bytesLeft(stream))
        return false;
    // Another plug-in's chunk is passed over, so the stream ends up behind the record, and
    // refused.
    if (foreign) {
        skip(stream, size);
        return false;
    }
    if (size > 0) {
        std::vector<uint8_t> chunk(static_cast<size_t>(size));
        if (stream.read(chunk.data(), size) != size)
            return false;
        const intptr_t taken = effect->dispatch(effSetChunk, 0, size, chunk.data(), 0.0f);
        if (taken == 0 &&
            effect->dispatch(effCanDo, 0, 0, const_cast<char*>(kZovCanDoAnswersSetChunk), 0.0f) == 1)
            return false;
    }
    effect->bankLoaded();
    effect->modified = false;
    if (AFxManagerHooks& hooks = fxManagerHooks(); hooks.updateEffectParameterView != nullptr)
        hooks.updateEffectParameterView(effect);
    return true;
}

int32_t AFxManager::readFileId(FStream& stream)
{
    const int64_t at = stream.tell();
    int32_t words[5] = {};
    bool read = true;
    for (int32_t& word : words)
        read = read && stream.readInt32(word);
    stream.seek(at, kSeekFromStart);
    if (!read || words[0] != kChunkMagic || (words[2] != kBankMagic && words[2] != kBankChunkMagic))
        return 0;
    return words[4];
}

// ---- files --------------------------------------------------------------------------------

namespace {

const char* translate(const char* text) { return UTranslator::instance().translate(text); }

std::string titled(const char* format, const std::string& name)
{
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, translate(format), name.c_str());
    return buffer;
}

// Asks for a file through the dialogs; "" when cancelled.
std::string choose(dialogs::DialogMode mode, const std::string& title, const char* description, const char* extension)
{
    dialogs::DialogRequest request;
    request.mode = mode;
    request.title = title;
    request.filters.push_back({translate(description), {extension}});
    const dialogs::DialogAnswer answer = dialogs::backend().run(request);
    return answer.paths.empty() ? std::string() : answer.paths.front();
}

// Written beside the file and renamed over it only when the whole record was written.
template <class Write>
bool writeFile(const std::string& path, Write write)
{
    const std::string temporary = path + ".saving";
    FFileStream stream;
    if (!stream.openNative(temporary.c_str(), "wb"))
        return false;
    stream.byteOrder = 1;
    write(stream);
    stream.flush();
    if (!stream.close() || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace

int32_t AFxManager::saveProgramFile(ANEffect* effect)
{
    if (effect == nullptr)
        return 0;
    const std::string path = choose(dialogs::DialogMode::saveFile, titled("Save %s Effect", effect->getInstanceName()),
                                    "Effect Program", "fxp");
    if (path.empty())
        return 0;
    fileInWork_ = path;
    const bool written = writeFile(path, [&](FStream& stream) { writeProgram(stream, effect); });
    fileInWork_.clear();
    return written ? 1 : 0;
}

int32_t AFxManager::loadProgramFile(ANEffect* effect)
{
    if (effect == nullptr)
        return 0;
    const std::string path =
        choose(dialogs::DialogMode::openFile, translate("Open Effect Program"), "Effect Program", "fxp");
    if (path.empty())
        return 0;
    FFileStream stream;
    if (!stream.openNative(path.c_str(), "rb"))
        return -1;
    stream.byteOrder = 1;
    fileInWork_ = path;
    const bool read = readProgram(stream, effect);
    fileInWork_.clear();
    return read ? 1 : 0;
}

int32_t AFxManager::saveBankFile(ANEffect* effect)
{
    if (effect == nullptr || effect->getNumPrograms() < 1)
        return 0;
    const std::string path =
        choose(dialogs::DialogMode::saveFile, titled("Save %s Bank", effect->getInstanceName()), "Effect Bank", "fxb");
    if (path.empty())
        return 0;
    fileInWork_ = path;
    const bool written = writeFile(path, [&](FStream& stream) { writeBank(stream, effect); });
    fileInWork_.clear();
    return written ? 1 : 0;
}

int32_t AFxManager::loadBankFile(ANEffect* effect)
{
    if (effect == nullptr)
        return 0;
    const std::string path = choose(dialogs::DialogMode::openFile, translate("Open Effect Bank"), "Effect Bank", "fxb");
    if (path.empty())
        return 0;
    FFileStream stream;
    if (!stream.openNative(path.c_str(), "rb"))
        return -1;
    fileInWork_ = path;
    const bool read = readBank(stream, effect);
    fileInWork_.clear();
    if (read && hasChunks(*effect))
        effect->setProgram(0);
    return read ? 1 : 0;
}

// ---- the operators' bank records ----------------------------------------------------------

bool AFxManager::writeBank(ANEffectInterface* effect, FStream& stream)
{
    return effect != nullptr && writeBank(stream, static_cast<ANEffect*>(effect)) == 1;
}

bool AFxManager::readBank(ANEffectInterface* effect, FStream& stream, int32_t)
{
    return effect != nullptr && readBank(stream, static_cast<ANEffect*>(effect));
}

// ---- start-up ------------------------------------------------------------------------------

bool AFxManager::initFileTypes()
{
    FFileType::registerType(FFileType(translate("ZOV Effect Program"), "AFxP", "fxp", "fxp",
                                      "application/x-vnd.Brevant-zov-effect-program"));
    FFileType::registerType(FFileType(translate("ZOV Effect Bank"), "AFxB", "fxb", "fxb",
                                      "application/x-vnd.Brevant-zov-effect-bank"));
    return true;
}

} // namespace lumetra
