#pragma once
// What the plug-in manager asks of the layers above it: the instrument and effect devices,
// the mixer, the editors, the host busses and the project (the operator graph is reached
// through its root container). One table,
// installed by those layers (and by tests); an empty entry gives the answer the manager
// gives without that part of the program.

#include <cstdint>
#include <string>

#include "include/zov2/zov2.h"

namespace lumetra {

class ANEffect;

struct AFxManagerHooks {
    // The ZOV instrument device.
    bool (*addEffectPorts)(ANEffect* effect) = nullptr;
    void (*markWantsMidi)(ANEffect* effect) = nullptr;
    void (*removeEffectPorts)(ANEffect* effect) = nullptr;
    // Null when the transport has no tempo map. `value` is the plug-in's request mask.
    ZovTimeInfo* (*getTimeInfo)(intptr_t value) = nullptr;
    bool (*sendPlugInEvents)(ANEffect* effect, ZovEvents* events) = nullptr;
    // Beats per minute at a sample position.
    double (*getTempoAt)(int32_t samplePosition) = nullptr;
    intptr_t (*handleListenerRequest)(ANEffect* effect, void* record) = nullptr;
    // The effect device's automation switches of an effect: bit 0 read, bit 1 write.
    int32_t (*getAutomationSwitches)(ANEffect* effect) = nullptr;

    // The mixer device.
    void (*updateEffectParameterView)(ANEffect* effect) = nullptr;
    void (*updateEffectProgramView)(ANEffect* effect) = nullptr;
    void (*markMixerChanged)() = nullptr;
    void (*inputsChanged)() = nullptr;
    void (*refreshEffectState)() = nullptr;
    void (*updateInsertActive)(int32_t channel) = nullptr;
    // An insert's parameter (tag 6000 + slot x 256 + item) took a value from the plug-in.
    void (*insertParameterChanged)(ANEffect* effect, int32_t tag, float value) = nullptr;
    // A send, master or instrument parameter (tag 4201 + index) took a value.
    void (*parameterAutomated)(ANEffect* effect, int32_t index, float value) = nullptr;
    // The effect's program names or values were read again.
    void (*effectDisplayChanged)(ANEffect* effect) = nullptr;

    // The effect editors.
    void (*closeEffectEditor)(ANEffect* effect) = nullptr;
    // Opens a plug-in window: answers the view for the record's user handle, null when none.
    void* (*openPlugInWindow)(ANEffect* effect, ZovWindow* window) = nullptr;
    bool (*closePlugInWindow)(ZovWindow* window) = nullptr;
    // The plug-in asks for a new size of its editor's area; false when refused.
    bool (*sizeEditorWindow)(ANEffect* effect, int32_t width, int32_t height) = nullptr;

    // The host busses: route send slot `slot` to the driver output pair of `output`
    // (naming that output `portName` when not empty); false when refused.
    bool (*routeSendToOutput)(int32_t slot, int32_t output, const char* portName) = nullptr;

    // The active project's file (UTF-8 path); false when there is none.
    bool (*getProjectFile)(std::string& path) = nullptr;
    // The transport runs without its clock, driven from outside (process level offline).
    bool (*isTransportDrivenFromOutside)() = nullptr;

};

// The installed table (all entries empty unless set).
AFxManagerHooks& fxManagerHooks();
// Installs a table (copied); answers the previous one.
AFxManagerHooks setFxManagerHooks(const AFxManagerHooks& hooks);

} // namespace lumetra
