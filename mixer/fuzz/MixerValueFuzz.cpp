// Stored mixer values come from documents made elsewhere: any bytes must read as a value
// inside its range (or fail), and never crash.
#include <cstdlib>

#include "mixer/model/PMixerGroupValue.h"
#include "mixer/ui/ZOVBusValue.h"
#include "mixer/ui/ZOVVolumeValue.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"

namespace {

template <class Value>
void readAndCheck(Value& value, const uint8_t* data, size_t size)
{
    using namespace lumetra;
    FMemoryStream stream(const_cast<uint8_t*>(data), static_cast<int64_t>(size));
    FBinaryArchive archive(&stream, false);
    value.read(archive);
    if (value.getValue() < value.getMin() || value.getValue() > value.getMax())
        std::abort();
    CmStr text;
    value.getString(text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    PMixerGroupValue group(0, 32767);
    readAndCheck(group, data, size);
    // Any stored scale, however odd, gives a value in the range.
    group.setScale(group.getScale());
    if (group.getValue() < 0 || group.getValue() > 32767)
        std::abort();
    ZOVVolumeValue volume;
    readAndCheck(volume, data, size);
    for (int32_t kind = 0; kind <= 7; ++kind) {
        ZOVBusValue bus(kind);
        FMemoryStream stream(const_cast<uint8_t*>(data), static_cast<int64_t>(size));
        FBinaryArchive archive(&stream, false);
        bus.read(archive);
        CmStr text;
        bus.getString(text);
        if (bus.getIndex() < -1)
            std::abort();
    }
    return 0;
}
