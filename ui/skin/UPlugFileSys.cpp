/*
 * Serves a plug-in's resources as memory streams. Opening a file asks the provider twice, first
 * for the size and then for the bytes, which land in a malloc block under the stream. The list of
 * open streams also tells which blocks are still to be freed, by closeFile or at the latest by the
 * destructor.
 */
#include "ui/skin/UPlugFileSys.h"

#include "foundation/object/FClass.h"
#include "foundation/text/CmStr.h"
#include "persistence/files/FPath.h"
#include "persistence/streams/FMemoryStream.h"
#include "ui/skin/UPlugInterfaces.h"

#include <algorithm>
#include <cstdlib>

namespace lumetra {

namespace {

// Mode bits other than reading (1) and its companion (4) ask for more than reading.
constexpr int32_t kReadingBits = 1 | 4;

} // namespace

UPlugFileSys::~UPlugFileSys()
{
    for (FStream* stream : open_) {
        auto* memory = static_cast<FMemoryStream*>(stream);
        // The block is fetched while the stream still exists, and freed only after the stream that
        // reads from it is released.
        uint8_t* block = memory->getBuffer();
        memory->release();
        std::free(block);
    }
}

// Also leaves the full path in name, which openFile needs for its second request. An empty
// resource gives 0 here, though openFile refuses it.
int32_t UPlugFileSys::resourceSize(FPath* path, CmStr& name)
{
    if (!provider_ || !path || !path->getFullPath(name))
        return -1;
    int32_t size = 0;
    if (provider_->getResource(name.text(), nullptr, &size) != kCmResultOk || size < 0 || size > kMaxResourceSize)
        return -1;
    return size;
}

FStream* UPlugFileSys::openFile(FPath* path, int32_t openMode, int32_t* errorCode, CmStr* errorText)
{
    if (errorCode)
        *errorCode = 0;
    if (errorText)
        *errorText = "";
    // Mode 5 passes, since both its bits are reading bits; mode 2 or 7 is refused.
    if (!provider_ || (openMode & ~kReadingBits))
        return nullptr;
    CmStr name;
    const int32_t size = resourceSize(path, name);
    if (size <= 0)
        return nullptr;
    auto* block = static_cast<uint8_t*>(std::malloc(size_t(size)));
    if (!block)
        return nullptr;
    // The second answer is checked too: a plug-in may not claim more than the block holds.
    int32_t got = size;
    if (provider_->getResource(name.text(), block, &got) != kCmResultOk || got <= 0 || got > size) {
        std::free(block);
        return nullptr;
    }
    // The stream spans the bytes delivered, which may be fewer than the block holds.
    auto* stream = new FMemoryStream(block, got);
    open_.push_back(stream);
    return stream;
}

bool UPlugFileSys::closeFile(FStream* stream, int32_t* errorCode, CmStr* errorText)
{
    if (errorCode)
        *errorCode = 0;
    if (errorText)
        *errorText = "";
    // The pointer is looked up before it is used, so a stream not opened here is left untouched.
    auto at = std::find(open_.begin(), open_.end(), stream);
    if (!provider_ || at == open_.end())
        return false;
    open_.erase(at);
    auto* memory = static_cast<FMemoryStream*>(stream);
    uint8_t* block = memory->getBuffer();
    memory->release();
    std::free(block);
    return true;
}

int32_t UPlugFileSys::getFileSize(FPath* path)
{
    CmStr name;
    // Callers see a missing or refused resource as size 0, not as -1.
    return std::max(resourceSize(path, name), 0);
}

int32_t UPlugFileSys::getStreamSize(FStream* stream)
{
    auto* memory = dynamic_cast<FMemoryStream*>(stream);
    return memory ? int32_t(memory->getSize()) : 0;
}

void registerPlugFileSysClass()
{
    registerClass<UPlugFileSys>(FFileSystem::classRecord(), &createDefaultInstance<UPlugFileSys>);
}

} // namespace lumetra
