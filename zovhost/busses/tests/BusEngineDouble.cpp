/*
 * Records engine calls as text lines and lets a test refuse them by prefix, so the bus model can
 * be checked without a driver. The logged calls go through note(), which stores the line, tells
 * the onCall listener and then decides whether the call succeeds; queries for driver counts and
 * names answer from plain fields and are not logged. The fixture rebuilds the shared singletons
 * around each test and collects hook calls in a second log. A test adjusts the double first, then
 * calls make(), which commits once and empties both logs, and may then call activate().
 */
#include "zovhost/busses/tests/BusEngineDouble.h"

#include "devices/audio/RecordChannelSet.h"
#include "zovhost/busses/AChannelActivation.h"

#include <cstring>

namespace lumetra {

namespace {

// Each value brings its own leading space, so "out" joined with 3 and 2 reads "out 3 2".
std::string join(std::initializer_list<int32_t> values) {
    std::string s;
    for (int32_t v : values)
        // GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
        s += " " + std::to_string(v);
#pragma GCC diagnostic pop
    return s;
}

// The hook lambdas capture nothing, so they reach the running test's hookLog through this pointer,
// which is valid only between SetUp and TearDown.
std::vector<std::string>* gHookLog = nullptr;

} // namespace

// The line is logged before the refusal check, so refused calls can be counted too. Matching is by
// text, not by number: refusing "out 1" also refuses "out 12 0", while "out 1 " with a trailing
// space is exact.
bool BusEngineDouble::note(const std::string& line) {
    log.push_back(line);
    if (onCall)
        onCall(line);
    for (const std::string& prefix : refused)
        if (line.compare(0, prefix.size(), prefix) == 0)
            return false;
    return true;
}

bool BusEngineDouble::called(const std::string& prefix) const { return !calls(prefix).empty(); }

std::vector<std::string> BusEngineDouble::calls(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& line : log)
        if (line.compare(0, prefix.size(), prefix) == 0)
            found.push_back(line);
    return found;
}

bool BusEngineDouble::engineSetChannelOutputPair(int32_t channel, int32_t output) {
    // A refused call leaves the stored output as it was, so outputPairs shows only what the engine
    // accepted.
    if (!note("out" + join({channel, output})))
        return false;
    outputPairs[channel] = output;
    return true;
}

bool BusEngineDouble::engineSetBusStripOutputPair(int32_t strip, int32_t output) {
    return note("strip-out" + join({strip, output}));
}

bool BusEngineDouble::engineRouteChannelSend(int32_t channel, int32_t slot, int32_t target) {
    return note("send" + join({channel, slot, target}));
}

bool BusEngineDouble::engineRouteBusStripSend(int32_t strip, int32_t slot, int32_t target) {
    return note("strip-send" + join({strip, slot, target}));
}

bool BusEngineDouble::engineSetBusOutput(int32_t bus, int32_t output) { return note("bus" + join({bus, output})); }

bool BusEngineDouble::engineAddBusStrip(int32_t index) { return note("add-strip" + join({index})); }

bool BusEngineDouble::engineRemoveBusStrip(int32_t index) { return note("remove-strip" + join({index})); }

bool BusEngineDouble::engineLinkBusStripPair(int32_t strip, bool link) {
    return note("link" + join({strip, link ? 1 : 0}));
}

// Numbers rise from nextExternal and are not reused after a delete, so two buses of one test get
// different numbers. A refusal returns -1 and uses up no number.
int32_t BusEngineDouble::engineCreateExternalBus(const void*) {
    if (!note("external"))
        return -1;
    return nextExternal++;
}

void BusEngineDouble::engineDeleteExternalBus(const void*) { note("delete-external"); }

void BusEngineDouble::engineGetChannelCounts(int32_t& inputs, int32_t& outputs) {
    inputs = driverInputs;
    outputs = driverOutputs;
}

bool BusEngineDouble::engineGetChannelName(bool output, int32_t channel, char* name, bool* active) {
    const int32_t count = output ? driverOutputs : driverInputs;
    if (channel < 0 || channel >= count)
        return false;
    const std::vector<std::string>& names = output ? outputNames : inputNames;
    // Channels beyond the scripted names get a default counted from 1, so output channel 0 is "Out
    // 1".
    std::string text = channel < int32_t(names.size()) ? names[size_t(channel)]
                                                       : std::string(output ? "Out " : "In ") + std::to_string(channel + 1);
    // strncpy writes no terminator when the text fills all 32 characters, hence the explicit zero.
    // The caller's buffer must hold 33 bytes.
    std::strncpy(name, text.c_str(), 32);
    name[32] = 0;
    if (active != nullptr)
        *active = false;
    return true;
}

bool BusEngineDouble::engineSetActiveChannels(const int32_t* channels, int32_t inputs, int32_t outputs) {
    std::string line = "channels " + std::to_string(inputs) + " " + std::to_string(outputs) + ":";
    for (int32_t i = 0; i < inputs + outputs; ++i)
        // GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
        line += " " + std::to_string(channels[i]);
#pragma GCC diagnostic pop
    // Kept even when the call is refused below, so these fields show the last list requested, not
    // the last one accepted.
    lastChannels.assign(channels, channels + inputs + outputs);
    lastInputs = inputs;
    lastOutputs = outputs;
    return note(line);
}

bool BusEngineDouble::engineSetChannelInput(int32_t channel, int32_t ordinal) {
    return note("input" + join({channel, ordinal}));
}

bool BusEngineDouble::engineSetChannelMonitor(int32_t channel, bool on) {
    return note("monitor" + join({channel, on ? 1 : 0}));
}

bool BusEngineDouble::engineSetChannelRecordArmed(int32_t on, int32_t channel) {
    // A refused arming does not reach the fake engine, whose own state then stays unchanged. The
    // line has the state first: "arm 1 5" is on for channel 5.
    if (!note("arm" + join({on, channel})))
        return false;
    return FakeEngine::engineSetChannelRecordArmed(on, channel);
}

bool BusEngineDouble::engineGetCurrentDriverName(char* name) {
    std::strncpy(name, driverName.c_str(), 32);
    name[32] = 0;
    return true;
}

float BusEngineDouble::engineGetChannelMeter(int32_t index) {
    // Only logs the reading; a refusal has no effect on the value, and a channel without a
    // scripted meter reads 0.
    note("meter" + join({index}));
    auto it = meters.find(index);
    return it != meters.end() ? it->second : 0.0f;
}

// --- Fixture ---------------------------------------------------------------------------------

void BusModelTest::SetUp() {
    // Singletons outlive a test, so leftovers are dropped and the ids restarted here, before
    // make() creates the next model.
    AHostBusses::destroyInstance();
    AHostBusses::resetIdsForTesting();
    AChannelActivation::resetInstance();
    RecordChannelSet::resetInstance();
    AHostBusses::setDeckChannelCount(16);
    dialogs::setAlertBackend(&alerts);
    gHookLog = &hookLog;
    AHostBussesHooks hooks;
    hooks.stopTransport = [] {
        gHookLog->push_back("stop");
        return true;
    };
    hooks.restartTransport = [](bool wasRunning) { gHookLog->push_back(wasRunning ? "restart 1" : "restart 0"); };
    hooks.refreshMixer = [] { gHookLog->push_back("refresh"); };
    AHostBusses::setHooks(hooks);
    // The driver's channel list is logged among the hooks: a test sees the commit's order.
    engine.onCall = [this](const std::string& line) {
        // rfind from position 0 is a prefix test. The hook log gets the bare word, without the
        // channel numbers.
        if (line.rfind("channels", 0) == 0)
            hookLog.push_back("channels");
    };
}

void BusModelTest::TearDown() {
    // The model goes first, while its hooks, alerts and log pointer still work. The pointer is
    // cleared last, once no hook can write through it.
    AHostBusses::destroyInstance();
    AChannelActivation::resetInstance();
    RecordChannelSet::resetInstance();
    AHostBusses::setHooks(AHostBussesHooks{});
    dialogs::setAlertBackend(nullptr);
    gHookLog = nullptr;
}

AHostBusses& BusModelTest::make() {
    busses = AHostBusses::createInstance();
    busses->commit(true);
    // Drops the lines of the first commit, so a test sees only the calls it causes itself.
    engine.clear();
    hookLog.clear();
    return *busses;
}

void BusModelTest::activate(int32_t outputs, int32_t inputs) {
    // Channels are activated in pairs, so an odd count rounds up: 3 outputs activate pairs 0 and
    // 2. A failed ASSERT leaves only this helper, and the calling test goes on.
    for (int32_t o = 0; o < outputs; o += 2)
        ASSERT_TRUE(busses->activateOutputPair(o));
    for (int32_t i = 0; i < inputs; i += 2)
        ASSERT_TRUE(busses->activateInputPair(i));
    ASSERT_TRUE(busses->commit(false));
    engine.clear();
    hookLog.clear();
}

void BusModelTest::expectNoUnscriptedAlerts() {
    // ADD_FAILURE does not stop the test, so each unexpected alert is listed.
    for (const dialogs::AlertRecord& record : alerts.unscripted())
        ADD_FAILURE() << "unexpected alert: " << record.request.message;
}

} // namespace lumetra
