// Untrusted bytes as stored markers, marker tracks and marker devices, the way a project
// file from someone else reaches them: the first byte chooses what to read, the rest is an
// object archive read with the model's classes allowed only. Whatever was read is numbered,
// searched, stored as attributes and loaded back, and written again.
#include "model/MArchiveClasses.h"
#include "model/MMarkerEvent.h"
#include "model/MMarkerTrackEvent.h"
#include "model/ModelRegistration.h"
#include "model/PMarkerDevice.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FClassRegistry.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/streams/FMemoryStream.h"

namespace {

using namespace lumetra;

void writeAgain(CmObject* object)
{
    auto* out = new FMemoryStream;
    {
        FBinaryArchive writer(out, true);
        writer.writeSharedObject(object);
    }
    out->release();
}

// Saved as attributes and loaded into a fresh object of the same class.
void throughAttributes(CmObject* object)
{
    auto* tree = new FAttributes;
    object->saveAttributes(*tree);
    if (CmObject* back = FClassRegistry::getRegistry().createObject(object->getClassName())) {
        back->loadAttributes(*tree);
        back->release();
    }
    tree->release();
}

void exerciseDevice(PMarkerDevice& device)
{
    for (int32_t id : {-1, 0, 1, 2, 3})
        (void)(device.isPositionIdFree(id) + device.isCycleIdFree(id));
    (void)(device.newPositionId() + device.newCycleId());
    (void)device.findCycleMarker(1);
    auto* tree = new FAttributes;
    device.saveAttributes(*tree);
    auto* back = new PMarkerDevice;
    back->loadAttributes(*tree);
    back->release();
    tree->release();
    auto* out = new FMemoryStream;
    {
        FBinaryArchive writer(out, true);
        device.write(writer);
    }
    out->release();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (registerModel(), true);
    (void)registered;
    if (size == 0)
        return 0;
    static const char* const kinds[] = {"MMarkerEvent", "MRangeMarkerEvent", "MCycleEvent", "MMarkerTrackEvent",
                                        "PMarkerDevice"};
    const char* expected = kinds[data[0] % 5];
    auto* stream = new FMemoryStream;
    if (size > 1)
        stream->write(data + 1, int64_t(size - 1));
    stream->rewind();
    {
        FBinaryArchive archive(stream, false);
        archive.setClassFilter(&modelArchiveClasses());
        if (expected == kinds[4]) {
            // The device record inside a root: its track as an object.
            auto* device = new PMarkerDevice;
            if (device->read(archive))
                exerciseDevice(*device);
            device->release();
        } else if (CmObject* object = archive.readSharedObject(expected)) {
            throughAttributes(object);
            writeAgain(object);
            if (auto* track = dynamic_cast<MMarkerTrackEvent*>(object)) {
                (void)(MMarkerTrackEvent::newId(track->getNode(), false) + MMarkerTrackEvent::newId(track->getNode(), true));
                (void)MMarkerTrackEvent::findMarker(track->getNode(), 2, false);
            }
            object->release();
        }
    }
    stream->release();
    FArchive::releaseKeptObjects();
    return 0;
}
