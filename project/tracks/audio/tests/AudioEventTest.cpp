// Audio events: the clip and its rate, snap points and names, fades under crossfades,
// splitting, gluing, trimming and size limits, the stored forms (current, version 1,
// in-memory duplication) and the messages "TestConstraints", "CheckRebuilds",
// "Should Keep Overlaps" and "Rate Changed".
#include "project/tracks/audio/tests/AudioTestSupport.h"

#include "foundation/messaging/FMessage.h"
#include "foundation/object/FAutoRelease.h"
#include "framework/GAction.h"
#include "model/MPartEvent.h"
#include "model/MPlayer.h"
#include "audio/files/streams/PAudioSegment.h"
#include "model/commands/MCommand.h"
#include "persistence/attributes/FAttributes.h"
#include "transport/TTimeDomain.h"

#include <cmath>
#include <limits>
#include <utility>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using test::AudioFixture;
using test::makeClip;
using test::makeEvent;

class AudioEventTest : public AudioFixture {};

TEST_F(AudioEventTest, ARateChangeScalesClipValuesInSinglePrecisionAndLeavesTheStart)
{
    PAudioClip* slow = makeClip("slow", 44100.0, 441000);
    PAudioClip* fast = makeClip("fast", 48000.0, 480000);
    MAudioEvent* event = makeEvent(slow, 5.0, 441.0, 44100.0);
    // The snap point is given relative to the event's offset, so the clip position behind it is
    // 441 + 1000 = 1441, the value that is scaled below.
    event->setSnapPoint(1000.0);
    event->setFadeInLength(100.0);
    event->setFadeOutLength(200.0);

    event->setClip(fast);
    // The quotient is taken in float and then widened. Dividing in double would give 1.0884353741
    // instead of 1.0884354114, and the exact comparisons below would fail.
    const double factor = double(48000.0f / 44100.0f);
    EXPECT_EQ(factor, 1.088435411453247);
    // The start is a time in seconds and not a count of the clip's frames, so the rate does not
    // touch it.
    EXPECT_EQ(event->getStart(), 5.0);
    EXPECT_EQ(event->getOffset(), 441.0 * factor);
    EXPECT_EQ(event->getLength(), 44100.0 * factor);
    EXPECT_EQ(event->getClipSnapPoint(), 1441.0 * factor);
    EXPECT_EQ(event->getFadeInLength(), 100.0 * factor);
    EXPECT_EQ(event->getFadeOutLength(), 200.0 * factor);
    // The event moved from one clip's list of events to the other's.
    EXPECT_TRUE(slow->getUserEvents().empty());
    ASSERT_EQ(fast->getUserEvents().size(), 1u);
    EXPECT_EQ(fast->getUserEvents().front(), event);

    // A clip of the same rate changes nothing.
    PAudioClip* twin = makeClip("twin", 48000.0, 480000);
    // The event already has the fast clip's rate here, so the factor is 1 and the length must stay
    // exactly equal, not just close.
    const double length = event->getLength();
    event->setClip(twin);
    EXPECT_EQ(event->getLength(), length);
    // Without "Factor" the message changes nothing either.
    FMessage bare("Clip Rate Changed");
    EXPECT_TRUE(event->handleMessage(&bare));
    EXPECT_EQ(event->getLength(), length);

    // The event goes first, while the test still holds its clips: its end must take it out of its
    // clip's list, and the list can be looked at only while the clip exists.
    event->release();
    EXPECT_TRUE(twin->getUserEvents().empty());
    for (PAudioClip* clip : {slow, fast, twin})
        clip->release();
}

TEST_F(AudioEventTest, SnapPointIsRelativeAndClampedToTheEvent)
{
    PAudioClip* clip = makeClip("clip", 44100.0, 100000);
    clip->setMarkerPosition(PAudioClip::kSyncPoint, 700);
    MAudioEvent* event = makeEvent(clip, 0.0, 100.0, 1000.0);
    EXPECT_EQ(event->getClipSnapPoint(), 700.0) << "a new event snaps where its clip's snap marker lies";
    // Each case gives the clip position stored, the snap point expected relative to the offset,
    // and the same point as a clip position after clamping.
    struct Case {
        double stored;
        double relative;
        double position;
    };
    // The event shows clip positions 100 .. 1100.
    for (const Case& c : {Case{50.0, 0.0, 100.0}, Case{99.0, 0.0, 100.0}, Case{100.0, 0.0, 100.0},
                          Case{101.0, 1.0, 101.0}, Case{1099.0, 999.0, 1099.0}, Case{1100.0, 1000.0, 1100.0},
                          Case{1101.0, 1000.0, 1100.0}}) {
        // Taking off the offset of 100 makes the stored clip position equal c.stored; for 50 the
        // setter receives -50.
        event->setSnapPoint(c.stored - 100.0);
        // Setting does not clamp: 1101 is kept as it is, and the clamping to 1000 and 1100 shows
        // in the two getters that follow.
        EXPECT_EQ(event->getClipSnapPoint(), c.stored);
        EXPECT_EQ(event->getSnapPoint(), c.relative) << c.stored;
        EXPECT_EQ(event->getSnapPosition(), c.position) << c.stored;
    }
    // In these cases the second number is the clip position expected after limitSnapPoint, and the
    // third is not used. Both edges, 100 and 1100, are kept, while a point outside them goes to 0
    // and not to the nearer edge.
    for (const Case& c : {Case{99.0, 0.0, 0.0}, Case{100.0, 100.0, 0.0}, Case{1100.0, 1100.0, 0.0},
                          Case{1101.0, 0.0, 0.0}}) {
        event->setSnapPoint(c.stored - 100.0);
        event->limitSnapPoint();
        EXPECT_EQ(event->getClipSnapPoint(), c.relative) << c.stored;
    }
    event->release();
    clip->release();
}

TEST_F(AudioEventTest, NamesComeFromDescriptionAndClip)
{
    PAudioClip* clip = makeClip("Take", 44100.0, 1000);
    PAudioClip* unnamed = makeClip("", 44100.0, 1000);
    struct Case {
        PAudioClip* clip;
        const char* description;
        const char* name;
    };
    // With both texts the name is the description followed by the clip's name in brackets. An
    // empty or null description leaves the clip's name alone, and without a clip the description
    // stands alone. A clip with an empty name still brings its brackets.
    for (const Case& c : {Case{clip, "Verse", "Verse (Take)"}, Case{clip, "", "Take"}, Case{clip, nullptr, "Take"},
                          Case{unnamed, "Verse", "Verse ()"}, Case{nullptr, "Verse", "Verse"},
                          Case{nullptr, nullptr, nullptr}}) {
        auto* event = new MAudioEvent(c.clip);
        event->setDescription(c.description);
        // EXPECT_STREQ tells a null pointer from an empty text, so an event with neither clip nor
        // description must still return a real, empty string.
        EXPECT_STREQ(event->getName(), c.name ? c.name : "") << "no name is the empty text";
        // The name is derived, so setting it must leave the display name as the description and
        // the clip make it.
        event->setName("ignored");
        EXPECT_STREQ(event->getDisplayName().text(), c.name ? c.name : "");
        event->release();
    }
    clip->release();
    unnamed->release();
}

TEST_F(AudioEventTest, AudibleNeitherMutedNorRecordingAndCopiesWithoutContentAreNone)
{
    PAudioClip* clip = makeClip("clip", 44100.0, 1000);
    MAudioEvent* event = makeEvent(clip, 0.0, 0.0, 500.0);
    EXPECT_TRUE(event->isAudible());
    // The recording flag is taken back before the muted flag is set, so each flag is shown to
    // silence the event by itself.
    event->setFlag(MEvent::kRecording, true);
    EXPECT_FALSE(event->isAudible());
    event->setFlag(MEvent::kRecording, false);
    event->setFlag(MEvent::kMuted, true);
    EXPECT_FALSE(event->isAudible());

    // Kind 1 asks for a copy without its content, which an audio event answers with null, so
    // callers must check the result before using it.
    EXPECT_EQ(event->copy(1), nullptr);
    for (int32_t kind : {0, 2}) {
        MEvent* copy = event->copy(kind);
        ASSERT_NE(copy, nullptr) << kind;
        // A copy refers to the same clip object; the audio is shared and not duplicated.
        EXPECT_EQ(static_cast<MAudioEvent*>(copy)->getClip(), clip);
        copy->release();
    }
    event->release();
    clip->release();
}

class CrossfadeTest : public AudioFixture {
protected:
    void SetUp() override
    {
        // The shared fixture is set up first because the events below are placed in what it
        // prepares.
        AudioFixture::SetUp();
        clip = makeClip("clip", 44100.0, 441000);
        // 0 .. 2 s and 1.5 .. 3.5 s: the crossfade covers 1.5 .. 2.0.
        first = place(makeEvent(clip, 0.0, 0.0, 88200.0));
        second = place(makeEvent(clip, 1.5, 88200.0, 88200.0));
        // Both fades are made before the crossfade is attached, so that attaching it has something
        // to remove on each covered side.
        first->setFadeOutLength(4410.0);
        second->setFadeInLength(4410.0);
        // The crossfade is built on the later event and attached to the earlier one. The earlier
        // event keeps its own reference, so the one from new is given back at once.
        auto* crossfade = new MCrossFade(second);
        first->setCrossFade(crossfade);
        crossfade->release();
    }
    void TearDown() override
    {
        // Detaching drops the crossfade and with it the reference it holds on the second event,
        // before the fixture takes down the node that both events are in.
        first->setCrossFade(nullptr);
        clip->release();
        AudioFixture::TearDown();
    }
    PAudioClip* clip = nullptr;
    // Both events are borrowed: once placed they belong to the node, so the tests use these
    // pointers without releasing them.
    MAudioEvent* first = nullptr;
    MAudioEvent* second = nullptr;
};

TEST_F(CrossfadeTest, AttachingRemovesTheCoveredFadesAndTheirSettersAreInert)
{
    EXPECT_EQ(first->getFadeOut(), nullptr);
    EXPECT_EQ(second->getFadeIn(), nullptr);
    // Attaching links both ways: the first event reaches the second through its crossfade, and the
    // second knows the first as its previous partner. The crossfade's length depends on this link
    // back.
    EXPECT_EQ(second->getPreviousPartner(), first);
    EXPECT_EQ(first->getCrossFadeNext(), second);
    // The first event ends at 88200 / 44100 = 2.0 s and the second starts at 1.5 s, which leaves
    // 0.5 s.
    EXPECT_DOUBLE_EQ(first->getCrossFadeLength(frame()), 0.5);

    second->setFadeInLength(1000.0);
    first->setFadeOutLength(1000.0);
    EXPECT_EQ(second->getFadeIn(), nullptr) << "no fade is made on a side the crossfade covers";
    EXPECT_EQ(first->getFadeOut(), nullptr);
    // The uncovered sides keep their setters.
    first->setFadeInLength(0.0);
    ASSERT_NE(first->getFadeIn(), nullptr) << "a length of 0 makes the fade too";
    EXPECT_EQ(first->getFadeInLength(), 0.0);

    FMessage keep("Should Keep Overlaps");
    CmLinkedList others;
    others.add(second);
    keep.setObject("Others", &others, 0);
    // The answer is true when the list holds the event's crossfade partner, and it works from
    // either side: the first event finds its next one, the second its previous one.
    EXPECT_TRUE(first->handleMessage(&keep));
    EXPECT_TRUE(second->handleMessage(&keep) == false) << "an event is not its own partner";
    // The message refers to this same list, so changing its contents changes what the next call
    // sees without setting the object again.
    others.removeAll();
    others.add(first);
    EXPECT_TRUE(second->handleMessage(&keep));
    others.removeAll();

    // Detaching also clears the link back, after which the second event's fade-in setter makes a
    // fade again.
    first->setCrossFade(nullptr);
    EXPECT_EQ(second->getPreviousPartner(), nullptr);
    second->setFadeInLength(1000.0);
    EXPECT_EQ(second->getFadeInLength(), 1000.0);
}

TEST_F(CrossfadeTest, TheCheckerBringsTheEventsCrossfadeUpToDate)
{
    MCrossFade* crossfade = first->getCrossFade();
    // The partner is handed out as a fade target, so the event is converted to that base before
    // the two pointers are compared.
    EXPECT_EQ(crossfade->getPartner(), static_cast<MFadeTarget*>(second));
    EXPECT_EQ(second->getPreviousPartner(), first);
    // Attaching alone does not fill the cached values; they stay at 0 until the checker has walked
    // the node.
    EXPECT_EQ(crossfade->getCachedLength(), 0.0);
    MCrossFadeUpdateChecker::checkNode(frame());
    EXPECT_DOUBLE_EQ(crossfade->getCachedLength(), 0.5) << "the walk reached the audio event's crossfade";
    EXPECT_DOUBLE_EQ(crossfade->getCachedLeftStart(), 1.5);
    EXPECT_DOUBLE_EQ(crossfade->getCachedRightStart(), 2.0) << "the later event's offset, 88200 frames";
    EXPECT_FALSE(crossfade->isDirty());
}

TEST_F(CrossfadeTest, SplittingInsideTheCrossfadeIsRefused)
{
    const MContext context = frame();
    // The edges of the crossfade count as covered: 1.5 and 2.0 themselves are refused, while a
    // millisecond outside, at 1.499 for the first event or 2.001 for the second, splits.
    struct Case {
        MAudioEvent* event;
        double position;
        bool splits;
    };
    // The earlier event refuses from end − 0.5 on, the later one up to start + 0.5.
    for (const Case& c : {Case{first, 1.499, true}, Case{first, 1.5, false}, Case{first, 1.501, false},
                          Case{second, 1.999, false}, Case{second, 2.0, false}, Case{second, 2.001, true}}) {
        // Both pointers start as null for each case, so a refused split that still wrote a piece
        // would be noticed.
        MEvent* left = nullptr;
        MEvent* right = nullptr;
        EXPECT_EQ(c.event->split(context, c.position, left, right), c.splits) << c.position;
        EXPECT_EQ(left != nullptr, c.splits);
        for (MEvent* piece : {left, right})
            if (piece) {
                EXPECT_FALSE(static_cast<MAudioEvent*>(piece)->hasCrossFade()) << "copies carry no crossfade";
                piece->release();
            }
    }
}

TEST_F(AudioEventTest, SplitPiecesKeepTheirOwnFadesShortenedToTheirLength)
{
    PAudioClip* clip = makeClip("clip", 44100.0, 441000);
    MAudioEvent* event = place(makeEvent(clip, 0.0, 0.0, 88200.0));
    // The fade-in of 60000 frames is longer than the first piece will be, while the fade-out of
    // 20000 frames fits into the second, so one must be shortened and the other must come through
    // unchanged.
    event->setFadeInLength(60000.0);
    event->setFadeOutLength(20000.0);
    MEvent* left = nullptr;
    MEvent* right = nullptr;
    // The split at 1.0 s falls on frame 44100, which cuts the 88200 frames into two equal pieces.
    ASSERT_TRUE(event->split(frame(), 1.0, left, right));
    auto* first = static_cast<MAudioEvent*>(left);
    auto* second = static_cast<MAudioEvent*>(right);
    EXPECT_DOUBLE_EQ(first->getLength(), 44100.0);
    EXPECT_DOUBLE_EQ(first->getFadeInLength(), 44100.0) << "shortened to the first piece";
    // A piece has no fade at the edge made by the cut: the first keeps just the fade-in and the
    // second just the fade-out.
    EXPECT_EQ(first->getFadeOut(), nullptr);
    EXPECT_DOUBLE_EQ(second->getStart(), 1.0);
    EXPECT_DOUBLE_EQ(second->getOffset(), 44100.0) << "the content stays in place";
    EXPECT_EQ(second->getFadeIn(), nullptr);
    EXPECT_EQ(second->getFadeOutLength(), 20000.0);
    EXPECT_EQ(event->getFadeInLength(), 60000.0) << "the event itself is left as it was";
    // Both pieces come back with a reference that belongs to the caller, and they are not placed
    // in the node.
    left->release();
    right->release();
    clip->release();
}

// Makes plain parts for gluing, named as asked.
MEvent* makeTestPart(const char* name, const TTimeDomain& domain)
{
    // Stands in for the part maker that gluing calls through the audio edit hooks. The caller
    // receives the reference made here, and the part gets its name and its time domain through the
    // node.
    auto* part = new MPartEvent;
    auto* node = new MPartNode(name);
    node->setDomain(domain);
    part->setNode(node);
    // The part holds its own reference to the node by now, so the one from new is given back.
    node->release();
    return part;
}

TEST_F(AudioEventTest, GluingTouchingPiecesOfOneClipGivesOneEvent)
{
    PAudioClip* clip = makeClip("clip", 44100.0, 441000);
    MAudioEvent* a = place(makeEvent(clip, 0.0, 0.0, 44100.0));
    MAudioEvent* b = place(makeEvent(clip, 1.0, 44100.0, 44100.0));
    a->setFadeInLength(100.0);
    a->setFadeOutLength(200.0);
    b->setFadeOutLength(300.0);
    // Gluing is tried from both events, because the result must follow their order in time and not
    // which one was asked.
    for (MAudioEvent* from : {a, b}) {
        MEvent* glued = from->glue(frame(), from == a ? b : a);
        ASSERT_NE(glued, nullptr);
        auto* result = dynamic_cast<MAudioEvent*>(glued);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->getStart(), 0.0);
        EXPECT_DOUBLE_EQ(result->getLength(), 88200.0);
        // The outer fades survive: the fade-in of the earlier event and the fade-out of the later
        // one. The earlier event's fade-out of 200 lies at the joint and is gone.
        EXPECT_EQ(result->getFadeInLength(), 100.0);
        EXPECT_EQ(result->getFadeOutLength(), 300.0) << "the second's fade-out";
        EXPECT_NE(result->getFadeOut(), b->getFadeOut()) << "a duplicate of it";
        glued->release();
    }
    clip->release();
}

TEST_F(AudioEventTest, ContentStartsJustWithinTheToleranceGlueAndJustOutsideMakeAPart)
{
    audioEditHooks().makeAudioPart = &makeTestPart;
    PAudioClip* clip = makeClip("clip", 44100.0, 441000);
    // A track event as the container, so that gluing apart has a name and operations.
    MAudioEvent* a = place(makeEvent(clip, 0.0, 0.0, 44100.0));
    // An offset of 44100 frames is 1 s, so an event at 1.0 + shift has its content starting at the
    // shift itself, against 0 for the first event. Shifts below 1.0e-5 s pass as the same content,
    // and 1.0e-5 already counts as apart.
    const double shifts[] = {0.0, 0.9e-5, 1.0e-5, 1.1e-5};
    const bool joins[] = {true, true, false, false};
    for (int i = 0; i < 4; ++i) {
        MAudioEvent* b = place(makeEvent(clip, 1.0 + shifts[i], 44100.0, 44100.0));
        MEvent* glued = a->glue(frame(), b);
        // A join yields a single audio event; otherwise the installed part maker is used and the
        // result is a part that holds the pieces.
        if (joins[i]) {
            ASSERT_NE(dynamic_cast<MAudioEvent*>(glued), nullptr) << shifts[i];
        } else {
            // The node frame's event is the root, so the part is named after it.
            ASSERT_NE(glued, nullptr) << shifts[i];
            EXPECT_TRUE(glued->isA("MPartEvent")) << shifts[i];
        }
        glued->release();
        // Removing the event hands its reference back to the test, which releases it so that the
        // next round meets just the first event in the node.
        node->removeEvent(b);
        b->release();
    }
    clip->release();
}

TEST_F(AudioEventTest, GluingTwoClipsMakesAPartNamedByDescriptionOrContainer)
{
    PAudioClip* one = makeClip("one", 44100.0, 441000);
    PAudioClip* two = makeClip("two", 44100.0, 441000);
    MAudioEvent* a = place(makeEvent(one, 0.0, 0.0, 44100.0));
    MAudioEvent* b = place(makeEvent(two, 2.0, 0.0, 44100.0));
    // Events of different clips cannot become one event, so gluing depends on the part maker, and
    // its absence must give null and not a half-made result.
    EXPECT_EQ(a->glue(frame(), b), nullptr) << "no part maker installed: none";

    audioEditHooks().makeAudioPart = &makeTestPart;
    struct Case {
        const char* first;
        const char* second;
        const char* name;
    };
    // The first description that is not empty names the part, taken in order of time. With both
    // empty, the name of the containing event is used.
    for (const Case& c : {Case{"Take 1", "Take 2", "Take 1"}, Case{"", "Take 2", "Take 2"}, Case{"", "", root->getName()}}) {
        a->setDescription(c.first);
        b->setDescription(c.second);
        // The call is made on the later event on purpose: the earlier one's description must still
        // win and the part must still start at 0.
        MEvent* glued = b->glue(frame(), a);
        ASSERT_NE(glued, nullptr);
        EXPECT_STREQ(glued->getName(), c.name);
        EXPECT_EQ(glued->getStart(), 0.0);
        // The part reaches from the first start, 0 s, to the last end, 2.0 + 1.0 = 3.0 s, with the
        // gap between the events included.
        EXPECT_DOUBLE_EQ(glued->getLength(), 3.0);
        MDataNode* partNode = glued->getNode();
        ASSERT_EQ(partNode->getEventCount(), 2);
        auto* firstCopy = dynamic_cast<MAudioEvent*>(partNode->getEvent(0));
        auto* secondCopy = dynamic_cast<MAudioEvent*>(partNode->getEvent(1));
        ASSERT_TRUE(firstCopy && secondCopy);
        EXPECT_EQ(firstCopy->getClip(), one);
        EXPECT_EQ(secondCopy->getStart(), 2.0) << "each copy at its own place in the part";
        glued->release();
    }
    one->release();
    two->release();
}

TEST_F(AudioEventTest, TrimsKeepTheFadeEdgesWhereTheyWere)
{
    PAudioClip* clip = makeClip("clip", 44100.0, 441000);
    MAudioEvent* event = place(makeEvent(clip, 1.0, 44100.0, 88200.0)); // 1 .. 3 s
    event->setFadeInLength(44100.0);  // ends at 2 s
    event->setFadeOutLength(22050.0); // starts at 2.5 s
    // The start moves by 0.5 s to 1.5 s. The fade-in has to end at 2 s as before, so 0.5 s or
    // 22050 frames of it remain.
    event->trimStart(frame(), 0.5);
    EXPECT_DOUBLE_EQ(event->getStart(), 1.5);
    EXPECT_DOUBLE_EQ(event->getFadeInLength(), 22050.0) << "still ends at 2 s";
    EXPECT_DOUBLE_EQ(event->getFadeOutLength(), 22050.0);
    // The end moves back from 3 s to 2.75 s, which leaves 1.25 s or 55125 frames. The fade-out
    // from 2.5 s is then 0.25 s or 11025 frames long.
    event->trimEnd(frame(), 0.25);
    EXPECT_DOUBLE_EQ(event->getLength(), 55125.0);
    EXPECT_DOUBLE_EQ(event->getFadeOutLength(), 11025.0) << "still starts at 2.5 s";
    // A fade-out that would begin before the new start is cut to begin there.
    event->trimStart(frame(), 1.1);
    // With the start at 2.6 s and the end at 2.75 s, just 0.15 s is left for the fade-out that
    // used to begin at 2.5 s.
    EXPECT_DOUBLE_EQ(event->getStart(), 2.6);
    EXPECT_DOUBLE_EQ(event->getFadeInLength(), 0.0) << "its end passed: nothing is left";
    EXPECT_NEAR(event->getFadeOutLength(), 0.15 * 44100.0, 1e-6);
    clip->release();
}

TEST_F(AudioEventTest, SizeLimitsFollowContentNeighboursAndTheClip)
{
    PAudioClip* clip = makeClip("clip", 44100.0, 441000); // 10 s
    MAudioEvent* event = place(makeEvent(clip, 4.0, 88200.0, 44100.0)); // 4 .. 5 s, content from 2 s
    const MContext context = frame();
    // An event must keep at least one sample, so the latest start and the earliest end stay this
    // far from the opposite edge.
    const double sample = 1.0 / 44100.0;
    double es, ls, ee, le;
    // With mode 1 the content stays in place. The 2 s of clip before the event let the start go
    // back to 4 - 2 = 2 s, and the 8 s from the offset on let the end reach 4 + 8 = 12 s.
    ASSERT_TRUE(event->getSizeLimits(context, 1, es, ls, ee, le));
    EXPECT_DOUBLE_EQ(es, 2.0);
    EXPECT_DOUBLE_EQ(ls, 5.0 - sample);
    EXPECT_DOUBLE_EQ(ee, 4.0 + sample);
    EXPECT_DOUBLE_EQ(le, 12.0);
    // With mode 0 the room comes from the other end of the clip: the 7 s after the shown part let
    // the start go back to -3 s, and the 2 s before it let the end reach 7 s.
    ASSERT_TRUE(event->getSizeLimits(context, 0, es, ls, ee, le));
    EXPECT_DOUBLE_EQ(es, 4.0 - (10.0 - 2.0 - 1.0));
    EXPECT_DOUBLE_EQ(le, 5.0 + 2.0);
    event->setFlag(MEvent::kStateFlag, true);
    ASSERT_TRUE(event->getSizeLimits(context, 1, es, ls, ee, le));
    // This is the largest finite double: with the state flag set, the clip's length no longer
    // bounds the end.
    EXPECT_EQ(le, 1.7976931348623157e308);
    double minimum, maximum;
    ASSERT_TRUE(event->getValueLimits(context, minimum, maximum));
    EXPECT_EQ(minimum, 0.0);
    // The value limits are those of the content offset in seconds: a 10 s clip shown through a 1 s
    // event can be moved by at most 9 s.
    EXPECT_DOUBLE_EQ(maximum, 9.0);

    // Crossfade neighbours bound the edges instead.
    MAudioEvent* next = place(makeEvent(clip, 4.75, 0.0, 44100.0));
    auto* crossfade = new MCrossFade(next);
    event->setCrossFade(crossfade);
    crossfade->release();
    ASSERT_TRUE(event->getSizeLimits(context, 1, es, ls, ee, le));
    // The start is now held one sample before the later event's start at 4.75 s, although the
    // event's own end at 5 s would allow more.
    EXPECT_DOUBLE_EQ(ls, 4.75 - sample);
    ASSERT_TRUE(next->getSizeLimits(context, 1, es, ls, ee, le));
    EXPECT_DOUBLE_EQ(ee, 5.0) << "no earlier than the previous partner's end";
    event->setCrossFade(nullptr);
    clip->release();
}

TEST_F(AudioEventTest, StoredFormRoundTripsEveryField)
{
    PAudioClip* clip = makeClip("clip", 44100.0, 441000);
    MAudioEvent* event = makeEvent(clip, 2.5, 100.0, 4000.0);
    event->setPriority(7);
    event->setVertical(-3);
    event->setVolume(0.5f);
    event->setSnapPoint(50.0);
    event->setDescription("Take 2");
    event->setFadeInLength(30.0);
    // Two flags are set together to show that storing sorts them: muted comes back, selected does
    // not.
    event->setFlag(MEvent::kMuted | MEvent::kSelected, true);
    const test::Bytes bytes = test::write(event);
    // The root is asked for as the base class MEvent, so the reader must accept a derived class
    // and build the audio event that the archive names.
    CmObject* object = test::read(bytes, "MEvent", &MAudioEvent::archiveClasses());
    auto* copy = dynamic_cast<MAudioEvent*>(object);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getStart(), 2.5);
    EXPECT_EQ(copy->getLength(), 4000.0);
    EXPECT_EQ(copy->getOffset(), 100.0);
    EXPECT_EQ(copy->getPriority(), 7);
    EXPECT_EQ(copy->getVertical(), -3);
    EXPECT_EQ(copy->getVolume(), 0.5f);
    // The stored snap point is the clip position, 100 + 50 = 150, and not the relative value given
    // to the setter.
    EXPECT_EQ(copy->getClipSnapPoint(), 150.0);
    EXPECT_STREQ(copy->getDescription(), "Take 2");
    EXPECT_EQ(copy->getFadeInLength(), 30.0);
    EXPECT_EQ(copy->getFadeOut(), nullptr);
    EXPECT_TRUE(copy->isMuted());
    EXPECT_FALSE(copy->isSelected()) << "selection is not stored";
    EXPECT_FALSE(copy->hasFlag(MAudioEvent::kSecondsPending));
    ASSERT_NE(copy->getClip(), nullptr) << "the clip's own record is the clip's";
    // The clip read from the archive is a new object with its own list of events, in which the
    // copy is the single entry.
    EXPECT_EQ(copy->getClip()->getUserEvents().size(), 1u);
    object->release();

    // A filter without the audio classes refuses the event before making anything.
    static const FClassAllowList none{"MEvent"};
    EXPECT_EQ(test::read(bytes, "MEvent", &none), nullptr);
    event->release();
    clip->release();
}

// A clip whose time domain is Seconds.
class SecondsClip : public PAudioClip {
public:
    // Just the domain differs; the sample rate stays at 44100. The seconds that the event holds
    // then need no conversion, which the test below checks with a scale of 1.
    const TTimeDomain& getDomain() const override { return gSecondsDomain; }
};

TEST_F(AudioEventTest, AVersionOneEventKeepsSecondsUntilCheckRebuilds)
{
    for (const bool secondsClip : {false, true}) {
        PAudioClip* clip = makeClip("clip", 44100.0, 441000);
        // The offset of 0.5 and the length of 2.0 are meant as seconds here, as are the snap point
        // and the fade-in, so that the bytes hold what a version 1 event would.
        MAudioEvent* event = makeEvent(clip, 1.0, 0.5, 2.0);
        event->setSnapPoint(0.25);
        event->setFadeInLength(0.1);
        event->setVolume(0.25f);
        test::Bytes bytes = test::write(event);
        // The event was written in the current form. Changing the stored class version makes the
        // reader take the path for version 1, which keeps the values as read and marks them as
        // pending seconds.
        ASSERT_TRUE(test::patchClassVersion(bytes, "MAudioEvent", 1));
        CmObject* object = test::read(bytes, "MAudioEvent", &MAudioEvent::archiveClasses());
        auto* old = dynamic_cast<MAudioEvent*>(object);
        ASSERT_NE(old, nullptr);
        EXPECT_TRUE(old->hasFlag(MAudioEvent::kSecondsPending));
        EXPECT_EQ(old->getVolume(), 0.25f) << "version 1 stores the volume";
        EXPECT_EQ(old->getLength(), 2.0);
        SecondsClip* seconds = nullptr;
        if (secondsClip) {
            seconds = new SecondsClip;
            // The clip is exchanged before the message is sent, because the message picks the
            // conversion by the clip's domain. Both clips run at 44100, so the exchange itself
            // scales nothing.
            old->setClip(seconds);
        }
        // Placed in a node, the event hears the message through the tree.
        ASSERT_TRUE(node->addEvent(old));
        FMessage rebuild("CheckRebuilds");
        old->broadcastMessage(&rebuild, frame());
        EXPECT_FALSE(old->hasFlag(MAudioEvent::kSecondsPending));
        // For a clip counted in samples the pending seconds are multiplied by its rate, so a
        // length of 2.0 becomes 88200. For a clip counted in seconds they stay as they are, and
        // just the pending flag is cleared.
        const double scale = secondsClip ? 1.0 : 44100.0;
        EXPECT_DOUBLE_EQ(old->getLength(), 2.0 * scale);
        EXPECT_DOUBLE_EQ(old->getOffset(), 0.5 * scale);
        // The snap point was stored as the clip position 0.5 + 0.25 = 0.75 s, and it is converted
        // as a whole.
        EXPECT_DOUBLE_EQ(old->getClipSnapPoint(), 0.75 * scale);
        EXPECT_DOUBLE_EQ(old->getFadeInLength(), 0.1 * scale);
        EXPECT_EQ(old->getStart(), 1.0);
        node->removeEvent(old);
        old->release();
        event->release();
        clip->release();
        if (seconds)
            seconds->release();
    }
}

TEST_F(AudioEventTest, StoredCrossfadesThatLeadBackIntoARingAreRefused)
{
    PAudioClip* clip = makeClip("clip", 44100.0, 441000);
    MAudioEvent* a = makeEvent(clip, 0.0, 0.0, 1000.0);
    MAudioEvent* b = makeEvent(clip, 0.01, 0.0, 1000.0);
    MAudioEvent* c = makeEvent(clip, 0.02, 0.0, 1000.0);
    // a -> b -> c -> a: only a damaged or hostile file says so.
    for (auto [from, to] : {std::pair{a, b}, std::pair{b, c}, std::pair{c, a}}) {
        auto* crossfade = new MCrossFade(to);
        from->setCrossFade(crossfade);
        crossfade->release();
    }
    const test::Bytes ring = test::write(a);
    // The read must fail as a whole: no event comes back, and a reader that just followed the
    // links would go round without end.
    EXPECT_EQ(test::read(ring, "MAudioEvent", &MAudioEvent::archiveClasses()), nullptr);
    FArchive::releaseKeptObjects();
    // Each crossfade retains the event it leads to, so the ring also keeps itself alive; without
    // this link the same three events form a chain that ends at c.
    c->setCrossFade(nullptr); // opens the ring
    const test::Bytes chain = test::write(a);
    CmObject* object = test::read(chain, "MAudioEvent", &MAudioEvent::archiveClasses());
    auto* first = dynamic_cast<MAudioEvent*>(object);
    ASSERT_NE(first, nullptr) << "a chain that ends is read";
    ASSERT_NE(first->getCrossFadeNext(), nullptr);
    EXPECT_EQ(first->getCrossFadeNext()->getPreviousPartner(), first);
    ASSERT_NE(first->getCrossFadeNext()->getCrossFadeNext(), nullptr);
    EXPECT_EQ(first->getCrossFadeNext()->getCrossFadeNext()->getCrossFadeNext(), nullptr);
    object->release();
    FArchive::releaseKeptObjects();
    // The links all go before any of the events is released, so no event is given up while a
    // crossfade still points to it.
    for (MAudioEvent* event : {a, b, c})
        event->setCrossFade(nullptr);
    for (MAudioEvent* event : {a, b, c})
        event->release();
    clip->release();
}

TEST_F(AudioEventTest, AttributeFormNamesItsKeys)
{
    PAudioClip* clip = makeClip("clip", 44100.0, 441000);
    MAudioEvent* event = makeEvent(clip, 1.0, 10.0, 20.0);
    event->setDescription("d");
    event->setFadeOutLength(5.0);
    FAttributes attributes;
    ASSERT_TRUE(event->saveAttributes(attributes));
    double value = 0.0;
    // These four are stored as doubles and the two keys after them as 32-bit integers; each value
    // has to be asked for by the type it was saved with.
    for (const char* key : {"Start", "Length", "Offset", "SnapPoint"})
        EXPECT_TRUE(attributes.getDouble(key, value)) << key;
    int32_t number = 0;
    for (const char* key : {"Priority", "Vertical"})
        EXPECT_TRUE(attributes.getInt32(key, number)) << key;
    EXPECT_NE(attributes.getObject("AudioClip", "PAudioClip"), nullptr);
    EXPECT_NE(attributes.getObject("FadeOut", "MFadeOut"), nullptr);
    EXPECT_EQ(attributes.getObject("FadeIn"), nullptr) << "only the fades that exist";
    EXPECT_EQ(attributes.getObject("Crossfade"), nullptr);
    EXPECT_FALSE(attributes.getInt32("Flags", number)) << "the flags are not part of this form";

    auto* loaded = new MAudioEvent;
    ASSERT_TRUE(loaded->loadAttributes(attributes));
    // The attributes hold the clip object itself, so loading in memory yields the very same clip,
    // where reading an archive builds a new one.
    EXPECT_EQ(loaded->getClip(), clip);
    EXPECT_EQ(clip->getUserEvents().size(), 2u) << "the loaded event is listed by its clip";
    EXPECT_EQ(loaded->getFadeOutLength(), 5.0);
    EXPECT_EQ(loaded->getLength(), 20.0);
    loaded->release();
    event->release();
    clip->release();
}

// Changes a clip's length as a command would: undone, the length comes back.
class ClipLengthCommand : public MCommand {
public:
    ClipLengthCommand(PAudioClip* clip, int64_t first, int64_t change) : clip_(clip), first_(first), change_(change) {}
    void collectObjects(CmLinkedList*, CmLinkedList*) override {}
    void execute() override
    {
        // Applying the change also records its range and raises the clip's change flag, which the
        // event looks for when it receives TestConstraints.
        clip_->audioLengthChanged(first_, change_);
        setState(kDone);
    }
    void undo() override
    {
        clip_->audioLengthChanged(first_, -change_);
        // Putting the length back raises the change flag again, so it is cleared here; otherwise
        // the clip would go on reporting the undo as a new change.
        clip_->clearChangeFlags(PAudioClip::kChangedAudioLength);
        setState(kUndone);
    }

private:
    // Borrowed and not retained, so the tests keep the clip until the action or macro holding this
    // command has been released.
    PAudioClip* clip_;
    int64_t first_;
    int64_t change_;
};

TEST_F(AudioEventTest, TestConstraintsFoldsTheResizeIntoTheActionsMacro)
{
    PAudioClip* clip = makeClip("clip", 44100.0, 100000);
    MAudioEvent* event = place(makeEvent(clip, 0.0, 1000.0, 5000.0)); // shows 1000 .. 6000
    auto* action = new GAction("Edit", "Command");
    auto* command = new ClipLengthCommand(clip, 5999, -2000); // cuts into the shown part
    action->setAttribute("Command", command, true);
    // The action keeps its own reference to the command, which is why the pointer can still be
    // used on the next line.
    command->release();
    // The clip has to change before the message is sent: the event works from the changed range
    // and does not run the command itself.
    command->execute();

    FMessage test("TestConstraints");
    test.setObject("Action", action, 0);
    event->handleMessage(&test);
    // The cut of 2000 frames starts at 5999, still inside the shown 1000 .. 6000, and shortens the
    // event from 5000 to 3000 frames.
    EXPECT_EQ(event->getLength(), 3000.0);
    auto* macro = dynamic_cast<MMacroCommand*>(action->getAttribute("Command"));
    ASSERT_NE(macro, nullptr) << "the action's command became a macro";
    // The macro holds the clip's command and the event's resize, so undo and redo move both
    // together and the event cannot be left with a length that no longer fits.
    EXPECT_EQ(macro->getCommandCount(), 2);

    macro->undo();
    EXPECT_EQ(event->getLength(), 5000.0) << "one undo restores both";
    EXPECT_EQ(clip->getLength(), 100000);
    macro->redo();
    EXPECT_EQ(event->getLength(), 3000.0);
    action->release();
    clip->release();
}

TEST_F(AudioEventTest, TestConstraintsRemovesAnEventLeftWithoutLength)
{
    PAudioClip* clip = makeClip("clip", 44100.0, 100000);
    MAudioEvent* event = place(makeEvent(clip, 0.0, 1000.0, 5000.0));
    event->retain(); // kept to look at after the removal
    auto* action = new GAction("Edit", "Command");
    auto* macro = new MMacroCommand;
    // The cut is as long as the event, 5000 frames, so no length is left for it. The macro takes
    // over the reference to the new command, so the test does not release it.
    macro->addCommand(new ClipLengthCommand(clip, 0, -5000));
    action->setAttribute("Command", macro, true);
    macro->release();
    macro->execute();
    macro->setState(MCommand::kDone);

    FMessage test("TestConstraints");
    test.setObject("Action", action, 0);
    event->handleMessage(&test);
    EXPECT_EQ(macro->getCommandCount(), 2) << "added to the action's own macro";
    // An event of length 0 is not kept: the command added to the macro takes it out of the node.
    EXPECT_EQ(node->getEventCount(), 0);
    macro->undo();
    EXPECT_EQ(node->getEventCount(), 1);
    // Undo puts the same event object back into its node and not a copy, so pointers to it stay
    // usable.
    EXPECT_EQ(event->getParentNode(), node);
    action->release();
    event->release();
    clip->release();
}

TEST_F(AudioEventTest, TestConstraintsLeavesEverythingInTheRefusedCases)
{
    PAudioClip* clip = makeClip("clip", 44100.0, 100000);
    // The change flag is up from the start, so the first two refusals come from the missing action
    // and command and not from an unchanged clip.
    clip->audioLengthChanged(0, -100);
    // This event is deliberately not placed: without a node around it, there is no owner in which
    // a resize could be made.
    MAudioEvent* loose = makeEvent(clip, 0.0, 0.0, 5000.0);
    MAudioEvent* placed = place(makeEvent(clip, 0.0, 0.0, 5000.0));
    auto* action = new GAction("Edit", "Command");
    FMessage test("TestConstraints");
    EXPECT_FALSE(placed->handleMessage(&test)) << "no action";
    test.setObject("Action", action, 0);
    EXPECT_FALSE(placed->handleMessage(&test)) << "no command";
    auto* command = new ClipLengthCommand(clip, 0, 0);
    command->execute();
    action->setAttribute("Command", command, true);
    command->release();
    EXPECT_FALSE(loose->handleMessage(&test)) << "no owner";
    action->addIntAttribute("Time Stretched", 1);
    // The message counts as handled here, unlike in the three refusals before, yet neither the
    // event's length nor the action's command is changed.
    EXPECT_TRUE(placed->handleMessage(&test));
    EXPECT_EQ(placed->getLength(), 5000.0) << "a time-stretched clip is left to the stretch";
    EXPECT_EQ(action->getAttribute("Command"), command);
    loose->release();
    action->release();
    clip->release();
}

TEST_F(AudioEventTest, RateChangedWidensTheOwnersRangeToAWeek)
{
    PAudioClip* clip = makeClip("clip", 44100.0, 100000);
    MAudioEvent* event = place(makeEvent(clip, 0.0, 0.0, 5000.0));
    // Placing the event may have widened the range already, so it is emptied to leave just what
    // the message adds.
    node->resetChangedRange();
    FMessage rate("Rate Changed");
    event->broadcastMessage(&rate, frame());
    double from = 0.0, to = 0.0;
    ASSERT_TRUE(node->getChangedRange(from, to));
    EXPECT_EQ(from, 0.0);
    // 604800 s is 7 x 24 x 3600, one week. It reaches far beyond the short event, so what lies
    // after it in the node is covered too.
    EXPECT_EQ(to, 604800.0);
    clip->release();
}

TEST_F(AudioEventTest, ZeroCrossingSnapUsesTheClipsQuietPoint)
{
    PAudioClip* clip = makeClip("clip", 44100.0, 441000);
    MAudioEvent* event = place(makeEvent(clip, 1.0, 44100.0, 44100.0));
    // The position goes in and comes out in global seconds. At 1.5 s the event shows frame 44100 +
    // 22050 = 66150 of the clip; the quiet point found there is turned back into seconds.
    double position = 1.5;
    EXPECT_TRUE(event->snapToZeroCrossing(frame(), position));
    EXPECT_DOUBLE_EQ(position, 1.5) << "the stand-in clip's quiet point is where it is asked";
    clip->release();
}

// Until the editing layer installs its own, the audio player still turns each audio event
// into a segment of its clip's audio, in global seconds, with the event's volume.
TEST_F(AudioEventTest, ThePlayerMakesASegmentOfTheClipForEachEvent)
{
    root->setSampleRate(44100.0f);
    PAudioClip* clip = makeClip("take", 44100.0, 441000);
    MAudioEvent* event = place(makeEvent(clip, 2.0, 441.0, 44100.0));
    event->setVolume(0.5f);
    MPlayer& player = audioPlayer();
    const MContext context = frame();
    // The player hands over a reference with the playback event, and the pointer class releases it
    // at the end of the test.
    FReleasedPtr<PEvent> made(player.createPlaybackEvent(context, event));
    auto* segment = dynamic_cast<PAudioSegment*>(made.get());
    ASSERT_NE(segment, nullptr);
    EXPECT_EQ(segment->getSourceStream(), clip->getAudioStream());
    EXPECT_DOUBLE_EQ(segment->getStart(), 2.0);
    // The segment is measured in seconds and not in frames: 44100 frames become 1.0 s, and the
    // offset of 441 frames becomes 0.01 s.
    EXPECT_DOUBLE_EQ(segment->getLength(), 1.0);
    EXPECT_DOUBLE_EQ(segment->getOffset(), 0.01);
    EXPECT_EQ(segment->getGain(), 0.5f);
    // A negative volume plays as silence.
    event->setVolume(-1.0f);
    FReleasedPtr<PEvent> quiet(player.createPlaybackEvent(context, event));
    ASSERT_NE(dynamic_cast<PAudioSegment*>(quiet.get()), nullptr);
    EXPECT_EQ(static_cast<PAudioSegment*>(quiet.get())->getGain(), 0.0f);
    // An event without a clip gives none.
    auto* bare = new MAudioEvent(nullptr);
    // Null is a normal answer for an event that has nothing to play, so callers of
    // createPlaybackEvent must check for it.
    EXPECT_EQ(player.createPlaybackEvent(context, bare), nullptr);
    bare->release();
    EXPECT_FALSE(player.acceptsTrack(event));
    EXPECT_EQ(player.getInterval(), 1.0);
    clip->release();
}

}} // namespace
} // namespace lumetra
