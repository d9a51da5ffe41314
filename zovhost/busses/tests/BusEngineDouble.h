#pragma once
// The recording engine double of the bus model tests: a driver with channel counts and
// names, and every routing, strip, bus, input, arming and monitoring call logged as a line
// ("out 3 2", "strip-send 0 1 -2", ...). A test refuses calls by their line's prefix.

#include "devices/audio/tests/AudioFakes.h"
#include "platform/dialogs/Alerts.h"
#include "zovhost/busses/AHostBusses.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace lumetra {

class BusEngineDouble : public FakeEngine {
public:
    int32_t driverInputs = 8;
    int32_t driverOutputs = 8;
    std::string driverName = "Test Driver";
    std::vector<std::string> outputNames; // by driver channel; empty: "Out <n>"
    std::vector<std::string> inputNames;
    std::vector<std::string> log;
    std::vector<std::string> refused; // prefixes of lines to refuse
    std::vector<int32_t> lastChannels;
    int32_t lastInputs = -1;
    int32_t lastOutputs = -1;
    std::map<int32_t, float> meters;
    int32_t nextExternal = 128;
    std::function<void(const std::string&)> onCall; // called for every logged line

    bool engineSetChannelOutputPair(int32_t channel, int32_t output) override;
    bool engineSetBusStripOutputPair(int32_t strip, int32_t output) override;
    bool engineRouteChannelSend(int32_t channel, int32_t slot, int32_t target) override;
    bool engineRouteBusStripSend(int32_t strip, int32_t slot, int32_t target) override;
    bool engineSetBusOutput(int32_t bus, int32_t output) override;
    bool engineAddBusStrip(int32_t index) override;
    bool engineRemoveBusStrip(int32_t index) override;
    bool engineLinkBusStripPair(int32_t strip, bool link) override;
    int32_t engineGetBusStripBusIndex(int32_t strip) override { return 1000 + 2 * strip; }
    int32_t engineCreateExternalBus(const void* client) override;
    void engineDeleteExternalBus(const void* client) override;
    void engineGetChannelCounts(int32_t& inputs, int32_t& outputs) override;
    bool engineGetChannelName(bool output, int32_t channel, char* name, bool* active) override;
    bool engineSetActiveChannels(const int32_t* channels, int32_t inputs, int32_t outputs) override;
    bool engineSetChannelInput(int32_t channel, int32_t ordinal) override;
    bool engineSetChannelMonitor(int32_t channel, bool on) override;
    bool engineSetChannelRecordArmed(int32_t on, int32_t channel) override;
    bool engineGetCurrentDriverName(char* name) override;
    float engineGetChannelMeter(int32_t index) override;

    // Whether a line starting with `prefix` was logged since the last clear.
    bool called(const std::string& prefix) const;
    // The logged lines that start with `prefix`, in order.
    std::vector<std::string> calls(const std::string& prefix) const;
    void clear() { log.clear(); }

private:
    bool note(const std::string& line);
};

// A fresh bus model over the double for every test: 8 inputs and 8 outputs, 16 deck
// channels, scripted alerts (unscripted ones fail the test).
class BusModelTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Makes the bus model (after the test changed the double's driver).
    AHostBusses& make();
    // Activates output pairs up to `outputs` and input pairs up to `inputs`, and commits.
    void activate(int32_t outputs, int32_t inputs);
    void expectNoUnscriptedAlerts();

    BusEngineDouble engine;
    dialogs::ScriptedAlerts alerts;
    AHostBusses* busses = nullptr;
    std::vector<std::string> hookLog;
};

} // namespace lumetra
