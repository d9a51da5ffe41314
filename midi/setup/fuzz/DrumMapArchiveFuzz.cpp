// Untrusted bytes as a stored drum map: maps travel with projects from others. Every read
// must fail cleanly or leave a map whose sounds route only to what exists.
#include "foundation/object/FArchive.h"
#include "midi/setup/MidiSetupRegistration.h"
#include "midi/setup/PDrumMap.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

// Reads the input as a binary-archived PDrumMap. A read that yields no drum map ends the run
// quietly; a map is asked for its sound at each pitch, and a missing sound, a channel outside
// -1..15 or a port index the map does not have aborts the process, which the fuzzer reports as a
// failure.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    static const bool registered = (registerMidiSetup(), true);
    (void)registered;
    std::vector<uint8_t> bytes(data, data + size);
    auto* stream = new FMemoryStream(bytes.data(), int64_t(bytes.size()));
    CmObject* object = nullptr;
    {
        // The block destroys the archive before the reference to its stream is given up below.
        FBinaryArchive archive(stream, false);
        static const FClassAllowList allowed{"PDrumMap", "PDrumMapEntry", "MGridQuantize"};
        archive.setClassFilter(&allowed);
        object = archive.readSharedObject("PDrumMap");
    }
    stream->release();
    // The cast gives null for a null object too, so this one test covers a failed read as well.
    if (auto* map = dynamic_cast<PDrumMap*>(object)) {
        for (int32_t pitch = 0; pitch < PDrumMap::kSoundCount; ++pitch) {
            const PDrumMapEntry* sound = map->getSoundForNote(pitch, PDrumMap::kModePitch);
            if (!sound || sound->channel < -1 || sound->channel > 15 || sound->portIndex < 0 ||
                sound->portIndex >= map->getPortCount())
                std::abort();
            (void)map->getSoundForNote(pitch, PDrumMap::kModeInputNote);
        }
        (void)map->getPortReference(map->getPortCount());
    }
    if (object)
        object->release();
    return 0;
}
