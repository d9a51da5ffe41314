/*
 * Lets the manager run without audio hardware or a user. PlugInTest owns a RecordingEngine, which
 * installs itself as the engine when constructed, and tests steer it through its public fields. A
 * test registers built-ins, calls build(), and from then on uses manager() and indexOf(). What the
 * manager asks of the engine is then read back from the recorded lists and counters.
 */
#pragma once
// What the plug-in manager's tests share: a recording engine, a temporary plug-in folder tree
// and a manager built over it with scripted alerts.

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "devices/audio/AEngineInterface.h"
#include "platform/dialogs/Alerts.h"
#include "zovhost/plugins/AFxManager.h"
#include "zovhost/plugins/AFxManagerHooks.h"
#include "zovhost/plugins/ANEffect.h"
#include "zovhost/plugins/tests/fixtures/FixtureEffect.h"

namespace lumetra::testing {

// Answers from plain fields that a test may change at any time, and records holds, channel
// parameters, inserts and slot effects. The other calls return fixed values and leave no trace.
class RecordingEngine : public AEngineInterface {
public:
    // Replaces the current engine and remembers it; the destructor puts it back. Engines that
    // overlap must therefore be destroyed in reverse order.
    RecordingEngine() { previous_ = AEngineInterface::setInstance(this); }
    ~RecordingEngine() override { AEngineInterface::setInstance(previous_); }

    int32_t blockSize = 512;
    double sampleRate = 48000.0;
    // Counted separately, so a test can check that each hold was released: the two are equal once
    // processing is free again.
    int32_t holds = 0;
    int32_t releases = 0;
    bool running = false;
    // Nothing here advances this. A test raises it by hand to let a block pass for code that waits
    // for the audio thread.
    uint32_t blocks = 0;
    std::string driver = "Test Driver";
    // The latest effect for each place. Removing one stores null under its key instead of erasing
    // it, so an entry alone does not mean that an effect is there.
    std::map<std::pair<int32_t, int32_t>, ZovEffectRecord*> inserts; // (channel, slot)
    std::map<std::pair<int32_t, int32_t>, ZovEffectRecord*> slots;   // (group, slot)
    // Inserts and slot effects in the order they were set, as text such as "insert 5 1 on" or
    // "slot 0 2 none".
    std::vector<std::string> calls;
    // engineSetChannelParameter: index, id, a, b, slot.
    std::vector<std::array<int32_t, 5>> parameters;

    int32_t engineGetBlockSize() override { return blockSize; }
    double engineGetSampleRate() override { return sampleRate; }
    // Two different values, so that swapped latencies are noticed.
    bool engineGetLatencies(int32_t& in, int32_t& out) override {
        in = 64;
        out = 128;
        return true;
    }
    float* engineGetBusBuffer(int32_t) override { return nullptr; }
    float* engineGetBusSlot(int32_t) override { return nullptr; }
    bool engineSetBusProcessHook(void (*)(BusEngine*, int32_t)) override { return true; }
    void engineSetChannelParameter(int32_t index, int32_t id, int32_t a, int32_t b, int32_t slot) override {
        parameters.push_back({index, id, a, b, slot});
    }
    void engineSetChannelRouting(int32_t, int32_t, int32_t) override {}
    void engineHoldProcessing() override { ++holds; }
    void engineReleaseProcessing() override { ++releases; }
    bool engineSetChannelOutputPair(int32_t, int32_t) override { return true; }
    bool engineSetChannelRecordArmed(int32_t, int32_t) override { return true; }
    bool engineSetRecording(int32_t, uint32_t*) override { return true; }
    uint32_t engineSetRecordingMask(int32_t, uint32_t word) override { return word; }
    bool engineSetRecordFile(const char*, int32_t, int32_t) override { return true; }
    int32_t engineGetRecordPosition() override { return 0; }
    float engineGetChannelMeter(int32_t) override { return 0.0f; }
    float engineGetBusStripLevel(int32_t) override { return 0.0f; }
    void engineClearMeters() override {}
    int64_t engineGetSongPosition() override { return 0; }
    bool engineSetupClick(const char*, const char*, int32_t, int32_t) override { return true; }
    void engineSetClickLevel(int32_t) override {}
    bool engineTriggerClick(int32_t, int32_t) override { return true; }
    bool engineTriggerAccentClick(int32_t, int32_t) override { return true; }
    double engineHostTimeToSamples(double) override { return 0.0; }
    bool engineSetChannelInsert(int32_t channel, int32_t slot, ZovEffectRecord* effect) override {
        inserts[{channel, slot}] = effect;
        calls.push_back("insert " + std::to_string(channel) + " " + std::to_string(slot) + (effect ? " on" : " off"));
        return true;
    }
    void engineSetSlotEffect(int32_t group, int32_t slot, ZovEffectRecord* effect) override {
        slots[{group, slot}] = effect;
        calls.push_back("slot " + std::to_string(group) + " " + std::to_string(slot) + (effect ? " set" : " none"));
    }
    bool engineGetCurrentDriverName(char* name) override {
        // Writes up to 32 characters and a zero, so the caller's buffer needs 33 bytes. An empty
        // driver name counts as no driver and returns false.
        std::snprintf(name, 33, "%s", driver.c_str());
        return !driver.empty();
    }
    bool engineIsRunning() override { return running; }
    uint32_t engineGetBlockCount() override { return blocks; }

private:
    AEngineInterface* previous_ = nullptr;
};

// A fresh folder below the test tree's temporary folder.
std::string makeTemporaryFolder(const char* name);
// Copies a bundle folder into a folder.
void copyBundle(const std::string& bundle, const std::string& folder);
std::string fixtureBundle(const char* name);
std::string realBundle(const char* name);

// Settings, hooks, built-ins and alerts reset; the scanner is the tests' helper.
class PlugInTest : public ::testing::Test {
protected:
    // A derived fixture that overrides one of these two has to call it: SetUp() before its own
    // preparations, TearDown() after its own cleanup.
    void SetUp() override;
    void TearDown() override;
    // Builds the process-wide manager over LUMETRA_ZOV_PATH = folders (colon-separated).
    AFxManager& build(const std::string& folders);
    // Dereferences without a check, so build() has to come first.
    AFxManager& manager() { return *AFxManager::get(); }
    // Looks in the current manager's list. The index belongs to that list and has to be asked for
    // again after another build().
    int32_t indexOf(const char* name) { return manager().findPlugIn(name, 0); }
    // Registers a built-in fixture of that kind under that name.
    static void builtIn(const char* name, int32_t kind);

    // Members of the fixture are constructed before SetUp() and destroyed after TearDown(), so the
    // engine outlives the manager that TearDown() destroys.
    RecordingEngine engine;
    dialogs::ScriptedAlerts alerts;
};

} // namespace lumetra::testing
