#pragma once
// A mixer channel with a parameter table like the real channels': a group-following
// volume and a group-linked switch (both flagged 0x4000), and a plain level that is not
// linked. It records what reaches it through applyValueChange.

#include <string>
#include <vector>

#include "mixer/model/PMixerChannel.h"
#include "mixer/model/PMixerDevice.h"
#include "mixer/model/PMixerGroupValue.h"

namespace lumetra::test {

class LinkedChannel : public PMixerChannel {
    LUMETRA_DECLARE_CLASS(LinkedChannel, PMixerChannel)
public:
    static constexpr int32_t kVolumeTag = 1;
    static constexpr int32_t kSwitchTag = 2;
    static constexpr int32_t kPlainTag = 3;

    LinkedChannel(const char* name, PMixerDevice* device, uint32_t id) : PMixerChannel(name, device, 0)
    {
        setChannelId(id);
    }

    intptr_t queryParameter(int32_t kind, int32_t tag, const char* name) override
    {
        static const PParameterEntry table[] = {
            {kVolumeTag, &parameterValue<LinkedChannel, &LinkedChannel::volume>, "volume", nullptr, nullptr, 1, 1},
            {kSwitchTag, &parameterValue<LinkedChannel, &LinkedChannel::onOff>, "switch", nullptr, nullptr, 0, 1},
            {kPlainTag, &parameterValue<LinkedChannel, &LinkedChannel::plain>, "plain", nullptr, nullptr, 0, 0},
        };
        constexpr int32_t count = int32_t(sizeof table / sizeof table[0]);
        if (kind == kQueryCount)
            return count;
        return handleRequest(this, kind, tag, name, table, count);
    }

    bool applyValueChange(UValue* value, double time) override
    {
        applied.push_back({value ? value->getTag() : -1, value ? value->getValue() : 0, time});
        return true;
    }

    // The gesture of a user: the value changes, then the channel hears of it.
    void userChanges(int32_t tag, int32_t number, double time = 0.0)
    {
        UValue* value = queryParameterKind5(tag);
        value->setValue(number);
        automateValue(value, time);
    }

    struct Applied {
        int32_t tag;
        int32_t value;
        double time;
    };
    std::vector<Applied> applied;
    PMixerGroupValue volume{0, 32767};
    UIntValue onOff{0, 1};
    UIntValue plain{0, 127};
};

// A device whose channels it makes itself and adds in id order.
inline LinkedChannel* addLinked(PMixerDevice& device, const char* name, uint32_t id)
{
    auto* channel = new LinkedChannel(name, &device, id);
    device.insertChannelSorted(channel);
    return channel;
}

inline std::vector<std::string> channelNames(PMixerDevice& device)
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < device.getChannelCount(); ++i)
        names.emplace_back(device.getChannel(i)->getName().text());
    return names;
}

} // namespace lumetra::test
