// The forked parts of a Sound Designer II file from outside: the first byte chooses the
// reader of the rest: 0 a resource map, 1 a double-format sidecar, 2 a region resource.
// Any bytes must be read or refused without a crash.
#include "audio/AudioRegistration.h"
#include "audio/files/formats/AudioAttribute.h"
#include "audio/files/streams/AudioFile.h"
#include "platform/fsmeta/AppleDoubleForkStore.h"
#include "platform/resfork/ResourceFile.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = [] {
        lumetra::registerAudio();
        return true;
    }();
    (void)registered;
    if (size < 1)
        return 0;
    const uint8_t* body = data + 1;
    const size_t length = size - 1;
    switch (data[0] % 3) {
    case 0: {
        std::vector<lumetra::resfork::Resource> resources;
        if (lumetra::resfork::ResourceFile::parse(body, length, resources)) {
            std::vector<uint8_t> again;
            lumetra::resfork::ResourceFile::serialize(resources, again);
        }
        break;
    }
    case 1: {
        std::vector<lumetra::fsmeta::AppleDoubleForkStore::Entry> entries;
        lumetra::fsmeta::AppleDoubleForkStore::parse(body, length, entries);
        break;
    }
    default: {
        auto* file = new lumetra::AudioFile();
        lumetra::readRegionResource(*file, std::vector<uint8_t>(body, body + length));
        file->release();
        break;
    }
    }
    return 0;
}
