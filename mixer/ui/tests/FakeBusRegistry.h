#pragma once
// A bus registry for the mixer's tests, with the outputs, group and virtual busses, sends
// and inputs a small studio would have.

#include <cstdint>
#include <vector>

#include "foundation/text/CmStr.h"
#include "mixer/ui/ZOVBusRegistry.h"

namespace lumetra::test {

// A bus identifier of a type and a number.
constexpr int32_t busId(int32_t type, int32_t number) { return int32_t((uint32_t(type) << 24) | uint32_t(number)); }

// Four active outputs (two pairs), then destinations of other types: a group bus pair
// (type 2), a virtual bus (type 4) named "Ext…", another virtual bus; sends: four fixed
// entries, the four outputs, the group bus pair. Channel 5's output goes to outputs 2/3, so
// that pair is not offered as its send; destinations of odd index are refused to channel 9.
class FakeBusses : public ZOVBusRegistry {
public:
    struct Entry {
        int32_t id;
        const char* name;
    };
    std::vector<Entry> destinations{
        {busId(1, 0), "Out 1"},  {busId(1, 1), "Out 2"},  {busId(1, 2), "Out 3"}, {busId(1, 3), "Out 4"},
        {busId(2, 0), "Group 1"}, {busId(2, 1), "Group 1 R"}, {busId(4, 0), "Ext Bus"}, {busId(4, 1), "Ext Bus R"},
        {busId(4, 2), "Sub"},    {busId(4, 3), "Sub R"},
    };
    std::vector<Entry> sends{
        {busId(0x10, 0), "FX 1"}, {busId(0x10, 1), "FX 2"}, {busId(0x10, 2), "FX 3"}, {busId(0x10, 3), "FX 4"},
        {busId(1, 0), "Out 1"},   {busId(1, 1), "Out 2"},   {busId(1, 2), "Out 3"},   {busId(1, 3), "Out 4"},
        {busId(2, 0), "Group 1"}, {busId(2, 1), "Group 1 R"},
    };
    std::vector<const char*> inputs{"In 1", "In 2", "In 3", "In 4", "In 5"};

    FakeBusses() { old_ = ZOVBusRegistry::setInstance(this); }
    ~FakeBusses() override { ZOVBusRegistry::setInstance(old_); }

    int32_t getDestinationCount() override { return int32_t(destinations.size()); }
    int32_t getDestinationId(int32_t index) override
    {
        return index >= 0 && index < getDestinationCount() ? destinations[size_t(index)].id : 0;
    }
    int32_t getDestinationIndex(int32_t bus) override
    {
        if ((uint32_t(bus) >> 24) == 0)
            bus = busId(1, bus);
        for (size_t i = 0; i < destinations.size(); ++i)
            if (destinations[i].id == bus)
                return int32_t(i);
        return -1;
    }
    bool getDestinationName(int32_t index, CmStr& text, bool full) override
    {
        text = "";
        if (index < 0 || index >= getDestinationCount())
            return false;
        text = destinations[size_t(index)].name;
        if (!full && index < 4)
            text += index % 2 ? " (R)" : " (L)";
        return true;
    }
    bool isDestinationAllowed(int32_t channel, int32_t index) override
    {
        return index >= 0 && index < getDestinationCount() && !(channel == 9 && index == 8);
    }
    int32_t getSendCount() override { return int32_t(sends.size()); }
    int32_t getSendId(int32_t index) override
    {
        return index >= 0 && index < getSendCount() ? sends[size_t(index)].id : 0;
    }
    int32_t getSendIndex(int32_t bus) override
    {
        for (size_t i = 0; i < sends.size(); ++i)
            if (sends[i].id == bus)
                return int32_t(i);
        return -1;
    }
    bool getSendName(int32_t index, CmStr& text) override
    {
        text = "";
        if (index < 0 || index >= getSendCount())
            return false;
        text = sends[size_t(index)].name;
        return true;
    }
    bool isSendAllowed(int32_t channel, int32_t index) override
    {
        return index >= 0 && index < getSendCount() && !(channel == 5 && (index == 6 || index == 7));
    }
    int32_t getActiveInputCount() override { return int32_t(inputs.size()); }
    bool getInputName(int32_t index, CmStr& text) override
    {
        if (index < 0 || index >= getActiveInputCount()) {
            text = "None";
            return false;
        }
        text = inputs[size_t(index)];
        return true;
    }
    int32_t getActiveOutputCount() override { return 4; }
    int32_t getOutputCount() override { return 6; }
    bool getOutputPairName(int32_t channel, CmStr& text, bool numbered) override
    {
        if (channel < 0 || channel >= 6)
            return false;
        if (numbered)
            text.format("Out %d+%d", channel + 1, channel + 2);
        else
            text = "Out";
        return true;
    }

private:
    ZOVBusRegistry* old_ = nullptr;
};

} // namespace lumetra::test
