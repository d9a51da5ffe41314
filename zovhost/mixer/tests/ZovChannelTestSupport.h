/*
 * Turns engine calls into text lines and supplies the fixture that channel tests build on.
 * Parameter calls, immediate or queued, are formatted by one private helper, while skip, link and
 * monitor calls write their own lines; all go into one vector in call order, which can be read
 * back as a single text. The log is not cleared by the engine, so a test interested in only part
 * of the traffic has to clear it first. The fixture resets the shared gain table on both sides of
 * a test.
 */
#pragma once
// An engine that writes every mixer parameter call into a log, one line per call, so that a
// channel's engine traffic can be compared with a golden text.

#include <string>
#include <vector>

#include "zovhost/gains/ChannelGainTable.h"
#include "zovhost/mixer/ZOVChannel.h"
#include "zovhost/plugins/tests/PlugInTestSupport.h"

namespace lumetra::testing {

class LogEngine : public RecordingEngine {
public:
    std::vector<std::string> log;

    void engineSetChannelParameter(int32_t index, int32_t id, int32_t a, int32_t b, int32_t slot) override
    {
        // The time of -1 marks an immediate call, which gets no time suffix. Channel 3 with id 7,
        // values 1 and 0 and slot 2 is logged as "ch 3 id 7 (1, 0) #2".
        add("ch", -1, index, id, a, b, slot);
    }
    void engineSetBusStripParameter(int32_t strip, int32_t id, int32_t a, int32_t b, int32_t slot) override
    {
        add("strip", -1, strip, id, a, b, slot);
    }
    bool engineQueueChannelParameter(int32_t time, int32_t channel, int32_t id, int32_t a, int32_t b,
                                     int32_t slot) override
    {
        add("ch", time, channel, id, a, b, slot);
        // Reports the call as accepted, so the caller sees queueing succeed.
        return true;
    }
    bool engineQueueBusStripParameter(int32_t time, int32_t strip, int32_t id, int32_t a, int32_t b,
                                      int32_t slot) override
    {
        add("strip", time, strip, id, a, b, slot);
        return true;
    }
    void engineSkipQueuedParameter(int32_t id, int32_t flag, int32_t target, int32_t slot) override
    {
        // Four bare numbers in the order id, flag, target, slot. The line does not tell a channel
        // from a bus strip.
        log.push_back("skip " + std::to_string(id) + " " + std::to_string(flag) + " " + std::to_string(target) +
                      " " + std::to_string(slot));
    }
    bool engineLinkChannelPair(int32_t channel, bool link) override
    {
        log.push_back("link ch " + std::to_string(channel) + (link ? " on" : " off"));
        return true;
    }
    bool engineLinkBusStripPair(int32_t strip, bool link) override
    {
        log.push_back("link strip " + std::to_string(strip) + (link ? " on" : " off"));
        return true;
    }
    bool engineSetChannelMonitor(int32_t channel, bool on) override
    {
        log.push_back("monitor " + std::to_string(channel) + (on ? " on" : " off"));
        return true;
    }

    // The driver's channel counts, for host busses made over this engine.
    int32_t driverInputs = 0;
    // Both counts are zero unless a test sets them. Set them before creating the host busses, as
    // the routing test does with 2 outputs.
    int32_t driverOutputs = 0;
    void engineGetChannelCounts(int32_t& inputs, int32_t& outputs) override
    {
        inputs = driverInputs;
        outputs = driverOutputs;
    }

    // Adding and removing strips succeeds but leaves no line in the log.
    bool engineAddBusStrip(int32_t) override { return true; }
    bool engineRemoveBusStrip(int32_t) override { return true; }

    std::string joined() const
    {
        // Every line ends with a newline, the last one too, so a golden text must end with one; an
        // empty log gives an empty string.
        std::string text;
        for (const std::string& line : log)
            text += line + "\n";
        return text;
    }

private:
    void add(const char* what, int32_t time, int32_t target, int32_t id, int32_t a, int32_t b, int32_t slot)
    {
        std::string line = std::string(what) + " " + std::to_string(target) + " id " + std::to_string(id) + " (" +
                           std::to_string(a) + ", " + std::to_string(b) + ") #" + std::to_string(slot);
        // Time 0 counts as queued and is written as " @0"; only a negative time is left out.
        if (time >= 0)
            line += " @" + std::to_string(time);
        log.push_back(line);
    }
};

// Each test starts with a fresh gain table and a channel in its default state.
class ZovChannelTest : public ::testing::Test {
protected:
    // A derived fixture that overrides these must call them itself, SetUp before its own work and
    // TearDown after it.
    void SetUp() override { ChannelGainTable::resetForTesting(); }
    void TearDown() override { ChannelGainTable::resetForTesting(); }

    LogEngine engine;
};

} // namespace lumetra::testing
