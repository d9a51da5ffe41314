#pragma once
// The driver configuration of the plug-in host (its host busses, channel settings and input
// monitoring), seen from the audio devices. One process-wide instance; null means no driver
// configuration.

#include <cstdint>

namespace lumetra {

class AHostBussesInterface {
public:
    virtual ~AHostBussesInterface() = default;

    static AHostBussesInterface* instance();
    static AHostBussesInterface* setInstance(AHostBussesInterface* busses);

    virtual int32_t getAudioInputCount() = 0;
    // Meters beyond the audio inputs (bus strips).
    virtual int32_t getExtraInputMeterCount() = 0;
    virtual int32_t getOutputCount() = 0;
    virtual float getOutputLevel(int32_t output) = 0;
    // The driver input record that feeds channel `channel`.
    virtual int32_t getChannelMapping(int32_t channel) = 0;
    // The driver input of a record; -1 when that input is switched off.
    virtual int32_t getActiveInput(int32_t mapping) = 0;
    // The channel settings table: whether a channel is switched off, and whether it is the
    // even channel of a linked pair.
    virtual bool isChannelSwitchedOff(int32_t channel) = 0;
    virtual bool isChannelLinked(int32_t channel) = 0;
    // The input monitoring set: whether its first channel set lists `channel`, and switching
    // a channel's monitoring off.
    virtual bool isMonitoringListed(int32_t channel) = 0;
    virtual void setInputMonitoring(int32_t channel, bool on) = 0;
    // External busses: the host busses that operators processed outside the chain and the
    // channels routed into them feed. `kind` is the bus kind (8: an operator's bus); the
    // answer is the bus's index, negative when none could be made.
    virtual int32_t addExternalBus(const char* name, int32_t kind, int32_t index) = 0;
    // True when the bus existed.
    virtual bool removeExternalBus(int32_t bus) = 0;
    // An external bus whose signal the host renders into two buffers of the graph (a
    // virtual bus: kind 4); the handle, negative when the host has no room.
    virtual int32_t addExternalBus(const char* name, int32_t kind, int32_t word, float* left, float* right,
                                   int32_t index) = 0;
    virtual void setExternalBusBuffers(int32_t bus, float* left, float* right) = 0;
    virtual void renameExternalBus(int32_t bus, const char* name) = 0;

    // The outputs the host has switched on (the master bus's channel count).
    virtual int32_t getActiveOutputCount() = 0;
    // Where a send effect's return goes: the first output channel of its pair (0 is the
    // main pair, which runs through the master inserts).
    virtual int32_t getSendOutputPair(int32_t send) = 0;
    // Bus strips: the plain ones, and those of the two special kinds together.
    virtual int32_t getPlainBusStripCount() = 0;
    virtual int32_t getSpecialBusStripCount() = 0;
    // The audio preferences: slices over several processors, and delay compensation of
    // the master inserts.
    virtual bool isMultiProcessingOn() = 0;
    virtual bool isDelayCompensationOn() = 0;
    // The frames the master inserts and the send returns they wait for delay everything that
    // leaves the main outputs, told each time their routing is made.
    virtual void masterDelayChanged(int32_t /*frames*/) {}
};

} // namespace lumetra
