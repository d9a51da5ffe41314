#pragma once
// An installed device as an empty one is made: a root and sixteen channel nodes
// "Channel 1" to "Channel 16", each holding the bank (none for null).

#include <cstdio>

#include "midi/io/PMidiDeviceManager.h"
#include "midi/io/PMidiParameterDevice.h"

namespace lumetra::testing {

inline PMidiParameterDevice* sixteenChannels(const char* name, PPresetBank* bank = nullptr)
{
    auto* root = new PMidiDeviceNode(nullptr, name, nullptr, -1);
    for (int8_t channel = 0; channel < 16; ++channel) {
        char title[16];
        std::snprintf(title, sizeof title, "Channel %d", channel + 1);
        root->addChild(new PMidiDeviceNode(bank, title, root, channel));
    }
    return new PMidiParameterDevice(root, name);
}

} // namespace lumetra::testing
