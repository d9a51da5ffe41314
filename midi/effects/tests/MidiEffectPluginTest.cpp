// External MIDI modules in effect slots: the in-tree test module found in the build tree's
// module folder, wrapped, bound, fed, automated, stored, and the host context it is given.
#include "midi/effects/tests/TimedEffectSupport.h"

#include "devices/core/PStudio.h"
#include "foundation/components/FComponentScanner.h"
#include "foundation/components/FModuleProbe.h"
#include "foundation/misc/CmUnknown.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/settings/FDefaultPool.h"
#include "midi/effects/PMidiEffectPlugin.h"
#include "midi/effects/plugins/testmodule/TestModuleProbe.h"
#include "model/MSignatureTrackEvent.h"
#include "model/MTempoTrackEvent.h"
#include "model/playback/PParamEvent.h"
#include "foundation/text/CmString.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/host/FHostContext.h"
#include "persistence/files/FPath.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"
#include "transport/TGTransport.h"
#include "ui/skin/UPlugInterfaces.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// The name the component is looked up by, and also the name the wrapper is expected to show.
constexpr const char* kModuleName = "Test Module";

// A clock with tempo and signature events of its own.
class MapClock : public FakeClock {
public:
    int32_t countTempoEvents() const override { return int32_t(tempi.size()); }
    bool getTempoEvent(int32_t index, double& ticks, double& bpm) const override
    {
        if (index < 0 || index >= countTempoEvents())
            return false;
        ticks = tempi[size_t(index)].first;
        bpm = tempi[size_t(index)].second;
        return true;
    }
    // Pairs of tick and tempo in quarters a minute. The index is the position in this list, so a
    // test must enter them in rising ticks.
    std::vector<std::pair<double, double>> tempi;
};

// Sets up component scanning over one known folder and gives each test its clock, host and
// listener. The scanner, component manager and default pool are shared by the whole process, so
// they are reset before each test, and the module source and probe program are put back
// afterwards. Tests get their wrappers from make(), which also hands them to TearDown for release.
class MidiEffectPluginTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FDefaultPool::resetForTesting();
        FComponentManager::resetForTesting();
        FComponentScanner& scanner = FComponentScanner::instance();
        scanner.resetForTesting();
        // The main folder is an empty one, so that the added module folder is the one place where
        // components can come from.
        scanner.setFolder(FNPath(EMPTY_COMPONENTS, kPathFolder));
        scanner.addFolder(MIDI_MODULES);
        FModuleProbe::setProgram(SCAN_HELPER);
        // Kept before it is replaced, as TearDown restores it.
        before = FComponentManager::getModules();
        FComponentManager::setModules(&scanner);
        PMidiEffectBase::registerNoEffectComponent();
        // Counting scans the folders.
        FComponentManager::countComponents(PMidiEffectBase::kModuleCategory);
        // With a switch off the slot is bypassed and the module hears nothing, so tests start with
        // all slots on and turn off what they need.
        for (bool& on : host.inserts)
            on = true;
        for (bool& on : host.sends)
            on = true;
    }
    void TearDown() override
    {
        // The outputs are disconnected from the listener before the wrappers go. The wrappers go
        // before the component source is changed back, and the probes are dropped last as they
        // point into modules the wrappers kept alive.
        for (PMidiEffectPlugin* plugin : plugins) {
            if (PDuplicator* output = plugin->getEffectOutput())
                output->disconnectAll();
            plugin->release();
        }
        plugins.clear();
        probes.clear();
        FComponentManager::setModules(before);
        FComponentScanner::instance().resetForTesting();
        FModuleProbe::setProgram("");
    }

    // A wrapper of the test module in the slot, on the test's clock (or the transport's),
    // active, heard.
    PMidiEffectPlugin* make(bool isInsert = true, bool isSend = false, int32_t index = 1, bool onTransport = false)
    {
        PMidiEffectBase* effect = PMidiEffectBase::create(kModuleName);
        auto* plugin = dynamic_cast<PMidiEffectPlugin*>(effect);
        if (!plugin)
            return nullptr;
        // A null clock makes the wrapper follow the transport, which the test of the tempo and
        // signature tracks needs.
        plugin->setClock(onTransport ? nullptr : &clock);
        plugin->bind(&host, index, isInsert, isSend);
        plugin->getEffectOutput()->connect(&ear);
        plugin->activate();
        plugin->applyCommands();
        plugins.push_back(plugin);
        probes.push_back(probeOf(plugin));
        // Takes away what creating and binding logged, so that a test's first log holds just what
        // the test caused.
        log(probes.back());
        return plugin;
    }
    static TestModuleProbe* probeOf(PMidiEffectPlugin* plugin)
    {
        void* face = nullptr;
        // Null when the wrapper has no module or the module does not know the probe's identifier.
        if (!plugin->getModule() || plugin->getModule()->queryInterface(TestModuleProbe::iidBytes, &face) != 0)
            return nullptr;
        auto* probe = static_cast<TestModuleProbe*>(face);
        probe->release(); // the wrapper keeps the module alive
        return probe;
    }
    static std::vector<std::string> log(TestModuleProbe* probe)
    {
        char buffer[1 << 16];
        // Taking the log also empties it: two calls in a row give the new lines once and then
        // nothing. Tests use this to discard lines by calling log and ignoring its answer.
        probe->takeLog(buffer, sizeof buffer);
        std::vector<std::string> lines;
        std::istringstream in(buffer);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    static PMidiHostInterface* hostOf(TestModuleProbe* probe)
    {
        return static_cast<PMidiHostInterface*>(probe->getHost());
    }
    // A played note of the player's seconds into the wrapper's input.
    static void play(PMidiEffectPlugin* plugin, uint8_t status, uint8_t note, double seconds, uint16_t flags = 0)
    {
        // A negative time stands for the present moment. The note length is a quarter of a second,
        // and the test's own reference is dropped after delivery.
        auto* event = new PMidiEvent(status, note, 100);
        event->setTime(seconds);
        event->setLength(0.25);
        event->setFlags(flags);
        plugin->getEffectInput()->receiveEvent(event);
        event->release();
    }

    FComponentModules* before = nullptr;
    MapClock clock;
    SwitchHost host;
    Listener ear;
    // These hold the references that TearDown releases. A wrapper a test creates without make() is
    // not in here and has to be released by the test.
    std::vector<PMidiEffectPlugin*> plugins;
    // Borrowed pointers, in the same order as the wrappers: probes[1] belongs to the second
    // make().
    std::vector<TestModuleProbe*> probes;
};

TEST_F(MidiEffectPluginTest, TheModuleFolderOffersTheTestModuleWrappedInItsSlot)
{
    ASSERT_NE(FComponentManager::findComponent(PMidiEffectBase::kModuleCategory, kModuleName), nullptr);
    PMidiEffectPlugin* plugin = make();
    ASSERT_NE(plugin, nullptr);
    EXPECT_STREQ(plugin->getName().text(), kModuleName);
    EXPECT_TRUE(plugin->isAttached());
    // A component that is neither an effect nor a module wraps into nothing.
    CmUnknown plain;
    EXPECT_EQ(PMidiEffectBase::fromObject(&plain), nullptr);
}

// The switch set through the first module's probe governs the instance created next, so it is
// shared by the module's instances. It has to be turned off again at once or later creations would
// fail too.
TEST_F(MidiEffectPluginTest, AModuleThatRefusesInitializeLeavesTheSlotEmpty)
{
    PMidiEffectPlugin* first = make();
    ASSERT_NE(first, nullptr);
    probes[0]->setRefuseInitialize(1);
    PMidiEffectBase* refused = PMidiEffectBase::create(kModuleName);
    probes[0]->setRefuseInitialize(0);
    EXPECT_EQ(refused, nullptr);
    // No wrapper was left holding the shared device.
    EXPECT_NE(PMidiPlugDevice::getShared(), nullptr);
}

// The slot kind told is 0 for an insert, 1 for a send and 2 for neither. The wrapper is bound four
// times over without being remade, and its parameter list must stay {0, 1}: if a binding added to
// the list instead of rebuilding it, the second round would show four entries.
TEST_F(MidiEffectPluginTest, EachBindingTellsTheSlotKindAndRegistersTheParametersAnew)
{
    PMidiEffectPlugin* plugin = make();
    ASSERT_NE(plugin, nullptr);
    struct Case {
        bool isInsert;
        bool isSend;
        const char* told;
    };
    for (const Case& c : {Case{true, false, "setSlotKind 0"}, Case{false, true, "setSlotKind 1"},
                          Case{false, false, "setSlotKind 2"}, Case{true, false, "setSlotKind 0"}}) {
        plugin->bind(&host, 1, c.isInsert, c.isSend);
        EXPECT_EQ(log(probes[0]), std::vector<std::string>{c.told});
        EXPECT_EQ(plugin->getParameterIds(), (std::vector<int32_t>{0, 1}));
        EXPECT_DOUBLE_EQ(plugin->getTimerInterval(), PMidiEffectPlugin::kTimerTicks);
    }
    CmStr name;
    // The tag names slot 1 and position 1. Position 1 is the echo level, position 0 the
    // transposition.
    EXPECT_TRUE(plugin->getEffectParameterName(PMidiEffectBase::makeTag(false, 1, 1), name));
    EXPECT_STREQ(name.text(), "Echo Level");
}

TEST_F(MidiEffectPluginTest, PlayedEventsReachTheModuleInTicksOfTheirCyclePass)
{
    PMidiEffectPlugin* plugin = make();
    ASSERT_NE(plugin, nullptr);
    // The third pass of a cycle of 2 s that started 0.5 s in: t - (2 x 2 + 0.5).
    PMidiPlayerState state;
    state.active = true;
    state.cycleOn = true;
    state.passes = 2;
    state.cycleLength = 2.0;
    state.startOffset = 0.5;
    state.now = 4.5;
    // The cycle's right end is put far away, so that it does not fall into the tested times.
    clock.right = 1e9;
    plugin->advance(state);
    // Discards what advance may have logged; what follows is compared as the whole log.
    log(probes[0]);
    // Two full passes and the offset take 2 x 2 + 0.5 = 4.5 s, which leaves 0.5 s, or 480 ticks,
    // into the third pass.
    play(plugin, 0x90, 60, 5.0);
    // At 960 ticks a second.
    EXPECT_EQ(log(probes[0]), std::vector<std::string>{"processEvent 144 60 100 480 live 0"});
}

TEST_F(MidiEffectPluginTest, AnEventMadeAheadForTheNextPassKeepsItsOutputOverTheJump)
{
    PMidiEffectPlugin* plugin = make();
    ASSERT_NE(plugin, nullptr);
    // A cycle over the first two seconds; the player has made the second pass's note at
    // 2.5 s (0.5 s into that pass) before the effect wrapped.
    clock.left = 0.0;
    // 1920 ticks are the two seconds of the cycle at 960 ticks a second.
    clock.right = 1920.0;
    PMidiPlayerState state;
    state.active = true;
    state.cycleOn = true;
    state.cycleLength = 2.0;
    state.now = 1.5;
    plugin->advance(state);
    log(probes[0]);
    // No pass is complete yet, but 2.5 s lies past the cycle's end, so the module gets the tick
    // within the next pass: 2.5 - 2 = 0.5 s, which is 480.
    play(plugin, 0x90, 60, 2.5);
    EXPECT_EQ(log(probes[0]), std::vector<std::string>{"processEvent 144 60 100 480 live 0"});
    // The step across the jump, then on into the second pass.
    state.now = 3.0;
    state.passes = 1;
    plugin->advance(state);
    // Exactly one event: the note is neither dropped by the jump nor played again after it. Its
    // time is back in the player's seconds, 2.5, not in those of the pass.
    ASSERT_EQ(ear.heard.size(), 1u);
    EXPECT_EQ(ear.heard[0].note, 60);
    EXPECT_DOUBLE_EQ(ear.heard[0].time, 2.5);
}

// An event with a negative time gets its tick from the clock. While the clock runs that is the
// position, 1234; when it stands, the clock time counts instead: 2.0 s x 960 = 1920.
TEST_F(MidiEffectPluginTest, AnEventOfThePresentMomentIsStampedLive)
{
    PMidiEffectPlugin* plugin = make();
    ASSERT_NE(plugin, nullptr);
    struct Case {
        bool running;
        const char* heard;
    };
    clock.position = 1234.0;
    clock.clockTime = 2.0;
    for (const Case& c : {Case{true, "processEvent 144 60 100 1234 live 1"},
                          Case{false, "processEvent 144 60 100 1920 live 1"}}) {
        clock.running = c.running;
        play(plugin, 0x90, 60, -1.0);
        EXPECT_EQ(log(probes[0]), std::vector<std::string>{c.heard}) << c.running;
    }
}

// A quarter is 480 ticks, half a second here, so the note played at 0.5 s echoes at 1.0 s. Both
// sound at 60 + 5 = 65. The echo takes its velocity from the echo level, 40, and not from the
// played note.
TEST_F(MidiEffectPluginTest, TheModuleTransposesAndItsEchoIsScheduledAQuarterLater)
{
    PMidiEffectPlugin* plugin = make();
    ASSERT_NE(plugin, nullptr);
    UPlugValueInterface* transpose = plugin->findModuleValue("Transpose");
    UPlugValueInterface* echo = plugin->findModuleValue("Echo Level");
    ASSERT_TRUE(transpose && echo);
    transpose->setValue(5);
    echo->setValue(40);
    PMidiPlayerState state;
    state.active = true;
    state.now = 0.0;
    plugin->advance(state);
    play(plugin, 0x90, 60, 0.5);
    // This step reaches past both times, so the note and its echo come out in one advance.
    state.now = 2.0;
    plugin->advance(state);
    ASSERT_EQ(ear.heard.size(), 2u);
    EXPECT_EQ(ear.heard[0].note, 65);
    EXPECT_EQ(ear.heard[0].velocity, 100);
    EXPECT_DOUBLE_EQ(ear.heard[0].time, 0.5);
    EXPECT_EQ(ear.heard[1].note, 65);
    EXPECT_EQ(ear.heard[1].velocity, 40);
    EXPECT_DOUBLE_EQ(ear.heard[1].time, 1.0);
}

// Bypass treats the two slot kinds differently. A bypassed insert lets everything listed here
// through, while a bypassed send holds back a program change (0xC0) unless the event carries flag
// 0x40. Notes pass in both.
TEST_F(MidiEffectPluginTest, ABypassedSendDropsProgramChangesUnlessTheyAreNoChannelMessages)
{
    struct Case {
        bool isSend;
        uint8_t status;
        uint16_t flags;
        bool passes;
    };
    PMidiEffectPlugin* send = make(false, true, 0);
    PMidiEffectPlugin* insert = make(true, false, 2);
    ASSERT_TRUE(send && insert);
    // Switched off after binding, so the wrapper has to ask the host when an event arrives and not
    // rely on an answer from bind.
    host.sends[0] = false;
    host.inserts[2] = false;
    for (const Case& c : {Case{true, 0xC0, 0, false}, Case{true, 0xC0, 0x40, true}, Case{true, 0x90, 0, true},
                          Case{false, 0xC0, 0, true}, Case{false, 0x90, 0, true}}) {
        ear.heard.clear();
        play(c.isSend ? send : insert, c.status, 5, 0.5, c.flags);
        EXPECT_EQ(ear.heard.size(), c.passes ? 1u : 0u) << c.isSend << " " << int(c.status) << " " << c.flags;
    }
    // A bypassed slot does not reach the module.
    EXPECT_TRUE(log(probes[0]).empty());
    EXPECT_TRUE(log(probes[1]).empty());
}

// A range whose start equals its end answers 0 and is not logged. Fractions are cut, not rounded:
// 960.7 becomes 960 and 1920.9 becomes 1920.
TEST_F(MidiEffectPluginTest, AnEmptyWindowIsNotPassedAndTheTransportsCallsAreCutToTicks)
{
    PMidiEffectPlugin* plugin = make();
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(plugin->processRange(480.0, 480.0, 0), 0);
    EXPECT_TRUE(log(probes[0]).empty());
    EXPECT_EQ(plugin->processRange(480.0, 960.7, 0), 1);
    TBarPosition bar;
    bar.barStart = 3840;
    bar.beat = 2;
    bar.tick = 17;
    // The tick told is the bar's start plus the tick, 3840 + 17 = 3857; the beat does not enter
    // into it.
    plugin->onLocated(bar);
    plugin->onCycleJump(1920.9, 3840.2, bar);
    EXPECT_EQ(log(probes[0]), (std::vector<std::string>{"processRange 480 960 0", "locate 3857", "cycleJump 1920 3840"}));
}

// The device is shared by the wrappers and lives as long as one of them does. Two wrappers give
// one device in the studio, it survives the first release, and the second takes it out and clears
// the shared pointer. The test uses a studio of its own so that the count is not disturbed by
// other devices.
TEST_F(MidiEffectPluginTest, TheLastWrapperTakesTheSharedDeviceOutOfTheStudio)
{
    PStudio::resetGlobal();
    auto* studio = new PStudio();
    // Created without make(), because the test itself decides when each wrapper is released.
    PMidiEffectBase* first = PMidiEffectBase::create(kModuleName);
    PMidiEffectBase* second = PMidiEffectBase::create(kModuleName);
    ASSERT_TRUE(first && second);
    PDevice* device = studio->findDeviceByName(PMidiPlugDevice::kDeviceName);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device, PMidiPlugDevice::getShared());
    EXPECT_NE(device->findOutput(PMidiPlugDevice::kPortName), nullptr);
    int32_t devices = 0;
    for (int32_t i = 0; i < studio->getDeviceCount(); ++i)
        devices += studio->getDevice(i)->isA("PMidiPlugDevice") ? 1 : 0;
    EXPECT_EQ(devices, 1);
    first->release();
    // The same pointer as before, so the device was kept and not removed and made again.
    EXPECT_EQ(studio->findDeviceByName(PMidiPlugDevice::kDeviceName), device);
    second->release();
    EXPECT_EQ(studio->findDeviceByName(PMidiPlugDevice::kDeviceName), nullptr);
    EXPECT_EQ(PMidiPlugDevice::getShared(), nullptr);
    studio->release();
    PStudio::resetGlobal();
}

// Bit 1 stands for the inspector and bit 2 for the editor, so 3 has both. The flags are changed
// after the wrapper was made, which means the wrapper must ask the module at each call.
TEST_F(MidiEffectPluginTest, TheInfoFlagsSayWhichEditorTheModuleHas)
{
    PMidiEffectPlugin* plugin = make();
    ASSERT_NE(plugin, nullptr);
    struct Case {
        int32_t flags;
        bool inspector;
        bool editor;
    };
    for (const Case& c : {Case{0, false, false}, Case{1, true, false}, Case{2, false, true}, Case{3, true, true}}) {
        probes[0]->setInfoFlags(c.flags);
        EXPECT_EQ(plugin->hasInspector(), c.inspector) << c.flags;
        EXPECT_EQ(plugin->hasEditor(), c.editor) << c.flags;
    }
}

// A normalized value v becomes minimum + v x range, cut to an integer: 0.999 x 127 = 126.87 gives
// 126, and 0.5 on the transposition gives -24 + 0.5 x 48 = 0. The full 1.0 has to reach the
// maximum exactly.
TEST_F(MidiEffectPluginTest, AutomationSetsTheParameterWithinItsRange)
{
    PMidiEffectPlugin* plugin = make();
    ASSERT_NE(plugin, nullptr);
    struct Case {
        int32_t position;
        float value;
        int32_t expected;
    };
    // Echo Level 0..127, Transpose -24..24.
    for (const Case& c : {Case{1, 0.0F, 0}, Case{1, 0.5F, 63}, Case{1, 0.999F, 126}, Case{1, 1.0F, 127},
                          Case{0, 0.0F, -24}, Case{0, 0.5F, 0}, Case{0, 1.0F, 24}}) {
        PParamEvent event(plugin, PMidiEffectBase::makeTag(false, 1, c.position), 0.0, c.value);
        EXPECT_TRUE(plugin->setParameterFromEvent(event));
        EXPECT_EQ(c.position == 1 ? probes[0]->getEchoLevel() : probes[0]->getTranspose(), c.expected)
            << c.position << " " << c.value;
    }
    // Another slot's tag, and a position past the parameters, set nothing.
    PParamEvent other(plugin, PMidiEffectBase::makeTag(false, 2, 1), 0.0, 0.0F);
    EXPECT_FALSE(plugin->setParameterFromEvent(other));
    PParamEvent past(plugin, PMidiEffectBase::makeTag(false, 1, 2), 0.0, 0.0F);
    EXPECT_FALSE(plugin->setParameterFromEvent(past));
    // Both refused events carried the value 0, so an echo level still at 127 proves that neither
    // got through.
    EXPECT_EQ(probes[0]->getEchoLevel(), 127);
}

TEST_F(MidiEffectPluginTest, TheSnapshotIsTheChunkUnderItsIdentifierElseTheParametersByName)
{
    PMidiEffectPlugin* plugin = make();
    ASSERT_NE(plugin, nullptr);
    plugin->findModuleValue("Transpose")->setValue(-7);
    plugin->findModuleValue("Echo Level")->setValue(90);
    FAttributes* state = plugin->saveState();
    // 32 hexadecimal digits and the terminating zero.
    char expected[33];
    UniqueID id;
    const uint8_t bytes[16] = {0x4c, 0x75, 0x6d, 0x65, 0x54, 0x65, 0x73, 0x74,
                               0x43, 0x68, 0x75, 0x6e, 0x6b, 0x00, 0x00, 0x01};
    id.fromBytes(bytes);
    id.toString(expected);
    EXPECT_EQ(state->getBinarySize(expected), 8);
    // Both values are cleared before loading, so that what is read afterwards must come from the
    // snapshot.
    plugin->findModuleValue("Transpose")->setValue(0);
    plugin->findModuleValue("Echo Level")->setValue(0);
    EXPECT_TRUE(plugin->loadState(state));
    EXPECT_EQ(probes[0]->getTranspose(), -7);
    EXPECT_EQ(probes[0]->getEchoLevel(), 90);
    state->release();

    // A module without the chunk interface stores its parameters by name.
    probes[0]->setOffersChunk(0);
    PMidiEffectPlugin* plain = make();
    probes[0]->setOffersChunk(1);
    ASSERT_NE(plain, nullptr);
    plain->findModuleValue("Echo Level")->setValue(12);
    FAttributes* named = plain->saveState();
    int32_t level = -1;
    EXPECT_TRUE(named->getInt32("Echo Level", level));
    EXPECT_EQ(level, 12);
    // Size 0 for the chunk's identifier: the snapshot by name does not carry a chunk as well.
    EXPECT_EQ(named->getBinarySize(expected), 0);
    // A missing attribute leaves the parameter as it is.
    FAttributes partial;
    // The echo level is left out on purpose. It was set to 12 and has to remain so, which a loader
    // that filled in a default would break.
    partial.setInt("Transpose", 3);
    EXPECT_TRUE(plain->loadState(&partial));
    EXPECT_EQ(probes[1]->getTranspose(), 3);
    EXPECT_EQ(probes[1]->getEchoLevel(), 12);
    named->release();
    // Not a record of attributes: nothing loads.
    CmUnknown other;
    EXPECT_FALSE(plain->loadState(&other));
}

TEST_F(MidiEffectPluginTest, AStoredWrapperReadsBackWithItsModulesState)
{
    PMidiEffectPlugin* plugin = make();
    ASSERT_NE(plugin, nullptr);
    plugin->findModuleValue("Transpose")->setValue(11);
    FMemoryStream stream;
    {
        FBinaryArchive archive(&stream, true);
        ASSERT_TRUE(archive.writeObject(plugin, false));
    }
    stream.rewind();
    FBinaryArchive archive(&stream, false);
    // Read as the base class, so the record itself has to say that it is a plugin wrapper.
    CmObject* object = archive.readObject("PMidiEffectBase", false);
    auto* read = dynamic_cast<PMidiEffectPlugin*>(object);
    ASSERT_NE(read, nullptr);
    ASSERT_TRUE(read->isAttached());
    EXPECT_STREQ(read->getName().text(), kModuleName);
    // The wrapper read back has its own module instance. The 11 therefore came through the stream
    // and is not left over from the first one.
    EXPECT_EQ(probeOf(read)->getTranspose(), 11);
    read->release();
}

// A preset's form: the snapshot's record alone, read back under the snapshot's class filter,
// which makes the chunk's block and refuses any other class.
TEST_F(MidiEffectPluginTest, ASnapshotRecordReadsBackUnderTheSnapshotsClassFilter)
{
    PMidiEffectPlugin* plugin = make();
    ASSERT_NE(plugin, nullptr);
    plugin->findModuleValue("Transpose")->setValue(-9);
    FAttributes* state = plugin->saveState();
    FMemoryStream stream;
    {
        FBinaryArchive archive(&stream, true);
        ASSERT_TRUE(archive.writeObject(state, false));
    }
    state->release();
    // Moves the module away from the stored value, so that -9 can return only through loadState.
    plugin->findModuleValue("Transpose")->setValue(0);
    stream.rewind();
    CmObject* read = nullptr;
    {
        FBinaryArchive archive(&stream, false);
        // The filter has to be set before the read, as it decides which classes the archive may
        // make.
        archive.setClassFilter(&PMidiEffectPlugin::snapshotClassFilter());
        read = archive.readObject("FAttributes", false);
        EXPECT_EQ(archive.getFailure(), "");
    }
    ASSERT_NE(read, nullptr) << "the filter refused the snapshot's own classes";
    EXPECT_TRUE(plugin->loadState(read));
    EXPECT_EQ(probes[0]->getTranspose(), -9);
    read->release();
    // A record of another class is refused before anything is made.
    FMemoryStream foreign;
    {
        CmString text("not a snapshot");
        FBinaryArchive archive(&foreign, true);
        ASSERT_TRUE(archive.writeObject(&text, false));
    }
    foreign.rewind();
    FBinaryArchive archive(&foreign, false);
    archive.setClassFilter(&PMidiEffectPlugin::snapshotClassFilter());
    EXPECT_EQ(archive.readObject("FAttributes", false), nullptr);
    // The archive says why it refused. The text is checked too, so that a failure for another
    // reason, such as a cut stream, does not pass for the filter's.
    EXPECT_NE(archive.getFailure().find("may not hold"), std::string::npos) << archive.getFailure();
}

// ---- The host context

TEST_F(MidiEffectPluginTest, CreateEventMakesChannelMessagesOnlyForThePresentMoment)
{
    PMidiEffectPlugin* plugin = make();
    ASSERT_NE(plugin, nullptr);
    PMidiHostInterface* midi = hostOf(probes[0]);
    ASSERT_NE(midi, nullptr);
    struct Case {
        int32_t status;
        bool made;
    };
    // 0xEF is the highest status that carries a channel; from 0xF0 on come the system messages,
    // for which createEvent answers null.
    for (const Case& c : {Case{0xEF, true}, Case{0xF0, false}, Case{0xF1, false}, Case{0xF8, false}}) {
        PMidiModuleEvent* event = midi->createEvent(c.status, 1, 2, 0);
        EXPECT_EQ(event != nullptr, c.made) << c.status;
        if (event)
            midi->releaseEvent(event);
    }
    PMidiModuleEvent* note = midi->createEvent(0x93, 60, 100, 480);
    ASSERT_NE(note, nullptr);
    // The status byte is split: 0x93 answers as kind 0x90 and channel 3, counted from zero.
    EXPECT_EQ(midi->getStatus(note), 0x90);
    EXPECT_EQ(midi->getChannel(note), 3);
    EXPECT_EQ(midi->getData1(note), 60);
    EXPECT_EQ(midi->getData2(note), 100);
    EXPECT_EQ(midi->getLength(note), 480);
    // An event made without a time gets -1, the present moment, and is marked live to match.
    EXPECT_EQ(midi->getTime(note), -1);
    EXPECT_EQ(midi->isLive(note), 1);
    // Setters mask to eight bits.
    midi->setData1(note, 0x1FF);
    EXPECT_EQ(midi->getData1(note), 0xFF);
    midi->releaseEvent(note);
}

// A module may pass null to any of these calls, and the answers are part of what modules see.
// Getters give a neutral value, though the channel is -1 and the status 128. Calls that act on an
// event answer 2, and recordParameterChange without a value answers 1.
TEST_F(MidiEffectPluginTest, TheHostAnswersItsDefaultsForNoEvent)
{
    PMidiEffectPlugin* plugin = make();
    ASSERT_NE(plugin, nullptr);
    PMidiHostInterface* midi = hostOf(probes[0]);
    EXPECT_EQ(midi->copyEvent(nullptr), nullptr);
    EXPECT_EQ(midi->getTime(nullptr), 0);
    EXPECT_EQ(midi->getLength(nullptr), 0);
    EXPECT_EQ(midi->isLive(nullptr), 0);
    EXPECT_EQ(midi->getChannel(nullptr), -1);
    EXPECT_EQ(midi->getStatus(nullptr), 128);
    EXPECT_EQ(midi->getData1(nullptr), 0);
    EXPECT_EQ(midi->getSysexLength(nullptr), 0);
    EXPECT_EQ(midi->getSysexData(nullptr), nullptr);
    for (int32_t answer : {midi->releaseEvent(nullptr), midi->sendEvent(nullptr), midi->sendEventNow(nullptr),
                           midi->setTime(nullptr, 1), midi->setLength(nullptr, 1), midi->setLive(nullptr, 1),
                           midi->setChannel(nullptr, 1), midi->setStatus(nullptr, 0x90), midi->setData1(nullptr, 1),
                           midi->setData2(nullptr, 1), midi->setData3(nullptr, 1),
                           midi->setNoteOffVelocity(nullptr, 1), midi->sendToPlugPort(nullptr)})
        EXPECT_EQ(answer, 2);
    EXPECT_EQ(midi->recordParameterChange(nullptr, 0), 1);
    EXPECT_EQ(midi->getTimeInfo(0, nullptr), 0);
}

// In MIDI a note on with velocity 0 is a note off, so it has no later release to keep a velocity
// for. The setter still answers 0 when it keeps nothing, so a caller learns the outcome only by
// reading the value back.
TEST_F(MidiEffectPluginTest, TheNoteOffVelocityIsKeptOnlyOnANoteOnWithVelocity)
{
    PMidiEffectPlugin* plugin = make();
    ASSERT_NE(plugin, nullptr);
    PMidiHostInterface* midi = hostOf(probes[0]);
    struct Case {
        int32_t status;
        int32_t velocity;
        int32_t offVelocity;
        int32_t kept;
    };
    for (const Case& c : {Case{0x90, 0, 64, 0}, Case{0x90, 100, 64, 64}, Case{0x90, 100, 0, 0},
                          Case{0x80, 100, 64, 0}, Case{0x90, 1, 127, 127}}) {
        PMidiModuleEvent* event = midi->createEvent(c.status, 60, c.velocity, 0);
        ASSERT_NE(event, nullptr);
        EXPECT_EQ(midi->setNoteOffVelocity(event, c.offVelocity), 0);
        EXPECT_EQ(midi->getNoteOffVelocity(event), c.kept) << c.status << " " << c.velocity;
        midi->releaseEvent(event);
    }
}

TEST_F(MidiEffectPluginTest, TheTimerIntervalIsAnsweredInMilliseconds)
{
    PMidiEffectPlugin* plugin = make();
    ASSERT_NE(plugin, nullptr);
    PMidiHostInterface* midi = hostOf(probes[0]);
    // At 120 quarters a minute a tick lasts 1/960 s.
    struct Case {
        int32_t ticks;
        int32_t milliseconds;
    };
    // 240 ticks are 240 / 960 s = 250 ms. Fractions are cut: 15 ticks are 15.625 ms and answer 15.
    // An interval of 0 stays 0.
    for (const Case& c : {Case{240, 250}, Case{15, 15}, Case{1, 1}, Case{0, 0}}) {
        midi->setTimerInterval(c.ticks);
        EXPECT_EQ(midi->getTimerInterval(), c.milliseconds) << c.ticks;
    }
}

// The index is that of the last event at or before the tick, and -1 stands for a tick before the
// first one. With events at 480 and 1920, tick 479 gives -1, 1919 gives 0 and 1920 gives 1.
TEST_F(MidiEffectPluginTest, TempoEventIndexesRunFromNoneToTheLast)
{
    PMidiEffectPlugin* plugin = make();
    ASSERT_NE(plugin, nullptr);
    void* face = nullptr;
    ASSERT_EQ(hostOf(probes[0])->queryInterface(PMidiTempoInterface::iidBytes, &face), 0);
    auto* tempo = static_cast<PMidiTempoInterface*>(face);
    EXPECT_EQ(tempo->tempoEventCount(), 0);
    EXPECT_EQ(tempo->tempoEventIndexAt(0), -1);
    // Filled after the interface was fetched and asked once, so the host has to read the clock at
    // each call and not keep a copy.
    clock.tempi = {{480.0, 120.0}, {1920.0, 97.5}};
    struct Case {
        int32_t tick;
        int32_t index;
    };
    for (const Case& c : {Case{479, -1}, Case{480, 0}, Case{481, 0}, Case{1919, 0}, Case{1920, 1}, Case{1000000, 1}})
        EXPECT_EQ(tempo->tempoEventIndexAt(c.tick), c.index) << c.tick;
    int32_t tick = 0;
    int32_t hundredths = 0;
    EXPECT_EQ(tempo->getTempoEvent(1, &tick, &hundredths), 0);
    EXPECT_EQ(tick, 1920);
    // Tempo is handed over in hundredths of a quarter a minute: 97.5 becomes 9750.
    EXPECT_EQ(hundredths, 9750);
    EXPECT_EQ(tempo->getTempoEvent(2, &tick, &hundredths), 1);
    EXPECT_EQ(tempo->getTempoEvent(-1, &tick, &hundredths), 1);
    EXPECT_EQ(tempo->ticksPerQuarter(), 480);
    EXPECT_EQ(tempo->secondsToTicks(2), 1920);
}

// What a module reads in the program: the project's tempo and signature tracks, which the
// transport holds while the project is active, and nothing once it holds none.
TEST_F(MidiEffectPluginTest, TheModuleReadsTheTransportsTempoAndSignatureTracks)
{
    auto* tempoTrack = new MTempoTrackEvent(120.0f);
    ASSERT_TRUE(tempoTrack->setTempo(1920.0, 97.5f, MTempoEvent::kJump));
    auto* signatureTrack = new MSignatureTrackEvent(4, 4);
    ASSERT_TRUE(signatureTrack->setSignature(3840, 3, 4));
    TGTransport& transport = TGTransport::instance();
    // The maps are handed to the transport before the wrapper is made, as they would be with an
    // active project.
    transport.setTempoMap(tempoTrack->getTempoMap());
    transport.setSignatureMap(signatureTrack->getSignatureMap());
    PMidiEffectPlugin* plugin = make(true, false, 1, true);
    ASSERT_NE(plugin, nullptr);
    void* face = nullptr;
    ASSERT_EQ(hostOf(probes[0])->queryInterface(PMidiTempoInterface::iidBytes, &face), 0);
    auto* tempo = static_cast<PMidiTempoInterface*>(face);

    // The track counts its starting tempo of 120 at tick 0 as an event, so one added change makes
    // two. The signature track counts the same way.
    EXPECT_EQ(tempo->tempoEventCount(), 2);
    int32_t tick = -1, hundredths = -1;
    EXPECT_EQ(tempo->getTempoEvent(0, &tick, &hundredths), 0);
    EXPECT_EQ(tick, 0);
    EXPECT_EQ(hundredths, 12000);
    EXPECT_EQ(tempo->getTempoEvent(1, &tick, &hundredths), 0);
    EXPECT_EQ(tick, 1920);
    EXPECT_EQ(hundredths, 9750);
    EXPECT_EQ(tempo->getTempoEvent(2, &tick, &hundredths), 1);
    struct Case {
        int32_t tick;
        int32_t index;
    };
    // Because there is an event at tick 0, -1 comes up here only for a tick before zero.
    for (const Case& c : {Case{-1, -1}, Case{0, 0}, Case{1919, 0}, Case{1920, 1}, Case{1921, 1}})
        EXPECT_EQ(tempo->tempoEventIndexAt(c.tick), c.index) << c.tick;

    EXPECT_EQ(tempo->signatureEventCount(), 2);
    int32_t numerator = 0, denominator = 0;
    EXPECT_EQ(tempo->getSignatureEvent(1, &numerator, &denominator), 0);
    EXPECT_EQ(numerator, 3);
    EXPECT_EQ(denominator, 4);
    EXPECT_EQ(tempo->getSignatureEvent(2, &numerator, &denominator), 1);
    for (const Case& c : {Case{-1, -1}, Case{3839, 0}, Case{3840, 1}, Case{3841, 1}})
        EXPECT_EQ(tempo->signatureEventIndexAt(c.tick), c.index) << c.tick;
    // Bars in 3/4 from bar 2 on: bar 3 beat 1 tick 10 lies at 3840 + 1440 + 480 + 10.
    EXPECT_EQ(tempo->ticksForBarBeatTick(3, 1, 10), 5770);
    int32_t bar = -1, beat = -1, inBeat = -1;
    // The way back from the tick has to give the same three numbers. Bars count from zero: two
    // bars of 4/4 at 1920 ticks fill 0 to 3840, and one bar of 3/4 at 1440 ticks follows before
    // bar 3.
    EXPECT_EQ(tempo->barBeatTick(5770, &bar, &beat, &inBeat), 0);
    EXPECT_EQ(bar, 3);
    EXPECT_EQ(beat, 1);
    EXPECT_EQ(inBeat, 10);

    // Without the project's tracks the transport's own maps hold one tempo and one signature.
    transport.setTempoMap(nullptr);
    transport.setSignatureMap(nullptr);
    EXPECT_EQ(tempo->tempoEventCount(), 1);
    EXPECT_EQ(tempo->getTempoEvent(0, &tick, &hundredths), 0);
    EXPECT_EQ(tick, 0);
    EXPECT_EQ(hundredths, 12000);
    EXPECT_EQ(tempo->getTempoEvent(1, &tick, &hundredths), 1);
    EXPECT_EQ(tempo->tempoEventIndexAt(1920), 0);
    EXPECT_EQ(tempo->signatureEventCount(), 1);
    EXPECT_EQ(tempo->getSignatureEvent(0, &numerator, &denominator), 0);
    EXPECT_EQ(numerator, 4);
    EXPECT_EQ(denominator, 4);
    EXPECT_EQ(tempo->signatureEventIndexAt(3840), 0);
    tempoTrack->release();
    signatureTrack->release();
}

// The host context shows itself through several interfaces, and a module may hold any one of them.
// Each has to lead to all the others, so each of the nine identifiers is tried from each of the
// nine. The MIDI host interface answers to two identifiers.
TEST_F(MidiEffectPluginTest, EveryFaceAnswersTheOthers)
{
    PMidiEffectPlugin* plugin = make();
    ASSERT_NE(plugin, nullptr);
    CmUnknownInterface* midi = hostOf(probes[0]);
    const uint8_t* ids[] = {CmUnknownInterface::iidBytes,        PMidiHostInterface::iidBytes,
                            PMidiHostInterface::iidBytes2,       PMidiTempoInterface::iidBytes,
                            PMidiPositionInterface::iidBytes,    FHostApplicationInterface::iidBytes,
                            FHostClassFactoryInterface::iidBytes, FHostUserInterfaceInterface::iidBytes,
                            FHostIdleInterface::iidBytes};
    for (const uint8_t* from : ids) {
        void* start = nullptr;
        ASSERT_EQ(midi->queryInterface(from, &start), 0);
        for (const uint8_t* to : ids) {
            void* face = nullptr;
            EXPECT_EQ(static_cast<CmUnknownInterface*>(start)->queryInterface(to, &face), 0);
            EXPECT_NE(face, nullptr);
        }
    }
    const uint8_t unknown[16] = {1, 2, 3};
    for (const uint8_t* from : {PMidiHostInterface::iidBytes, FHostIdleInterface::iidBytes}) {
        void* start = nullptr;
        ASSERT_EQ(midi->queryInterface(from, &start), 0);
        auto* face = static_cast<CmUnknownInterface*>(start);
        // Starts as a non-null value, so that the check below sees queryInterface clear it on
        // refusal.
        void* none = reinterpret_cast<void*>(1);
        EXPECT_NE(face->queryInterface(unknown, &none), 0);
        EXPECT_EQ(none, nullptr);
        // Counting nothing: the wrapper destroys the context.
        EXPECT_EQ(face->addRef(), 1u);
        EXPECT_EQ(face->release(), 1u);
    }
}

// The generic faces answer what the application installed, and the defaults without it.
TEST_F(MidiEffectPluginTest, TheGenericFacesAnswerTheApplicationsServices)
{
    PMidiEffectPlugin* plugin = make();
    ASSERT_NE(plugin, nullptr);
    // Fetches an interface of the context by its identifier. The result is an untyped pointer, so
    // the cast at the call must name the interface that belongs to that identifier.
    const auto face = [&](const uint8_t* iid) {
        void* found = nullptr;
        EXPECT_EQ(hostOf(probes[0])->queryInterface(iid, &found), 0);
        return found;
    };
    auto* application = static_cast<FHostApplicationInterface*>(face(FHostApplicationInterface::iidBytes));
    auto* factory = static_cast<FHostClassFactoryInterface*>(face(FHostClassFactoryInterface::iidBytes));
    auto* ui = static_cast<FHostUserInterfaceInterface*>(face(FHostUserInterfaceInterface::iidBytes));
    auto* idle = static_cast<FHostIdleInterface*>(face(FHostIdleInterface::iidBytes));
    ASSERT_TRUE(application && factory && ui && idle);
    // Filled beforehand to show that the call without installed services writes an empty text and
    // does not leave the buffer alone.
    char folder[kHostTextCapacity] = "unchanged";
    char* handle = folder;
    for (bool installed : {false, true}) {
        SCOPED_TRACE(installed);
        // Static, so that the idle function below can count without a capture. It keeps its value
        // between rounds and is therefore set to 0 in each.
        static int idles = 0;
        idles = 0;
        FHostServices services;
        if (installed) {
            services.applicationName = [] { return "Lumetra"; };
            services.applicationVersion = [] { return "1.0"; };
            services.applicationFolder = [](char* buffer, size_t size) {
                std::snprintf(buffer, size, "/opt/lumetra/Contents");
                return int32_t(0);
            };
            services.idle = [] { ++idles; };
        }
        // The four interfaces were fetched before this, so they have to look up the services when
        // called.
        setHostServices(services);
        EXPECT_STREQ(application->getApplicationName(), installed ? "Lumetra" : "");
        EXPECT_STREQ(application->getApplicationVersion(), installed ? "1.0" : "");
        EXPECT_STREQ(application->getApplicationVersionInfo(), "");
        EXPECT_EQ(application->getApplicationFolder(&handle), 0);
        EXPECT_STREQ(folder, installed ? "/opt/lumetra/Contents" : "");
        EXPECT_EQ(idle->idle(), 0);
        EXPECT_EQ(idles, installed ? 1 : 0);
        EXPECT_EQ(ui->openWindow("Title", "Template", nullptr, nullptr), 1) << "no window layer";
        EXPECT_EQ(ui->createViewHost(), nullptr);
        EXPECT_EQ(ui->getSettings(), nullptr);
    }
    // The services belong to the whole process; the defaults are put back so that later tests do
    // not call functions of this one.
    setHostServices(FHostServices());
    EXPECT_EQ(application->getApplicationFolder(nullptr), 1);
    // Clears the caller's pointer, here the one to the local buffer.
    EXPECT_EQ(application->resetHandle(&handle), 0);
    EXPECT_EQ(handle, nullptr);
    const uint8_t noClass[16] = {0xFE, 0xED};
    void* made = reinterpret_cast<void*>(1);
    EXPECT_EQ(factory->createInstance(noClass, &made), 1);
    EXPECT_EQ(made, nullptr);
}

// Channels count from zero, so a slot channel of 9 turns the module's 0x90 into 0x99. The first
// advance opens the step sequence at time 0, the note is played at 0.5 s, and the advance to 1.0 s
// brings it out.
TEST_F(MidiEffectPluginTest, ASendSlotsChannelGoesOnWhatTheModuleSends)
{
    host.channels[0] = 9;
    PMidiEffectPlugin* send = make(false, true, 0);
    ASSERT_NE(send, nullptr);
    PMidiPlayerState state;
    state.active = true;
    send->advance(state);
    play(send, 0x90, 60, 0.5);
    state.now = 1.0;
    send->advance(state);
    ASSERT_EQ(ear.heard.size(), 1u);
    EXPECT_EQ(ear.heard[0].status, 0x99);
}

// Sending outside a step must not reach the listener from the calling thread. The event is kept
// and comes out with the next advance, even though the call has already answered 0.
TEST_F(MidiEffectPluginTest, WhatTheEditorSendsWaitsForTheNextStep)
{
    PMidiEffectPlugin* plugin = make();
    ASSERT_NE(plugin, nullptr);
    PMidiHostInterface* midi = hostOf(probes[0]);
    PMidiModuleEvent* now = midi->createEvent(0x90, 70, 90, 0);
    midi->setTime(now, 0);
    ASSERT_EQ(midi->sendEventNow(now), 0);
    EXPECT_TRUE(ear.heard.empty());
    PMidiPlayerState state;
    state.active = true;
    plugin->advance(state);
    ASSERT_EQ(ear.heard.size(), 1u);
    EXPECT_EQ(ear.heard[0].note, 70);
    // Sending does not take the module's event over; it still has to be released by whoever made
    // it.
    midi->releaseEvent(now);
}

// A change the module records from its editor goes to automation at once; one it records
// within a step (a MIDI thread) waits for the channel's idle pass, so that nothing is made
// or locked there, and a full ring counts what it could not keep.
TEST_F(MidiEffectPluginTest, AParameterChangeRecordedWithinAStepReachesAutomationOnTheIdlePass)
{
    PMidiEffectPlugin* plugin = make();
    ASSERT_NE(plugin, nullptr);
    Recorder recorder;
    host.recorder = &recorder;
    PParamEvent half(plugin, PMidiEffectBase::makeTag(false, 1, 1), 0.0, 0.5F);
    // Sets the echo level to a known value first: 0.5 x 127 is cut to 63. Automation then receives
    // 63 / 127, about 0.496, and not the 0.5 that was put in.
    ASSERT_TRUE(plugin->setParameterFromEvent(half));
    UPlugValueInterface* echo = plugin->findModuleValue("Echo Level");
    ASSERT_NE(echo, nullptr);
    PMidiHostInterface* midi = hostOf(probes[0]);
    PMidiEffectPluginHost* context = plugin->getHostContext();

    EXPECT_EQ(midi->recordParameterChange(echo, 1), 0);
    ASSERT_EQ(recorder.records.size(), 1u) << "from the editor: at once";
    const Recorder::Record first = recorder.records[0];
    EXPECT_EQ(first.node, plugin);
    EXPECT_FLOAT_EQ(first.normalized, 63.0F / 127.0F);

    constexpr int32_t kRing = PMidiEffectPluginHost::kModuleChanges;
    // Marks the context as being within a step, so changes recorded up to leaveStep go into the
    // ring. The ring is filled to one short of its size, then its last place, then one beyond, so
    // a size off by one shows at the right check.
    context->enterStep();
    for (int32_t i = 0; i < kRing - 1; ++i)
        EXPECT_EQ(midi->recordParameterChange(echo, 1), 0);
    EXPECT_EQ(context->getLostModuleChanges(), 0);
    EXPECT_EQ(midi->recordParameterChange(echo, 1), 0);
    EXPECT_EQ(context->getLostModuleChanges(), 0) << "the ring's last place";
    // A change that no longer fits still answers 0 to the module; the loss shows in the counter
    // alone.
    EXPECT_EQ(midi->recordParameterChange(echo, 1), 0);
    EXPECT_EQ(context->getLostModuleChanges(), 1) << "one past the ring";
    context->leaveStep();
    EXPECT_EQ(recorder.records.size(), 1u) << "within a step nothing reaches automation";

    plugin->onIdle();
    // One record made at once from the editor and a full ring of kRing; the change that was lost
    // is not among them.
    ASSERT_EQ(recorder.records.size(), size_t(1 + kRing));
    for (const Recorder::Record& record : recorder.records) {
        EXPECT_EQ(record.tag, first.tag);
        EXPECT_EQ(record.node, plugin);
        EXPECT_FLOAT_EQ(record.normalized, first.normalized);
        EXPECT_DOUBLE_EQ(record.time, first.time);
    }
    plugin->onIdle();
    EXPECT_EQ(recorder.records.size(), size_t(1 + kRing)) << "each change once";
    // The recorder is local to this test, while the host and wrapper live on until TearDown, so
    // the pointer to it has to go first.
    host.recorder = nullptr;
}

// The environment variable replaces the default folders altogether. Its entries are separated by
// colons, and the relative and the empty one are dropped, which leaves two of four. Without it the
// folder in the user's data directory comes last.
TEST_F(MidiEffectPluginTest, TheFoldersComeFromTheListOrTheBuildTreeAndTheUsersData)
{
    ::setenv("LUMETRA_MIDI_MODULE_PATH", "/one:relative::/two", 1);
    EXPECT_EQ(midiModuleFolders(), (std::vector<std::string>{"/one", "/two"}));
    ::unsetenv("LUMETRA_MIDI_MODULE_PATH");
    // Remembered so that the user's own setting, or its absence, can be put back at the end for
    // the tests that follow.
    const char* data = std::getenv("XDG_DATA_HOME");
    ::setenv("XDG_DATA_HOME", "/data", 1);
    const std::vector<std::string> folders = midiModuleFolders();
    ASSERT_FALSE(folders.empty());
    EXPECT_EQ(folders.back(), "/data/Lumetra/MidiModules");
    if (data)
        ::setenv("XDG_DATA_HOME", data, 1);
    else
        ::unsetenv("XDG_DATA_HOME");
}

}} // namespace LUMETRA_UNIT
} // namespace lumetra::test
