// The host callback: the answers of the opcode table, calls from other threads queued to the
// idle pass, file selectors.

#include <cmath>
#include <limits>
#include <thread>

#include "platform/dialogs/FileDialogs.h"
#include "zovhost/plugins/tests/PlugInTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Runs the manager with a single built-in fixture, placed as the send effect of slot 1, and then
// talks to the host as a plug-in does: through the static callback, with that effect's record.
class HostCallbackTest : public PlugInTest {
protected:
    void SetUp() override
    {
        // The order matters. The base class clears the registered built-ins, so the fixture is
        // registered after it, and build() then creates the manager whose list indexOf() searches.
        PlugInTest::SetUp();
        builtIn("Plain", fixture::kPlain);
        build("");
        // A fatal failure here ends SetUp(), and gtest then skips the test body, so no test runs
        // with a null send or record.
        ASSERT_EQ(manager().setSendEffect(1, indexOf("Plain")), 1);
        send = manager().getSendEffect(1);
        record = send->getRecord();
    }
    // Without a from record the call comes from the send of slot 1. A test that wants another
    // caller, such as an insert or a record the manager does not know, has to pass it.
    intptr_t call(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f,
                  ZovEffectRecord* from = nullptr)
    {
        return AFxManager::hostCallback(from != nullptr ? from : record, opcode, index, value, ptr, opt);
    }
    ANEffect* send = nullptr;
    ZovEffectRecord* record = nullptr;
};

// Stands in for the application behind the parameterAutomated hook and keeps every index and value
// that gets through. The list is static and outlives a test, so each test clears it before relying
// on it. It has no lock: the tests read and clear it only while no second thread is running.
struct Automated {
    static std::vector<std::pair<int32_t, float>>& calls()
    {
        static std::vector<std::pair<int32_t, float>> list;
        return list;
    }
    static void record(ANEffect*, int32_t index, float value) { calls().emplace_back(index, value); }
};

TEST_F(HostCallbackTest, AnswersTheFixedOpcodes)
{
    char text[kZovMaxVendorStrLen] = {};
    struct Case {
        int32_t opcode;
        intptr_t expected;
    };
    // Sample rate, block size and latencies are RecordingEngine's answers. Its input latency (64)
    // and output latency (128) differ, so mixing up the two would show.
    const Case cases[] = {
        {audioMasterVersion, 2200},
        {audioMasterGetParameterQuantization, 0x40000000},
        {audioMasterGetVendorVersion, 6060},
        {audioMasterGetSampleRate, 48000},
        {audioMasterGetBlockSize, 512},
        {audioMasterGetInputLatency, 64},
        {audioMasterGetOutputLatency, 128},
        {audioMasterGetNumAutomatableParameters, 32767},
        {audioMasterWillReplaceOrAccumulate, 2}, // a send effect accumulates
        {audioMasterGetCurrentProcessLevel, 0},
        {audioMasterGetAutomationState, 1},
        {audioMasterGetTime, 0},     // no instrument device
        {audioMasterTempoAt, 0},
        {audioMasterWantMidi, 0},
        {audioMasterGetLanguage, 1},
        {47, 0},
        {49, 0},
        {1000, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(call(c.opcode), c.expected) << c.opcode;
    // Both strings go through one buffer, so each is compared before the next call overwrites it.
    EXPECT_EQ(call(audioMasterGetVendorString, 0, 0, text), 1);
    EXPECT_STREQ(text, "Brevant");
    EXPECT_EQ(call(audioMasterGetProductString, 0, 0, text), 1);
    EXPECT_STREQ(text, "Lumetra ZOV");
    for (const char* yes : {"sendZovEvents", "sendZovMidiEvent", "sendZovTimeInfo", "receiveZovEvents",
                            "receiveZovMidiEvent", "supplyIdle", "openFileSelector", "shellCategory",
                            "closeFileSelector"})
        EXPECT_EQ(call(audioMasterCanDo, 0, 0, const_cast<char*>(yes)), 1) << yes;
    EXPECT_EQ(call(audioMasterCanDo, 0, 0, const_cast<char*>("sizeWindow")), 0);
    // No name at all (ptr is null) is answered like an unsupported one, with 0.
    EXPECT_EQ(call(audioMasterCanDo), 0);
    // The current id answers once.
    manager().setCurrentShellId(77);
    EXPECT_EQ(call(audioMasterCurrentId), 77);
    EXPECT_EQ(call(audioMasterCurrentId), 0);
    // Opcodes that need the effect answer 0 for an unknown one.
    ZovEffectRecord stranger{};
    EXPECT_EQ(call(audioMasterGetNumAutomatableParameters, 0, 0, nullptr, 0.0f, &stranger), 0);
    EXPECT_EQ(call(audioMasterNeedIdle, 0, 0, nullptr, 0.0f, &stranger), 0);
    // The version does not depend on the effect. A plug-in can ask for it inside its entry
    // function, before the host has seen its record.
    EXPECT_EQ(call(audioMasterVersion, 0, 0, nullptr, 0.0f, &stranger), 2200);
}

// The fixture has three parameters: indices 0...2 are taken, values clamped to 0...1, and
// what is not a number is refused.
TEST_F(HostCallbackTest, AutomationIsClampedAndBoundByTheParameters)
{
    AFxManagerHooks hooks;
    hooks.parameterAutomated = &Automated::record;
    // TearDown() installs empty hooks again, so Automated::record stays out of the following
    // tests.
    setFxManagerHooks(hooks);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // The values sit on both sides of each limit. The next float above 1 becomes 1, while the next
    // one below 1 passes unchanged. A huge finite value such as 1e30 is clamped, but infinity
    // counts as not a number and is refused. Index 3 is the first past the fixture's parameters 0,
    // 1 and 2.
    const struct {
        int32_t index;
        float value;
        bool taken;
        // What the hook has to receive; not looked at when taken is false.
        float reaching;
    } cases[] = {
        {2, 1.5f, true, 1.0f},
        {1, -0.2f, true, 0.0f},
        {0, 0.5f, true, 0.5f},
        {0, 1.0f, true, 1.0f},
        {0, std::nextafter(1.0f, 2.0f), true, 1.0f},
        {0, std::nextafter(1.0f, 0.0f), true, std::nextafter(1.0f, 0.0f)},
        {0, 0.0f, true, 0.0f},
        {0, -std::numeric_limits<float>::denorm_min(), true, 0.0f},
        {0, std::numeric_limits<float>::denorm_min(), true, std::numeric_limits<float>::denorm_min()},
        {0, 1e30f, true, 1.0f},
        {0, nan, false, 0.0f},
        {0, inf, false, 0.0f},
        {0, -inf, false, 0.0f},
        {3, 0.5f, false, 0.0f},
        {-1, 0.5f, false, 0.0f},
        {32767, 0.5f, false, 0.0f},
        {INT32_MIN, 0.5f, false, 0.0f},
    };
    for (const auto& c : cases) {
        // Emptied for each case, so the comparison below covers this one call and would also
        // notice a value reported twice.
        Automated::calls().clear();
        EXPECT_EQ(call(audioMasterAutomate, c.index, 0, nullptr, c.value), c.taken ? 1 : 0) << c.index << " " << c.value;
        // The floats are compared exactly, because neighbours of 1.0 have to be told apart.
        if (c.taken)
            EXPECT_EQ(Automated::calls(), (std::vector<std::pair<int32_t, float>>{{c.index, c.reaching}})) << c.value;
        else
            EXPECT_TRUE(Automated::calls().empty()) << c.index << " " << c.value;
    }
    // Automation from the plug-in counts as a change to the effect.
    EXPECT_TRUE(send->modified);

    // From another thread the same calls are refused before they are queued.
    std::thread audio([&] {
        EXPECT_EQ(call(audioMasterAutomate, 3, 0, nullptr, 0.5f), 0);
        EXPECT_EQ(call(audioMasterAutomate, 0, 0, nullptr, nan), 0);
        EXPECT_EQ(call(audioMasterAutomate, 1, 0, nullptr, 7.0f), 1);
    });
    // Joined before anything else happens, so the queue and the list are looked at with the second
    // thread gone.
    audio.join();
    // Cleared after the join, so whatever the comparison below finds was delivered by idle().
    Automated::calls().clear();
    manager().idle();
    // One entry for three calls: index 3 and the NaN never entered the queue, and 7.0 arrives
    // clamped to 1.0.
    EXPECT_EQ(Automated::calls(), (std::vector<std::pair<int32_t, float>>{{1, 1.0f}}));
}

TEST_F(HostCallbackTest, CallsFromAnotherThreadWaitForTheIdlePass)
{
    AFxManagerHooks hooks;
    hooks.parameterAutomated = &Automated::record;
    setFxManagerHooks(hooks);
    Automated::calls().clear();
    // None of the three calls is expected to answer -1, so a call that never ran cannot pass.
    intptr_t automate = -1, idle = -1, window = -1;
    std::thread audio([&] {
        automate = call(audioMasterAutomate, 0, 0, nullptr, 0.25f);
        idle = call(audioMasterNeedIdle);
        // This local hides the fixture's member of the same name, but call() still uses the send's
        // effect record.
        ZovWindow record{};
        window = call(audioMasterOpenWindow, 0, 0, &record);
    });
    audio.join();
    // An answer of 1 from another thread means accepted, not done. The hook has seen nothing and
    // the idle list is still empty until idle() runs on the main thread.
    EXPECT_EQ(automate, 1);
    EXPECT_EQ(idle, 1);
    // The window request is turned down with 0, unlike the two calls before it, which are taken.
    EXPECT_EQ(window, 0);
    EXPECT_TRUE(Automated::calls().empty());
    EXPECT_EQ(manager().getIdleCount(), 0);
    manager().idle();
    EXPECT_EQ(Automated::calls(), (std::vector<std::pair<int32_t, float>>{{0, 0.25f}}));
    // The request is carried out during the pass, and the effect stays on the list after it.
    EXPECT_EQ(manager().getIdleCount(), 1);
    // Asked twice, the effect is listed once.
    call(audioMasterNeedIdle);
    EXPECT_EQ(manager().getIdleCount(), 1);
}

// A plug-in whose delay changed is given to its strip again, so the strip takes the new
// latency: at once on the main thread, at the idle pass from another; only an insert that is
// on and holds its slot reaches the engine.
TEST_F(HostCallbackTest, AChangedDelayPlacesTheInsertAgain)
{
    ASSERT_EQ(manager().setInsertEffect(5, 1, indexOf("Plain")), 1);
    ANEffect* insert = manager().getInsertEffect(5, 1);
    ASSERT_NE(insert, nullptr);
    // Needed for the calls below: an insert that is off is not placed again.
    insert->setActive(true);
    ZovEffectRecord* const placed = insert->getRecord();
    // Placing and switching on may have called the engine already. From here the list shows just
    // what the opcode causes.
    engine.calls.clear();
    // The record is passed on purpose, as the default would be the send, which has no insert to
    // place.
    EXPECT_EQ(call(audioMasterIOChanged, 0, 0, nullptr, 0.0f, placed), 1);
    // RecordingEngine writes channel, slot and state, so this reads as channel 5, slot 1, with an
    // effect.
    EXPECT_EQ(engine.calls, (std::vector<std::string>{"insert 5 1 on"}));
    EXPECT_EQ(engine.inserts[std::make_pair(5, 1)], placed);

    engine.calls.clear();
    intptr_t queued = -1;
    std::thread audio([&] { queued = call(audioMasterIOChanged, 0, 0, nullptr, 0.0f, placed); });
    audio.join();
    EXPECT_EQ(queued, 1);
    EXPECT_TRUE(engine.calls.empty()) << "placed before the idle pass";
    manager().idle();
    EXPECT_EQ(engine.calls, (std::vector<std::string>{"insert 5 1 on"}));

    // Switched off, a send, or no longer in its slot: nothing reaches the engine.
    insert->setActive(false);
    engine.calls.clear();
    EXPECT_EQ(call(audioMasterIOChanged, 0, 0, nullptr, 0.0f, placed), 0);
    // This one comes from the send.
    EXPECT_EQ(call(audioMasterIOChanged), 0);
    // Switched on again, so that the 0 expected at the end comes from the lost slot and not from
    // the insert being off.
    insert->setActive(true);
    engine.calls.clear();
    // A list index of -1 empties the slot.
    ASSERT_EQ(manager().setInsertEffect(5, 1, -1), 1);
    engine.calls.clear();
    EXPECT_EQ(call(audioMasterIOChanged, 0, 0, nullptr, 0.0f, placed), 0);
    EXPECT_TRUE(engine.calls.empty());
}

// The request is a block of raw bytes: the driver's name at 0, the port's name at 64 and a 16-bit
// channel at 128. The negative answers tell the reasons apart: -1 for another driver, -2 for an
// unknown effect, -3 when nothing takes the routing.
TEST_F(HostCallbackTest, TheRoutingRequestChecksDriverSlotAndHostBusses)
{
    char request[160] = {};
    EXPECT_EQ(call(audioMasterRouteOutput), 0);
    std::strcpy(request, "Other Driver");
    EXPECT_EQ(call(audioMasterRouteOutput, 0, 0, request), -1);
    // Matches the driver name that RecordingEngine reports, so the request gets past the first
    // check.
    std::strcpy(request, "Test Driver");
    std::strcpy(request + 64, "Out 3");
    const int16_t channel = 2;
    // Copied bytewise in the machine's own order, as the char buffer is not an int16_t.
    std::memcpy(request + 128, &channel, 2);
    EXPECT_EQ(call(audioMasterRouteOutput, 0, 0, request), -3); // no host busses
    ZovEffectRecord stranger{};
    // There is still no routing hook at this point, yet the answer is -2 and not -3: the effect is
    // checked before the hook.
    EXPECT_EQ(call(audioMasterRouteOutput, 0, 0, request, 0.0f, &stranger), -2);
    AFxManagerHooks hooks;
    // Slot 1 is where SetUp() put the send. Channel and port have to arrive just as the request
    // holds them.
    hooks.routeSendToOutput = [](int32_t slot, int32_t output, const char* port) {
        return slot == 1 && output == 2 && std::string(port) == "Out 3";
    };
    setFxManagerHooks(hooks);
    EXPECT_EQ(call(audioMasterRouteOutput, 0, 0, request), 1);
    EXPECT_TRUE(send->routedToOutputs);
}

TEST_F(HostCallbackTest, FileSelectorsReturnWholePathsAndFreeWhatTheHostAllocated)
{
    dialogs::ScriptedDialogs dialogs;
    dialogs::setBackend(&dialogs);
    ZovFileType type{};
    std::strcpy(type.name, "Impulse");
    std::strcpy(type.unixType, "wav");
    ZovFileSelect select{};
    select.command = kZovFileSave;
    select.nbFileTypes = 1;
    select.fileTypes = &type;
    std::strcpy(select.title, "Save Impulse");
    // 5 + 300 + 4 = 309 characters, too long for a 256-byte buffer, so a shortened path would
    // show. The file itself is never created.
    const std::string path = "/tmp/" + std::string(300, 'n') + ".wav";
    dialogs.choose({path});
    EXPECT_EQ(call(audioMasterOpenFileSelector, 0, 0, &select), 1);
    ASSERT_EQ(dialogs.requests().size(), 1u);
    EXPECT_EQ(dialogs.requests()[0].mode, dialogs::DialogMode::saveFile);
    EXPECT_EQ(dialogs.requests()[0].filters[0].extensions, std::vector<std::string>{"wav"});
    EXPECT_EQ(select.nbReturnPath, 1);
    // With no buffer given, the host allocates one and notes that in reserved. The call with the
    // plug-in's own buffer below leaves 0 there.
    EXPECT_EQ(select.reserved, 1);
    EXPECT_EQ(std::string(select.returnPath), path);
    EXPECT_EQ(call(audioMasterCloseFileSelector, 0, 0, &select), 1);
    EXPECT_EQ(select.returnPath, nullptr);
    EXPECT_EQ(select.sizeReturnPath, 0);
    // Closing twice does no harm: the pointer is already null and the answer is still 1.
    EXPECT_EQ(call(audioMasterCloseFileSelector, 0, 0, &select), 1);

    // The plug-in's own buffer: one byte too small takes nothing, exactly large enough takes it.
    char buffer[400];
    select.returnPath = buffer;
    // 309 bytes hold the characters but not the terminating zero; 310 is the smallest size that
    // works.
    select.sizeReturnPath = int32_t(path.size());
    dialogs.choose({path});
    EXPECT_EQ(call(audioMasterOpenFileSelector, 0, 0, &select), 0);
    EXPECT_EQ(select.nbReturnPath, 0);
    select.sizeReturnPath = int32_t(path.size() + 1);
    dialogs.choose({path});
    EXPECT_EQ(call(audioMasterOpenFileSelector, 0, 0, &select), 1);
    EXPECT_EQ(std::string(buffer), path);
    // The buffer is on this test's stack, so it must not be marked as memory for the host to free.
    EXPECT_EQ(select.reserved, 0);

    // Several files; then a cancel.
    select.command = kZovMultipleFilesLoad;
    dialogs.choose({"/a.wav", "/b.wav"});
    EXPECT_EQ(call(audioMasterOpenFileSelector, 0, 0, &select), 1);
    // Asserted, because the next line reads the second entry.
    ASSERT_EQ(select.nbReturnPath, 2);
    EXPECT_STREQ(select.returnMultiplePaths[1], "/b.wav");
    EXPECT_EQ(call(audioMasterCloseFileSelector, 0, 0, &select), 1);
    EXPECT_EQ(select.returnMultiplePaths, nullptr);
    dialogs.cancel();
    EXPECT_EQ(call(audioMasterOpenFileSelector, 0, 0, &select), 0);
    // Without file types only the folder selector runs.
    select.nbFileTypes = 0;
    EXPECT_EQ(call(audioMasterOpenFileSelector, 0, 0, &select), 0);
    // The backend is a local object of this test, so it is unregistered before it goes out of
    // scope.
    dialogs::setBackend(nullptr);
}

TEST_F(HostCallbackTest, TheChunkFileIsTheFileInWorkElseTheProject)
{
    char path[kZovMaxPathLen];
    EXPECT_EQ(call(audioMasterGetChunkFile, 0, 0, path), 0);
    AFxManagerHooks hooks;
    // The hook fills the string and returns true for a known project. Without it, the call above
    // had no file to give and answered 0.
    hooks.getProjectFile = [](std::string& out) {
        out = "/songs/one.lmp";
        return true;
    };
    setFxManagerHooks(hooks);
    EXPECT_EQ(call(audioMasterGetChunkFile, 0, 0, path), 1);
    EXPECT_STREQ(path, "/songs/one.lmp");
}

}} // namespace
} // namespace lumetra::testing
