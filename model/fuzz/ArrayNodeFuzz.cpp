// Untrusted bytes as a stored event array node: read (its count bounded by the bytes and
// its events sorted), then walked, searched, copied and edited through an accessor, and
// written again.
#include "model/MArrayNode.h"
#include "model/fuzz/MapFuzzSupport.h"
#include "model/tests/TestEvents.h"

#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    static const bool registered = (registerModel(), test::registerTestEvents(), true);
    (void)registered;
    static const FClassAllowList allowed{"MArrayNode", "MEventArray", "MDataNode", "TestEvent", "TestTrackEvent",
                                         "MTempoEvent", "MTimeSignatureEvent"};
    return fuzz::readRoot(data, size, "MArrayNode", allowed, [](CmObject* object) {
        auto* node = dynamic_cast<MArrayNode*>(object);
        if (!node)
            return;
        std::ostringstream text;
        node->printOn(text);
        {
            MArrayAccessor accessor(node, MAccessor::kWrite);
            for (double x : fuzz::kProbes) {
                accessor.seekTime(x);
                (void)accessor.findNearest(x);
            }
            for (int32_t i = 0; i < accessor.count(); ++i)
                if (node->indexOf(accessor.at(i)) != i)
                    __builtin_trap(); // the node lost track of its own order
            if (MEvent* first = accessor.at(0)) {
                (void)accessor.contains(first);
                accessor.remove(first);
                accessor.insert(first);
            }
        }
        CmObject* copy = node->clone();
        copy->release();
    });
}
