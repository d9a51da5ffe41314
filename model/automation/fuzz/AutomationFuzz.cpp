// Untrusted bytes as stored automation, the way a project file from someone else reaches
// it: the first byte chooses the root class to expect (a point, a lane, an automation
// node or an automation track), the rest is an object archive read with the model's
// classes allowed only. Whatever was read is looked up, copied and written again.
#include "model/MArchiveClasses.h"
#include "model/ModelRegistration.h"
#include "model/automation/MAutomationNode.h"
#include "model/automation/MAutomationTrack.h"
#include "model/automation/MAutomationTrackEvent.h"
#include "model/automation/MParamEvent.h"

#include "foundation/object/FArchive.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/streams/FMemoryStream.h"

#include <sstream>

namespace {

using namespace lumetra;

void exercise(CmObject* object)
{
    std::ostringstream text;
    object->printOn(text);
    if (auto* lane = dynamic_cast<MAutomationTrackEvent*>(object)) {
        lane->getValueAt(1.0);
        lane->getCurveKind();
    }
    if (auto* node = dynamic_cast<MAutomationNode*>(object)) {
        node->countLanes(true);
        node->findTrackEvent(1);
    }
    if (auto* track = dynamic_cast<MAutomationTrack*>(object))
        if (MAutomationNode* node = track->takeReadNode())
            node->release();
    FAttributes tree;
    object->saveAttributes(tree);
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
    static const bool registered = (registerModel(), true);
    (void)registered;
    if (size == 0)
        return 0;
    static const char* const roots[] = {"MParamEvent", "MAutomationTrackEvent", "MAutomationNode", "MAutomationTrack"};
    const char* expected = roots[data[0] % 4];
    auto* stream = new FMemoryStream;
    if (size > 1)
        stream->write(data + 1, int64_t(size - 1));
    stream->rewind();
    CmObject* object;
    {
        FBinaryArchive archive(stream, false);
        archive.setClassFilter(&modelArchiveClasses());
        object = archive.readSharedObject(expected);
    }
    if (object) {
        exercise(object);
        object->release();
    }
    stream->release();
    FArchive::releaseKeptObjects();
    return 0;
}
