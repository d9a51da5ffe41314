// Untrusted bytes as stored automation, the way a project file from someone else reaches
// it: the first byte chooses the root class to expect (a point, a lane, an automation
// node or an automation track), the rest is an object archive read with the model's
// classes allowed only. Whatever was read is looked up, taken apart and written again.
#include "model/automation/MAutomationNode.h"
#include "model/automation/MAutomationTrack.h"
#include "model/automation/MAutomationTrackEvent.h"
#include "model/fuzz/MapFuzzSupport.h"

#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    static const bool registered = (registerModel(), true);
    (void)registered;
    if (size == 0)
        return 0;
    static const char* const roots[] = {"MParamEvent", "MAutomationTrackEvent", "MAutomationNode", "MAutomationTrack"};
    return fuzz::readRoot(data + 1, size - 1, roots[data[0] % 4], modelArchiveClasses(), [](CmObject* object) {
        std::ostringstream text;
        object->printOn(text);
        if (auto* lane = dynamic_cast<MAutomationTrackEvent*>(object)) {
            for (const double t : fuzz::kProbes)
                lane->getValueAt(t);
            lane->getCurveKind();
        }
        if (auto* node = dynamic_cast<MAutomationNode*>(object)) {
            node->countLanes(true);
            node->findTrackEvent(1);
        }
        if (auto* track = dynamic_cast<MAutomationTrack*>(object))
            if (MAutomationNode* node = track->takeReadNode())
                node->release();
    });
}
