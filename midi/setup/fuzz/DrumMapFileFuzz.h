#pragma once
// Untrusted drum map files: any bytes must read as a whole map or be refused, and a map
// that was read must be written as XML and read back.
#include "midi/setup/MidiSetupRegistration.h"
#include "midi/setup/PDrumMap.h"
#include "midi/setup/PDrumMapFiles.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/attributes/FXmlArchive.h"
#include "persistence/streams/FMemoryStream.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace lumetra::fuzz {

// A read map keeps what routing and the editors rely on: 128 sounds, every pitch in one
// row, the default output first, channels and outputs that exist.
inline void checkWhole(const PDrumMap& map)
{
    std::vector<int> rows(PDrumMap::kSoundCount, 0);
    for (int32_t row = 0; row < PDrumMap::kSoundCount; ++row)
        ++rows[size_t(map.getPitchAtRow(row))];
    for (int32_t pitch = 0; pitch < PDrumMap::kSoundCount; ++pitch) {
        const PDrumMapEntry* sound = map.getSoundForNote(pitch, PDrumMap::kModePitch);
        if (!sound || rows[size_t(pitch)] != 1 || sound->channel < -1 || sound->channel > 15 || sound->portIndex < 0 ||
            sound->portIndex >= map.getPortCount() || !map.getSoundQuantize(pitch))
            std::abort();
    }
    if (map.getPortCount() < 1 ||
        std::strcmp(map.getPortReference(0).deviceName.text(), PDrumMap::defaultPortReference().deviceName.text()) != 0)
        std::abort();
}

inline int readAndRewrite(std::vector<uint8_t> bytes, bool xml)
{
    static const bool registered = (registerMidiSetup(), true);
    (void)registered;
    auto* stream = new FMemoryStream(bytes.data(), int64_t(bytes.size()));
    PDrumMap* map = xml ? readDrumMap(*stream, "Fuzz.drm") : importOldDrumMap(*stream, "Fuzz.drm");
    stream->release();
    if (!map)
        return 0;
    checkWhole(*map);
    auto* written = new FMemoryStream;
    auto* tree = new FAttributes;
    bool ok = map->saveAttributes(*tree);
    {
        FXmlArchive archive(written, true);
        ok = ok && archive.writeElement("DrumMap", *tree);
    }
    tree->release();
    written->rewind();
    PDrumMap* back = ok ? readDrumMap(*written, "Again.drm") : nullptr;
    written->release();
    // What this program writes, it must read.
    if (!back)
        std::abort();
    checkWhole(*back);
    back->release();
    map->release();
    return 0;
}

} // namespace lumetra::fuzz
