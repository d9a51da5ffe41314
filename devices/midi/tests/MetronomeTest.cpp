// The metronome on the transport's manual clock: its settings and messages, the MIDI and
// audio form of a click, the song-click grid, the count-in, the recording phases, the
// cycle and a transport driven from outside.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "devices/audio/tests/AudioFakes.h"
#include "devices/core/tests/DeviceTestSupport.h"
#include "devices/midi/TMetronome.h"
#include "devices/midi/tests/MetronomeTestSupport.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FClassRegistry.h"
#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/text/CmString.h"
#include "persistence/files/tests/TempFolder.h"
#include "transport/TGTransport.h"
#include "transport/TMonotonicClock.h"
#include "transport/tests/TestMaps.h"

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

constexpr const char* kSection = "Metronome";
constexpr double kRate = 44100.0;

// Tests store settings with value() or text(), call make(), then drive time with startAt() and
// run(). Settings stored after make() take effect through reset(false). Nothing moves by itself:
// the clock is manual, so clicks appear when a helper ticks the transport or a message hands one
// out.
class MetronomeTest : public StudioTest {
protected:
    void SetUp() override
    {
        ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        // The variable is set before the pool is reset, so that a settings path looked up from
        // here on lies in the test's own folder.
        FDefaultPool::resetForTesting();
        // The manual clock goes in, set to 100 s, before the transport's clock is started, so
        // transport times are counted on it from the start. The tempo map tests rely on this 100 s
        // when they work out how far to advance.
        TMonotonicClock::install(&clock);
        clock.setSeconds(100.0);
        TGTransport::resetForTesting();
        ASSERT_TRUE(transport().startClock());
        transport().tick();
        engine.sampleRate = kRate;
        StudioTest::SetUp();
        // The fixture keeps a plain pointer and never releases the sink. The output settings below
        // name it, and they must be stored before make() builds the metronome.
        sink = new NoteSink;
        studio->addDevice(sink, 0);
        text(PMidiDevice::kOutputDeviceKey, "Sink");
        text(PMidiDevice::kOutputPortKey, "In");
        // One 4/4 signature from tick 0 makes a bar 1920 ticks, which is 2 s at 120 BPM. Most
        // expected times below follow from this.
        useSignatures({{0, 4, 4}});
    }
    void TearDown() override
    {
        // The studio goes first, while the transport and the manual clock are still in place for
        // devices that are shutting down. The next line then checks that the metronome went with
        // it.
        StudioTest::TearDown();
        EXPECT_EQ(TMetronome::getMetronome(), nullptr);
        TGTransport::resetForTesting();
        TMonotonicClock::install(nullptr);
        FDefaultPool::resetForTesting();
        ::unsetenv("XDG_CONFIG_HOME");
    }

    static TGTransport& transport() { return gTransport(); }
    static TTime seconds(double value) { return TTime(gSecondsDomain, value); }
    void text(const char* key, const char* value) { studio->setDefaultObject(kSection, key, new CmString(value)); }
    void value(const char* key, int32_t v) { studio->setDefaultValue(kSection, key, v); }
    static void useSignatures(std::vector<TableSignatureMap::Change> changes)
    {
        // The local reference is released once the transport has the map, so the transport's
        // reference is what keeps it alive. The same pattern is used for the tempo maps.
        auto* map = new TableSignatureMap(std::move(changes));
        transport().setSignatureMap(map);
        map->release();
    }
    static void useTempoAnswer(float bpm)
    {
        // For the count-in tests, which need a chosen tempo answer, including zero, negative and
        // not-a-number ones.
        auto* map = new AnsweringTempoMap(bpm);
        transport().setTempoMap(map);
        map->release();
    }

    // The one metronome, made by its start-up hook, in an active studio.
    void make()
    {
        // A failed ASSERT leaves only this helper, not the calling test, so a test goes on after
        // it with metronome possibly still null.
        ASSERT_TRUE(createMetronome());
        metronome = TMetronome::getMetronome();
        ASSERT_NE(metronome, nullptr);
        studio->activate();
    }
    // One tick per 20 ms of clock time.
    void run(double duration)
    {
        // The sum of many 0.02 steps is not exact, and the 1e-9 keeps rounding from adding a step:
        // run(0.2) is 10 ticks, run(1.0) is 50. A duration that is no multiple of 0.02 is rounded
        // up to whole steps.
        for (double done = 0.0; done < duration - 1e-9; done += 0.02) {
            clock.advanceSeconds(0.02);
            transport().tick();
        }
    }
    void locateTo(double position)
    {
        // The request is followed by a tick so that the transport has taken the new position
        // before the caller looks at it.
        transport().locate(seconds(position));
        transport().tick();
    }
    // Locates, starts and ticks until the transport runs.
    void startAt(double position)
    {
        locateTo(position);
        transport().start();
        transport().tick();
        // The start lies one lead time ahead on the clock. The extra millisecond puts the clock
        // safely past it, so tests begin about 1 ms after the located position and not exactly on
        // it.
        clock.advanceSeconds(transport().getLeadTime() + 0.001);
        transport().tick();
        ASSERT_EQ(transport().getPlayState(), TGTransport::kRunning);
    }
    int32_t send(const char* name)
    {
        // Returns the answer written into the message, not the handler's own return value. Tests
        // that care about the return value call handleMessage themselves.
        FMessage message(name);
        metronome->handleMessage(&message);
        return message.getInt(TMetronome::kResultAttribute);
    }
    // The song time (seconds) at which a note's clock time plays.
    static double songSeconds(const NoteSink::Note& note) { return transport().clockToPlayTime(note.time); }
    // The note's clock time is turned into play time and then into ticks by the transport's
    // current tempo map, so a test must not change the map before it reads its notes.
    static double ticksOf(const NoteSink::Note& note) { return transport().secondsToTicks(songSeconds(note)); }
    // The engine calls that start with the word.
    std::vector<std::string> calls(const std::string& word)
    {
        // The space after the word makes it match whole: "click" finds "click 0 0" but not the
        // "countin" calls. The found calls keep the order in which the engine got them.
        std::vector<std::string> found;
        for (const std::string& call : engine.clickCalls())
            if (call.rfind(word + " ", 0) == 0)
                found.push_back(call);
        return found;
    }

    // The members are made anew for each test, so engine calls and stored files do not carry over
    // from one test to another.
    testing::TempFolder dir;
    TManualClock clock;
    FakeEngine engine;
    FakeTransportDevice transportDevice;
    // Neither pointer is owned here. The sink is set in SetUp, while metronome stays null until
    // make() has run.
    NoteSink* sink = nullptr;
    TMetronome* metronome = nullptr;
};

// --- The device ----------------------------------------------------------------------------------

TEST_F(MetronomeTest, AFreshStoreClicksOnChannelTenWithTheDefaultNotesAndLevels)
{
    make();
    EXPECT_TRUE(metronome->isActive());
    EXPECT_TRUE(metronome->isOn()) << "the transport device's switch was on";
    EXPECT_EQ(metronome->getState(), TMetronome::kIdle);
    EXPECT_STREQ(metronome->getOutput(0)->getPortName().text(), "Metronome Output");
    EXPECT_EQ(metronome->getOutput(0)->getFlags() & PPort::kRegistered, 0) << "not registered separately";
    const TMetronome::Settings s = metronome->getSettings();
    const TMetronome::Settings defaults;
    // Pointers to members let one loop compare each listed field with a freshly built Settings. A
    // new whole-number setting has to be added to this list to be covered.
    const int32_t TMetronome::Settings::*fields[] = {
        &TMetronome::Settings::midiClick,    &TMetronome::Settings::channel,      &TMetronome::Settings::highNote,
        &TMetronome::Settings::highVelocity, &TMetronome::Settings::lowNote,      &TMetronome::Settings::lowVelocity,
        &TMetronome::Settings::audioClick,   &TMetronome::Settings::beepVolume,   &TMetronome::Settings::precount,
        &TMetronome::Settings::precountBars, &TMetronome::Settings::useSignature, &TMetronome::Settings::signatureN,
        &TMetronome::Settings::signatureD,   &TMetronome::Settings::useCountBase, &TMetronome::Settings::countBaseN,
        &TMetronome::Settings::countBaseD,   &TMetronome::Settings::inPlay,       &TMetronome::Settings::inRecord};
    for (auto field : fields)
        EXPECT_EQ(s.*field, defaults.*field);
    EXPECT_EQ(defaults.channel, 9);
    EXPECT_EQ(defaults.beepVolume, 16383);
    EXPECT_EQ(defaults.precountBars, 2);
    // The dashes stand where custom sound paths would be, with both sounds at 32767. The level
    // that follows is the default beep volume checked above.
    EXPECT_EQ((std::vector<std::string>{"setup - - 32767 32767", "level 16383"}), engine.clickCalls());

    startAt(0.0);
    // Clicks lie 0.5 s apart, so 1.2 s of play covers those at 0, 0.5 and 1.0 s. More may be
    // handed out ahead of time, hence the test for at least three.
    run(1.2);
    const std::vector<NoteSink::Note> notes = sink->notes();
    ASSERT_GE(notes.size(), 3u);
    // The stored 9 is MIDI channel 10; accent 100, others 80; each note lasts 0.1 s.
    for (size_t i = 0; i < 3; ++i) {
        // Note-on is 0x90 and the low four bits hold the channel, so a stored 9 gives 0x99.
        EXPECT_EQ(notes[i].status, 0x99);
        EXPECT_EQ(notes[i].note, 60);
        EXPECT_EQ(notes[i].velocity, i == 0 ? 100 : 80);
        EXPECT_NEAR(notes[i].end - notes[i].time, 0.1, 1e-12);
        EXPECT_NEAR(songSeconds(notes[i]), 0.5 * double(i), 1e-9);
    }
    // The audio click: sound 0 for the accent, 1 otherwise, at the play position in samples.
    const std::vector<std::string> clicks = calls("click");
    ASSERT_GE(clicks.size(), 3u);
    EXPECT_EQ(clicks[0], "click 0 0");
    // At 44100 samples a second, 0.5 s is sample 22050.
    EXPECT_EQ(clicks[1], "click 1 22050");
    EXPECT_EQ(clicks[2], "click 1 44100");
    EXPECT_EQ(send("IsPrecountActive"), 1);
}

TEST_F(MetronomeTest, TheStartUpHookMakesTheOneMetronomeAFixedUnlistedDevice)
{
    bool listed = false;
    // The hooks are searched by name because their position in the list is no part of what is
    // tested. The hook found must call createMetronome and wait for no other hook.
    for (int32_t i = 0; i < FInitializer::getHookCount(); ++i)
        if (const FInitializer* hook = FInitializer::getHook(i); std::string(hook->getName()) == "TMetronome") {
            listed = true;
            EXPECT_EQ(hook->getFunction(), &createMetronome);
            EXPECT_EQ(hook->getPredecessor(), nullptr);
        }
    EXPECT_TRUE(listed);
    make();
    EXPECT_EQ(studio->findDeviceByName("Metronome"), metronome);
    EXPECT_EQ(studio->getDeviceFlags(metronome), TMetronome::kDeviceFlags);
    EXPECT_EQ(TMetronome::kDeviceFlags, PDeviceDescription::kFixed | PDeviceDescription::kNotListed);

    // Made by class name or cloned, a metronome takes no process-wide role.
    const FClass* record = FClassRegistry::getRegistry().findClass("TMetronome");
    ASSERT_NE(record, nullptr);
    CmObject* made = record->createInstance();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->isA("PMidiDevice"));
    EXPECT_STREQ(static_cast<TMetronome*>(made)->FNode::getName().text(), "Metronome");
    // Creating an instance through the class record must leave the process-wide pointer on the
    // metronome that make() built.
    EXPECT_EQ(TMetronome::getMetronome(), metronome);
    // Released while it clicks, it leaves the transport's clock and client list.
    auto* other = static_cast<TMetronome*>(made);
    // The second metronome is switched on and then released without being deactivated first. The
    // play that follows would call into a destroyed object if it had stayed on the clock or in the
    // client list.
    other->activatePorts();
    ASSERT_TRUE(other->isOn());
    made->release();
    // Activating the other metronome made the transport device point to it, so the fake is pointed
    // back to the real one by hand before playing on.
    transportDevice.metronome = metronome;
    startAt(0.0);
    run(0.1);
    transport().stop();
    transport().tick();

    // Five bars differ from the default of two, so the copy's setting shows that it was cloned and
    // not just initialised. The locate to 3.0 s likewise gives the click position and bar record
    // values other than those at the song's start.
    value("PrecountBars", 5);
    metronome->reset(false);
    locateTo(3.0);
    auto* copy = static_cast<TMetronome*>(metronome->clone());
    EXPECT_EQ(TMetronome::getMetronome(), metronome);
    EXPECT_EQ(copy->getSettings().precountBars, 5);
    EXPECT_EQ(copy->getClickPositionTicks(), metronome->getClickPositionTicks());
    EXPECT_EQ(copy->getBarRecord().barStart, metronome->getBarRecord().barStart);
    EXPECT_STREQ(copy->getOutput(0)->getPortName().text(), "Metronome Output");
    EXPECT_NE(copy->getOutput(0), metronome->getOutput(0));
    EXPECT_FALSE(copy->isActive());
    // Deactivation normally clears the transport device's pointer, as the reactivation test shows.
    // Here the copy must leave it alone, since it points to the original.
    copy->deactivatePorts(false);
    EXPECT_EQ(transportDevice.metronome, metronome) << "the copy never took the metronome's place";
    copy->release();
    // The copy's reference to the map went with it; the original's map still converts.
    locateTo(4.1);
    // At 120 BPM a second is 960 ticks, so 4.1 s is tick 3936. The next beat is tick 4320, and
    // bars of 1920 ticks counted from 0 put the position in bar 2.
    EXPECT_EQ(metronome->getClickPositionTicks(), 4.0 * 960 + 480);
    EXPECT_EQ(metronome->getBarRecord().bar, 2);
}

TEST_F(MetronomeTest, ChannelAndDataBytesAreMaskedToTheirRanges)
{
    make();
    // The channel keeps its low 4 bits and each data byte its low 7. So channel 16 becomes 0 and
    // -1 becomes 15, while note 200 becomes 72, velocity 255 becomes 127 and 128 becomes 0.
    const struct {
        int32_t channel, highNote, highVelocity;
        uint8_t status, note, velocity;
    } cases[] = {
        {0, 60, 100, 0x90, 60, 100},  {15, 127, 127, 0x9F, 127, 127}, {16, 128, 128, 0x90, 0, 0},
        {-1, 200, 255, 0x9F, 72, 127}, {14, 126, 126, 0x9E, 126, 126},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.channel);
        value("Channel", c.channel);
        value("HighNote", c.highNote);
        value("HighVelocity", c.highVelocity);
        // The metronome already exists, so the reset makes it read the new values. The sink is
        // emptied afterwards so that notes[0] belongs to this case.
        metronome->reset(false);
        sink->clear();
        // Starting on a bar line makes the first click an accent, which is the one that uses
        // HighNote and HighVelocity.
        startAt(0.0);
        run(0.1);
        // Stopping with a tick lets the next case start from a transport at rest.
        transport().stop();
        transport().tick();
        const std::vector<NoteSink::Note> notes = sink->notes();
        ASSERT_FALSE(notes.empty());
        EXPECT_EQ(notes[0].status, c.status);
        EXPECT_EQ(notes[0].note, c.note);
        EXPECT_EQ(notes[0].velocity, c.velocity);
    }
}

TEST_F(MetronomeTest, MessagesAnswerAsTheDeviceSays)
{
    value("Precount", 0);
    make();
    EXPECT_EQ(send("IsPrecountActive"), -1) << "-1, not 0, when precount is off";
    FMessage willRecord("WillRecord");
    // The message is carried out by setting the record-pending flag, but the handler still returns
    // false and the answer is 0. Neither of them tells whether the message was understood.
    EXPECT_FALSE(metronome->handleMessage(&willRecord));
    EXPECT_EQ(willRecord.getInt(TMetronome::kResultAttribute), 0);
    EXPECT_EQ(metronome->getFlags() & TMetronome::kRecordPending, TMetronome::kRecordPending);
    // Anything else answers 0 and goes nowhere, a device broadcast included.
    for (const char* name : {"Broadcast", "Reset MIDI", "Something"}) {
        FMessage message(name);
        // One attribute is put in beforehand, so a count that is still 1 afterwards proves that
        // the handler added no result attribute.
        message.setObject("Message", new CmString("Reset MIDI"), 1);
        EXPECT_FALSE(metronome->handleMessage(&message)) << name;
        EXPECT_EQ(message.getAttributes().getCount(), 1) << name << ": no answer written";
    }
}

TEST_F(MetronomeTest, SwitchingWhileInactiveAndResumingAfterReactivation)
{
    make();
    ASSERT_TRUE(metronome->isOn());
    // Two things are kept apart here: whether the ports are active, and whether the click is
    // switched on. Clicks need both, and deactivation changes only the first.
    metronome->deactivatePorts(false);
    EXPECT_FALSE(metronome->isActive());
    EXPECT_TRUE(metronome->isOn()) << "deactivation keeps the switch";
    EXPECT_EQ(transportDevice.metronome, nullptr) << "the transport device forgot it";
    startAt(0.0);
    run(1.0);
    EXPECT_TRUE(sink->notes().empty()) << "no clicks while inactive";

    // Reactivated while on: clicking resumes (the transport still plays).
    metronome->activatePorts();
    EXPECT_EQ(transportDevice.metronome, metronome);
    run(1.0);
    EXPECT_FALSE(sink->notes().empty());

    // While inactive, "Deactivate" still clears the switch and "Activate" does not set it.
    metronome->deactivatePorts(false);
    // Both messages answer 1 while the device is inactive, so the answer does not show that the
    // switch changed. Only switching off takes effect at once.
    EXPECT_EQ(send("Deactivate"), 1);
    EXPECT_FALSE(metronome->isOn());
    EXPECT_EQ(send("Activate"), 1);
    EXPECT_FALSE(metronome->isOn());
    // The transport device repeats its switch on activation.
    metronome->activatePorts();
    EXPECT_TRUE(metronome->isOn());
    // And a switch that is off keeps it silent.
    transportDevice.switchOn = false;
    // The reset takes the switch from the transport device again, so turning the fake's switch off
    // is enough to silence a metronome that is playing.
    metronome->reset(false);
    EXPECT_FALSE(metronome->isOn());
    sink->clear();
    run(1.0);
    EXPECT_TRUE(sink->notes().empty());
}

TEST_F(MetronomeTest, WithoutAudioClickTheEngineIsLeftAloneAndTheMidiClickStays)
{
    // Stored before make() so that even the first set-up leaves the engine alone, which lets the
    // test demand no setup, level or click calls at all.
    value("AudioClick", 0);
    make();
    startAt(0.0);
    run(1.0);
    EXPECT_TRUE(calls("setup").empty());
    EXPECT_TRUE(calls("level").empty());
    EXPECT_TRUE(calls("click").empty());
    EXPECT_FALSE(sink->notes().empty());
    // Without the MIDI click too, nothing sounds.
    value("MidiClick", 0);
    // The reset happens while the transport still plays, so the silence that follows comes from
    // the settings and not from a stopped song.
    metronome->reset(false);
    sink->clear();
    run(1.0);
    EXPECT_TRUE(sink->notes().empty());
}

TEST_F(MetronomeTest, CustomClickSoundsAreUsedOnlyWhenBothCanBeRead)
{
    const std::string high = dir / "high.wav";
    const std::string low = dir / "low.wav";
    for (const std::string& path : {high, low})
        if (FILE* file = std::fopen(path.c_str(), "wb")) {
            // The contents are no real sound data. The fake engine does not play the files, so it
            // is enough here that they can be opened.
            std::fputs("samples", file);
            std::fclose(file);
        }
    value("CustomClick", 1);
    value("HighSoundVolume", 1000);
    value("LowSoundVolume", 2000);
    value("BeepVolume", 300);
    text("HighSound", high.c_str());
    text("LowSound", (dir / "missing.wav").c_str());
    make();
    // The high sound exists but the low one does not, so both fall back together, and the custom
    // volumes 1000 and 2000 are dropped with them. BeepVolume applies either way.
    EXPECT_EQ((std::vector<std::string>{"setup - - 32767 32767", "level 300"}), engine.clickCalls());
    text("LowSound", low.c_str());
    engine.clearClickCalls();
    metronome->reset(false);
    EXPECT_EQ((std::vector<std::string>{"click -1 0", "setup " + high + " " + low + " 1000 2000", "level 300"}),
              engine.clickCalls())
        << "the reset stops (dropping the engine's song clicks), then sets the click up again";
    // The paths stay stored and readable, so going back to the built-in sounds shows that the
    // CustomClick switch alone decides.
    value("CustomClick", 0);
    engine.clearClickCalls();
    metronome->reset(false);
    EXPECT_EQ((std::vector<std::string>{"click -1 0", "setup - - 32767 32767", "level 300"}), engine.clickCalls());
}

TEST_F(MetronomeTest, StoredCountBasesWithoutAUsableIntervalFallBackToTheBeat)
{
    value("UseCountBase", 1);
    make();
    // The interval is 1920 * n / d in whole ticks: 3/8 gives 720 and 1/1919 gives 1, but 1/1921
    // gives 0 and falls back to the beat of 480. Zero or negative parts fall back too, as does a
    // product beyond 32 bits. A denominator of 0 gives the same 1920 as 1/1 would.
    const struct {
        int32_t n, d, interval;
    } cases[] = {
        {1, 4, 480},    {1, 8, 240},   {3, 8, 720},  {1, 0, 1920}, {1, 1920, 1}, {1, 1919, 1},
        {1, 1921, 480}, {0, 4, 480},   {-1, 4, 480}, {1, -4, 480}, {2147483647, 1, 480},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.n) + "/" + std::to_string(c.d));
        value("CountBaseN", c.n);
        value("CountBaseD", c.d);
        metronome->reset(false);
        EXPECT_EQ(metronome->getClickInterval(), c.interval);
    }
    // With the smallest interval every step is late: each hands out one click and moves on
    // by one tick.
    value("CountBaseN", 1);
    // A tick lasts about 1.04 ms at 120 BPM, so each 20 ms step passes some 19 ticks and the click
    // position falls ever further behind. Handing out every missed click would flood the output.
    value("CountBaseD", 1920);
    metronome->reset(false);
    startAt(0.0);
    const size_t before = sink->notes().size();
    run(0.2);
    // run(0.2) makes 10 steps. The click position started at tick 0 and moves one tick per click,
    // so it equals the number of clicks handed out so far.
    EXPECT_EQ(sink->notes().size(), before + 10) << "one song click per step";
    EXPECT_EQ(metronome->getClickPositionTicks(), double(before + 10));
}

TEST_F(MetronomeTest, ANewSignatureMapOfTheTransportIsTakenAndTheClickRelocated)
{
    make();
    locateTo(1.0);
    EXPECT_EQ(metronome->getBarRecord().denominator, 4);
    // No tick follows the change, so the metronome must take the new map as soon as the transport
    // gets it.
    useSignatures({{0, 6, 8}});
    EXPECT_EQ(metronome->getBarRecord().denominator, 8);
    // An eighth is half of a 480-tick quarter. Tick 960 is 4 * 240, so the position does not have
    // to move to lie on the new grid.
    EXPECT_EQ(metronome->getClickInterval(), 240);
    EXPECT_EQ(metronome->getClickPositionTicks(), 960.0) << "1.0 s at 120 BPM lies on the 6/8 grid";
}

// --- Song clicks -----------------------------------------------------------------------------------

struct GridCase {
    // The name becomes part of the generated test's name, so it may hold only letters and digits
    // and must be unique within the suite.
    const char* name;
    std::vector<TableSignatureMap::Change> signatures;
    int32_t countBaseN, countBaseD; // 0: no count base
    // Positions are in song ticks, 480 to a quarter. The lists ticks and accents run in parallel
    // and must have the same length, as the test indexes both with one counter.
    double locateTicks;
    std::vector<double> ticks;
    std::vector<bool> accents;
};

class MetronomeGridTest : public MetronomeTest, public ::testing::WithParamInterface<GridCase> {};

TEST_P(MetronomeGridTest, ClicksFallOnTheGridFromTheLocatedPosition)
{
    const GridCase& c = GetParam();
    // The count base and the signatures must be in place before make(), so that the metronome
    // reads them when it is built.
    if (c.countBaseN != 0) {
        value("UseCountBase", 1);
        value("CountBaseN", c.countBaseN);
        value("CountBaseD", c.countBaseD);
    }
    useSignatures(c.signatures);
    make();
    startAt(transport().ticksToSeconds(c.locateTicks));
    // Plays from the located tick to the last expected one, with half a second to spare. Further
    // clicks may follow, so only the listed ones are compared.
    run(transport().ticksToSeconds(c.ticks.back() - c.locateTicks) + 0.5);
    const std::vector<NoteSink::Note> notes = sink->notes();
    ASSERT_GE(notes.size(), c.ticks.size());
    for (size_t i = 0; i < c.ticks.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(ticksOf(notes[i]), c.ticks[i], 1e-6);
        // Accents are told by velocity: with the default settings an accented click has 100 and
        // any other has 80.
        EXPECT_EQ(notes[i].velocity == 100, c.accents[i]);
    }
}

// PastABeat starts at tick 2410, so the beat at 2400 is gone and 2880 is first, while OnABeat
// starts exactly on 2400 and must include it. In the last case the interval halves at tick 1920
// and a bar becomes 6 * 240 = 1440 ticks, which puts the next accent at 3360.
INSTANTIATE_TEST_SUITE_P(
    Grids, MetronomeGridTest,
    ::testing::Values(
        // Beat 2 of bar 2 plus 10 ticks: the next click is beat 3.
        GridCase{"PastABeat", {{0, 4, 4}}, 0, 0, 1920 + 480 + 10, {2880, 3360, 3840}, {false, false, true}},
        GridCase{"OnABeat", {{0, 4, 4}}, 0, 0, 1920 + 480, {2400, 2880, 3360, 3840}, {false, false, false, true}},
        GridCase{"Eighths", {{0, 4, 4}}, 1, 8, 0,
                 {0, 240, 480, 720, 960, 1200, 1440, 1680, 1920},
                 {true, false, false, false, false, false, false, false, true}},
        // 720 ticks run on across bar lines; only a click on a bar's first tick is accented.
        GridCase{"DottedQuarters", {{0, 4, 4}}, 3, 8, 0,
                 {0, 720, 1440, 2160, 2880, 3600, 4320, 5040, 5760},
                 {true, false, false, false, false, false, false, false, true}},
        GridCase{"FourFourToSixEight", {{0, 4, 4}, {1920, 6, 8}}, 0, 0, 0,
                 {0, 480, 960, 1440, 1920, 2160, 2400, 2640, 2880, 3120, 3360},
                 {true, false, false, false, true, false, false, false, false, false, true}}),
    [](const ::testing::TestParamInfo<GridCase>& info) { return std::string(info.param.name); });

TEST_F(MetronomeTest, PlayAndRecordClicksFollowThePunchPoints)
{
    // Only clicks that count as recorded may sound, so the times at which notes reach the sink
    // show where the metronome believes recording starts and ends.
    value("InPlay", 0);
    value("InRecord", 1);
    make();
    const struct {
        bool punchOut;
        // The song times of the first and last notes expected. Play ends near 11.4 s, but the
        // click at 11.5 s is already out because clicks are handed over ahead of time.
        double firstSounding, lastSounding;
    } cases[] = {
        {false, 8.0, 11.5},
        // With the punch-out and a post-roll, the click at the punch-out is a play click.
        {true, 8.0, 9.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.punchOut);
        transport().setPunchInTime(seconds(8.0)); // bar 5
        transport().setPunchInOn(true);
        transport().setPunchOutTime(seconds(10.0));
        transport().setPunchOutOn(c.punchOut);
        // Pre- and post-roll are switched on only with the punch-out, so that the transport plays
        // on past 10.0 s and the silence after 9.5 s is the metronome's doing.
        transportDevice.prePost = c.punchOut;
        transportDevice.postroll = c.punchOut ? 1.0 : 0.0;
        sink->clear();
        startAt(4.0); // bar 3
        run(7.4);
        transport().stop();
        transport().tick();
        std::vector<double> sounding;
        for (const NoteSink::Note& note : sink->notes())
            sounding.push_back(songSeconds(note));
        ASSERT_FALSE(sounding.empty());
        EXPECT_NEAR(sounding.front(), c.firstSounding, 1e-9) << "bars 3 and 4 are silent, bar 5 sounds";
        EXPECT_NEAR(sounding.back(), c.lastSounding, 1e-9);
        // Checks for gaps and doubles between the first and last note, which the two end points
        // alone would not reveal.
        for (size_t i = 1; i < sounding.size(); ++i)
            EXPECT_NEAR(sounding[i] - sounding[i - 1], 0.5, 1e-9);
    }
}

// A tempo as a fraction of whole numbers, so that the expected samples are exact.
struct ExactTempo {
    // 97.3 BPM is written 973 / 10. An empty pair is 0 / 0 and would divide by zero, so it is
    // allowed only as the second tempo of a case without a change.
    int64_t p, q; // p / q BPM
};

struct TempoMapCase {
    const char* name;
    ExactTempo first;
    int64_t changeTicks; // -1: none
    ExactTempo second;
    // Must be at least 100, the value SetUp gives the clock, or the test would turn the clock
    // back.
    double clockOrigin; // clock seconds when the test starts
    int32_t clicks;
};

// GoogleTest finds this function by its name and prints the case with it. Otherwise it would dump
// the bytes of the struct.
void PrintTo(const TempoMapCase& c, std::ostream* out) { *out << c.name; }

// The sample at which a tick lies, from the tempo map in exact arithmetic: a quarter of 480
// ticks lasts 60 / bpm seconds.
int64_t exactSample(const TempoMapCase& c, int64_t ticks)
{
    // samples = ticks * 60 * rate / (480 * bpm) = ticks * q * 11025 / (2 * p) at 44.1 kHz.
    using Wide = __int128;
    // At 120 BPM tick 480 gives 480 * 11025 / 240 = 22050. The division drops any fraction, so the
    // expected sample is the one at or just before the exact time.
    if (c.changeTicks < 0 || ticks < c.changeTicks)
        return int64_t(Wide(ticks) * c.first.q * 11025 / (Wide(2) * c.first.p));
    // Both stretches are brought to one denominator and divided once, because cutting off each
    // part separately could lose a sample. For 90 BPM turning to 150 at tick 7680, tick 8160 gives
    // (7680 * 150 + 480 * 90) * 11025 / 27000 = 488040, which is 11.0667 s.
    const Wide numerator = (Wide(c.changeTicks) * c.first.q * c.second.p + Wide(ticks - c.changeTicks) * c.second.q * c.first.p) * 11025;
    return int64_t(numerator / (Wide(2) * c.first.p * c.second.p));
}

class MetronomeTempoMapTest : public MetronomeTest, public ::testing::WithParamInterface<TempoMapCase> {};

TEST_P(MetronomeTempoMapTest, EveryAudioClickLandsOnTheExactSampleOfItsBeat)
{
    const TempoMapCase& c = GetParam();
    // Only the engine's calls are compared here, so the MIDI click is switched off.
    value("MidiClick", 0);
    clock.advanceSeconds(c.clockOrigin - 100.0); // the clock started at 100 s
    auto* map = new TestTempoMap(double(c.first.p) / double(c.first.q));
    // A change at tick -1 means one tempo throughout, and the second tempo is then never read.
    if (c.changeTicks >= 0)
        map->setTempoChange(double(c.changeTicks), double(c.second.p) / double(c.second.q));
    transport().setTempoMap(map);
    map->release();
    make();
    startAt(0.0);
    // The first click is at tick 0, so the last of them lies clicks - 1 quarters later: 61 clicks
    // at 120 BPM need 30 s, plus half a second to spare.
    run(transport().ticksToSeconds(480.0 * (c.clicks - 1)) + 0.5);
    const std::vector<std::string> clicks = calls("click");
    ASSERT_GE(clicks.size(), size_t(c.clicks));
    int32_t wrong = 0;
    for (int32_t i = 0; i < c.clicks; ++i) {
        // SetUp's 4/4 signature makes every fourth click the accent, which is sound 0. The whole
        // text is compared, so being off by a single sample fails.
        const std::string expected =
            "click " + std::to_string(i % 4 == 0 ? 0 : 1) + " " + std::to_string(exactSample(c, 480 * int64_t(i)));
        EXPECT_EQ(clicks[size_t(i)], expected) << "click " << i;
        wrong += clicks[size_t(i)] == expected ? 0 : 1;
    }
    // The loop does not stop at the first miss, so this line sums up how many of the clicks were
    // wrong.
    EXPECT_EQ(wrong, 0) << "of " << c.clicks;
}

constexpr double kThreeDays = 3 * 24 * 3600.0;

// The odd tempos put beats between samples: at 97.3 BPM the second beat is at 27194.24, so 27194
// is expected. The three-day cases repeat the sum with a large clock value, where a double has
// fewer digits left for fractions and a small error could tip a click into the next sample.
INSTANTIATE_TEST_SUITE_P(
    TempoMaps, MetronomeTempoMapTest,
    ::testing::Values(TempoMapCase{"Constant120", {120, 1}, -1, {}, 100.0, 61},
                      TempoMapCase{"From90To150", {90, 1}, 1920 * 4, {150, 1}, 100.0, 46},
                      TempoMapCase{"Odd97Point3", {973, 10}, -1, {}, 100.0, 40},
                      TempoMapCase{"Odd133Point33", {13333, 100}, -1, {}, 100.0, 40},
                      TempoMapCase{"From61Point7To58Point25", {617, 10}, 1920 * 2, {233, 4}, 100.0, 24},
                      TempoMapCase{"Constant120ThreeDaysIn", {120, 1}, -1, {}, kThreeDays, 61},
                      TempoMapCase{"From90To150ThreeDaysIn", {90, 1}, 1920 * 4, {150, 1}, kThreeDays, 46},
                      TempoMapCase{"From200To75ThreeDaysIn", {200, 1}, 1920 * 3, {75, 1}, kThreeDays + 0.123, 32}),
    [](const ::testing::TestParamInfo<TempoMapCase>& info) { return std::string(info.param.name); });

TEST_F(MetronomeTest, ACycleKeepsTheClicksContinuousAcrossTheWrap)
{
    make();
    // The cycle holds 8 clicks, at 0 to 3.5 s. The right locator at 4.0 s is the same moment as
    // the left one on the next pass, so a click on each would sound twice.
    transport().setLocators(seconds(0.0), seconds(4.0)); // bars 1 and 2
    transport().setCycleOn(true);
    startAt(0.0);
    // Ten seconds pass the right locator at 4 s and 8 s, but not for a third time at 12 s, which
    // gives the offset checked at the end.
    run(10.0);
    const std::vector<NoteSink::Note> notes = sink->notes();
    const std::vector<std::string> clicks = calls("click");
    ASSERT_GE(notes.size(), 18u);
    ASSERT_GE(clicks.size(), 18u);
    for (size_t i = 0; i < 18; ++i) {
        SCOPED_TRACE(i);
        // No click at the right locator: the one after 3.5 s is the left locator's, one
        // interval later in clock time.
        EXPECT_NEAR(notes[i].time - notes[0].time, 0.5 * double(i), 1e-9);
        // Eight clicks a pass is a multiple of four, so the accent pattern runs on unbroken. The
        // sample positions do not start again either: click 8 is the left locator's, at sample
        // 176400.
        EXPECT_EQ(notes[i].velocity == 100, i % 4 == 0);
        EXPECT_EQ(clicks[i], "click " + std::to_string(i % 4 == 0 ? 0 : 1) + " " +
                                 std::to_string(int32_t(0.5 * double(i) * kRate)));
    }
    EXPECT_NEAR(metronome->getCycleOffset(), 8.0, 1e-9) << "two wraps of 4 s";
}

TEST_F(MetronomeTest, SwitchedOnWhilePlayingItJoinsTheGridAndTheCycleOffset)
{
    make();
    transport().setLocators(seconds(0.0), seconds(4.0));
    transport().setCycleOn(true);
    startAt(0.0);
    run(5.0);
    const std::vector<NoteSink::Note> before = sink->notes();
    ASSERT_FALSE(before.empty());
    send("Deactivate");
    run(1.0);
    // The transport keeps playing while the click is off, and no further note may come out, not
    // even one planned before the switch.
    EXPECT_EQ(sink->notes().size(), before.size());
    sink->clear();
    // The transport plays at about 2.0 s of its second pass: the first click is the next
    // one after the position plus the look-ahead, and handed out at once.
    send("Activate");
    // Read without a tick in between, so the note can only come from the handling of the message
    // itself.
    const std::vector<NoteSink::Note> first = sink->notes();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_NEAR(metronome->getCycleOffset(), 4.0, 1e-9) << "one wrap so far";
    const double position = transport().getPositionSeconds();
    // Rounds up to the next half second: any sum above 2.0 and up to 2.5 gives 2.5. The play time
    // of the note runs on across the wrap, so the 4.0 s already cycled is taken off before
    // comparing.
    const double expected = std::ceil((position + metronome->getLookAhead()) / 0.5) * 0.5;
    EXPECT_NEAR(songSeconds(first[0]) - 4.0, expected, 1e-9);
    run(3.0);
    // Still on the grid of the clock times before the switch.
    for (const NoteSink::Note& note : sink->notes()) {
        // The number of half-second intervals since the very first note. It must be whole, which
        // shows that switching off and on did not shift the grid.
        const double k = (note.time - before[0].time) / 0.5;
        EXPECT_NEAR(k, std::round(k), 1e-9);
    }
}

TEST_F(MetronomeTest, ATransportDrivenFromOutsideGetsNoClicks)
{
    make();
    // Drops the set-up calls that make() caused, so that the list has to be completely empty at
    // the end.
    engine.clearClickCalls();
    transport().setState(TTransport::kDrivenFromOutside);
    EXPECT_EQ(metronome->TTransportClient::state.load(), TTransport::kDrivenFromOutside);
    transport().locate(seconds(0.0));
    transport().start();
    // The metronome's own entry points are called directly, with a callback time far past any
    // click, so each of them has to check the outside drive for itself.
    metronome->start();
    transport().advanceTo(3.0);
    metronome->onEvent(TMetronome::kClockCallbackId, 1000.0);
    metronome->stop();
    EXPECT_TRUE(sink->notes().empty());
    EXPECT_TRUE(engine.clickCalls().empty());
    EXPECT_EQ(metronome->getState(), TMetronome::kIdle) << "the state is left alone";
}

// --- Count-in --------------------------------------------------------------------------------------

struct CountInCase {
    const char* name;
    int32_t useSignature, signatureN, signatureD;
    int32_t countBaseN, countBaseD; // 0: no count base
    float tempoAnswer;              // what the tempo map answers at the record position
    // The expected count-in: how many clicks, the seconds between them, which ones are accented
    // counting from 0, and the total length. In each case the length is clicks * interval.
    int32_t clicks;
    double interval;
    std::vector<int32_t> accented;
    double length;
};

class MetronomeCountInTest : public MetronomeTest, public ::testing::WithParamInterface<CountInCase> {};

TEST_P(MetronomeCountInTest, CountsInOnTheClockAndStartsRecordingAtItsEnd)
{
    const CountInCase& c = GetParam();
    value("UseSignature", c.useSignature);
    value("SignatureN", c.signatureN);
    value("SignatureD", c.signatureD);
    // A count base of 0 leaves UseCountBase unset, so the clicks then fall on the beats.
    if (c.countBaseN != 0) {
        value("UseCountBase", 1);
        value("CountBaseN", c.countBaseN);
        value("CountBaseD", c.countBaseD);
    }
    useTempoAnswer(c.tempoAnswer);
    make();
    locateTo(8.0); // bar 5, where recording starts
    engine.clearClickCalls();
    // The manual clock stands still between here and the message, so the first click can be
    // checked against this time to within 1e-12.
    const double now = transport().getCurrentTimeSeconds();
    EXPECT_EQ(send("CountIn"), 1);
    EXPECT_EQ(metronome->getState(), TMetronome::kCountingIn);
    double songStart = 0.0, first = 0.0, record = 0.0;
    EXPECT_TRUE(metronome->getCountInInfo(songStart, first, record));
    EXPECT_NEAR(first, now + metronome->getLookAhead(), 1e-12);
    EXPECT_NEAR(record, 8.0, 1e-12);
    // The count-in is laid out backwards from the record position: with a length of 4.0 s it
    // begins at song time 4.0 for a recording at 8.0.
    EXPECT_NEAR(songStart, 8.0 - c.length, 1e-9);

    // The extra second carries the run past the end of the count-in, so that the start of
    // recording and the first song click are also there to check.
    run(c.length + 1.0);
    const std::vector<std::string> countIn = calls("countin");
    ASSERT_EQ(countIn.size(), size_t(c.clicks));
    const std::vector<NoteSink::Note> notes = sink->notes();
    ASSERT_GT(notes.size(), size_t(c.clicks));
    for (int32_t i = 0; i < c.clicks; ++i) {
        SCOPED_TRACE(i);
        const bool accent = std::find(c.accented.begin(), c.accented.end(), i) != c.accented.end();
        const double t = first + c.interval * double(i);
        EXPECT_NEAR(notes[size_t(i)].time, t, 1e-9);
        EXPECT_EQ(notes[size_t(i)].velocity == 100, accent);
        // Count-in clicks are placed in samples of clock time, not of song time. Multiplying and
        // dividing by 1e9 cancels on paper, but its rounding can decide which way the cut to a
        // whole number falls, so the expression should not be shortened.
        EXPECT_EQ(countIn[size_t(i)], "countin " + std::to_string(accent ? 0 : 1) + " " +
                                          std::to_string(int32_t(t * 1e9 * kRate / 1e9)));
    }
    // The transport plays the record position at the count-in's end, punched in, and the
    // first song click (an accent on bar 5) sounds then.
    EXPECT_EQ(transport().getPlayState(), TGTransport::kRunning);
    EXPECT_TRUE(transport().isPunchedIn());
    EXPECT_NEAR(transport().clockToPlayTime(first + c.length), 8.0, 1e-9);
    EXPECT_EQ(metronome->getState(), TMetronome::kRunning);
    // Count-in and song clicks reach the sink in one sequence, so the note after the last count-in
    // click is the first of the song.
    const NoteSink::Note& song = notes[size_t(c.clicks)];
    EXPECT_NEAR(song.time, first + c.length, 1e-9);
    EXPECT_EQ(song.velocity, 100);
    // Once the count-in is over there is nothing to report, and the call returns false.
    EXPECT_FALSE(metronome->getCountInInfo(songStart, first, record));
}

// The default of two bars applies throughout. OwnSignature counts 2 * 3 beats, which is 3.0 s, and
// Eighths doubles the clicks to 16 at 0.25 s but still lasts 4.0 s, with the second bar's accent
// moving to click 8.
INSTANTIATE_TEST_SUITE_P(
    CountIns, MetronomeCountInTest,
    ::testing::Values(
        // Two bars of 4/4 at 120 BPM: 8 clicks 0.5 s apart, the 1st and 5th accented.
        CountInCase{"TwoBars", 0, 4, 4, 0, 0, 120.0f, 8, 0.5, {0, 4}, 4.0},
        CountInCase{"OwnSignature", 1, 3, 4, 0, 0, 120.0f, 6, 0.5, {0, 3}, 3.0},
        // A count base changes how often, not how long.
        CountInCase{"Eighths", 0, 4, 4, 1, 8, 120.0f, 16, 0.25, {0, 8}, 4.0},
        // A stored signature of no beats counts one beat a bar.
        CountInCase{"NoBeats", 1, 0, 4, 0, 0, 120.0f, 2, 0.5, {0, 1}, 1.0},
        // A tempo that gives no beat length counts at 120 BPM.
        CountInCase{"ZeroTempo", 0, 4, 4, 0, 0, 0.0f, 8, 0.5, {0, 4}, 4.0},
        CountInCase{"NegativeTempo", 0, 4, 4, 0, 0, -60.0f, 8, 0.5, {0, 4}, 4.0},
        CountInCase{"NotANumberTempo", 0, 4, 4, 0, 0, NAN, 8, 0.5, {0, 4}, 4.0}),
    [](const ::testing::TestParamInfo<CountInCase>& info) { return std::string(info.param.name); });

TEST_F(MetronomeTest, ACountInIgnoresTheTransportStopAndEndsOnCountInStop)
{
    make();
    locateTo(8.0);
    send("CountIn");
    run(1.0);
    metronome->stop();
    EXPECT_EQ(metronome->getState(), TMetronome::kCountingIn) << "a stop does not end the count-in";
    run(0.6);
    const size_t during = calls("countin").size();
    // 1.6 s have passed since the message, so the first click and those 0.5, 1.0 and 1.5 s after
    // it are out, but not the fifth. The stop in between cost none of them.
    EXPECT_EQ(during, 4u);
    EXPECT_EQ(send("CountInStop"), 1);
    EXPECT_EQ(metronome->getState(), TMetronome::kIdle);
    // Long enough to pass the moment at which the 4 s count-in would have ended and started the
    // recording.
    run(5.0);
    EXPECT_EQ(calls("countin").size(), during) << "no further count-in clicks";
    EXPECT_NE(transport().getPlayState(), TGTransport::kRunning) << "and no synchronised start";
    EXPECT_FALSE(transport().isPunchedIn());
}

TEST_F(MetronomeTest, SwitchingOffEndsACountInThatCouldNotGoOn)
{
    make();
    locateTo(8.0);
    send("CountIn");
    run(1.0);
    send("Deactivate");
    EXPECT_EQ(metronome->getState(), TMetronome::kIdle);
    // Runs past the count-in's planned end before switching on again, so a count-in that had only
    // been paused would now find its start time gone by.
    run(5.0);
    const size_t clicks = calls("countin").size();
    send("Activate");
    run(1.0);
    EXPECT_EQ(calls("countin").size(), clicks);
    EXPECT_NE(transport().getPlayState(), TGTransport::kRunning) << "no recording started from the past";
    EXPECT_FALSE(transport().isPunchedIn());
}

TEST_F(MetronomeTest, WithoutPrecountRecordingStartsOneLeadTimeFromNow)
{
    value("Precount", 0);
    make();
    locateTo(8.0);
    engine.clearClickCalls();
    // Both times are read before the message is sent. Recording is expected to begin one latency
    // after this moment, with no click before it.
    const double now = transport().getCurrentTimeSeconds();
    const double lead = transport().getLatency();
    EXPECT_EQ(send("CountIn"), 1);
    // The state skips counting in and waits as done until the transport reaches the start, after
    // which the second of play below brings it to running.
    EXPECT_EQ(metronome->getState(), TMetronome::kCountInDone);
    run(1.0);
    EXPECT_TRUE(calls("countin").empty());
    EXPECT_TRUE(transport().isPunchedIn());
    EXPECT_NEAR(transport().clockToPlayTime(now + lead), 8.0, 1e-9);
    EXPECT_EQ(metronome->getState(), TMetronome::kRunning);
}

}} // namespace
} // namespace lumetra::test
