// Untrusted bytes as a stored transport state: the read must end cleanly, and a read that
// succeeds leaves a state that writes again.
#include "devices/transport/DevicesTransportRegistration.h"
#include "devices/transport/TransportDevice.h"
#include "foundation/object/FArchive.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    static const bool registered = (registerDevicesTransport(), true);
    (void)registered;
    static const FClassAllowList none{};
    static TransportDevice* device = new TransportDevice;
    auto* stream = new FMemoryStream;
    stream->write(data, int64_t(size));
    stream->rewind();
    bool read = false;
    {
        FBinaryArchive archive(stream, false);
        archive.setClassFilter(&none);
        read = device->read(archive);
    }
    stream->release();
    if (read) {
        auto* out = new FMemoryStream;
        {
            FBinaryArchive archive(out, true);
            if (!device->write(archive))
                __builtin_trap();
        }
        out->release();
    }
    return 0;
}
