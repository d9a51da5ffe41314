// Snapshots arrive as preset files: the attribute tree read from any bytes must load into
// a small device tree or fail cleanly, setting only values inside their ranges.
#include <cstdlib>

#include "FuzzDevices.h"
#include "persistence/attributes/FAttributes.h"
#include "foundation/object/FArchive.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"

namespace {

class Device : public lumetra::PDevice {
public:
    explicit Device(const char* name) : PDevice(name) {}
    intptr_t queryParameter(int32_t kind, int32_t tag, const char* name) override
    {
        static const lumetra::PParameterEntry table[] = {
            {1, &lumetra::parameterValue<Device, &Device::level>, "level", nullptr, nullptr, 0, 0},
            {2, &lumetra::parameterValue<Device, &Device::mode>, "mode", nullptr, nullptr, 1, 1},
        };
        // The two rows of the table are counted by hand here and again in the call to
        // handleRequest, so a new row has to raise both numbers.
        if (kind == kQueryCount)
            return 2;
        return handleRequest(this, kind, tag, name, table, 2);
    }
    lumetra::UIntValue level{0, 100};
    lumetra::UIntValue mode{-3, 3};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    // Built on the first input and kept for all later ones, so the studio exists before any device
    // is made.
    static fuzz::FuzzStudio* world = new fuzz::FuzzStudio();
    (void)world;
    static const FClassAllowList allowed{"FAttributes", "Attributes", "CmString"};
    FMemoryStream stream(const_cast<uint8_t*>(data), static_cast<int64_t>(size));
    auto* attributes = new FAttributes();
    {
        // The archive ends with this block, before the tree is loaded, while the stream it reads
        // from is still there.
        FBinaryArchive archive(&stream, false);
        archive.setClassFilter(&allowed);
        // The result is not looked at: a tree read only in part is loaded as well, so the range
        // checks below cover damaged input too.
        attributes->read(archive);
    }
    auto* top = new Device("Top");
    auto* child = new Device("Child");
    top->addChild(child);
    child->addChild(new Device("Leaf"));
    top->loadSnapshot(*attributes);
    for (Device* device : {top, child}) {
        // These bounds repeat the ranges given to level and mode in Device and must change with
        // them. A level of 101 or a mode of -4 aborts, which the fuzzer reports as a crash.
        if (device->level.getValue() < 0 || device->level.getValue() > 100)
            std::abort();
        if (device->mode.getValue() < -3 || device->mode.getValue() > 3)
            std::abort();
    }
    // Child and Leaf were handed to their parents by addChild, so only the top of the tree is
    // released.
    top->release();
    attributes->release();
    return 0;
}
