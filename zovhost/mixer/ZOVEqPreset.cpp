/*
 * Keeps the settings of four EQ bands and carries them through two stored forms, a binary stream
 * and named attributes. One helper visits a band's five values in a fixed order, and all four save
 * and load methods go through it, so the forms cannot drift apart. Loading is tolerant: a band
 * that is not in the stored data keeps the values it had.
 */
#include "zovhost/mixer/ZOVEqPreset.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "persistence/attributes/FAttributes.h"

#include <algorithm>

namespace lumetra {

namespace {

// The five fields in their stored order.
template <class Band, class F>
void eachField(Band& band, F&& f)
{
    // The binary form stores no names, so moving or inserting a line here changes the meaning of
    // presets already written.
    f("Enable", band.on);
    f("Type", band.type);
    f("Gain", band.gain);
    f("Freq", band.frequency);
    f("Q", band.q);
}

} // namespace

ZOVEqPreset::ZOVEqPreset()
{
    // Switch and gain are left to the Band initialisers, so a new preset is off and flat.
    for (size_t b = 0; b < bands.size(); ++b) {
        bands[b].type = kBandDefaults[b].type;
        bands[b].frequency = kBandDefaults[b].frequency;
        bands[b].q = kBandDefaults[b].q;
    }
}

ZOVEqPreset::ZOVEqPreset(const ZOVEqPreset& other) : FShared(), bands(other.bands) {}

bool ZOVEqPreset::isEqual(const CmObject* other) const
{
    // The class check has to come before the static_cast below.
    if (!other || !other->isA("ZOVEqPreset"))
        return false;
    return static_cast<const ZOVEqPreset*>(other)->bands == bands;
}

bool ZOVEqPreset::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!stream || !stream->writeInt32(kBands))
        return false;
    bool ok = true;
    // After the first failed write, ok stops the remaining ones.
    for (Band& band : bands)
        eachField(band, [&](const char*, int32_t& field) { ok = ok && stream->writeInt32(field); });
    return ok;
}

bool ZOVEqPreset::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!stream)
        return false;
    int32_t count = 0;
    if (!stream->readInt32(count))
        return false;
    // A stored -1 becomes 0 and a 6 becomes 4, so the index stays inside bands.
    count = std::clamp(count, 0, kBands);
    for (int32_t b = 0; b < count; ++b)
        eachField(bands[size_t(b)], [&](const char*, int32_t& field) { stream->readLong(field); });
    return archive.getError() == kArchiveNoError;
}

bool ZOVEqPreset::saveAttributes(FAttributes& attributes)
{
    for (Band& band : bands) {
        auto* tree = new FAttributes();
        eachField(band, [&](const char* name, int32_t& field) { tree->setInt(name, field); });
        if (!attributes.appendAttributes("Band", tree)) {
            // A refused append leaves the reference with us.
            tree->release();
            return false;
        }
    }
    return true;
}

bool ZOVEqPreset::loadAttributes(FAttributes& attributes)
{
    for (Band& band : bands) {
        FAttributes* tree = attributes.getNextAttributes("Band");
        if (!tree)
            break;
        eachField(band, [&](const char* name, int32_t& field) { tree->getInt32(name, field); });
        tree->release();
    }
    return true;
}

void registerZovEqPresetClasses()
{
    registerClass<ZOVEqPreset>(FShared::classRecord(), &createDefaultInstance<ZOVEqPreset>);
}

} // namespace lumetra
