// The project devices' state block comes from project files made elsewhere: any bytes must
// be read into the project devices or refused, make no object of a class a device's state
// does not allow, and never crash.
#include "FuzzDevices.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"

namespace {

struct ProjectStudio : lumetra::fuzz::FuzzStudio {
    ProjectStudio()
    {
        studio.addDevice(new lumetra::PDevice("One"), lumetra::PDeviceDescription::kProjectDevice);
        studio.addDevice(new lumetra::PDevice("Two"), lumetra::PDeviceDescription::kProjectDevice);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    static ProjectStudio* world = new ProjectStudio();
    FMemoryStream stream(const_cast<uint8_t*>(data), static_cast<int64_t>(size));
    FBinaryArchive archive(&stream, false);
    world->studio.readProjectDevices(archive);
    // A state read may rename a device; the next input finds them by their names again.
    world->studio.getDevice(1)->setName("One");
    world->studio.getDevice(2)->setName("Two");
    world->studio.projectLoaded();
    return 0;
}
