#pragma once
// The transport device of the timecode tests and benchmarks, without the test framework.

#include "model/MModelServices.h"
#include "transport/TTime.h"

namespace lumetra::test {

// A transport device that answers what every device must and does nothing else; fakes
// override what they record.
class StubTransportDevice : public MTransportDeviceHook {
public:
    void setMaxTime(const TTime&) override {}
    void setMarkerDevice(PMarkerDevice*) override {}
    bool locate(const TTime&) override { return true; }
    TTime getPositionTime() override { return TTime(); }
    void setMetronomeOn(CmObject*) override {}
    bool isPrePostRollOn() override { return false; }
    TTime getPrerollTime() override { return TTime(); }
    TTime getPostrollTime() override { return TTime(); }
};

} // namespace lumetra::test
