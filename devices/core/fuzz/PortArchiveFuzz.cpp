// Stored port connections come from documents made elsewhere: any bytes must read as a
// port with connections to existing ports only, or be refused, and never crash.
#include <cstdlib>

#include "FuzzDevices.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    static fuzz::FuzzStudio* world = new fuzz::FuzzStudio();
    PDevice* device = world->studio.getDevice(0);
    for (bool input : {false, true}) {
        FMemoryStream stream(const_cast<uint8_t*>(data), static_cast<int64_t>(size));
        FBinaryArchive archive(&stream, false);
        archive.setClassFilter(&PPort::archiveClasses());
        PPort* port = input ? static_cast<PPort*>(new PInput(nullptr, "probe"))
                            : static_cast<PPort*>(new PMultiOutput(nullptr, "probe"));
        port->read(archive);
        if (port->isConnected() > 1 && input)
            std::abort();
        for (int32_t i = 0; i < port->isConnected(); ++i) {
            PPort* partner = port->getConnection(i);
            if (partner != device->getInput(0) && partner != device->getOutput(0))
                std::abort();
        }
        port->disconnectAll();
        port->release();
    }
    // The whole object record form, through the allow-list.
    FMemoryStream stream(const_cast<uint8_t*>(data), static_cast<int64_t>(size));
    FBinaryArchive archive(&stream, false);
    archive.setClassFilter(&PPort::archiveClasses());
    if (CmObject* object = archive.readObject("PPort", false)) {
        if (!object->isA("PPort"))
            std::abort();
        static_cast<PPort*>(object)->disconnectAll();
        object->release();
    }
    return 0;
}
