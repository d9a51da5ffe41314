// Untrusted bytes as the file "Midi Devices" (a user may copy one from another machine):
// whatever comes, reading ends cleanly, and the devices it installs can be written again.
#include <cstdint>
#include <vector>

#include "foundation/object/FInitializer.h"
#include "midi/devicemanager/MidiFilterRegistry.h"
#include "midi/io/MidiIoRegistration.h"
#include "midi/io/PMidiDeviceManager.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"

using namespace lumetra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (registerMidiIo(), FInitializer::runAll(), true);
    (void)registered;
    std::vector<uint8_t> bytes(data, data + size);
    auto* stream = new FMemoryStream(bytes.data(), int64_t(bytes.size()));
    auto* manager = new PMidiDeviceManager;
    {
        FBinaryArchive archive(stream, false);
        manager->read(archive);
    }
    stream->release();
    auto* out = new FMemoryStream;
    {
        FBinaryArchive archive(out, true);
        manager->write(archive);
    }
    out->release();
    while (manager->getDeviceCount() > 0)
        manager->removeDeviceAt(0);
    manager->release();
    return 0;
}
