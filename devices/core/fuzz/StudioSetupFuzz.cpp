// A studio setup comes from a settings file that may have been copied from elsewhere: any
// bytes must read as a setup of text and item elements only, or be refused, and applying
// it must leave the fixed devices and never crash.
#include <cstdlib>

#include "FuzzDevices.h"
#include "devices/core/PStudioSetup.h"
#include "foundation/object/FArchive.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"

namespace {

// The fuzz studio's device, made fixed as the program's own devices are.
struct FixedStudio : lumetra::fuzz::FuzzStudio {
    FixedStudio()
    {
        lumetra::PDevice* device = studio.getDevice(0);
        device->retain();
        studio.clear();
        studio.addDevice(device, lumetra::PDeviceDescription::kFixed);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    static FixedStudio* world = new FixedStudio();
    // What the settings store allows its files to make.
    static const FClassAllowList settings{"CmString", "PStudioSetup", "PStudioSetupItem"};
    FMemoryStream stream(const_cast<uint8_t*>(data), static_cast<int64_t>(size));
    FBinaryArchive archive(&stream, false);
    archive.setClassFilter(&settings);
    CmObject* object = archive.readObject("PStudioSetup", false);
    if (!object)
        return 0;
    if (!object->isA("PStudioSetup"))
        std::abort();
    auto* setup = static_cast<PStudioSetup*>(object);
    for (int32_t i = 0; i < setup->getCount(); ++i) {
        CmObject* element = setup->getElement(i);
        if (!element->isA("CmString") && !element->isA("PStudioSetupItem"))
            std::abort();
        if (element->isA("PStudioSetupItem")) {
            CmObject* value = static_cast<PStudioSetupItem*>(element)->getObject();
            if (value && !value->isA("CmString"))
                std::abort();
        }
    }
    // No class of a fuzzed setup is a component: every element goes, the fixed device stays.
    world->studio.applySetup(setup);
    if (setup->getCount() != 0 || world->studio.getDeviceCount() != 1)
        std::abort();
    object->release();
    return 0;
}
