// Untrusted bytes as stored events and nodes, the way a project file from someone else
// reaches the model: the first byte chooses the root class to expect, the rest is an
// object archive read with the model's classes allowed only. Whatever was read is then
// walked, searched, copied and written again.
#include "model/MEventList.h"
#include "model/MListNode.h"
#include "model/ModelRegistration.h"
#include "model/tests/TestEvents.h"

#include "foundation/object/FArchive.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"

#include <sstream>

namespace {

using namespace lumetra;

void exercise(CmObject* object)
{
    std::ostringstream text;
    object->printOn(text);
    if (auto* node = dynamic_cast<MListNode*>(object)) {
        MAccessor* a = node->createAccessor(MAccessor::kRead);
        a->seekTime(1.0);
        (void)a->findNearest(1e6);
        a->release();
        CmObject* copy = node->clone();
        copy->release();
    }
    auto* out = new FMemoryStream;
    {
        FBinaryArchive writer(out, true);
        writer.writeSharedObject(object);
    }
    out->release();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (registerModel(), test::registerTestEvents(), true);
    (void)registered;
    static const FClassAllowList allowed{"MEventList", "MListNode", "MDataNode", "TestEvent", "TestTrackEvent",
                                         "MTempoTrackEvent", "MSignatureTrackEvent"};
    if (size == 0)
        return 0;
    static const char* const roots[] = {"MEventList", "MListNode", "MEvent", "MDataNode"};
    const char* expected = roots[data[0] % 4];
    auto* stream = new FMemoryStream;
    if (size > 1)
        stream->write(data + 1, int64_t(size - 1));
    stream->rewind();
    CmObject* object;
    {
        FBinaryArchive archive(stream, false);
        archive.setClassFilter(&allowed);
        object = archive.readSharedObject(expected);
    }
    if (object) {
        exercise(object);
        if (auto* list = dynamic_cast<MEventList*>(object))
            list->setOwnershipMode(CmContainer::kModeOwned);
        object->release();
    }
    stream->release();
    return 0;
}
