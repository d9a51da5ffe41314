#pragma once
// An installed device as an empty one is made: a root and sixteen channel nodes
// "Channel 1" to "Channel 16", each holding the bank (none for null); and a manager's
// record as it writes it.

#include <cstdint>
#include <cstdio>
#include <vector>

#include "midi/devicemanager/PSoundScript.h"
#include "midi/io/PMidiDeviceManager.h"
#include "midi/io/PMidiParameterDevice.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"

namespace lumetra::testing {

// A script's patch: its name, program and bank numbers (-1 for none).
inline PSoundScriptPatch scriptPatch(const char* name, int32_t program, int8_t msb, int8_t lsb)
{
    PSoundScriptPatch patch;
    patch.name = name;
    patch.program = program;
    patch.bankMsb = msb;
    patch.bankLsb = lsb;
    return patch;
}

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

// Empty when the write fails.
inline std::vector<uint8_t> contentsOf(PMidiDeviceManager& manager)
{
    auto* stream = new FMemoryStream;
    bool ok = false;
    {
        FBinaryArchive archive(stream, true);
        ok = manager.write(archive);
    }
    std::vector<uint8_t> out;
    if (ok)
        out.assign(stream->getBuffer(), stream->getBuffer() + stream->getSize());
    stream->release();
    return out;
}

} // namespace lumetra::testing
