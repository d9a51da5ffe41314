/*
 * Checks how a signature track turns ticks into bars and back, how its map reacts to edits, and
 * how it is stored and loaded. Lookups are made twice where it matters, from the published
 * snapshot and by walking the node, and the answers have to agree. Edits go through an accessor in
 * a block of its own, which ends before the results are read. The archive tests write hand-made
 * bodies under a chosen class name and version and read them back as a real track. Tracks are
 * reference counted, so a test releases what it creates or reads, often through a small owner
 * type.
 */
#include "model/MArchiveClasses.h"
#include "model/MSignatureTrackEvent.h"
#include "model/tests/TempoTestSupport.h"

#include "foundation/object/FClass.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/streams/FMemoryStream.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstring>
#include <functional>
#include <random>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using test::makeSignatureTrack;

// Takes over the caller's reference to a track and releases it at the end of the scope. It can't
// be copied, because two owners would release the same reference twice.
struct Track {
    explicit Track(MSignatureTrackEvent* made) : track(made) {}
    ~Track() { track->release(); }
    Track(const Track&) = delete;
    Track& operator=(const Track&) = delete;
    MSignatureTrackEvent* operator->() const { return track; }
    MSignatureTrackEvent* track;
};

// Lists the positions in the order of the node's event list, without sorting, so comparing the
// result also checks that the events are in order.
std::vector<int32_t> positionsOf(MSignatureTrackEvent* track)
{
    std::vector<int32_t> out;
    for (MEvent* e = track->getSignatureNode()->getEventList().firstEvent(); e; e = e->nextEvent())
        out.push_back(static_cast<MTimeSignatureEvent*>(e)->getPosition());
    return out;
}

// Returns null when the index lies past the last event. The tests use the result directly, so they
// have to ask for an event that exists.
MTimeSignatureEvent* eventAt(MSignatureTrackEvent* track, int32_t index)
{
    MEvent* e = track->getSignatureNode()->getEventList().firstEvent();
    while (e && index-- > 0)
        e = e->nextEvent();
    return static_cast<MTimeSignatureEvent*>(e);
}

// Looks the position up in the snapshot and through the node and compares the two results byte for
// byte, so a difference shows even in a field the calling test ignores. It uses EXPECT because
// ASSERT can't be used in a function that returns a value.
TBarPosition positionOf(MSignatureTrackEvent* track, int32_t ticks)
{
    TBarPosition position;
    EXPECT_TRUE(track->getBarPosition(ticks, position));
    TBarPosition walked;
    EXPECT_TRUE(track->getBarPositionThroughNode(ticks, walked));
    EXPECT_EQ(std::memcmp(&position, &walked, sizeof position), 0) << "snapshot and node differ at " << ticks;
    return position;
}

TEST(SignatureTrack, BarPositionsOfTheEdgeCases)
{
    struct Case {
        const char* what;
        std::initializer_list<test::SignatureRow> rows;
        int32_t ticks;
        // A next change of INT32_MAX means that no signature follows. Before 0 the first signature
        // also applies backwards, and the next change is 0.
        TBarPosition expected; // bar start, next change, bar, beat, tick, signature position, n, d
    };
    // Bars before 0 round down, so bar -1 runs from -1920 to -1: tick -100 is 1820 ticks into it,
    // which is beat 3 (1440) and tick 380. At INT32_MIN the bar would start at -2147485440, which
    // doesn't fit, so the bar start is held at INT32_MIN. Beat and tick still count from the true
    // start: 1792 ticks are 3 * 480 + 352.
    const Case cases[] = {
        {"4/4, 2000", {{0, 4, 4}}, 2000, {1920, INT32_MAX, 1, 0, 80, 0, 4, 4}},
        {"3/4 at 3840, 5280", {{0, 4, 4}, {3840, 3, 4}}, 5280, {5280, INT32_MAX, 3, 0, 0, 3840, 3, 4}},
        {"3/4 at 3840, before it", {{0, 4, 4}, {3840, 3, 4}}, 3839, {1920, 3840, 1, 3, 479, 0, 4, 4}},
        {"-100", {{0, 4, 4}}, -100, {-1920, 0, -1, 3, 380, 0, 4, 4}},
        {"-1920", {{0, 4, 4}}, -1920, {-1920, 0, -1, 0, 0, 0, 4, 4}},
        {"-1921", {{0, 4, 4}}, -1921, {-3840, 0, -2, 3, 479, 0, 4, 4}},
        {"6/8", {{0, 6, 8}}, 1440 + 250, {1440, INT32_MAX, 1, 1, 10, 0, 6, 8}},
        {"the last tick", {{0, 4, 4}}, INT32_MAX, {2147483520, INT32_MAX, 1118481, 0, 126, 0, 4, 4}},
        {"the first tick", {{0, 4, 4}}, INT32_MIN, {INT32_MIN, 0, -1118482, 3, 352, 0, 4, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Track track(makeSignatureTrack(c.rows));
        const TBarPosition p = positionOf(track.track, c.ticks);
        EXPECT_EQ(p.barStart, c.expected.barStart);
        EXPECT_EQ(p.nextChange, c.expected.nextChange);
        EXPECT_EQ(p.bar, c.expected.bar);
        EXPECT_EQ(p.beat, c.expected.beat);
        EXPECT_EQ(p.tick, c.expected.tick);
        EXPECT_EQ(p.signaturePosition, c.expected.signaturePosition);
        EXPECT_EQ(p.numerator, c.expected.numerator);
        EXPECT_EQ(p.denominator, c.expected.denominator);
    }
}

TEST(SignatureTrack, TicksOfBarPositions)
{
    Track plain(makeSignatureTrack({{0, 4, 4}}));
    // One bar of 1920 ticks plus 80. The next line gives -1920 + 3 * 480 + 380 = -100.
    EXPECT_EQ(plain->barToTicks(1, 0, 80), 2000);
    EXPECT_EQ(plain->barToTicks(-1, 3, 380), -100) << "negative bars count back from 0";
    Track changed(makeSignatureTrack({{0, 4, 4}, {3840, 3, 4}}));
    // The 3/4 begins at bar 2, so bar 3 starts at 3840 + 1440 = 5280. One beat of 480 and 10 ticks
    // more make 5770.
    EXPECT_EQ(changed->barToTicks(3, 1, 10), 5770);
    EXPECT_EQ(changed->barToTicks(1, 0, 0), 1920);
    EXPECT_EQ(changed->barToTicks(2, 0, 0), 3840);
    // Beyond the last representable bar, and a map without signatures.
    EXPECT_EQ(plain->barToTicks(INT32_MAX, 0, 0), INT32_MAX);
    EXPECT_EQ(plain->barToTicks(INT32_MIN, 0, 0), INT32_MIN) << "saturates";
    // Beat and tick are far beyond the bar here. The sum has to saturate and must not wrap around.
    EXPECT_EQ(plain->barToTicks(1000, INT32_MAX, INT32_MAX), INT32_MAX);
    Track empty(new MSignatureTrackEvent);
    // Without a signature there is no bar length to count with: barToTicks answers INT32_MAX, and
    // getBarPosition returns false and leaves its output as it was.
    EXPECT_EQ(empty->barToTicks(0, 0, 0), INT32_MAX);
    TBarPosition untouched;
    untouched.bar = 77;
    EXPECT_FALSE(empty->getBarPosition(0, untouched));
    EXPECT_EQ(untouched.bar, 77);
    // Bars before 0, on both sides of the change at bar 2, and far behind it.
    for (int32_t bar : {-3, 0, 1, 2, 3, 4, 1000})
        EXPECT_EQ(changed->barToTicks(bar, 1, 5), changed->barToTicksThroughNode(bar, 1, 5)) << bar;
}

TEST(SignatureTrack, SnappingToBarLines)
{
    Track track(makeSignatureTrack({{0, 4, 4}}));
    struct Case {
        int32_t x, mode, threshold, expected;
    };
    // Mode 1 goes back to the start of the bar. Mode 0 takes the nearer bar line, and the exact
    // middle goes back: 2880 gives 1920, 2881 gives 3840. Mode 2 goes on to the next line, unless
    // the position is on a line or within the threshold behind one: 2000 is 80 ticks past 1920, so
    // a threshold of 100 gives 1920. An unknown mode such as 7 acts like mode 1.
    for (const Case& c : {Case{2000, 1, 0, 1920}, Case{2000, 0, 0, 1920}, Case{2900, 0, 0, 3840}, Case{2000, 2, 0, 3840},
                          Case{2000, 2, 100, 1920}, Case{-5, 0, 0, 0}, Case{-5, 2, 9, 0}, Case{2880, 0, 0, 1920},
                          Case{2881, 0, 0, 3840}, Case{0, 2, 0, 0}, Case{2000, 7, 0, 1920}}) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(track->findSignatureBar(c.x, c.mode, c.threshold), c.expected);
    }
    // 3000 is not a bar line of the 4/4, but a signature starts a new bar wherever it stands. The
    // 3/4 bars then start at 3000 and 4440 with their middle at 3720, so 3800 goes on and 3500
    // goes back.
    Track changed(makeSignatureTrack({{0, 4, 4}, {3000, 3, 4}}));
    EXPECT_EQ(changed->findSignatureBar(3800, 0, 0), 4440);
    EXPECT_EQ(changed->findSignatureBar(3500, 0, 0), 3000);
    EXPECT_EQ(changed->findSignatureBar(3000, 2, 0), 3000) << "on a signature event";
}

TEST(SignatureTrack, LaterChangesKeepTheirBars)
{
    // The 6/8 at 7680 is bar 4. A 3/4 at 3840, bar 2, leaves two bars of 1440 ticks before it, so
    // it has to move to 6720. Removing the 3/4 brings it back to 7680.
    Track track(makeSignatureTrack({{0, 4, 4}, {7680, 6, 8}}));
    auto* threeFour = new MTimeSignatureEvent(3840, 3, 4);
    {
        MSignatureTrackAccessor writer(track->getSignatureNode(), MAccessor::kWrite);
        ASSERT_TRUE(writer.insert(threeFour));
    }
    EXPECT_EQ(positionsOf(track.track), (std::vector<int32_t>{0, 3840, 6720}));
    EXPECT_EQ(positionOf(track.track, 6720).bar, 4) << "the 6/8 change stays at bar 4";
    // Keeps the event alive after its removal, so it can be passed to remove a second time.
    threeFour->retain();
    {
        MSignatureTrackAccessor writer(track->getSignatureNode(), MAccessor::kWrite);
        ASSERT_TRUE(writer.remove(threeFour));
        EXPECT_FALSE(writer.remove(threeFour)) << "no longer held";
    }
    // Two releases: one for the retain above and one for the reference the track held, which
    // remove hands back to the caller.
    threeFour->release();
    threeFour->release();
    EXPECT_EQ(positionsOf(track.track), (std::vector<int32_t>{0, 7680}));
    EXPECT_EQ(positionOf(track.track, 7680).bar, 4);

    // A shift that brings an event to 0 fixes it there; one that takes it away frees it.
    Track shifted(makeSignatureTrack({{0, 4, 4}, {1920, 8, 4}, {1920, 4, 4}}));
    MTimeSignatureEvent* moving = eventAt(shifted.track, 2);
    ASSERT_TRUE(moving->canRemove());
    moving->setPosition(0);
    EXPECT_FALSE(moving->canRemove());
    EXPECT_TRUE(moving->hasFlag(MEvent::kPositionLocked));
    // setStart takes a fraction and rounds it to the nearest tick, so 479.6 becomes 480.
    moving->setStart(479.6);
    EXPECT_EQ(moving->getPosition(), 480);
    EXPECT_TRUE(moving->canRemove());
    EXPECT_FALSE(moving->hasFlag(MEvent::kPositionLocked));
}

TEST(SignatureTrack, OneLengthRuleForDamagedSignatures)
{
    // Denominators of 0 or beyond 1920 and numerators of 0 would divide by zero: such a bar
    // is a whole note, with beats of 1920 / d, or 480 when d is the fault.
    struct Case {
        int16_t numerator, denominator;
        int32_t beat, bar;
    };
    // A denominator of 1920 is the largest one accepted, with a beat of one tick: 4/1920 has a bar
    // of 4 ticks. For -3/8 the beat is still 1920 / 8 = 240, and just the bar falls back to 1920.
    for (const Case& c : {Case{4, 0, 480, 1920}, Case{4, -4, 480, 1920}, Case{4, 1921, 480, 1920}, Case{4, 1920, 1, 4},
                          Case{0, 4, 480, 1920}, Case{-3, 8, 240, 1920}, Case{1, 1, 1920, 1920}, Case{7, 8, 240, 1680}}) {
        SCOPED_TRACE(::testing::Message() << c.numerator << "/" << c.denominator);
        const TSignatureLengths lengths = signatureLengths(c.numerator, c.denominator);
        EXPECT_EQ(lengths.beat, c.beat);
        EXPECT_EQ(lengths.bar, c.bar);
        // The damaged signature stands between two good ones, so 5000 falls 1160 ticks into its
        // range. For 7/8 that is beat 1160 / 240 = 4 of its first bar.
        Track track(makeSignatureTrack({{0, 4, 4}, {3840, c.numerator, c.denominator}, {7680, 3, 4}}));
        const TBarPosition p = positionOf(track.track, 5000);
        EXPECT_EQ(p.numerator, c.numerator) << "the stored fields are kept";
        EXPECT_EQ(p.beat, ((5000 - 3840) % c.bar) / c.beat);
        EXPECT_EQ(track->barToTicks(3, 0, 0), track->barToTicksThroughNode(3, 0, 0));
        EXPECT_GE(track->findSignatureBar(5000, 0, 0), 3840);
        // Alone at 0 (a map a lookup reads from one word when its bar is its beats): the
        // node walk's answers, byte for byte.
        Track single(makeSignatureTrack({{0, c.numerator, c.denominator}}));
        // The values around 0 and at both ends of the integer range are where rounding down and
        // overflow matter. positionOf does the comparison of the two lookups.
        for (int32_t ticks : {INT32_MIN, -7000, -1, 0, 1, 5000, INT32_MAX - 1, INT32_MAX})
            EXPECT_EQ(positionOf(single.track, ticks).numerator, c.numerator) << ticks;
    }
}

TEST(SignatureTrack, RandomMapsAgreeWithTheNodeWalk)
{
    // The fixed seed gives the same maps in each run, so a failure can be repeated.
    std::mt19937 random(1217);
    for (int map = 0; map < 60; ++map) {
        // The first signature is a valid one. The later ones draw numerators from 0 to 12 and
        // denominators from 0 to 16, so zeros turn up as well, and they need not stand on bar
        // lines.
        std::vector<test::SignatureRow> rows{{0, int16_t(1 + random() % 12), int16_t(1 << (random() % 5))}};
        int32_t position = 0;
        for (int i = 0, n = int(random() % 40); i < n; ++i) {
            position += int32_t(1 + random() % 20000);
            rows.push_back({position, int16_t(random() % 13), int16_t(random() % 17)});
        }
        auto* track = new MSignatureTrackEvent;
        {
            MSignatureTrackAccessor writer(track->getSignatureNode(), MSignatureTrackAccessor::kWriteUnlocked);
            for (const auto& row : rows)
                writer.insert(new MTimeSignatureEvent(row.position, row.numerator, row.denominator));
        }
        SCOPED_TRACE(map);
        for (int i = 0; i < 200; ++i) {
            const auto x = int32_t(random());
            // Odd rounds use the whole integer range. Even rounds stay within a million ticks of
            // 0, where the signatures are: at most 39 steps of up to 20000 ticks reach 780000.
            positionOf(track, i % 2 ? x : x % 1000000);
            const auto bar = int32_t(random() % 2000) - 100;
            ASSERT_EQ(track->barToTicks(bar, 1, 7), track->barToTicksThroughNode(bar, 1, 7)) << bar;
        }
        track->release();
    }
}

TEST(SignatureTrack, SetSignatureReplacesOrAdds)
{
    Track track(makeSignatureTrack({{0, 4, 4}, {7680, 6, 8}}));
    // The 6/8 is bar 4 and stays there: two 3/4 bars after 3840 put it at 6720, and two 2/4 bars
    // of 960 ticks put it at 5760.
    ASSERT_TRUE(track->setSignature(3840, 3, 4));
    EXPECT_EQ(positionsOf(track.track), (std::vector<int32_t>{0, 3840, 6720}));
    ASSERT_TRUE(track->setSignature(3840, 2, 4));
    EXPECT_EQ(positionsOf(track.track), (std::vector<int32_t>{0, 3840, 5760}));
    // A negative position, a numerator of 0 and a denominator of 0 are refused, and the map keeps
    // its three signatures.
    EXPECT_FALSE(track->setSignature(-1, 4, 4));
    EXPECT_FALSE(track->setSignature(0, 0, 4));
    EXPECT_FALSE(track->setSignature(0, 4, 0));
    EXPECT_EQ(positionsOf(track.track).size(), 3u);
}

// --- Stored forms -------------------------------------------------------------------------

class StoredSignatureTrack : public MSignatureTrackEvent {
public:
    // Poses as a class of any name and version when it is written, with a body made by the test.
    // This lets a test store older layouts and damaged data that the real track would not write.
    StoredSignatureTrack(const char* name, int16_t version, std::function<bool(FByteStream&)> body)
        : record_(name, nullptr, nullptr, 0, version), body_(std::move(body))
    {
    }
    // The record is a member, so the pointer is valid only as long as this object lives.
    const FClass* getClassInfo() const override { return &record_; }
    bool write(FArchive& archive) override { return body_(*archive.getStream()); }

private:
    FClass record_;
    std::function<bool(FByteStream&)> body_;
};

// Reads one track from the start of a stream that was just written. The result is null if the
// stream yields no signature track. Otherwise the caller owns it and has to release it.
MSignatureTrackEvent* readTrack(FMemoryStream& stream)
{
    // Writing leaves the stream at its end.
    stream.rewind();
    FBinaryArchive in(&stream, false);
    in.setClassFilter(&modelArchiveClasses());
    return dynamic_cast<MSignatureTrackEvent*>(in.readObject("MSignatureTrackEvent", true));
}

TEST(SignatureTrackArchive, RoundTripKeepsEveryField)
{
    Track track(makeSignatureTrack({{0, 4, 4}, {3840, 3, 4}}));
    // Values other than 0, one of them negative, so a field that was dropped or mixed up on the
    // way would show.
    eventAt(track.track, 1)->setSubNumerator(0, 2);
    eventAt(track.track, 1)->setSubNumerator(2, -5);
    eventAt(track.track, 1)->setSignatureFlags(0x41);
    FMemoryStream stream;
    {
        FBinaryArchive out(&stream, true);
        ASSERT_TRUE(out.writeObject(track.track, true));
    }
    MSignatureTrackEvent* back = readTrack(stream);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(positionsOf(back), (std::vector<int32_t>{0, 3840}));
    EXPECT_EQ(eventAt(back, 1)->getSubNumerator(0), 2);
    EXPECT_EQ(eventAt(back, 1)->getSubNumerator(2), -5);
    EXPECT_EQ(eventAt(back, 1)->getSignatureFlags(), 0x41);
    EXPECT_FALSE(eventAt(back, 0)->canRemove());
    // The lookup works straight after loading, without an edit to publish the map first.
    EXPECT_EQ(back->barToTicks(3, 1, 10), 5770);
    back->release();
}

TEST(SignatureTrackArchive, OlderFilesUnderEitherNameAndVersionZero)
{
    for (const char* name : {"TSignatureTrack", "MSignatureTrackEvent"}) {
        SCOPED_TRACE(name);
        // Stored out of order, the first not at 0: sorted, the first moved to 0, no shifts.
        auto* stored = new StoredSignatureTrack(name, 0, [](FByteStream& out) {
            // The layout of version 0: a count, then for each event a 32-bit position, a 16-bit
            // numerator and a 16-bit denominator. It holds no sub numerators or flags, so these
            // have to come back as 0.
            return out.writeInt32(3) && out.writeInt32(7680) && out.writeInt16(6) && out.writeInt16(8) &&
                   out.writeInt32(100) && out.writeInt16(4) && out.writeInt16(4) && out.writeInt32(3840) &&
                   out.writeInt16(3) && out.writeInt16(4);
        });
        FMemoryStream stream;
        {
            FBinaryArchive out(&stream, true);
            ASSERT_TRUE(out.writeObject(stored, true));
        }
        stored->release();
        MSignatureTrackEvent* back = readTrack(stream);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(positionsOf(back), (std::vector<int32_t>{0, 3840, 7680}));
        EXPECT_FALSE(eventAt(back, 0)->canRemove());
        EXPECT_TRUE(eventAt(back, 0)->hasFlag(MEvent::kPositionLocked));
        EXPECT_EQ(eventAt(back, 2)->getSubNumerator(1), 0);
        EXPECT_EQ(eventAt(back, 2)->getSignatureFlags(), 0);
        back->release();
    }
}

TEST(SignatureTrackArchive, EventsStoredBeforeZeroLeaveTheOneInEffectThereAsTheLockedStart)
{
    struct Case {
        const char* name;
        std::vector<std::array<int32_t, 3>> stored; // position, numerator, denominator
        std::vector<int32_t> positions;
        int16_t firstNumerator;
    };
    // Of the events before 0 the last one is in effect at 0, so it moves there and the earlier
    // ones are dropped: from -3840 and -1920 the 6/8 remains. An event stored at 0 itself wins
    // over those before it. One at 1 is a change of its own and keeps its place.
    const Case cases[] = {
        {"two before 0, the nearer holds", {{-3840, 3, 4}, {-1920, 6, 8}, {7680, 4, 4}}, {0, 7680}, 6},
        {"one at 0 after one before", {{-1, 3, 4}, {0, 5, 4}, {7680, 4, 4}}, {0, 7680}, 5},
        {"just above 0 stays where it is", {{-1, 3, 4}, {1, 5, 4}}, {0, 1}, 3},
        {"one alone before 0", {{INT32_MIN, 7, 8}}, {0}, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The body refers to the case instead of copying it. That works because the object is
        // written and released within the same round of the loop.
        auto* stored = new StoredSignatureTrack("MSignatureTrackEvent", 0, [&c](FByteStream& out) {
            bool ok = out.writeInt32(int32_t(c.stored.size()));
            for (const auto& [position, numerator, denominator] : c.stored)
                ok = ok && out.writeInt32(position) && out.writeInt16(int16_t(numerator)) &&
                     out.writeInt16(int16_t(denominator));
            return ok;
        });
        FMemoryStream stream;
        {
            FBinaryArchive out(&stream, true);
            ASSERT_TRUE(out.writeObject(stored, true));
        }
        stored->release();
        MSignatureTrackEvent* back = readTrack(stream);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(positionsOf(back), c.positions);
        EXPECT_EQ(eventAt(back, 0)->getNumerator(), c.firstNumerator);
        for (size_t i = 0; i < c.positions.size(); ++i) {
            // Loading has to lock the first event, and no other, even when it was moved to 0.
            EXPECT_EQ(eventAt(back, int32_t(i))->canRemove(), i > 0) << i;
            EXPECT_EQ(eventAt(back, int32_t(i))->hasFlag(MEvent::kPositionLocked), i == 0) << i;
        }
        back->release();
    }
}

TEST(SignatureTrackArchive, DamagedMapsAreRefusedAndChangeNothing)
{
    struct Case {
        const char* what;
        std::function<bool(FByteStream&)> body;
        bool ok;
    };
    // The count has to be at least 1 and must fit the bytes that follow. 1 << 29 events of 8 bytes
    // make 2^32 bytes, which would wrap to 0 in 32-bit arithmetic and pass for a small size.
    const Case cases[] = {
        {"count 0", [](FByteStream& out) { return out.writeInt32(0); }, false},
        {"count -5", [](FByteStream& out) { return out.writeInt32(-5); }, false},
        {"count 1", [](FByteStream& out) { return out.writeInt32(1) && out.writeInt32(0) && out.writeInt16(5) && out.writeInt16(4); }, true},
        {"count beyond the bytes",
         [](FByteStream& out) { return out.writeInt32(1 << 29) && out.writeInt32(0) && out.writeInt16(5) && out.writeInt16(4); }, false},
        {"short", [](FByteStream& out) { return out.writeInt32(1) && out.writeInt32(0) && out.writeInt16(5); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StoredSignatureTrack stored("MSignatureTrackEvent", 0, c.body);
        FMemoryStream stream;
        {
            FBinaryArchive out(&stream, true);
            // Just the contents are written, without creating an object on the way back, so read()
            // can be called on a track that already has a map.
            out.writeContents(&stored);
        }
        stream.rewind();
        // The 7/8 is there to be kept or replaced: after a refused read the track still answers 7,
        // after a good one 5.
        Track track(new MSignatureTrackEvent(7, 8));
        FBinaryArchive in(&stream, false);
        EXPECT_EQ(track->read(in), c.ok);
        EXPECT_EQ(positionOf(track.track, 0).numerator, c.ok ? 5 : 7);
    }
}

TEST(SignatureTrackAttributes, RoundTripAndKeys)
{
    Track track(makeSignatureTrack({{0, 4, 4}, {3840, 3, 4}}));
    eventAt(track.track, 1)->setSubNumerator(1, 9);
    auto* tree = new FAttributes;
    ASSERT_TRUE(track->saveAttributes(*tree));
    // Starts with a 2/2 of its own, which loading has to replace and not add to.
    Track back(new MSignatureTrackEvent(2, 2));
    ASSERT_TRUE(back->loadAttributes(*tree));
    EXPECT_EQ(positionsOf(back.track), (std::vector<int32_t>{0, 3840}));
    EXPECT_EQ(eventAt(back.track, 1)->getSubNumerator(1), 9);
    tree->release();

    auto* keys = new FAttributes;
    MTimeSignatureEvent event(1920, 6, 8);
    event.setSignatureFlags(3);
    ASSERT_TRUE(event.saveAttributes(*keys));
    // The keys number the sub numerators from 1, while the accessors used above count from 0.
    for (auto [key, value] : {std::pair{"Position", 1920}, {"Numerator", 6}, {"Denominator", 8}, {"SubNumerator1", 0},
                              {"SubNumerator2", 0}, {"SubNumerator3", 0}, {"Flags", 3}})
        EXPECT_EQ(keys->getInt(key), value) << key;
    // The same attributes with another position: the event starts at 500 and can be removed, and
    // loading has to work that out again for position 0.
    keys->setInt("Position", 0);
    MTimeSignatureEvent loaded(500, 1, 1);
    ASSERT_TRUE(loaded.loadAttributes(*keys));
    EXPECT_EQ(loaded.getNumerator(), 6);
    EXPECT_FALSE(loaded.canRemove()) << "flags follow the loaded position";
    keys->release();

    auto* empty = new FAttributes;
    // back still holds the two signatures loaded above, and the refused load must leave them in
    // place.
    EXPECT_FALSE(back->loadAttributes(*empty)) << "a map without a signature is refused";
    EXPECT_EQ(positionsOf(back.track).size(), 2u);
    empty->release();
}

}} // namespace
} // namespace lumetra
