/*
 * Points the device class at the test exchange library through an environment variable, scans it,
 * and gives each test two scanned devices and callable entries of that library. TestLibrary takes
 * its function pointers from the library object the device class holds, so SetUp calls find() only
 * after the scan has succeeded. deviceRecord builds raw event records in the same fixed-size byte
 * form that takeReceived returns.
 */
#pragma once
// The inter-application devices over the deck, with the in-tree test library as the
// configured exchange library: the scan has run, the studio holds both devices.

#include "devices/core/PStudio.h"
#include "platform/interapp/InterAppLibrary.h"
#include "platform/interapp/InterAppRecords.h"
#include "zovhost/deck/tests/DeckTestSupport.h"
#include "zovhost/rewire/ZOVReWireDevice.h"

#include <array>
#include <cstdlib>
#include <vector>

namespace lumetra::testing {

using Record = std::array<uint8_t, interapp::event_record::kSize>;

// The test library's own entries, found by name.
struct TestLibrary {
    int32_t (*script)(int32_t, const uint8_t*) = nullptr;
    int32_t (*received)(int32_t, uint8_t*, int32_t) = nullptr;
    int32_t (*lastInput)(int32_t, uint8_t*) = nullptr;
    void (*set)(int32_t, int32_t, int32_t) = nullptr;
    int32_t (*isOpen)(int32_t) = nullptr;
    // False if even one symbol is missing, so a test that got past SetUp can call all five
    // pointers without checking them.
    bool find()
    {
        InterAppLibrary& l = ZOVReWireDevice::library();
        script = reinterpret_cast<decltype(script)>(l.getSymbol("InterAppTestScript"));
        received = reinterpret_cast<decltype(received)>(l.getSymbol("InterAppTestReceived"));
        lastInput = reinterpret_cast<decltype(lastInput)>(l.getSymbol("InterAppTestLastInput"));
        set = reinterpret_cast<decltype(set)>(l.getSymbol("InterAppTestSet"));
        isOpen = reinterpret_cast<decltype(isOpen)>(l.getSymbol("InterAppTestIsOpen"));
        return script && received && lastInput && set && isOpen;
    }
    std::vector<Record> takeReceived(int32_t device)
    {
        // The records lie back to back, so the library can fill the whole block from the first
        // one's address; the resize then trims it to the count returned.
        std::vector<Record> out(1024);
        out.resize(size_t(received(device, out[0].data(), int32_t(out.size()))));
        return out;
    }
};

template <class Base>
class ReWireFixture : public Base {
protected:
    void SetUp() override
    {
        Base::SetUp();
        // Created before the first assertion: a failed ASSERT leaves SetUp early but TearDown
        // still runs and releases the studio.
        studio = new PStudio();
        ::setenv(InterAppLibrary::kEnvironmentVariable, INTERAPP_TEST_LIBRARY, 1);
        ZOVReWireDevice::resetForTesting();
        ASSERT_TRUE(ZOVReWireDevice::scanDevices());
        ASSERT_TRUE(lib.find());
        synth = ZOVReWireDevice::findScanned(0);
        rack = ZOVReWireDevice::findScanned(1);
        ASSERT_TRUE(synth && rack);
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the devices are reset while the studio still exists, and the
        // base fixture goes last.
        ZOVReWireDevice::resetForTesting();
        ::unsetenv(InterAppLibrary::kEnvironmentVariable);
        studio->release();
        Base::TearDown();
    }

    PStudio* studio = nullptr;
    ZOVReWireDevice* synth = nullptr;
    ZOVReWireDevice* rack = nullptr;
    TestLibrary lib;
};

inline Record deviceRecord(uint16_t type, int32_t value, int32_t value2 = 0, uint32_t key = 0, uint16_t status = 0,
                           uint16_t data1 = 0, uint16_t data2 = 0)
{
    using namespace interapp;
    // The braces zero the whole record, so bytes that no put call below writes read as 0.
    Record r{};
    putU16(r.data(), event_record::kType, type);
    putI32(r.data(), event_record::kValue, value);
    putI32(r.data(), event_record::kValue2, value2);
    // The cast keeps all 32 bits: key 0xFFFFFFFF goes in as -1, which has the same bytes.
    putI32(r.data(), event_record::kKey, int32_t(key));
    putU16(r.data(), event_record::kStatus, status);
    putU16(r.data(), event_record::kData1, data1);
    putU16(r.data(), event_record::kData2, data2);
    return r;
}

} // namespace lumetra::testing
