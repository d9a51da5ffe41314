// The MIDI player on a manual transport: what each track hears and when, after locates,
// while running and across cycle passes; and the collector's offline gathering.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "devices/core/PMidiEvent.h"
#include "devices/core/PMidiPort.h"
#include "devices/core/PPresetBank.h"
#include "midi/io/PMidiInstrument.h"
#include "foundation/messaging/FMessage.h"
#include "midi/data/MMidiEvent.h"
#include "midi/effects/PMidiEffect.h"
#include "midi/effects/PMidiEffectValues.h"
#include "midi/data/MMidiPartEvent.h"
#include "midi/data/MSmfEvent.h"
#include "midi/data/PSmfEvent.h"
#include "midi/io/tests/MidiIoTestSupport.h"
#include "midi/setup/PMidiSetup.h"
#include "midi/setup/PMidiValues.h"
#include "midi/tracks/MMidiPlayer.h"
#include "midi/tracks/MMidiRecorder.h"
#include "midi/tracks/MMidiTrack.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "midi/tracks/MidiChaseTable.h"
#include "midi/tracks/MidiTrackLocks.h"
#include "midi/tracks/PMidiChannel.h"
#include "model/MContext.h"
#include "model/MModelServices.h"
#include "model/MEventOperations.h"
#include "model/MProject.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "model/MRoot.h"
#include "score/data/MScoreEvent.h"
#include "transport/TTime.h"
#include "transport/tests/TransportTestSupport.h"
#include "midi/tracks/PMidiMixerDevice.h"
#include "midi/tracks/MidiMergeCollector.h"
#include "platform/dialogs/Progress.h"
#include <algorithm>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// 120 beats per minute: 960 ticks a second.
constexpr double kTicksPerSecond = 960.0;
// Parts and notes keep their positions in ticks while the tests speak in seconds, so the helpers
// below convert here. At 960 ticks a second a quarter note is 480 ticks: ticks(0.25) gives 240, an
// eighth.
double ticks(double seconds) { return seconds * kTicksPerSecond; }

// A copy by value of what an event said when it arrived, so a test can look at it long after the
// event itself has been released. The difference between time and heardAt is how far ahead of its
// moment the event was delivered.
struct Heard {
    double time;     // the event's own stamp
    double heardAt;  // the transport's play time when it arrived
    double length;
    uint8_t status;
    uint8_t data1;
    uint8_t data2;
};

// Writes down every event and message that leaves a track.
class Ear : public PMidiInputHandler, public PMidiInput {
public:
    // The ear is both port and handler: it hands itself to its PMidiInput base, so what arrives at
    // the port comes back to handleMidiEvent. PMidiInputHandler stands first in the base list and
    // is therefore constructed before the port receives the pointer.
    Ear() : PMidiInput(nullptr, "Ear", this) {}
    // Copies the fields and takes no reference to the event. The raw status is stored, channel
    // nibble included, so tests can check the channel as well as the kind of message.
    void handleMidiEvent(int32_t, PMidiEvent* event) override
    {
        heard.push_back({event->getTime(), gTransport().getPlayTimeSeconds(), event->getLength(), event->getRawStatus(),
                         event->getData1(), event->getData2()});
    }
    bool handleMessage(FMessage* message) override
    {
        // Three messages are noted and any other is dropped without a trace. The result is true in
        // each case, so a sender cannot tell from it whether the ear knew the message.
        if (message->is("AllNotesOff"))
            messages.push_back("AllNotesOff");
        else if (message->is("Reset MIDI"))
            messages.push_back("Reset MIDI " + std::to_string(message->getInt("Channel")));
        else if (message->is("Flush Track"))
            flushed.push_back(message->getObject("Track"));
        return true;
    }
    // Matches on the upper nibble, so 0x90 finds note-ons on all sixteen channels and 0xB0 all
    // controllers. The result keeps the order of arrival, which several tests compare index by
    // index.
    std::vector<Heard> only(uint8_t status) const
    {
        std::vector<Heard> found;
        for (const Heard& h : heard)
            if ((h.status & 0xF0) == status)
                found.push_back(h);
        return found;
    }
    std::vector<Heard> heard;
    std::vector<std::string> messages;
    // Bare pointers, kept to compare identities; no reference is taken, so they must not be
    // followed once the track may be gone.
    std::vector<CmObject*> flushed;
};

class MidiPlayerTest : public MidiIoTest {
protected:
    // Builds the world each test starts from. The clock runs before the player exists, the
    // process-wide setups return to their defaults, and the project gets a play context over an
    // otherwise empty root. Fixtures that derive from this one call it first, because their tracks
    // need the player and the root.
    void SetUp() override
    {
        MidiIoTest::SetUp();
        ASSERT_TRUE(gTransport().startClock());
        gTransport().tick();
        // These singletons outlive a test, so an option one test sets, such as the length
        // correction or the chase filters, would otherwise still hold in the next.
        PMidiSetup::resetForTesting();
        PMidiMixerDevice::resetForTesting();
        MidiChaseTable::get().clear();
        // Zeroes the violation count that TearDown checks, so a failure there points at this test
        // and not at an earlier one.
        MidiLockOrder::resetViolations();
        MProject::resetForTesting();
        MMidiPlayer::createInstance();
        player = MMidiPlayer::get();
        root = new MRoot(nullptr, "Song");
        root->setFlag(MRoot::kUnattached, false);
        root->setLength(600.0);
        auto* context = new MContext(root);
        MProject::instance().setPlayContext(context, root);
        // The fixture gives up its own reference here and does not touch the context again. Its
        // reference to the root stays until TearDown.
        context->release();
    }
    // Takes things down from the outside in: first the listeners, then the tracks, then the
    // project's hold on the root, then the root, and the player after them. Each step still needs
    // what the later ones remove.
    void TearDown() override
    {
        for (Ear* ear : ears) {
            // An ear leaves its connections before its reference goes, because the tracks are
            // still alive and the flush below may still send through their ports.
            ear->disconnectAll();
            ear->release();
        }
        for (MMidiTrackEvent* track : tracks) {
            // A track is deactivated before its queue is flushed, so it is out of service when the
            // queue empties. The tracks themselves belong to the root and are not released here.
            track->deactivate();
            track->getMidiTrack()->flushQueue();
        }
        MProject::resetForTesting();
        root->release();
        // Checked after the tracks, the project and the root are gone, so lock-order violations
        // during that part of the teardown fail the test too.
        EXPECT_EQ(MidiLockOrder::getViolations(), 0);
        MMidiPlayer::destroyInstance();
        PMidiMixerDevice::resetForTesting();
        PMidiSetup::resetForTesting();
        MidiIoTest::TearDown();
    }

    // A connected MIDI track in the project; `ear` hears what leaves it.
    MMidiTrackEvent* addTrack(Ear*& ear)
    {
        MMidiTrackEvent* track = MMidiTrackEvent::create(root);
        root->getNode()->addEvent(track); // the node takes the reference
        // Activated once it sits in the root's node; TearDown undoes this with deactivate for each
        // track in the list.
        track->activate();
        ear = new Ear;
        // This is the track's own output, ahead of the channel. A test that wants to hear what the
        // channel's inserts and sends make of the events connects another ear to the channel's
        // output port.
        track->getMidiTrack()->getTrackOutputPort()->connect(ear);
        // The list holds the ear's one reference until TearDown. A test that makes an ear of its
        // own must add it here as well, or nobody disconnects and releases it.
        ears.push_back(ear);
        tracks.push_back(track);
        return track;
    }
    // A part from `start` for `length` seconds on the track.
    static MMidiPartEvent* addPart(MMidiTrackEvent* track, double start, double length)
    {
        // The part uses the track's domain, so its start and length are ticks: addPart(track, 2.0,
        // 8.0) starts at 1920 and is 7680 long. The node takes over the reference; the returned
        // pointer is for use while the part stays there.
        auto* part = new MMidiPartEvent("Part", track->getDomain());
        part->setStart(ticks(start));
        part->setLength(ticks(length));
        track->getNode()->addEvent(part);
        return part;
    }
    // Times are seconds from the part's start.
    static MMidiNote* addNote(MMidiPartEvent* part, double at, double length, int32_t pitch = 60)
    {
        // Velocity is fixed at 100, which is why the tests expect 100 as the second data byte of a
        // note-on. The start counts from the part, so a note at 0.5 in a part at 2.0 s sounds at
        // 2.5 s.
        auto* note = new MMidiNote(pitch, 100);
        note->setStart(ticks(at));
        note->setLength(ticks(length));
        part->getNode()->addEvent(note);
        return note;
    }
    // Places the event before adding it and hands its reference to the node, so callers can pass a
    // fresh object and need not release it. Its length is left as it was constructed.
    static void addEvent(MMidiPartEvent* part, MEvent* event, double at)
    {
        event->setStart(ticks(at));
        part->getNode()->addEvent(event);
    }

    static TTime seconds(double value) { return TTime(gSecondsDomain, value); }
    // One tick of the transport per 20 ms of clock time; with `onTimerThread` the ticks run
    // on a thread of their own, as the transport's timer runs them, while this one waits.
    void run(double duration)
    {
        auto ticks = [this, duration] {
            // Summing 0.02 is not exact, so the small margin keeps a rounding error from adding a
            // tick. A run of 0.5 s makes 25 ticks, not 26.
            for (double done = 0.0; done < duration - 1e-9; done += 0.02) {
                // The clock moves first, so the tick already sees the new time. Time passes only
                // through these calls, which makes the runs independent of the machine's speed.
                clock.advanceSeconds(0.02);
                gTransport().tick();
            }
        };
        if (!onTimerThread) {
            ticks();
            return;
        }
        // The thread is joined at once, so ticks never overlap with the test's own code. What
        // changes is the identity of the calling thread; the ears' lists need no lock because of
        // this.
        std::thread timer(ticks);
        timer.join();
    }
    bool onTimerThread = false;
    // Three MIDI tracks over two passes of a cycle: a timed pattern insert and a send on the
    // first, a note each on the other two.
    void playTimedPatternBesideTwoPlainTracks();
    // The locate is a command that takes effect at the next tick, so the helper ticks once and
    // callers find it done. Chased events have gone out by then, even with the transport stopped.
    void locate(double position)
    {
        gTransport().locate(seconds(position));
        gTransport().tick();
    }
    // Brings the transport to kRunning at a position: locate, start, then a clock step past the
    // lead time. The check at the end leaves only this helper when it fails; the calling test goes
    // on.
    void startAt(double position)
    {
        locate(position);
        gTransport().start();
        gTransport().tick();
        // After the start the transport waits for its lead time before it counts as running. The
        // extra millisecond puts the next tick clearly behind that point instead of on it.
        clock.advanceSeconds(gTransport().getLeadTime() + 0.001);
        gTransport().tick();
        ASSERT_EQ(gTransport().getPlayState(), TGTransport::kRunning);
    }

    MMidiPlayer* player = nullptr;
    MRoot* root = nullptr;
    // One reference per ear, given back in TearDown after the ear has been disconnected.
    std::vector<Ear*> ears;
    std::vector<MMidiTrackEvent*> tracks; // owned by the root
};

// ---- Window scheduling

TEST_F(MidiPlayerTest, LookAheadIsTheLargestLatencyPlusEightTenths)
{
    Ear* ear = nullptr;
    addTrack(ear); // the player follows the transport while it serves a track
    EXPECT_EQ(player->getMinimumChunk(), 0.5);
    EXPECT_EQ(player->getInterval(), 0.5);
    EXPECT_DOUBLE_EQ(player->getLookAhead(), 0.8);
    // The client reports a latency of 0.25 s, so the look-ahead after the next locate is 0.25 +
    // 0.8 = 1.05 s.
    RecordingClient slow(0.25);
    gTransport().addClient(&slow);
    locate(1.0); // the latency is sampled where the transport calls the player
    EXPECT_DOUBLE_EQ(player->getLookAhead(), 1.05);
    // The client lives on the stack, so it must be out of the transport before the test returns.
    // The locate after it shows that the look-ahead also shrinks again, and is not just a maximum
    // over time.
    gTransport().removeClient(&slow);
    locate(2.0);
    EXPECT_DOUBLE_EQ(player->getLookAhead(), 0.8);
}

TEST_F(MidiPlayerTest, PlayerServesMidiAndFolderTracksOnly)
{
    Ear* ear = nullptr;
    MMidiTrackEvent* midi = addTrack(ear);
    EXPECT_TRUE(player->acceptsTrack(midi));
    EXPECT_TRUE(player->isOwnTrackKind(midi));
    // A track event that answers yes to isFolder and is otherwise plain. The player accepts it but
    // does not count it as its own kind, which separates the two questions.
    struct Folder : MTrackEvent {
        bool isFolder() const override { return true; }
    };
    auto* folder = new Folder;
    auto* plain = new MTrackEvent;
    EXPECT_TRUE(player->acceptsTrack(folder));
    EXPECT_FALSE(player->isOwnTrackKind(folder));
    EXPECT_FALSE(player->acceptsTrack(plain));
    EXPECT_FALSE(player->acceptsTrack(nullptr));
    // These two tracks never entered a node, so the test still owns them and releases them itself.
    folder->release();
    plain->release();
    // Asking acceptsTrack adds nothing: of the three tracks asked about, the player holds the one
    // that addTrack activated.
    EXPECT_EQ(player->getTrackCount(), 1);
    EXPECT_EQ(MMidiTrack::getPlayer(), player);
}

// A track the player holds runs its channel's effects: a switched-on insert processes what
// the track plays and what is played live through it; a track the player lets go passes its
// events unprocessed, and one it takes back runs them again.
TEST_F(MidiPlayerTest, APlayedTracksChannelRunsItsEffectsUntilThePlayerLetsItGo)
{
    Ear* ear = nullptr;
    MMidiTrack* midi = addTrack(ear)->getMidiTrack();
    PMidiChannel* channel = midi->getChannel();
    ASSERT_NE(channel, nullptr);
    // Slot 1 is the first slot free for a test here, since slot 0 belongs to the track parameters.
    // The effect itself does nothing, so the test is about started and bypassed states alone.
    channel->replaceInsert(new PMidiEffectBase(PMidiEffectBase::kNoEffect, nullptr, 0, false, false), 1);
    channel->getInsertOnValue(1).changeValue(1);
    PMidiEffectBase* insert = channel->getInsert(1);
    ASSERT_NE(insert, nullptr);
    EXPECT_TRUE(midi->areEffectsRunning());
    EXPECT_TRUE(channel->isRunning());
    EXPECT_TRUE(insert->isStarted()) << "an insert put in while running starts";
    EXPECT_FALSE(insert->isBypassed());
    EXPECT_FALSE(channel->getInsert(0)->isBypassed()) << "the track parameters' slot";
    // The track is taken from the player directly and stays in the project. Its insert switch
    // stays on as well, so the bypass seen below comes from the stopped channel and not from the
    // switch.
    player->removeTrack(midi);
    EXPECT_FALSE(channel->isRunning());
    EXPECT_FALSE(insert->isStarted());
    EXPECT_TRUE(insert->isBypassed());
    // No switch is touched again: taking the track back is enough to start the insert and lift its
    // bypass.
    player->addTrack(midi);
    EXPECT_TRUE(channel->isRunning());
    EXPECT_TRUE(insert->isStarted());
    EXPECT_FALSE(insert->isBypassed());
}

TEST_F(MidiPlayerTest, WindowsComeInChunksAndKeepTheLookAhead)
{
    Ear* ear = nullptr;
    MMidiPartEvent* part = addPart(addTrack(ear), 0.0, 20.0);
    // A hundred notes a tenth of a second apart, enough for 10 s. The test runs 6 s and looks 0.8
    // s ahead, so the notes cannot run out before the transport stops.
    for (int32_t i = 0; i < 100; ++i)
        addNote(part, i * 0.1, 0.05, 40 + i % 40);
    startAt(0.0);
    // The list begins with the end of the window that startAt has already scheduled, so the first
    // difference checked below is a real window length.
    std::vector<double> ends{player->getWindow().position};
    for (int32_t step = 0; step < 300; ++step) { // 6 s
        const double before = player->getWindow().position;
        run(0.02);
        // How far the wanted end, play time plus 0.8 s, lies past the scheduled end. With a window
        // ending at 0.8, a play time of 0.48 gives 0.48 and nothing is due yet; at 0.5 the gap
        // reaches the minimum chunk of 0.5 and the next window must come within one tick.
        const double gap = gTransport().getPlayTimeSeconds() + 0.8 - before;
        if (player->getWindow().position != before)
            ends.push_back(player->getWindow().position);
        else
            EXPECT_LT(gap, 0.5 + 0.02 + 1e-9) << "a due window waits at most one timer tick";
    }
    ASSERT_GT(ends.size(), 5u);
    for (size_t i = 1; i < ends.size(); ++i)
        EXPECT_GE(ends[i] - ends[i - 1], 0.5 - 1e-9) << "a window adds at least the minimum chunk";
    const std::vector<Heard> notes = ear->only(0x90);
    // After 6 s at least the notes up to about 6.3 s have been scheduled, so 60 is a lower bound
    // that does not depend on where the last window ended.
    ASSERT_GE(notes.size(), 60u);
    for (size_t i = 0; i < notes.size(); ++i) {
        EXPECT_NEAR(notes[i].time, double(i) * 0.1, 1e-9) << "every note once, in order";
        // Notes of the first second are left out of the lead check, since the first window
        // delivers its notes all at once at the start.
        if (notes[i].time > 1.0) {
            const double lead = notes[i].time - notes[i].heardAt;
            // A window is added when the scheduled end is 0.3 s ahead and reaches to 0.8 s ahead.
            // Its earliest note therefore leads by about 0.3 s and its latest by about 0.8 s, each
            // give or take one tick of 20 ms.
            EXPECT_GE(lead, 0.3 - 0.02) << i;
            EXPECT_LE(lead, 0.8 + 0.02) << i;
        }
    }
}

// ---- Playback events

TEST_F(MidiPlayerTest, LengthCorrectionShortensNotesLongerThanTwiceIt)
{
    Ear* ear = nullptr;
    MMidiTrackEvent* track = addTrack(ear);
    MMidiPartEvent* part = addPart(track, 0.0, 10.0);
    EXPECT_EQ(player->getLengthCorrection(), 0.0) << "until the first locate";
    // Setting the option alone changes nothing in the player. The correction is taken over at the
    // locate that follows, which is why it still read 0 a line earlier.
    PMidiSetup::get().setOption(PMidiSetup::kTagLengthCorrection, -2);
    locate(0.0);
    EXPECT_DOUBLE_EQ(player->getLengthCorrection(), -2.0 / 480.0);
    // Twice the correction of 2/480 s. A note must be strictly longer than this to be shortened,
    // so the correction can never take half of a note's length or more.
    const double bound = 4.0 / 480.0;
    struct Case {
        int32_t setting;
        double length;
        double played;
    } cases[] = {
        {-2, 0.1, 0.1 - 2.0 / 480.0},
        {-2, 0.005, 0.005},
        {-2, bound, bound},                                   // not greater: kept
        {-2, bound + 0.001, bound + 0.001 - 2.0 / 480.0},     // just above
        {-20, 0.1, 0.1 - 20.0 / 480.0},
        {-20, 0.05, 0.05},
        {-20, 40.0 / 480.0 + 0.0001, 0.0001 + 20.0 / 480.0},
        {0, 0.1, 0.1},
    };
    // The contexts nest from root to track to part, and makePlaybackEvent uses the innermost one
    // to turn a note's place in its part into a global time. The part starts at 0, so the note at
    // 1.0 comes out at 1.0 s.
    MPlayContext trackContext(MContext(root), track);
    MPlayContext partContext(trackContext, part);
    for (const Case& c : cases) {
        // Sets the player's value directly and skips the option and the locate, so the cases can
        // alternate freely. With -20 the bound is 40/480, about 0.083 s: a note of 0.05 s is kept
        // whole and one of 0.1 s loses about 0.042 s.
        player->setLengthCorrection(c.setting / 480.0);
        MMidiNote* note = addNote(part, 1.0, c.length);
        PEvent* p = player->makePlaybackEvent(partContext, note);
        ASSERT_NE(p, nullptr);
        EXPECT_NEAR(p->getTime(), 1.0, 1e-9);
        EXPECT_NEAR(p->getLength(), c.played, 1e-9) << c.setting << " " << c.length;
        // makePlaybackEvent hands back a reference, and the caller has to release it.
        p->release();
    }
    auto* controller = new MMidiController;
    addEvent(part, controller, 3.0);
    PEvent* p = player->makePlaybackEvent(partContext, controller);
    EXPECT_EQ(p->getLength(), 0.0) << "a point event has no length to correct";
    p->release();
    auto* meta = new MSmfEvent(0x01, reinterpret_cast<const uint8_t*>("hi"), 2, 0);
    addEvent(part, meta, 3.0);
    // Null is a regular answer here, meaning that the event has nothing to send. Callers must
    // check for it before they touch the result.
    EXPECT_EQ(player->makePlaybackEvent(partContext, meta), nullptr) << "the player sends no meta events";
}

TEST_F(MidiPlayerTest, ANoteEventPlayedNowSoundsThroughItsTrackOnTheTracksChannelWithItsLength)
{
    Ear* played = nullptr;
    MMidiTrackEvent* track = addTrack(played);
    // Channels count from zero, so 9 shows up as the low nibble of the status byte: 0x99 for a
    // note-on.
    track->getMidiTrack()->setMidiChannel(9);
    // What is sounded at once leaves the track's channel, made by the program's MIDI player.
    auto* ear = new Ear;
    ears.push_back(ear);
    track->getMidiTrack()->getOutputPort()->connect(ear);
    MMidiPartEvent* part = addPart(track, 2.0, 10.0);
    // In the song this note stands at 2.0 + 1.0 = 3.0 s. Played at once it must carry the present
    // time instead, which is what the last check on the heard event is for.
    MMidiNote* note = addNote(part, 1.0, 0.25, 64);
    MPlayContext trackContext(MContext(root), track);
    MPlayContext partContext(trackContext, part);
    EXPECT_TRUE(playNoteEvent(note, partContext));
    ASSERT_EQ(ear->heard.size(), 1u);
    const Heard& sounded = ear->heard[0];
    EXPECT_EQ(sounded.status, 0x99) << "a note on, on the track's channel";
    EXPECT_EQ(sounded.data1, 64);
    EXPECT_EQ(sounded.data2, 100);
    EXPECT_NEAR(sounded.length, 0.25, 1e-9) << "the output ends it after the note's length";
    EXPECT_DOUBLE_EQ(sounded.time, gTransport().getCurrentTimeSeconds()) << "now, not at the note's place";
    // A context that belongs to no track sounds nothing.
    EXPECT_FALSE(playNoteEvent(note, MContext(root)));
    EXPECT_FALSE(playNoteEvent(nullptr, partContext));
    // Both refused calls, the one without a track and the one without a note, left no further
    // event at the output.
    EXPECT_EQ(ear->heard.size(), 1u);
}

TEST_F(MidiPlayerTest, TransposeIsMaskedToSevenBits)
{
    Ear* ear = nullptr;
    MMidiPartEvent* part = addPart(addTrack(ear), 0.0, 4.0);
    // 125 + 5 is 130, and its lower seven bits are 2, so the note wraps to the bottom of the range
    // instead of stopping at 127. The second note, 60 + 5 = 65, shows the ordinary case.
    part->setTranspose(5);
    addNote(part, 0.5, 0.25, 125);
    addNote(part, 1.0, 0.25, 60);
    startAt(0.0);
    run(1.5);
    const std::vector<Heard> notes = ear->only(0x90);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].data1, 2);
    EXPECT_EQ(notes[1].data1, 65);
}

TEST_F(MidiPlayerTest, LocateIntoASustainedNoteChasesItWhenNotesAreChased)
{
    Ear* ear = nullptr;
    MMidiPartEvent* part = addPart(addTrack(ear), 0.0, 10.0);
    addNote(part, 1.0, 4.0, 50); // sounds 1 … 5 s
    addNote(part, 0.5, 0.5, 51); // over before the locate
    // The states name what is kept out of the chase. With 0 nothing is kept out and the sustained
    // note is sounded again; the default set keeps notes out.
    for (int32_t states : {0, PMidiChaseFilterSetup::kDefaultChaseStates}) {
        ear->heard.clear();
        PMidiSetup::get().getChaseFilters().setChaseStates(states);
        // A zero correction, taken over by the locate inside startAt, lets the remaining length
        // come out as exactly 2 s.
        PMidiSetup::get().setOption(PMidiSetup::kTagLengthCorrection, 0);
        startAt(3.0);
        // Stopping ends the round, so the second one starts again from a transport at rest.
        gTransport().stop();
        gTransport().tick();
        const std::vector<Heard> notes = ear->only(0x90);
        if (states == 0) {
            ASSERT_EQ(notes.size(), 1u);
            EXPECT_EQ(notes[0].data1, 50);
            EXPECT_NEAR(notes[0].time, 3.0, 1e-9);
            // The note ends at 5 s and the locate goes to 3 s, so 2 s are left. Note 51 ended at 1
            // s and does not appear at all.
            EXPECT_NEAR(notes[0].length, 2.0, 1e-9) << "what remains of it";
        } else {
            EXPECT_TRUE(notes.empty()) << "notes excluded from the chase";
        }
    }
}

TEST_F(MidiPlayerTest, ChasedControllersAreSentAtOnceAfterALocate)
{
    Ear* ear = nullptr;
    MMidiPartEvent* part = addPart(addTrack(ear), 0.0, 10.0);
    for (double at : {0.5, 1.0}) {
        auto* volume = new MMidiController;
        // Controller 7 is channel volume in the MIDI standard. Both events use the same
        // controller, so the later value of 90 replaces the 50 and one message is enough.
        volume->setData1(7);
        volume->setData2(at == 0.5 ? 50 : 90);
        addEvent(part, volume, at);
    }
    // The transport is located but never started: the chase belongs to the locate, not to
    // playback.
    locate(2.0);
    const std::vector<Heard> controllers = ear->only(0xB0);
    ASSERT_EQ(controllers.size(), 1u) << "only the last value";
    EXPECT_EQ(controllers[0].data2, 90);
    // A time of -1 marks an event with no place in time, to be sent at once. Tests that look at
    // scheduled events filter on time >= 0 for this reason.
    EXPECT_EQ(controllers[0].time, -1.0);
}

TEST_F(MidiPlayerTest, BankAndProgramGoOutAtTheTrackStart)
{
    Ear* ear = nullptr;
    MMidiTrackEvent* track = addTrack(ear);
    addPart(track, 0.0, 4.0);
    // The bank is one number and goes out as two controllers: 130 = 1 * 128 + 2, so controller 32
    // carries 2 and controller 0 carries 1. The program 5 follows unchanged.
    track->getMidiTrack()->setBankAndPatchQuietly(130, 5);
    track->getMidiTrack()->setMidiChannel(3);
    startAt(0.0);
    run(0.5);
    // Collects the scheduled events and leaves out those stamped -1, which are sent at once and
    // are not part of the track start.
    std::vector<Heard> sent;
    for (const Heard& h : ear->heard)
        if (h.time >= 0.0)
            sent.push_back(h);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].status, 0xB3);
    EXPECT_EQ(sent[0].data1, 32);
    EXPECT_EQ(sent[0].data2, 2);
    EXPECT_EQ(sent[1].status, 0xB3);
    EXPECT_EQ(sent[1].data1, 0);
    EXPECT_EQ(sent[1].data2, 1);
    EXPECT_EQ(sent[2].status, 0xC3);
    EXPECT_EQ(sent[2].data1, 5);
    // All three carry the same time, so their order of arrival is what keeps the bank ahead of the
    // program change that needs it.
    for (const Heard& h : sent)
        EXPECT_EQ(h.time, 0.0);
}

TEST_F(MidiPlayerTest, PartEndResetFollowsTheCyclePass)
{
    Ear* ear = nullptr;
    MMidiTrackEvent* track = addTrack(ear);
    track->getMidiTrack()->setMidiChannel(0);
    MMidiPartEvent* part = addPart(track, 2.0, 8.0); // ends at 10 s
    addNote(part, 1.0, 0.5);
    PMidiSetup::get().setState(PMidiSetup::kResetOnPartEnd, true);
    // The cycle is 8 s long, and the part's end at 10 s lies inside it, so the end comes round
    // once in each pass.
    gTransport().setLocators(seconds(4.0), seconds(12.0));
    gTransport().setCycleOn(true);
    startAt(4.0);
    // Started at 4 s, this reaches about 19 s of play time, past the part's end in the second pass
    // but not in a third.
    run(15.0);
    std::vector<double> resets;
    for (const Heard& h : ear->only(0xB0))
        if (h.data1 == 64 && h.data2 == 0)
            resets.push_back(h.time);
    ASSERT_GE(resets.size(), 2u);
    // Play time runs on over the passes and does not jump back: 10 - 0.001 = 9.999 in the first
    // pass, and 8 s more, 17.999, in the second.
    EXPECT_NEAR(resets[0], 9.999, 1e-9);
    EXPECT_NEAR(resets[1], 17.999, 1e-9) << "part end + the second pass's offset − 1 ms";
}

TEST_F(MidiPlayerTest, ResetOnStopSendsTheResetMessages)
{
    Ear* ear = nullptr;
    MMidiTrackEvent* track = addTrack(ear);
    // Channel 4 counts from zero, while the message carries the number counted from one, hence
    // "Reset MIDI 5" below.
    track->getMidiTrack()->setMidiChannel(4);
    for (bool on : {false, true}) {
        // The ear keeps what it heard in the round before, so the list is emptied before the
        // option changes.
        ear->messages.clear();
        PMidiSetup::get().setState(PMidiSetup::kResetOnStop, on);
        startAt(0.0);
        gTransport().stop();
        gTransport().tick();
        if (on)
            EXPECT_EQ(ear->messages, (std::vector<std::string>{"AllNotesOff", "Reset MIDI 5"}));
        else
            EXPECT_TRUE(ear->messages.empty());
    }
}

// An instrument with one list of presets, which notes what is selected on it.
class SelectingBank : public PPresetBank {
public:
    SelectingBank() : PPresetBank("Presets") {}
    CmObject* clone() const override { return nullptr; }
    int32_t getBankKind() const override { return 1; }
    int32_t getPresetCount() const override { return 8; }
    const char* getPresetName(int32_t) const override { return "Preset"; }
    int32_t findCurrentPreset(PDeviceNode*) override { return -1; }
    // Notes the index together with the target, so a test can check both which preset was chosen
    // and for which device. It always reports success.
    bool selectPreset(int32_t index, PDeviceNode* target) override
    {
        selected.push_back({index, target});
        return true;
    }
    std::vector<std::pair<int32_t, PDeviceNode*>> selected;
};

class PresetInstrument : public PMidiInstrument {
public:
    PresetInstrument() : PMidiInstrument("Synth"), input(new PMidiInput(this, "In", nullptr)), bank(new SelectingBank)
    {
        addInput(input, false);
    }
    // The bank was created with one reference, held by the instrument. getPresetBank hands out the
    // bare pointer without adding another.
    ~PresetInstrument() override { bank->release(); }
    int32_t getPresetBankCount() override { return 1; }
    PPresetBank* getPresetBank(int32_t index) override { return index == 0 ? bank : nullptr; }
    PMidiInput* input;
    SelectingBank* bank;
};

TEST_F(MidiPlayerTest, AnInstrumentWithPresetsGetsItsPresetSelectedInsteadOfBankAndProgram)
{
    Ear* ear = nullptr;
    MMidiTrackEvent* event = addTrack(ear);
    MMidiTrack* track = event->getMidiTrack();
    addPart(event, 0.0, 4.0);
    auto* synth = new PresetInstrument;
    // The instrument hangs on the channel's output, while the ear listens at the track's own
    // output ahead of it. The ear would thus hear a bank or program message that the track sends.
    track->getChannel()->getOutputPort()->connect(synth->input);
    // Makes the track look again at what it is connected to. The following check confirms that it
    // now uses the instrument's bank as its preset list.
    track->refreshLinkedInstrument();
    ASSERT_EQ(track->getPresetList(), synth->bank);
    track->getProgramValue()->setValue(3);
    // The track also holds an ordinary bank and program. Were the preset list ignored, these would
    // go out at the start as controllers and a program change, and the test would see them.
    track->setBankAndPatchQuietly(130, 5);
    ear->heard.clear();
    startAt(0.0);
    run(0.5);
    // One selection in the whole run, with the index from the program value and the instrument as
    // its target; the list would show a repeated selection too.
    EXPECT_EQ(synth->bank->selected, (std::vector<std::pair<int32_t, PDeviceNode*>>{{3, synth}}));
    EXPECT_TRUE(ear->only(0xB0).empty() && ear->only(0xC0).empty()) << "no bank or program is sent";
    gTransport().stop();
    gTransport().tick();
    // The test owns the instrument. It is unplugged, and the track is made to notice, before the
    // reference goes, so the track does not keep the bank of a released instrument.
    track->getChannel()->getOutputPort()->disconnectAll();
    track->refreshLinkedInstrument();
    synth->release();
}

// A channel whose MIDI effects note the ranges they are run over.
class ProcessingChannel : public PMidiChannel {
public:
    // Claims a MIDI processor, and the ranges the player then asks for are recorded in place of
    // any processing.
    bool hasMidiProcessor() const override { return true; }
    void processMidi(double from, double to) override { ranges.push_back({from, to}); }
    // The factory that PMidiChannel calls in place of its own. It remembers the newest channel,
    // since the test has no other way to get at the derived type.
    static PMidiChannel* make(MMidiTrack*) { return last = new ProcessingChannel; }
    std::vector<std::pair<double, double>> ranges;
    // A static that survives the test. The channel belongs to its track, so the pointer is good
    // only while that track lives, and each test must set it anew through the factory.
    static inline ProcessingChannel* last = nullptr;
};

TEST_F(MidiPlayerTest, ChannelEffectsRunFromTheLocateToEachWindowsEnd)
{
    // The channel is made along with the track, so the factory must be in place before addTrack.
    // It is taken out right after, so that later tracks get ordinary channels again.
    PMidiChannel::setFactory(&ProcessingChannel::make);
    Ear* ear = nullptr;
    addTrack(ear);
    PMidiChannel::setFactory(nullptr);
    ProcessingChannel* channel = ProcessingChannel::last;
    ASSERT_NE(channel, nullptr);
    startAt(2.0);
    run(1.0);
    ASSERT_GE(channel->ranges.size(), 2u);
    EXPECT_NEAR(channel->ranges.front().first, 2.0, 1e-9);
    // The locate at 2.0 s plus the look-ahead of 0.8 s.
    EXPECT_NEAR(channel->ranges.front().second, 2.8, 1e-9) << "at the start: the first window";
    for (size_t i = 0; i < channel->ranges.size(); ++i) {
        EXPECT_NEAR(channel->ranges[i].first, 2.0, 1e-9) << "always from the locate";
        if (i > 0) {
            EXPECT_GE(channel->ranges[i].second, channel->ranges[i - 1].second);
        }
    }
    // The last range ends where the player's window ends, so the effects have been run over
    // everything scheduled so far.
    EXPECT_NEAR(channel->ranges.back().second, player->getWindow().position, 1e-9);
}

// The transport plays a cycle of 1 s to 3 s over three MIDI tracks: a timed pattern in an
// insert of the first track's channel follows the player's steps, each pass at its own
// time, leaves through the channel in the track's channel and through a send on the send's;
// the other two tracks play their notes through "No Effect" inserts.
TEST_F(MidiPlayerTest, ATimedPatternInsertPlaysEachPassOfTheCycleBesideTwoPlainTracks)
{
    playTimedPatternBesideTwoPlainTracks();
}

// The same, with the player's steps on another thread than the one that set up the effects.
TEST_F(MidiPlayerTest, ATimedPatternInsertPlaysTheSameWhenThePlayersStepsRunOnTheirOwnThread)
{
    onTimerThread = true;
    playTimedPatternBesideTwoPlainTracks();
}

void MidiPlayerTest::playTimedPatternBesideTwoPlainTracks()
{
    std::vector<Ear*> outputs;
    std::vector<PMidiChannel*> channels;
    for (int32_t t = 0; t < 3; ++t) {
        Ear* before = nullptr;
        MMidiTrackEvent* track = addTrack(before);
        // The tracks get channels 3, 4 and 5, which appear as 0x93, 0x94 and 0x95 in the checks
        // below.
        track->getMidiTrack()->setMidiChannel(3 + t);
        PMidiChannel* channel = track->getMidiTrack()->getChannel();
        ASSERT_NE(channel, nullptr);
        // A channel whose track the player holds may be running already, so it is started only
        // when it is not.
        if (!channel->isRunning())
            channel->startEffects();
        auto* after = new Ear;
        // This ear sits behind the inserts and hears what the pattern adds. The one named before
        // sits ahead of them.
        channel->getOutputPort()->connect(after);
        ears.push_back(after);
        outputs.push_back(after);
        channels.push_back(channel);
        // The first track gets no part, so whatever it sounds comes from the pattern in its
        // insert. The others get one note each: 1.0 + 0.5 = 1.5 s with key 60, and 1.0 + 1.25 =
        // 2.25 s with key 64.
        if (t > 0)
            addNote(addPart(track, 1.0, 2.0), t == 1 ? 0.5 : 1.25, 0.1, t == 1 ? 60 : 64);
    }
    channels[0]->replaceInsert(new PTestEffect, 1);
    channels[0]->getInsertOnValue(1).changeValue(1);
    auto* sent = new Ear;
    ears.push_back(sent);
    channels[0]->getSend(0)->getEffectOutput()->connect(sent);
    channels[0]->getSendOnValue(0).changeValue(1);
    // The send has a channel of its own, 9, so the same pattern leaves here as 0x99 while the
    // channel itself sends 0x93.
    channels[0]->getSendChannelValue(0).setValue(9);
    gTransport().setLocators(seconds(1.0), seconds(3.0));
    gTransport().setCycleOn(true);
    startAt(1.0);
    // Two passes of 2 s and a little more, so both are complete whatever the last window covered.
    run(4.5);
    struct Note {
        double time;
        uint8_t key;
        double length;
    };
    // A pass from 960 to 2880 ticks: kick every quarter, snare every half, hat every eighth.
    const Note pass[] = {{1.0, 36, 0.5},  {1.0, 38, 1.0},  {1.0, 42, 0.25},  {1.25, 42, 0.25}, {1.5, 36, 0.5},
                         {1.5, 42, 0.25}, {1.75, 42, 0.25}, {2.0, 36, 0.5},  {2.0, 38, 1.0},   {2.0, 42, 0.25},
                         {2.25, 42, 0.25}, {2.5, 36, 0.5}, {2.5, 42, 0.25},  {2.75, 42, 0.25}};
    constexpr size_t kPass = sizeof pass / sizeof pass[0];
    for (const auto& [ear, status] : {std::pair<Ear*, uint8_t>{outputs[0], 0x93}, {sent, 0x99}}) {
        SCOPED_TRACE(int(status));
        const std::vector<Heard> heard = ear->only(0x90);
        // The look-ahead may already have brought notes of a third pass, so the count is a lower
        // bound and the comparison stops after two passes of 14 notes.
        ASSERT_GE(heard.size(), 2 * kPass);
        for (size_t i = 0; i < 2 * kPass; ++i) {
            SCOPED_TRACE(i);
            const Note& expected = pass[i % kPass];
            // The pass number is i / 14 and each pass adds 2 s. Entry 14 is therefore the first
            // kick again, at 1.0 + 2.0 = 3.0 s. Events of equal time must also come in the table's
            // order.
            EXPECT_NEAR(heard[i].time, expected.time + 2.0 * double(i / kPass), 1e-9);
            EXPECT_EQ(heard[i].status, status);
            EXPECT_EQ(heard[i].data1, expected.key);
            EXPECT_NEAR(heard[i].length, expected.length, 1e-9);
        }
    }
    // The plain tracks: their note in each pass, in their own channel.
    struct Plain {
        size_t track;
        uint8_t status;
        uint8_t key;
        double first;
    };
    for (const Plain p : {Plain{1, 0x94, 60, 1.5}, Plain{2, 0x95, 64, 2.25}}) {
        SCOPED_TRACE(p.track);
        const std::vector<Heard> heard = outputs[p.track]->only(0x90);
        ASSERT_GE(heard.size(), 2u);
        for (size_t i = 0; i < 2; ++i) {
            // The first plain track is expected at 1.5 and 3.5 s, the second at 2.25 and 4.25 s.
            EXPECT_NEAR(heard[i].time, p.first + 2.0 * double(i), 1e-9);
            EXPECT_EQ(heard[i].status, p.status);
            EXPECT_EQ(heard[i].data1, p.key);
        }
    }
    // The pattern goes while the transport still knows it.
    gTransport().stop();
    gTransport().tick();
    // Replaces the pattern in slot 1 by the effect that does nothing. This happens before
    // TearDown, while the channel, the player and the transport are all in place.
    ASSERT_TRUE(channels[0]->setEffect(true, 1, PMidiEffectBase::kNoEffect));
}

// Three tracks whose parts hold notes among score texts and chord symbols: the player, its
// steps on a thread of their own, sends the notes and nothing of the score marks.
TEST_F(MidiPlayerTest, ScoreEventsAmongNotesAreNeverSent)
{
    onTimerThread = true;
    for (int32_t t = 0; t < 3; ++t) {
        Ear* ear = nullptr;
        MMidiTrackEvent* track = addTrack(ear);
        track->getMidiTrack()->setMidiChannel(t);
        MMidiPartEvent* part = addPart(track, 1.0, 2.0);
        // Four marks at 0, 0.25, 0.5 and 0.75 s, chord symbols and texts in turn, each followed by
        // a note 0.1 s later. No mark shares its time with a note, so a mark that was sent would
        // stand out.
        for (int32_t n = 0; n < 4; ++n) {
            auto* mark = new MScoreEvent();
            mark->setKind(n % 2 ? MScoreEvent::kText : MScoreEvent::kChordSymbol);
            addEvent(part, mark, 0.25 * n);
            addNote(part, 0.25 * n + 0.1, 0.1, 60 + t);
        }
    }
    startAt(1.0);
    run(2.5);
    for (size_t t = 0; t < ears.size(); ++t) {
        SCOPED_TRACE(t);
        const std::vector<Heard> notes = ears[t]->only(0x90);
        // An exact count: the 2.5 s run goes beyond the end of the part, so no note can still be
        // waiting.
        ASSERT_EQ(notes.size(), 4u);
        for (size_t n = 0; n < notes.size(); ++n) {
            EXPECT_NEAR(notes[n].time, 1.0 + 0.25 * double(n) + 0.1, 1e-9);
            EXPECT_EQ(notes[n].data1, 60 + t);
        }
        // Nothing but the notes (and their note-offs, if the port sends them apart).
        for (const Heard& h : ears[t]->heard)
            EXPECT_TRUE((h.status & 0xF0) == 0x90 || (h.status & 0xF0) == 0x80) << int(h.status);
    }
}

// The channel is stored with the track: what the user changes in its slots, bypasses, send
// channels, volume and pan makes the project ask to be saved; opening a slot's editor and an effect's switch
// event do not.
TEST_F(MidiPlayerTest, ChannelEditsMarkTheProjectModifiedAndEditorsAndSwitchEventsDoNot)
{
    // One user action and whether it must mark the song as modified. The text names the case in a
    // failure message.
    struct Case {
        const char* what;
        std::function<void(PMidiChannel&)> edit;
        bool marks;
    };
    const Case cases[] = {
        {"insert chosen", [](PMidiChannel& c) { c.getInsertTypeValue(2).setString(PMidiEffectBase::kNoEffect); }, true},
        {"send chosen", [](PMidiChannel& c) { c.getSendTypeValue(3).setString(PMidiEffectBase::kNoEffect); }, true},
        {"insert on", [](PMidiChannel& c) { c.getInsertOnValue(1).changeValue(1); }, true},
        {"send on", [](PMidiChannel& c) { c.getSendOnValue(0).changeValue(1); }, true},
        {"send pre", [](PMidiChannel& c) { c.getSendPreValue(1).changeValue(1); }, true},
        {"inserts bypassed", [](PMidiChannel& c) { c.getInsertsBypassValue().changeValue(1); }, true},
        {"sends bypassed", [](PMidiChannel& c) { c.getSendsBypassValue().changeValue(1); }, true},
        {"track parameters bypassed", [](PMidiChannel& c) { c.getTrackParamsBypassValue().changeValue(1); }, true},
        {"edit switch", [](PMidiChannel& c) { c.getInsertEditValue(1).changeValue(1); }, false},
        {"volume", [](PMidiChannel& c) { c.getVolumeValue().changeValue(90); }, true},
        {"pan", [](PMidiChannel& c) { c.getPanValue().changeValue(10); }, true},
        {"send channel", [](PMidiChannel& c) { c.getSendChannelValue(2).setString("10"); }, true},
        {"an effect's switch event", [](PMidiChannel& c) { c.setSlotSwitch(true, 1, true); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a song of its own, because the modified state of one edit would hide the
        // effect of the next. It stays apart from the fixture's project and is released at the end
        // of the round.
        auto* song = new MRoot(nullptr, "Song");
        MMidiTrackEvent* track = MMidiTrackEvent::create(song);
        song->getNode()->addEvent(track);
        PMidiChannel* channel = track->getMidiTrack()->getChannel();
        ASSERT_NE(channel, nullptr);
        // Creating the track and adding it must leave the song unmodified; otherwise the check
        // after the edit would say nothing.
        ASSERT_FALSE(song->isModified());
        c.edit(*channel);
        EXPECT_EQ(song->isModified(), c.marks);
        song->release();
    }
}

// ---- The collector

class MidiCollectorTest : public MidiPlayerTest {
protected:
    // One collected event as time and text. The generated comparison lets a test state the whole
    // queue as one list.
    struct Entry {
        double time;
        std::string what;
        bool operator==(const Entry&) const = default;
    };
    std::vector<Entry> collected(MMidiCollector& collector)
    {
        std::vector<Entry> out;
        char text[64];
        for (PEvent* e = collector.getQueue().getFirstEvent(); e; e = e->getNextEvent()) {
            // Meta events are told from channel messages by type and written as type, count, value
            // and data length. Other MIDI events are written as status and data bytes, with a plus
            // sign when they carry kFollowedFlag.
            if (auto* meta = dynamic_cast<PSmfEvent*>(e)) {
                std::snprintf(text, sizeof text, "meta%02X/%d/%d/%d", meta->getType(), meta->getCount(),
                              meta->getValue(), meta->getDataLength());
            } else if (auto* midi = dynamic_cast<PMidiEvent*>(e)) {
                std::snprintf(text, sizeof text, "%02X %d %d%s", midi->getRawStatus(), midi->getData1(),
                              midi->getData2(), e->hasFlag(PEvent::kFollowedFlag) ? " +" : "");
            }
            // Times are rounded to whole milliseconds, so the exact comparison in Entry does not
            // trip over rounding errors: 2.49995 becomes 2.5.
            out.push_back({std::round(e->getTime() * 1000.0) / 1000.0, text});
        }
        return out;
    }
};

TEST_F(MidiCollectorTest, NotesComeWithTheirEndsAndMetaEventsKeepTheirBytes)
{
    Ear* ear = nullptr;
    MMidiTrackEvent* track = addTrack(ear);
    track->getMidiTrack()->setMidiChannel(2);
    MMidiPartEvent* part = addPart(track, 1.0, 4.0);
    // The note sounds from 1.5 to 2.5 s on channel 2. The collector turns it into two entries, and
    // the end is a note-on with velocity 0, 0x92 60 0, not a 0x80.
    addNote(part, 0.5, 1.0, 60);
    const uint8_t key[] = {0xFD, 0x01}; // three flats, minor
    addEvent(part, new MSmfEvent(0x59, key, 2, 0), 1.0);
    // The last argument is 9 here, yet the collected entry shows the value 0. The two bytes of the
    // text are kept.
    addEvent(part, new MSmfEvent(0x05, reinterpret_cast<const uint8_t*>("la"), 2, 9), 1.5);
    // The three bytes form 0x07A120, or 500000 microseconds per quarter note in the Standard MIDI
    // File format: 120 beats per minute, the tempo these tests run at.
    const uint8_t tempo[] = {0x07, 0xA1, 0x20};
    addEvent(part, new MSmfEvent(0x51, tempo, 3, 0), 3.0);
    MMidiCollector collector;
    // A start and length of 0 stand for the open range, so everything in the root is gathered.
    ASSERT_TRUE(collector.collect(MContext(root), root, 0.0, 0.0));
    EXPECT_EQ(collected(collector), (std::vector<Entry>{{1.5, "92 60 100 +"},
                                                          {2.0, "meta59/2/0/2"},
                                                          {2.5, "92 60 0 +"},
                                                          {2.5, "meta05/2/0/2"},
                                                          {4.0, "meta51/3/0/3"}}))
        << "one entry per meta event, its bytes kept; a text's value is 0";
    // The list comparison above has fixed the order, so the second event is known to be the key
    // signature and the cast needs no check.
    auto* key0 = static_cast<PSmfEvent*>(collector.getQueue().getFirstEvent()->getNextEvent());
    EXPECT_EQ(key0->getData()[0], 0xFD);
    EXPECT_EQ(key0->getLength(), 0.0);
    collector.clear();
    EXPECT_EQ(collector.getQueue().getCount(), 0);
}

TEST_F(MidiCollectorTest, OpenRangesReachBeforeTimeZeroAndBoundsAreExact)
{
    Ear* ear = nullptr;
    MMidiTrackEvent* track = addTrack(ear);
    // The part begins at -2 s, which puts its notes at -1.5, -1.0 and 1.0 s. The open range has to
    // include the two before zero.
    MMidiPartEvent* part = addPart(track, -2.0, 6.0);
    for (double at : {0.5, 1.0, 3.0})
        addNote(part, at, 0.25, int32_t(at * 10));
    MMidiCollector all;
    ASSERT_TRUE(all.collect(MContext(root), root, 0.0, 0.0));
    ASSERT_EQ(all.getQueue().getCount(), 6);
    EXPECT_NEAR(all.getQueue().getFirstEvent()->getTime(), -1.5, 1e-9);
    // A start on the range's start is out, one on its end in.
    struct Case {
        double from;
        double length;
        int32_t notes;
    } cases[] = {{-1.5, 2.0, 1}, {-1.5 - 1e-6, 2.0, 2}, {-1.5 + 1e-6, 2.0, 1},
                 {-1.0, 2.0, 1}, {-1.0, 2.0 - 1e-6, 0}, {-1.0, 2.0 + 1e-6, 1}};
    // The range is open at its start and closed at its end. From -1.0 for 2.0 s, the note at -1.0
    // is out and the one at 1.0 is in, which gives 1; a range shorter by a millionth of a second
    // loses that one too and gives 0.
    for (const Case& c : cases) {
        MMidiCollector range;
        ASSERT_TRUE(range.collect(MContext(root), root, c.from, c.length));
        // Each note counts twice, for its start and its end. The end comes along even when it lies
        // past the range, as for the note at 1.0 s in a range that ends there.
        EXPECT_EQ(range.getQueue().getCount(), 2 * c.notes) << c.from << " " << c.length;
    }
}

TEST_F(MidiCollectorTest, ClipRulesFollowTheTracksNoClipFlag)
{
    Ear* ear = nullptr;
    MMidiTrackEvent* track = addTrack(ear);
    // Kept so that the second half of the test can put the same flags back.
    const uint32_t flags = track->getTrackFlags();
    ASSERT_TRUE(flags & MTrackEvent::kNoClip) << "MIDI tracks keep crossing events";
    // With the flag off, events are cut at the part's borders. Note 40, from 1.5 to 2.5 s, is
    // moved to start at 2.0, and note 42, from 3.5 to 4.5 s, ends at 4.0. Note 43 ended before the
    // part and is left out.
    track->setTrackFlags(flags & ~MTrackEvent::kNoClip);
    MMidiPartEvent* part = addPart(track, 2.0, 2.0); // 2 … 4 s
    addNote(part, -0.5, 1.0, 40);   // starts 0.5 s before the part
    addNote(part, -0.00005, 0.5, 41); // within 0.0001 s of its start
    addNote(part, 1.5, 1.0, 42);    // runs 0.5 s past its end
    addNote(part, -1.0, 0.5, 43);   // over before the part starts
    MMidiCollector clipped;
    ASSERT_TRUE(clipped.collect(MContext(root), root, 0.0, 0.0));
    EXPECT_EQ(collected(clipped), (std::vector<Entry>{{2.0, "90 40 100 +"},
                                                        {2.0, "90 41 100 +"},
                                                        {2.5, "90 41 0 +"},
                                                        {2.5, "90 40 0 +"},
                                                        {3.5, "90 42 100"},
                                                        {4.0, "90 42 0"}}));
    // With the flag on, nothing is cut. A note that starts clearly before the part is dropped
    // whole, so 40 disappears; 41 is near enough to the border to stay, and 42 rings on to 4.5 s
    // past the part's end.
    track->setTrackFlags(flags);
    MMidiCollector kept;
    ASSERT_TRUE(kept.collect(MContext(root), root, 0.0, 0.0));
    EXPECT_EQ(collected(kept), (std::vector<Entry>{{2.0, "90 41 100 +"},
                                                     {2.5, "90 41 0 +"},
                                                     {3.5, "90 42 100"},
                                                     {4.5, "90 42 0"}}));
}

// ---- Recording

// The transport device as recording asks it: record switches a test sets (0 to begin
// with), nothing else.
class RecordSwitches final : public MTransportDeviceHook {
public:
    void setMaxTime(const TTime&) override {}
    void setMarkerDevice(PMarkerDevice*) override {}
    bool locate(const TTime&) override { return true; }
    TTime getPositionTime() override { return TTime(gSecondsDomain, 0.0); }
    void setMetronomeOn(CmObject*) override {}
    bool isPrePostRollOn() override { return false; }
    TTime getPrerollTime() override { return TTime(gSecondsDomain, 0.0); }
    TTime getPostrollTime() override { return TTime(gSecondsDomain, 0.0); }
    // Read from the public field at each call, so a test can change the mode between two takes.
    int32_t getRecordMode() override { return recordMode; }
    int32_t getCycleRecordMode() override { return cycleRecordMode; }
    int32_t recordMode = 0;
    int32_t cycleRecordMode = 0;
};

class MidiRecordTest : public MidiPlayerTest {
protected:
    void SetUp() override
    {
        // The base comes first: the track made further down needs its player and root.
        MidiPlayerTest::SetUp();
        MMidiRecorder::install();
        // The previous hook is remembered because modes is a member of the fixture and dies with
        // it. TearDown must put the old pointer back before that.
        previousDevice = MModelServices::instance().transportDevice;
        MModelServices::instance().transportDevice = &modes;
        // Without this a take could begin at a bar line instead of at the time handed to punchIn,
        // and the expected times below would not hold.
        PMidiSetup::get().setState(PMidiSetup::kSnapRecordToBars, false);
        track = addTrack(ear);
        midi = track->getMidiTrack();
    }
    void TearDown() override
    {
        // Recording is switched off while the recorder and the transport hook are still installed.
        if (midi->isRecordEnabled())
            midi->setRecordEnable(false);
        MMidiRecorder::setCountInSource(nullptr);
        MModelServices::instance().transportDevice = previousDevice;
        MMidiTrack::setRecorder(nullptr);
        // The undo steps recorded by the takes go before the base fixture releases the root they
        // belong to.
        root->getActionProcessor()->clear();
        MidiPlayerTest::TearDown();
    }
    // A live input event stamped with a transport play time.
    void input(uint8_t status, uint8_t data1, uint8_t data2, double time)
    {
        auto* event = new PMidiEvent(status, data1, data2);
        event->setTime(time);
        // Marks the stamp as transport play time. The tests can therefore place a note anywhere,
        // even before the present position, without running the clock.
        event->setFlag(MMidiTrack::kPlayTimeFlag, true);
        // Goes straight to the record side, past receiveInput with its filters and queue. The
        // filter test uses receiveInput instead.
        midi->processRecordInput(event);
        event->release();
    }
    // Lists the track's parts in the node's order, including one that is still being recorded
    // into.
    std::vector<MMidiPartEvent*> parts() const
    {
        std::vector<MMidiPartEvent*> found;
        for (int32_t i = 0; i < track->getNode()->getEventCount(); ++i)
            if (auto* part = dynamic_cast<MMidiPartEvent*>(track->getNode()->getEvent(i)))
                found.push_back(part);
        return found;
    }
    // "pitch@start" of the part's notes in global seconds, with "+length" when asked.
    std::vector<std::string> notesOf(MMidiPartEvent* part, bool lengths = false) const
    {
        // Going through nested contexts gives global times, so the result does not depend on where
        // the part begins. A recording that moves the part's start leaves the text of its other
        // notes unchanged.
        MPlayContext trackContext(MContext(root), track);
        MPlayContext partContext(trackContext, part);
        std::vector<std::string> out;
        char text[48];
        for (int32_t i = 0; i < part->getNode()->getEventCount(); ++i)
            if (auto* note = dynamic_cast<MMidiNote*>(part->getNode()->getEvent(i))) {
                const double start = partContext.eventStartToGlobal(note);
                if (lengths)
                    std::snprintf(text, sizeof text, "%d@%.3f+%.3f", note->getKey(), start,
                                  partContext.eventEndToGlobal(note) - start);
                else
                    std::snprintf(text, sizeof text, "%d@%.3f", note->getKey(), start);
                out.push_back(text);
            }
        return out;
    }
    // The new locators and the cycle switch are followed by a locate or startAt in the tests,
    // whose tick lets the transport act on them.
    void cycle(double left, double right)
    {
        gTransport().setLocators(seconds(left), seconds(right));
        gTransport().setCycleOn(true);
    }

    RecordSwitches modes;
    MTransportDeviceHook* previousDevice = nullptr;
    Ear* ear = nullptr;
    MMidiTrackEvent* track = nullptr;
    MMidiTrack* midi = nullptr;
};

TEST_F(MidiRecordTest, InputFiltersDropControllersAndChannelsAlwaysAndKindsOnlyDuringATake)
{
    PMidiFilterSetup& filters = PMidiSetup::get().getFilters();
    // Adds controller 7 to the ones dropped. Controller 123 is not set here and is blocked all the
    // same, by the filter's default.
    filters.getControllers().set(7);
    filters.setChannelFiltered(3, true);
    // Two answers per event, because kinds of events are filtered only while a take runs.
    // Controllers and channels are filtered at any time, so their two columns agree.
    struct Case {
        uint8_t status;
        uint8_t data1;
        bool idle;   // passes with no take running
        bool taking; // passes during a take
    } cases[] = {
        {0xB0, 10, true, true},   {0xB0, 7, false, false}, {0xB0, 123, false, false}, // the default one
        {0x93, 60, false, false}, {0x92, 60, true, true},  {0x94, 60, true, true},
        {0xF0, 0, true, false}, // sysex: a record kind the default filter blocks
    };
    locate(1.0);
    midi->setRecordEnable(true);
    for (bool taking : {false, true}) {
        if (taking) {
            ASSERT_EQ(midi->punchIn(1.0), 1);
        }
        for (const Case& c : cases) {
            PMidiEvent* event = c.status == 0xF0 ? new PSysexEvent(std::vector<uint8_t>{0xF0, 0x7E, 0xF7}.data(), 3)
                                                 : new PMidiEvent(c.status, c.data1, 64);
            // The difference in the queue's length tells whether receiveInput let the event
            // through; the queue is not emptied until the round is over.
            const int32_t before = midi->getInputQueueCount();
            midi->receiveInput(event);
            EXPECT_EQ(midi->getInputQueueCount() - before, (taking ? c.taking : c.idle) ? 1 : 0)
                << std::hex << int(c.status) << " " << std::dec << int(c.data1) << (taking ? " taking" : " idle");
            event->release();
        }
        midi->drainInputQueue();
    }
    // Ends the take that the second round left running.
    midi->punchOut(2.0);
}

TEST_F(MidiRecordTest, PositionsFoldIntoTheCycle)
{
    cycle(4.0, 8.0);
    locate(5.0);
    struct Case {
        double position;
        int32_t passes;
        double folded;
    } cases[] = {{3.0, 0, 3.0}, {4.0, 0, 4.0}, {7.99, 0, 7.99}, {8.0, 1, 4.0}, {8.01, 1, 4.01}, {13.5, 2, 5.5}};
    // The right locator belongs to the next pass: 8.0 folds to 4.0 with one pass counted. 13.5
    // loses two lengths of 4 s and gives 5.5. A position before the left locator, like 3.0, stays
    // as it is.
    for (const Case& c : cases) {
        // Starts from an impossible value, so the test sees that the count is written even when it
        // is 0.
        int32_t passes = -1;
        EXPECT_NEAR(MMidiRecorder::foldIntoCycle(c.position, &passes), c.folded, 1e-9) << c.position;
        EXPECT_EQ(passes, c.passes) << c.position;
    }
    gTransport().setCycleOn(false);
    locate(5.0);
    // Called without a place for the count, which is optional.
    EXPECT_EQ(MMidiRecorder::foldIntoCycle(13.5), 13.5) << "outside the cycle nothing folds";
}

TEST_F(MidiRecordTest, PunchInDuringTheThirdPassStartsThereAndASecondPunchInIsRefused)
{
    cycle(4.0, 8.0);
    startAt(0.0);
    // The first pass ends at 8 s and the second at 12 s, so play time is now in the third.
    run(13.5);
    midi->setRecordEnable(true);
    ASSERT_TRUE(midi->isRecordEnabled());
    const double now = gTransport().getPlayTimeSeconds();
    EXPECT_EQ(midi->punchIn(now), 1);
    EXPECT_TRUE(midi->isRecording());
    EXPECT_EQ(midi->getRecordState().passCount, 2);
    // Two passes of 4 s lie behind the position, hence 8 s less than the play time: about 5.5 s in
    // the song.
    EXPECT_NEAR(midi->getRecordState().position, now - 8.0, 1e-9);
    EXPECT_EQ(midi->punchIn(now), 0) << "one take at a time";
    midi->punchOut(now + 0.1);
    EXPECT_FALSE(midi->isRecording());
}

TEST_F(MidiRecordTest, AnEmptyTakeLeavesNoPartAndNoUndo)
{
    MMidiPartEvent* old = addPart(track, 0.0, 4.0);
    locate(1.0);
    midi->setRecordEnable(true);
    ASSERT_EQ(midi->punchIn(1.0), 1);
    EXPECT_TRUE(old->isMuted()) << "a Normal take silences the track's parts";
    EXPECT_EQ(ear->flushed, (std::vector<CmObject*>{midi})) << "and flushes what the track sent";
    // The take's part is added at the punch-in, before any note has come, so there are two for
    // now.
    EXPECT_EQ(parts().size(), 2u);
    midi->punchOut(2.0);
    EXPECT_FALSE(old->isMuted());
    EXPECT_EQ(parts().size(), 1u);
    EXPECT_EQ(root->getActionProcessor()->getUndoAction(), nullptr);
}

TEST_F(MidiRecordTest, TheEmptyTakesPartGoesOnTheNextIdlePass)
{
    struct Idle final : MIdleHook {
        void addIdleReceiver(CmObject* receiver) override { receivers.push_back(receiver); }
        void removeIdleReceiver(CmObject* receiver) override { std::erase(receivers, receiver); }
        std::vector<CmObject*> receivers;
    } idle;
    // Lets go of releases deferred by earlier takes while the old hook is still in place, so the
    // receivers seen below belong to this test.
    MMidiRecorder::releaseDeferred();
    MIdleHook* previous = MModelServices::instance().idle;
    MModelServices::instance().idle = &idle;
    // Puts the old hook back even when an ASSERT leaves the test early. It is declared after idle
    // and so destroyed before it, which keeps the services from pointing at a dead object.
    struct Restore {
        MIdleHook* hook;
        ~Restore() { MModelServices::instance().idle = hook; }
    } restore{previous};
    locate(1.0);
    midi->setRecordEnable(true);
    ASSERT_EQ(midi->punchIn(1.0), 1);
    MMidiPartEvent* take = midi->getRecordPart();
    // The test's own reference keeps the part alive past its removal, so that its count can still
    // be read.
    take->retain();
    const int32_t held = take->getRetainCount();
    midi->punchOut(2.0);
    EXPECT_TRUE(parts().empty());
    EXPECT_EQ(take->getRetainCount(), held - 1) << "only the node's reference waits";
    ASSERT_EQ(idle.receivers.size(), 1u) << "the deferred release";
    FMessage pass(static_cast<uint32_t>(MMidiTrack::kIdleMessage));
    // Plays the part of the program's idle loop. The receiver releases what was waiting and takes
    // itself off the list, as the next two checks show.
    idle.receivers.back()->handleMessage(&pass);
    // What is left is the reference the test took itself.
    EXPECT_EQ(take->getRetainCount(), 1);
    EXPECT_TRUE(idle.receivers.empty());
    take->release();
}

TEST_F(MidiRecordTest, ATakeIsOneRecordStepAndMergeGluesItToWhatItOverlaps)
{
    MMidiPartEvent* old = addPart(track, 0.0, 4.0);
    addNote(old, 0.5, 0.25, 40);
    // The same playing in both modes. Each round ends with an undo and an emptied history, so the
    // second starts from the same single part.
    for (int32_t mode : {MTransportDeviceHook::kNormal, MTransportDeviceHook::kMerge}) {
        modes.recordMode = mode;
        locate(1.0);
        midi->setRecordEnable(true);
        ASSERT_EQ(midi->punchIn(1.0), 1);
        EXPECT_EQ(old->isMuted(), mode == MTransportDeviceHook::kNormal) << "only Normal mutes the track's parts";
        input(0x90, 60, 100, 1.5);
        input(0x80, 60, 0, 2.0);
        // This key is not released. The punch-out at 2.75 ends the note, which gives it a length
        // of 0.5 s.
        input(0x90, 62, 90, 2.25);
        midi->recordTick(2.5);
        midi->punchOut(2.75);
        midi->setRecordEnable(false);
        EXPECT_FALSE(old->isMuted());
        std::vector<MMidiPartEvent*> now = parts();
        if (mode == MTransportDeviceHook::kNormal) {
            ASSERT_EQ(now.size(), 2u);
            // Picks the part that is not the old one, so the test does not depend on the order in
            // the node.
            MMidiPartEvent* take = now[1] == old ? now[0] : now[1];
            EXPECT_EQ(notesOf(take, true), (std::vector<std::string>{"60@1.500+0.500", "62@2.250+0.500"}))
                << "a note still held at the punch-out ends there";
            EXPECT_FALSE(take->isRecording());
        } else {
            ASSERT_EQ(now.size(), 1u) << "glued into one part";
            // The merge makes a new part and does not extend the old one. This is why the undo can
            // bring the old part back as the same object.
            EXPECT_NE(now[0], old);
            EXPECT_EQ(notesOf(now[0]), (std::vector<std::string>{"40@0.500", "60@1.500", "62@2.250"}));
        }
        GAction* undo = root->getActionProcessor()->getUndoAction();
        ASSERT_NE(undo, nullptr);
        EXPECT_STREQ(undo->getDescription().text(), "Record");
        root->getActionProcessor()->undo();
        ASSERT_EQ(parts().size(), 1u) << "one undo takes the take back";
        EXPECT_EQ(parts()[0], old);
        root->getActionProcessor()->clear();
    }
}

TEST_F(MidiRecordTest, DeleteOverlapsClearsTheTakesRangeOfOtherParts)
{
    MMidiPartEvent* old = addPart(track, 0.0, 4.0);
    addNote(old, 0.5, 0.25, 40);
    addNote(old, 1.5, 0.25, 41);
    const bool deleteOverlaps = true;
    // The source is a pointer to a local variable. It is withdrawn right after the punch-out,
    // before the variable goes and before another test could see it.
    MEventOperations::setDeleteOverlapsSource(&deleteOverlaps);
    locate(1.0);
    midi->setRecordEnable(true);
    ASSERT_EQ(midi->punchIn(1.0), 1);
    input(0x90, 60, 100, 1.25);
    input(0x80, 60, 0, 1.75);
    midi->punchOut(2.0);
    MEventOperations::setDeleteOverlapsSource(nullptr);
    MPlayContext trackContext(MContext(root), track);
    std::vector<MMidiPartEvent*> now = parts();
    ASSERT_GE(now.size(), 2u);
    MMidiPartEvent* take = nullptr;
    // The take is recognised by its first note, because cutting the old part may have left one
    // piece or several.
    for (MMidiPartEvent* part : now)
        if (!notesOf(part).empty() && notesOf(part)[0] == "60@1.250")
            take = part;
    ASSERT_NE(take, nullptr);
    for (MMidiPartEvent* part : now) {
        if (part != take) {
            // Pieces may touch the take's borders, so the test allows a millisecond before it
            // calls this an overlap.
            EXPECT_FALSE(trackContext.eventsOverlap(part, take, 0.001)) << "nothing else sounds under the take";
        }
    }
    root->getActionProcessor()->undo();
    ASSERT_EQ(parts().size(), 1u);
    // One undo reverses both the recording and the cut: note 41, which lay inside the take's
    // range, is back as well.
    EXPECT_EQ(notesOf(parts()[0]), (std::vector<std::string>{"40@0.500", "41@1.500"}));
}

TEST_F(MidiRecordTest, NotesHeldBeforeThePunchInAreTakenOverWithinTheCatchRange)
{
    PMidiSetup::get().setOption(PMidiSetup::kTagRecordCatchRange, 200);
    locate(10.0);
    midi->setRecordEnable(true);
    ASSERT_FALSE(midi->isRecording());
    input(0x90, 60, 100, 9.7);   // 300 ms early
    input(0x90, 61, 100, 9.8);   // exactly the catch range
    input(0x90, 62, 100, 9.9);   // 100 ms early
    input(0x90, 63, 100, 9.79);  // just outside
    input(0x90, 64, 100, 9.85);
    input(0x80, 64, 0, 9.95);    // released again before the take
    // Keys still down are remembered however early they came, so 60, 61, 62 and 63 are in the
    // list. 64 was released and has left it.
    EXPECT_EQ(midi->getRecordState().heldNotes.size(), 4u);
    ASSERT_EQ(midi->punchIn(10.0), 1);
    // The punch-in empties the list. Notes outside the catch range are dropped there, not kept for
    // a later take.
    EXPECT_TRUE(midi->getRecordState().heldNotes.empty());
    // 61 and 62, at 200 and 100 ms before the start, have become notes of the take that still wait
    // for their note-offs. 63 was 210 ms early and is out.
    EXPECT_EQ(midi->getRecordState().pendingNotes.size(), 2u);
    MMidiPartEvent* take = midi->getRecordPart();
    EXPECT_EQ(notesOf(take), (std::vector<std::string>{"61@10.000", "62@10.000"}));
    input(0x80, 61, 0, 10.5);
    input(0x80, 62, 0, 10.5);
    midi->punchOut(11.0);
    EXPECT_EQ(parts().size(), 1u);
}

TEST_F(MidiRecordTest, CountInNotesJustBeforeTheRecordStartAreCaughtOnIt)
{
    // Static, so that the lambda below can use it without capturing anything.
    static constexpr double kRecordStart = 8.0;
    // Stands in for a running count-in and reports that recording starts at 8.0 s. It stays
    // installed until TearDown removes it.
    MMidiRecorder::setCountInSource([](double& reference, double& clock, double& start) {
        reference = 6.0;
        clock = 106.0;
        start = kRecordStart;
        return true;
    });
    PMidiSetup::get().setOption(PMidiSetup::kTagRecordCatchRange, 100);
    locate(6.0);
    midi->setRecordEnable(true);
    // 50 ms early and within the catch range of 100, so the note is moved to 8.0. No punchIn is
    // called: the note itself begins the take.
    input(0x90, 60, 100, 7.95); // starts the take, into an empty part: caught
    ASSERT_TRUE(midi->isRecording());
    ASSERT_NE(midi->getRecordCleanup(), nullptr);
    EXPECT_TRUE(midi->getRecordCleanup()->isCaught());
    input(0x90, 64, 100, 7.96); // the same chord: caught as well
    input(0x90, 67, 100, 7.85); // 150 ms early: keeps its time
    input(0x90, 72, 100, 8.25);
    EXPECT_EQ(notesOf(midi->getRecordPart()),
              (std::vector<std::string>{"67@7.850", "60@8.000", "64@8.000", "72@8.250"}));
    // The transport never started: the take leaves nothing.
    midi->punchOut(8.5);
    EXPECT_TRUE(parts().empty());
    EXPECT_EQ(midi->getRecordCleanup(), nullptr);
}

TEST_F(MidiRecordTest, OverwriteReplacesThePreviousPassFromTheFirstNewNote)
{
    modes.cycleRecordMode = MTransportDeviceHook::kOverwrite;
    // The second pass begins at 2.0 s, so a play time of 3.0 falls on 1.0 in the cycle.
    cycle(0.0, 2.0); // one 4/4 bar; beat 3 is at 1.0 s
    locate(0.0);
    midi->setRecordEnable(true);
    ASSERT_EQ(midi->punchIn(0.0), 1);
    struct Played {
        int32_t pitch;
        double start;
        double length;
    } firstPass[] = {
        {40, 0.0, 0.4},  // before beat 3: stays
        {41, 0.7, 0.5},  // covers beat 3, mostly before it: stays
        {42, 0.9, 0.4},  // covers beat 3, mostly after it: goes
        {43, 1.5, 0.2},  // after beat 3: goes
    };
    // The test decides at beat 3, or 1.0 s. Note 41 has 0.3 s before it and 0.2 s after it and is
    // kept; note 42 has 0.1 s before it and 0.3 s after it and is replaced.
    for (const Played& p : firstPass) {
        input(0x90, uint8_t(p.pitch), 100, p.start);
        input(0x80, uint8_t(p.pitch), 0, p.start + p.length);
    }
    midi->recordTick(1.9);
    // Crossing the right locator only announces a new pass. The notes of the pass before stay
    // until the first new note shows where the replacement begins.
    midi->recordTick(2.1); // the second pass
    EXPECT_EQ(midi->getRecordState().cycleState, MMidiRecordState::kNewPass);
    // Folds to 1.0 s and sets off the replacement from there on.
    input(0x90, 50, 100, 3.0);
    input(0x80, 50, 0, 3.2);
    EXPECT_EQ(notesOf(midi->getRecordPart()), (std::vector<std::string>{"40@0.000", "41@0.700", "50@1.000"}));
    midi->punchOut(3.5);
}

TEST_F(MidiRecordTest, AutoQuantizeMovesNotesToTheGridAndKeepsWhereTheyWerePlayed)
{
    PMidiSetup::get().setState(PMidiSetup::kAutoQuantize, true); // a sixteenth grid by default
    const double tick = 1.0 / kTicksPerSecond;
    locate(0.0);
    midi->setRecordEnable(true);
    ASSERT_EQ(midi->punchIn(0.0), 1);
    // A sixteenth is 120 ticks or 0.125 s, and 1.0 s is tick 960, a grid line. The note at tick
    // 970 moves back to it and its note-off at 1.25 s gives it a length of 0.25.
    input(0x90, 60, 100, 1.0 + 10 * tick); // 10 ticks after a grid line
    input(0x80, 60, 0, 1.25);
    // Tick 1060 lies between the lines at 960 and 1080 and goes to 1080, which is 1.125 s. The
    // note-off at tick 1070 would now come before the start, so the note gets one grid step, 0.125
    // s.
    input(0x90, 62, 100, 1.0 + 100 * tick); // nearest line: 120 ticks on
    input(0x80, 62, 0, 1.0 + 110 * tick);   // before that line
    MMidiPartEvent* take = midi->getRecordPart();
    EXPECT_EQ(notesOf(take, true), (std::vector<std::string>{"60@1.000+0.250", "62@1.125+0.125"}))
        << "the early note-off leaves one grid step";
    auto* first = static_cast<MMidiNote*>(take->getNode()->getEvent(0));
    // The distance is positive for a note played late, so the start plus the offset gives back the
    // time it was played.
    EXPECT_NEAR(first->getInitialStartOffset(), 10.0, 1e-6) << "ticks from the grid line to where it was played";
    midi->punchOut(2.0);
}

TEST_F(MidiRecordTest, OverwriteMovesANoteHeldAcrossTheWrapAndDropsThePreviousPass)
{
    modes.cycleRecordMode = MTransportDeviceHook::kOverwrite;
    PMidiSetup::get().setOption(PMidiSetup::kTagRecordCatchRange, 50);
    cycle(0.0, 2.0);
    locate(0.0);
    midi->setRecordEnable(true);
    ASSERT_EQ(midi->punchIn(0.0), 1);
    input(0x90, 40, 100, 0.5);
    input(0x80, 40, 0, 0.75);
    // Within the catch range of 50 ms before the wrap, so the note is meant for the next pass. It
    // moves to the cycle's start, and it is also the first new note there, so note 40 of the old
    // pass goes.
    input(0x90, 60, 100, 1.98); // 20 ms before the right locator, still down at the wrap
    midi->recordTick(1.99);
    midi->recordTick(2.1);
    EXPECT_EQ(midi->getRecordState().cycleState, MMidiRecordState::kNoPass) << "the replacement ran";
    // The key is still down, and at 2.1 s the note has reached 0.1 s into the new pass.
    EXPECT_EQ(notesOf(midi->getRecordPart(), true), (std::vector<std::string>{"60@0.000+0.100"}));
    midi->punchOut(2.5);
}

TEST_F(MidiRecordTest, ANewPartTakesANoteFromBeforeItsStartAtItsStart)
{
    locate(1.0);
    midi->setRecordEnable(true);
    ASSERT_EQ(midi->punchIn(1.0), 1);
    // A tenth of a second before the take's part. The note is put on the part's start and its end
    // stays at 1.5 s, so the length counts from 1.0.
    input(0x90, 60, 100, 0.9);
    input(0x80, 60, 0, 1.5);
    EXPECT_EQ(notesOf(midi->getRecordPart(), true), (std::vector<std::string>{"60@1.000+0.500"}));
    midi->punchOut(2.0);
}

TEST_F(MidiRecordTest, ANoteOffBeforeItsStartSpansTheCycleWrap)
{
    cycle(0.0, 2.0);
    locate(0.0);
    PMidiSetup::get().setOption(PMidiSetup::kTagRecordCatchRange, 50);
    midi->setRecordEnable(true);
    ASSERT_EQ(midi->punchIn(0.0), 1);
    input(0x90, 60, 100, 1.98); // 20 ms before the right locator
    input(0x90, 62, 100, 1.5);
    // The note was caught for the next pass and now starts at 0.0, so its note-off at 0.3 gives an
    // ordinary length of 0.3 s.
    input(0x80, 60, 0, 2.3);    // in the next pass, at 0.3
    // Here the start stays at 1.5 and the end folds to 0.2, ahead of it. One cycle length is
    // added: 0.2 + 2.0 - 1.5 = 0.7 s.
    input(0x80, 62, 0, 2.2);    // at 0.2: the note spans the wrap
    EXPECT_EQ(notesOf(midi->getRecordPart(), true),
              (std::vector<std::string>{"60@0.000+0.300", "62@1.500+0.700"}));
    midi->punchOut(2.5);
}

TEST_F(MidiRecordTest, RecordingIntoATargetIsOneRecordInEditorStep)
{
    MMidiPartEvent* target = addPart(track, 2.0, 2.0);
    addNote(target, 0.5, 0.5, 40);
    PMidiSetup::get().setOption(PMidiSetup::kTagRecordCatchRange, 100);
    locate(1.0);
    midi->setRecordTarget(target, true);
    ASSERT_TRUE(midi->isRecordEnabled()) << "a target enables recording";
    ASSERT_EQ(midi->punchIn(1.0), 1);
    EXPECT_EQ(midi->getRecordPart(), target);
    EXPECT_TRUE(root->getActionProcessor()->isLocked()) << "no undo during the take";
    EXPECT_FALSE(target->isMuted()) << "a target's track keeps playing";
    // The target's start moves to take this note in, while note 40 keeps its global time of 2.5 s,
    // as the list after the take shows.
    input(0x90, 60, 100, 1.5); // 0.5 s before the target: it moves
    input(0x80, 60, 0, 1.75);
    input(0x90, 61, 100, 3.0);
    input(0x80, 61, 0, 3.25);
    midi->punchOut(3.5);
    EXPECT_FALSE(root->getActionProcessor()->isLocked());
    EXPECT_EQ(parts().size(), 1u) << "no new part";
    EXPECT_EQ(notesOf(target), (std::vector<std::string>{"60@1.500", "40@2.500", "61@3.000"}));
    GAction* undo = root->getActionProcessor()->getUndoAction();
    ASSERT_NE(undo, nullptr);
    EXPECT_STREQ(undo->getDescription().text(), "Record in Editor");
    root->getActionProcessor()->undo();
    EXPECT_EQ(notesOf(target), (std::vector<std::string>{"40@2.500"}));
    EXPECT_NEAR(target->getStart(), ticks(2.0), 1e-6) << "the size comes back with the undo";
    // The target is let go before TearDown, since recording was enabled through it and not by the
    // test.
    midi->setRecordTarget(target, false);
}

TEST_F(MidiRecordTest, SoloRecordInEditorsTakesRecordEnableFromTheOtherTracks)
{
    Ear* otherEar = nullptr;
    MMidiTrack* other = addTrack(otherEar)->getMidiTrack();
    other->setChannelRecordValue(true);
    other->setRecordEnable(true);
    ASSERT_TRUE(other->isRecordEnabled());
    MMidiPartEvent* target = addPart(track, 0.0, 4.0);
    // The other track's record button, watched in both rounds.
    UIntValue& otherRecord = other->getChannel()->getRecordEnableValue();
    for (bool solo : {false, true}) {
        PMidiSetup::get().setState(PMidiSetup::kSoloRecordInEditors, solo);
        midi->setRecordTarget(target, true);
        EXPECT_EQ(otherRecord.getValue(), solo ? 0 : 1) << solo;
        // The status remembers that the enable was taken away by an editor, so it can be given
        // back when the target goes. Without solo, neither the value nor the status changes.
        EXPECT_EQ(other->hasStatus(MMidiTrack::kEditorRecordTaken), solo);
        midi->setRecordTarget(target, false);
        EXPECT_EQ(otherRecord.getValue(), 1) << "given back when the target goes";
        EXPECT_FALSE(other->hasStatus(MMidiTrack::kEditorRecordTaken));
    }
    // TearDown switches off only the fixture's own track, so this one is handled here.
    other->setRecordEnable(false);
}


// ---- The merge of effect output

// An insert that moves every note up an octave, on a copy of its own.
class OctaveUp : public PMidiEffectBase {
public:
    OctaveUp() : PMidiEffectBase("Octave Up", nullptr, 1, true, false) {}
    bool processEvent(PEvent* event) override
    {
        auto* midi = dynamic_cast<PMidiEvent*>(event);
        // Whatever is not a note-on or note-off goes on as it came. Note-offs must move along with
        // their note-ons, or the raised notes would never be ended.
        if (!midi || (midi->getStatus() != 0x90 && midi->getStatus() != 0x80))
            return passOn(event);
        // The incoming event is left as it is, since others may still hold it. The copy is
        // released after it has been passed on.
        auto* copy = static_cast<PMidiEvent*>(midi->clone());
        copy->setData1(uint8_t(midi->getData1() + 12));
        const bool passed = passOn(copy);
        copy->release();
        return passed;
    }
};

// A note as it stands in a merged part, with the start in ticks from the part's beginning and not
// in global seconds. The comparison is exact.
struct Merged {
    double start; // ticks from the part's start
    int32_t key;
    int32_t channel;
    double length;
    bool operator==(const Merged&) const = default;
};

// Lets a failed comparison print the notes in readable form.
std::ostream& operator<<(std::ostream& out, const Merged& m)
{
    return out << "{" << m.start << ", " << m.key << ", " << m.channel << ", " << m.length << "}";
}

// Reads the raw note data in node order; the record fixture's function of the same name gives
// global times as text instead. A part without a node yields an empty list.
std::vector<Merged> notesOf(MMidiPartEvent* part)
{
    std::vector<Merged> found;
    MDataNode* node = part->getNode();
    for (int32_t i = 0; node && i < node->getEventCount(); ++i)
        if (auto* note = dynamic_cast<MMidiNote*>(node->getEvent(i)))
            found.push_back({note->getStart(), note->getKey(), note->getChannel(), note->getLength()});
    return found;
}

class MidiMergeTest : public MidiPlayerTest {
protected:
    // One track on channel 3 with a note at 1.5 s for 0.25 s, an octave insert in slot 1
    // and send 0 on channel 9 routed to a port of its own.
    void SetUp() override
    {
        MidiPlayerTest::SetUp();
        Ear* before = nullptr;
        track = addTrack(before);
        track->getMidiTrack()->setMidiChannel(3);
        channel = track->getMidiTrack()->getChannel();
        ASSERT_NE(channel, nullptr);
        if (!channel->isRunning())
            channel->startEffects();
        played = new Ear;
        ears.push_back(played);
        channel->getOutputPort()->connect(played);
        addNote(addPart(track, 1.0, 3.0), 0.5, 0.25, 60);
        channel->replaceInsert(new OctaveUp, 1);
        channel->getInsertOnValue(1).changeValue(1);
        sent = new Ear;
        ears.push_back(sent);
        channel->getSend(0)->getEffectOutput()->connect(sent);
        channel->getSendOnValue(0).changeValue(1);
        channel->getSendChannelValue(0).setValue(9);
        // The backend is a member of the fixture, so TearDown takes it out before the fixture is
        // destroyed.
        dialogs::setProgressBackend(&progress);
    }
    void TearDown() override
    {
        dialogs::setProgressBackend(nullptr);
        // The merged parts were never added to a track, so the fixture still holds their
        // references.
        for (MMidiPartEvent* part : parts)
            part->release();
        MidiPlayerTest::TearDown();
    }
    MMidiPartEvent* merge(bool inserts, bool sends, MidiMergeCollector** kept = nullptr,
                          MMidiTrack* excluded = nullptr)
    {
        auto* part = new MMidiPartEvent("Merged", track->getDomain());
        parts.push_back(part);
        auto* collector = new MidiMergeCollector(inserts, sends);
        EXPECT_TRUE(collector->run(part->getNode(), track->getDomain(), excluded));
        // Copied before the collector may be released, so that tests can look at the steps in
        // either case.
        steps = collector->getSteps();
        // A caller that passes a place for the collector gets its reference and must release it.
        // Without one, the collector ends here.
        if (kept)
            *kept = collector;
        else
            collector->release();
        return part;
    }

    MMidiTrackEvent* track = nullptr;
    PMidiChannel* channel = nullptr;
    Ear* played = nullptr;
    Ear* sent = nullptr;
    std::vector<MMidiPartEvent*> parts;
    std::vector<double> steps;
    dialogs::ScriptedProgress progress;
};

TEST_F(MidiMergeTest, InsertsAndSendsShapeTheMergedPartAsTheDialogSays)
{
    gTransport().setLocators(seconds(1.0), seconds(5.5));
    // 0.5 s into the range: 480 ticks; a send's note once, in its channel. The note keeps
    // its own length, though the player plays it shortened by the setup's correction.
    merge(false, false);
    // The player would shorten notes at this setting. The full 240 ticks expected below therefore
    // show that the merge takes the note's own length.
    ASSERT_LT(player->getLengthCorrection(), 0.0) << "the setup corrects lengths by default";
    const double length = 240.0;
    const Merged plain{480.0, 60, 3, length}, octave{480.0, 72, 3, length}, send{480.0, 60, 9, length},
        sendOfOctave{480.0, 72, 9, length};
    struct Case {
        bool inserts;
        bool sends;
        std::vector<Merged> notes;
    };
    // Switching on the inserts replaces the note with its octave. Switching on the sends adds a
    // second note on channel 9, and with both on the send carries the raised note too.
    for (const Case& c : {Case{false, false, {plain}}, Case{true, false, {octave}}, Case{false, true, {plain, send}},
                          Case{true, true, {octave, sendOfOctave}}}) {
        SCOPED_TRACE(std::to_string(c.inserts) + " " + std::to_string(c.sends));
        std::vector<Merged> notes = notesOf(merge(c.inserts, c.sends));
        // The notes of one case share their start, so their order in the part says nothing.
        // Sorting by channel and then by key makes the lists comparable.
        std::sort(notes.begin(), notes.end(), [](const Merged& a, const Merged& b) {
            return a.channel != b.channel ? a.channel < b.channel : a.key < b.key;
        });
        EXPECT_EQ(notes, c.notes);
    }
    // Nothing reached the ports while merging.
    EXPECT_TRUE(played->only(0x90).empty());
    EXPECT_TRUE(sent->only(0x90).empty());
}

TEST_F(MidiMergeTest, AnExcludedTracksChannelAndSendsAreNeitherMergedNorSent)
{
    // A second track on channel 5 with a note at 2.0 s, played through no effect.
    Ear* otherTrack = nullptr;
    MMidiTrackEvent* other = addTrack(otherTrack);
    other->getMidiTrack()->setMidiChannel(5);
    ASSERT_NE(other->getMidiTrack()->getChannel(), nullptr);
    if (!other->getMidiTrack()->getChannel()->isRunning())
        other->getMidiTrack()->getChannel()->startEffects();
    auto* otherPlayed = new Ear;
    ears.push_back(otherPlayed);
    other->getMidiTrack()->getChannel()->getOutputPort()->connect(otherPlayed);
    // The note at 2.0 s lies 1.0 s after the left locator, so it lands at 960 ticks.
    addNote(addPart(other, 2.0, 1.0), 0.0, 0.25, 50);
    gTransport().setLocators(seconds(1.0), seconds(5.5));
    const double length = 240.0;
    const Merged octave{480.0, 72, 3, length}, sendOfOctave{480.0, 72, 9, length}, second{960.0, 50, 5, length};
    struct Case {
        const char* name;
        MMidiTrack* excluded;
        std::vector<Merged> notes;
    };
    // Leaving out the first track removes its send's note on channel 9 as well as its own on
    // channel 3.
    for (const Case& c : {Case{"none", nullptr, {octave, second, sendOfOctave}},
                          Case{"the first", track->getMidiTrack(), {second}},
                          Case{"the second", other->getMidiTrack(), {octave, sendOfOctave}}}) {
        SCOPED_TRACE(c.name);
        MidiMergeCollector* collector = nullptr;
        std::vector<Merged> notes = notesOf(merge(true, true, &collector, c.excluded));
        std::sort(notes.begin(), notes.end(), [](const Merged& a, const Merged& b) {
            return a.channel != b.channel ? a.channel < b.channel : a.key < b.key;
        });
        EXPECT_EQ(notes, c.notes);
        // Only for the run: the collector names no track once it ends.
        EXPECT_EQ(collector->getExcludedTrack(), nullptr);
        // Asked with the channel that was left out during the run, or with null when there was
        // none; neither may count as excluded any more.
        EXPECT_FALSE(collector->excludes(c.excluded ? c.excluded->getChannel() : nullptr));
        collector->release();
    }
    // Nothing an excluded track played reached a port either.
    EXPECT_TRUE(played->only(0x90).empty());
    EXPECT_TRUE(sent->only(0x90).empty());
    EXPECT_TRUE(otherPlayed->only(0x90).empty());
}

TEST_F(MidiMergeTest, TheRunStepsASecondAtATimeAndShowsItsProgressPastTenSeconds)
{
    struct Case {
        double right;
        std::vector<double> steps;
        size_t displays;
    };
    // A range of 4.5 s takes four whole steps and one of half a second. The display appears for
    // 10.5 s but not for exactly 10 s. An empty list means that only the number and the last step
    // are checked.
    for (const Case& c : {Case{4.5, {1.0, 2.0, 3.0, 4.0, 4.5}, 0}, Case{10.0, {}, 0}, Case{10.5, {}, 1}}) {
        SCOPED_TRACE(c.right);
        // The records pile up over the cases, so each case counts those that were added since
        // here.
        const size_t before = progress.records().size();
        gTransport().setLocators(seconds(0.0), seconds(c.right));
        merge(false, false);
        if (!c.steps.empty()) {
            EXPECT_EQ(steps, c.steps);
        }
        // Part of a second takes a whole step: 10.5 gives 11.
        EXPECT_EQ(steps.size(), size_t(std::ceil(c.right)));
        EXPECT_NEAR(steps.back(), c.right, 1e-12);
        ASSERT_EQ(progress.records().size() - before, c.displays);
        if (c.displays) {
            const dialogs::ProgressRecord& shown = progress.records().back();
            EXPECT_EQ(shown.request.title, "Merging Midi");
            ASSERT_FALSE(shown.texts.empty());
            EXPECT_EQ(shown.texts.front(), "Collecting Events");
            EXPECT_TRUE(shown.ended);
        }
    }
}

TEST_F(MidiMergeTest, EveryEventIsMergedPastTheEventPoolsReserve)
{
    // The played events come from the pool's fixed reserve: a merge that held them lost
    // every event after the first few thousand.
    const int32_t count = 6 * PMidiEvent::kPoolReserveCapacity;
    MMidiPartEvent* many = addPart(track, 10.0, 70.0);
    for (int32_t i = 0; i < count; ++i)
        addNote(many, i * 0.01, 0.005, 40 + i % 40);
    gTransport().setLocators(seconds(10.0), seconds(80.0));
    const std::vector<Merged> notes = notesOf(merge(false, false));
    ASSERT_EQ(notes.size(), size_t(count));
    // The last note's key shows that the end of the row arrived, and not only the right number of
    // notes. The fixture's own note at 1.5 s lies before the left locator and does not count.
    EXPECT_EQ(notes.back().key, 40 + (count - 1) % 40);
}

TEST_F(MidiMergeTest, AnEventOfNoTimeLandsAtTheLeftLocator)
{
    MidiMergeCollector collector(false, false);
    // Set by hand, because this test feeds the collector directly and does not go through run. The
    // destination and the domain further down are set for the same reason, and before the
    // conversion that needs them.
    collector.setLeft(2.5);
    auto* now = new PMidiEvent(0xB3, 7, 100);
    now->setTime(-1.0);
    collector.collect(now);
    auto* later = new PMidiEvent(0x93, 60, 100);
    later->setTime(2.0);
    later->setLength(0.5);
    collector.collect(later);
    now->release();
    later->release();
    ASSERT_NE(collector.getFirstEvent(), nullptr);
    // The event at 2.0 s was collected second and comes first, so the list is ordered by time and
    // not by arrival. The one stamped -1 has been given 2.5, the left locator.
    EXPECT_EQ(collector.getFirstEvent()->getTime(), 2.0);
    ASSERT_NE(collector.getFirstEvent()->getNextEvent(), nullptr);
    EXPECT_EQ(collector.getFirstEvent()->getNextEvent()->getTime(), 2.5);
    // Only events with a MIDI message become events of the part.
    auto* part = new MMidiPartEvent("Merged", track->getDomain());
    parts.push_back(part);
    collector.setDestination(part->getNode());
    collector.setDomain(track->getDomain());
    auto* bare = new PEvent();
    collector.collect(bare);
    bare->release();
    // Turns what was collected into events of the part and leaves the list empty. The plain PEvent
    // is dropped on the way, so two events arrive.
    collector.convertCollected();
    EXPECT_EQ(collector.getFirstEvent(), nullptr);
    ASSERT_EQ(part->getNode()->getEventCount(), 2);
}

TEST_F(MidiMergeTest, TheTransportIsBackWhereItWasAndRunsAgainWhenItRan)
{
    gTransport().setLocators(seconds(1.0), seconds(3.0));
    locate(2.25);
    merge(false, false);
    // The transport takes the locate at its next tick, as it takes every command.
    gTransport().tick();
    EXPECT_NEAR(gTransport().getPositionSeconds(), 2.25, 1e-9);
    EXPECT_NE(gTransport().getPlayState(), TGTransport::kRunning);
    startAt(0.5);
    merge(false, false);
    // The merge asks for the restart, but the transport is not running yet. It needs a tick to
    // take the command, then the lead time and one more tick, as in startAt.
    EXPECT_NE(gTransport().getPlayState(), TGTransport::kRunning);
    gTransport().tick();
    clock.advanceSeconds(gTransport().getLeadTime() + 0.001);
    gTransport().tick();
    EXPECT_EQ(gTransport().getPlayState(), TGTransport::kRunning);
    // No merge target may stay registered after a run, or later playback would still be led to it.
    EXPECT_EQ(PMidiMergeTarget::merging(), nullptr);
}
}} // namespace
} // namespace lumetra::test
