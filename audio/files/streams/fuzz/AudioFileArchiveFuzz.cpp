// An audio file as a project stores it: the binary archive form (length, widths, rate,
// then the path object). Any bytes must load or be refused without a crash; only the
// classes an audio file record holds may be made.
#include "audio/AudioRegistration.h"
#include "audio/files/streams/AudioFile.h"
#include "foundation/object/FArchive.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = [] {
        lumetra::registerAudio();
        return true;
    }();
    (void)registered;
    auto* memory = new lumetra::FMemoryStream();
    memory->write(data, int64_t(size));
    memory->rewind();
    {
        const lumetra::FClassAllowList allowed{"AudioFile", "FPath", "FNPath"};
        lumetra::FBinaryArchive archive(memory, false);
        archive.setClassFilter(&allowed);
        if (lumetra::CmObject* object = archive.readObject("AudioFile", false)) {
            auto* file = static_cast<lumetra::AudioFile*>(object);
            (void)file->getLength();
            (void)file->getBytesPerFrame();
            (void)file->isValid();
            object->release();
        }
    }
    memory->release();
    return 0;
}
