// The event cursor: walking a container, kinds, names and times, fades and crossfades of
// audio events, and the volume, snap point, clip and MIDI fields, as a component calls them.
#include "project/projectfilter/tests/FilterTestSupport.h"

#include "audio/clips/video/MVideoEvent.h"
#include "audio/clips/video/PVideoClip.h"
#include "devices/core/PMidiEvent.h"
#include "model/MContext.h"
#include "model/PPool.h"
#include "model/automation/MParamEvent.h"

#include <string>
#include <vector>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// Drives event cursors with raw handles and result codes, then compares what they answer with the
// model objects behind those handles. A helper builds a MIDI track with a part and returns the
// cursor inside it, and another adds audio events through one cursor shared by the whole test. The
// result codes are part of what is checked: 0 for success, 1 or 2 for a refusal, depending on the
// call and its reason. Out values often start at an odd value, so that a test can tell a written
// result from one left alone. The two member cursors are released in TearDown, while the cursor
// inside a part is released by the test that asked for it.
class FilterEvents : public FilterFixture {
protected:
    // A MIDI track with one part starting at `partStart` ticks, and a write cursor inside
    // the part; both cursors are released by the fixture.
    PFilterEventInterface* partCursor(double partStart, void** partOut = nullptr)
    {
        // Meant for one call per test: trackCursor holds a single cursor, and a second call would
        // overwrite the pointer TearDown needs for the release.
        MTrackEvent* track = addTrack(kFilterMidiTrack);
        // EXPECT rather than ASSERT, because a fatal GoogleTest assertion returns without a value
        // and so cannot stand in a function that returns one.
        EXPECT_NE(track, nullptr);
        trackCursor = writeCursor(track);
        void* part = nullptr;
        EXPECT_EQ(trackCursor->createEvent(kFilterMidiPart, &part), 0);
        const PFilterTime start = ticks(partStart), length = ticks(3840.0);
        // Start and length are set while the part is still outside the track, and the part is
        // inserted with its final times. The start is in project ticks; the length is always 3840,
        // which is eight quarter notes at 480 each.
        trackCursor->setStart(part, &start);
        trackCursor->setLength(part, &length);
        EXPECT_EQ(trackCursor->insertEvent(part), 0);
        PFilterEventInterface* inner = nullptr;
        // The second cursor walks the part's own events. Tests use trackCursor for the part itself
        // and the inner one for notes and controllers.
        EXPECT_EQ(trackCursor->openEvent(part, kFilterWrite, &inner), 0);
        if (partOut)
            *partOut = part;
        return inner;
    }
    // An audio track's write cursor and a new audio event in it, 2 s long at 1 s.
    void* audioEvent()
    {
        // The cursor is made on first use and then kept, so that repeated calls put their events
        // into the same track. The crossfade test needs this, since it joins events by handles of
        // one cursor. Events from repeated calls share the same times and overlap completely.
        if (!audioCursor) {
            MTrackEvent* track = addTrack(kFilterAudioTrack);
            EXPECT_NE(track, nullptr);
            audioCursor = writeCursor(track);
        }
        void* event = nullptr;
        EXPECT_EQ(audioCursor->createEvent(kFilterAudioEvent, &event), 0);
        const PFilterTime start = seconds(1.0), length = seconds(2.0);
        audioCursor->setStart(event, &start);
        audioCursor->setLength(event, &length);
        EXPECT_EQ(audioCursor->insertEvent(event), 0);
        return event;
    }
    void TearDown() override
    {
        // Many tests use only one of the two cursors or neither, hence the null check. The release
        // comes before the base TearDown, while the fixture's project is still there.
        for (PFilterEventInterface* cursor : {trackCursor, audioCursor})
            if (cursor)
                cursor->release();
        FilterFixture::TearDown();
    }
    PFilterEventInterface* trackCursor = nullptr;
    PFilterEventInterface* audioCursor = nullptr;
};

// Builds the cursor directly instead of opening a container, so that its list holds only what the
// test appends. The end of an empty list and the end of a walked list leave the out value in
// different states, and both are pinned here.
TEST_F(FilterEvents, AListCursorOverNothingEndsAtOnceAndResetsBeforeAnyNext)
{
    auto* cursor = new PFilterEvent(new MContext(root()), nullptr);
    EXPECT_EQ(cursor->reset(), 0);
    void* event = reinterpret_cast<void*>(1);
    EXPECT_EQ(cursor->next(&event), 1);
    EXPECT_EQ(event, reinterpret_cast<void*>(1)) << "an empty list leaves out unwritten";
    // Listed events come in order; reset goes back to the first.
    auto* a = new PMidiEvent(0x90, 60, 100);
    auto* b = new PMidiEvent(0xB0, 7, 90);
    cursor->append(a);
    cursor->append(b);
    // The test gives up its own references here, yet the walk below still reads both events, so
    // the list has to keep them alive.
    a->release();
    b->release();
    std::vector<void*> walked;
    // Three calls are made: the first gives a, the second b, the third answers 1 and ends the
    // loop. That last call sets event to null, unlike the call on the empty list above.
    while (cursor->next(&event) == 0)
        walked.push_back(event);
    EXPECT_EQ(walked, (std::vector<void*>{handle(a), handle(b)}));
    EXPECT_EQ(event, nullptr);
    cursor->reset();
    ASSERT_EQ(cursor->next(&event), 0);
    EXPECT_EQ(event, handle(a));
    // The live count follows cursors, not references: one cursor counts as 1 however often addRef
    // is called, and it drops out when the last release answers 0. The count of 1 also needs every
    // other cursor to be gone by now.
    EXPECT_EQ(filterInterfaces::liveCount(), 1);
    EXPECT_EQ(cursor->addRef(), 2u);
    EXPECT_EQ(cursor->release(), 1u);
    EXPECT_EQ(cursor->release(), 0u);
    EXPECT_EQ(filterInterfaces::liveCount(), 0);
}

// Checks the kind mapping for model events and for raw playback messages, which take different
// routes to the same few kinds. A pitch bend shows the difference: the playback message reads as a
// controller, while the model event has no kind and is refused.
TEST_F(FilterEvents, KindsOfModelAndPlaybackEvents)
{
    PFilterEventInterface* inner = partCursor(0.0);
    auto* note = new MMidiNote(60, 100);
    auto* controller = new MMidiController(7, 100);
    auto* param = new MParamEvent(0.0, 0.5f, false);
    auto* bend = new MMidiPitchBend(0, 64);
    // A note-on with velocity 0 is a note-off in MIDI, and it must still read as a note. The next
    // one is a true note-off, status 0x80 on channel 3, so the kind may not depend on the channel
    // bits.
    auto* noteOffAsOn = new PMidiEvent(0x90, 60, 0);
    auto* noteOff = new PMidiEvent(0x83, 60, 0);
    auto* pitchBend = new PMidiEvent(0xE0, 0, 64);
    const struct {
        CmObject* object;
        int32_t result, kind;
    } cases[] = {{note, 0, kFilterNote},       {controller, 0, kFilterController}, {param, 0, kFilterParamEvent},
                 {bend, 1, -1},                {noteOffAsOn, 0, kFilterNote},      {noteOff, 0, kFilterNote},
                 {pitchBend, 0, kFilterController}, {root(), 1, -1}};
    for (const auto& c : cases) {
        // Reset for each case, so that the -1 expected for the refused objects proves that a
        // refusal leaves the out value unwritten.
        int32_t kind = -1;
        EXPECT_EQ(inner->getEventKind(handle(c.object), &kind), c.result) << c.object->getClassName();
        EXPECT_EQ(kind, c.kind) << c.object->getClassName();
    }
    // Releases only what this test created with new. The root is in the table too, but it belongs
    // to the fixture and must not be released here.
    for (CmObject* o : std::initializer_list<CmObject*>{note, controller, param, bend, noteOffAsOn, noteOff, pitchBend})
        o->release();
    // Every kind a cursor makes, and nothing beyond them; a range marker reads as a marker
    // (with its length).
    for (int32_t kind = 0; kind <= kFilterRangeMarker; ++kind) {
        void* made = nullptr;
        ASSERT_EQ(inner->createEvent(kind, &made), 0) << kind;
        int32_t read = -1;
        ASSERT_EQ(inner->getEventKind(made, &read), 0) << kind;
        EXPECT_EQ(read, kind == kFilterRangeMarker ? kFilterMarker : kind);
    }
    void* none = reinterpret_cast<void*>(1);
    // One above the highest kind and one below the lowest, so both ends of the accepted range are
    // held.
    EXPECT_EQ(inner->createEvent(kFilterRangeMarker + 1, &none), 1);
    EXPECT_EQ(inner->createEvent(-1, &none), 1);
    inner->release();
}

// The bound is tested from both sides: 1022 and 1023 characters come back whole, 1024 and 2000
// come back as the first 1023. Setting a longer name is no error, as setName still answers 0.
TEST_F(FilterEvents, NamesAreCutTo1023Characters)
{
    PFilterEventInterface* inner = partCursor(0.0);
    void* part = nullptr;
    // Finds the part by walking the track instead of taking it from partCursor. The part is the
    // first event, as nothing else was inserted.
    ASSERT_EQ(trackCursor->reset(), 0);
    ASSERT_EQ(trackCursor->next(&part), 0);
    for (const size_t length : {size_t(0), size_t(1022), size_t(1023), size_t(1024), size_t(2000)}) {
        const std::string name(length, 'p');
        ASSERT_EQ(trackCursor->setName(part, name.c_str()), 0);
        // The buffer is larger than the longest result and full of x, so a missing terminator
        // would show up as extra characters in the comparison. This matters most for the empty
        // name, which must come back as an empty string.
        std::string buffer(1100, 'x');
        ASSERT_EQ(trackCursor->getName(part, buffer.data()), 0);
        EXPECT_EQ(std::string(buffer.c_str()), name.substr(0, 1023)) << length;
    }
    // An audio event's name is its description.
    void* audio = audioEvent();
    ASSERT_EQ(audioCursor->setName(audio, "Lead take"), 0);
    EXPECT_STREQ(static_cast<MAudioEvent*>(object(audio))->getDescription(), "Lead take");
    char buffer[kFilterTextSize];
    // The pool is a model object but no event, so its handle is refused with 1 instead of being
    // read as a name.
    EXPECT_EQ(trackCursor->getName(handle(root()->getPool()), buffer), 1);
    inner->release();
}

// Follows one note in a part that starts at 1920, because only a part away from 0 makes project
// time and part time differ. setStart, getStart and setEnd work in project time, getEnd in part
// time, so a value from getEnd cannot be handed to setEnd unchanged.
TEST_F(FilterEvents, AnEventsEndIsInItsPartWhileItsStartIsInTheProject)
{
    void* part = nullptr;
    PFilterEventInterface* inner = partCursor(1920.0, &part);
    void* note = nullptr;
    ASSERT_EQ(inner->createEvent(kFilterNote, &note), 0);
    const PFilterTime start = ticks(2400.0), length = ticks(240.0);
    ASSERT_EQ(inner->setStart(note, &start), 0);
    ASSERT_EQ(inner->setLength(note, &length), 0);
    ASSERT_EQ(inner->insertEvent(note), 0);
    // The model stores the start relative to the part: 2400 - 1920 = 480.
    EXPECT_DOUBLE_EQ(static_cast<MEvent*>(object(note))->getStart(), 480.0) << "kept inside the part";
    PFilterTime read = ticks(0.0);
    ASSERT_EQ(inner->getStart(note, &read), 0);
    EXPECT_DOUBLE_EQ(read.value, 2400.0);
    ASSERT_EQ(inner->getEnd(note, &read), 0);
    // The end is counted from the part's start: 480 + 240 = 720. In project time the same end
    // would be 2640.
    EXPECT_DOUBLE_EQ(read.value, 720.0);
    // A component counting 960 per quarter note: its values in, the host's 480 out.
    const PFilterTime at960 = ticks(960.0, 960.0);
    // 960 ticks at 960 per quarter note are one quarter note, stored as 480. Reading with the same
    // rate in the record does not scale back: the value stays 480.
    ASSERT_EQ(inner->setLength(note, &at960), 0);
    PFilterTime out960 = ticks(0.0, 960.0);
    ASSERT_EQ(inner->getLength(note, &out960), 0);
    EXPECT_DOUBLE_EQ(out960.value, 480.0);
    // With the record from own(), the cursor fills in the format and rate as well as the value, so
    // the caller learns what the value is counted in.
    PFilterTime own = FilterFixture::own();
    ASSERT_EQ(inner->getLength(note, &own), 0);
    EXPECT_EQ(own.format, kFilterTicks);
    EXPECT_DOUBLE_EQ(own.rate, 480.0);
    // The end set in project time changes the length.
    const PFilterTime end = ticks(3360.0);
    // The new length is the end in project time minus the part's start and the note's start in it:
    // 3360 - 1920 - 480 = 960. The start stays where it was.
    ASSERT_EQ(inner->setEnd(note, &end), 0);
    EXPECT_DOUBLE_EQ(static_cast<MEvent*>(object(note))->getLength(), 960.0);
    // Starts at 2, which is neither answer, so the 1 below must come from the call.
    uint8_t muted = 2;
    ASSERT_EQ(inner->setMuted(note, true), 0);
    ASSERT_EQ(inner->isMuted(note, &muted), 0);
    EXPECT_EQ(muted, 1);
    uint32_t key = 0;
    ASSERT_EQ(inner->setKey(note, 64), 0);
    ASSERT_EQ(inner->getKey(note, &key), 0);
    EXPECT_EQ(key, 64u);
    uint32_t word = 0;
    ASSERT_EQ(inner->getEventWord(part, &word), 0);
    EXPECT_EQ(word, 0xFFFFFFFFu) << "a part's word is -1 until set";
    ASSERT_EQ(inner->setEventWord(part, 7), 0);
    ASSERT_EQ(inner->getEventWord(part, &word), 0);
    EXPECT_EQ(word, 7u);
    // A note's word starts at 0, a part's at -1, so the default depends on the kind of event. Code
    // that uses the word as a mark must not take one default for both.
    ASSERT_EQ(inner->getEventWord(note, &word), 0);
    EXPECT_EQ(word, 0u);
    int32_t count = 0;
    ASSERT_EQ(inner->getCount(&count), 0);
    EXPECT_EQ(count, 1);
    void* track = nullptr;
    // Asked from inside the part, the cursor still answers with the track that holds the part, not
    // with the part.
    ASSERT_EQ(inner->getTrackEvent(&track), 0);
    EXPECT_TRUE(object(track)->isA("MMidiTrackEvent"));
    // The second removal finds the note no longer in the part and answers 1, so removing twice is
    // refused and does no harm to the count.
    EXPECT_EQ(inner->removeEvent(note), 0);
    EXPECT_EQ(inner->removeEvent(note), 1);
    inner->release();
}

// A fade exists only once its length has been set, and a curve can be given only to an existing
// fade. The test walks that order for the fade-in, then for the fade-out, whose length follows a
// stricter rule about time formats.
TEST_F(FilterEvents, FadeCurvesNeedTwoPointsAndAFadeMadeByItsLength)
{
    void* event = audioEvent();
    const double x[] = {0.0, 0.5, 1.0};
    const double y[] = {0.0, 0.7, 1.0};
    EXPECT_EQ(audioCursor->setFadeInCurve(event, 0, 3, x, y), 1) << "no fade-in yet";
    const PFilterTime half = seconds(0.5);
    ASSERT_EQ(audioCursor->setFadeInLength(event, &half), 0);
    ASSERT_EQ(audioCursor->setFadeInCurve(event, 0, 3, x, y), 0);
    // The point counts at the bound: one is refused and keeps the curve, two are taken.
    EXPECT_EQ(audioCursor->setFadeInCurve(event, 1, 1, x, y), 2);
    // Both start at values the kept curve does not have. Kind 0 and count 3 show that the refused
    // call, which asked for kind 1 with one point, changed neither.
    int32_t kind = -1, count = 0;
    ASSERT_EQ(audioCursor->getFadeInCurve(event, &kind, &count, nullptr, nullptr), 0);
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(audioCursor->setFadeInCurve(event, 1, 2, x, y), 0);
    ASSERT_EQ(audioCursor->getFadeInCurve(event, &kind, &count, nullptr, nullptr), 0);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(count, 2);
    PFilterTime length = seconds(0.0);
    ASSERT_EQ(audioCursor->getFadeInLength(event, &length), 0);
    EXPECT_DOUBLE_EQ(length.value, 0.5);

    // Fade-out: lengths across the musical line are refused there, not for the fade-in.
    ASSERT_EQ(audioCursor->getFadeOutLength(event, &length), 0);
    EXPECT_DOUBLE_EQ(length.value, 0.0) << "no fade-out: length 0";
    EXPECT_EQ(audioCursor->getFadeOutCurve(event, &kind, &count, nullptr, nullptr), 1);
    // An event of a track kept in seconds.
    MTrackEvent* inSeconds = addTrack(kFilterAudioTrack);
    // The track is switched to seconds before its cursor is opened and the event created, so that
    // a length in ticks has to cross between musical and absolute time.
    ASSERT_EQ(project->setTrackTimeFormat(handle(inSeconds), kFilterSeconds, 1.0), 0);
    PFilterEventInterface* secondsCursor = writeCursor(inSeconds);
    ASSERT_EQ(secondsCursor->createEvent(kFilterAudioEvent, &event), 0);
    const PFilterTime quarter = ticks(480.0);
    EXPECT_EQ(secondsCursor->setFadeOutLength(event, &quarter), 1);
    // The refusal must not leave an empty fade behind. It is the length call that makes the fade,
    // and this one failed before doing so.
    EXPECT_EQ(static_cast<MAudioEvent*>(object(event))->getFadeOut(), nullptr);
    // The same length is accepted for the fade-in and converted: 480 ticks are one quarter note,
    // and at 120 beats per minute that lasts 60 / 120 = 0.5 seconds.
    EXPECT_EQ(secondsCursor->setFadeInLength(event, &quarter), 0);
    EXPECT_NEAR(static_cast<MAudioEvent*>(object(event))->getFadeInLength(), 0.5, 1e-9) << "a quarter at 120 BPM";
    const PFilterTime fadeOut = seconds(0.25);
    ASSERT_EQ(secondsCursor->setFadeOutLength(event, &fadeOut), 0);
    ASSERT_EQ(secondsCursor->setFadeOutCurve(event, 0, 3, x, y), 0);
    double xs[3] = {}, ys[3] = {};
    count = 0;
    // The count is asked for first with null arrays, then the points are fetched into arrays with
    // room for them. Callers need both steps, since the fetch takes no array size.
    ASSERT_EQ(secondsCursor->getFadeOutCurve(event, &kind, &count, nullptr, nullptr), 0);
    EXPECT_EQ(count, 3) << "null arrays learn the count only";
    ASSERT_EQ(secondsCursor->getFadeOutCurve(event, &kind, &count, xs, ys), 0);
    secondsCursor->release();
    // The points in the fade's own range, in their order.
    EXPECT_LT(xs[0], xs[1]);
    EXPECT_LT(xs[1], xs[2]);
    EXPECT_DOUBLE_EQ(ys[1], 0.7);

    // Operations on events that are no audio events answer 2.
    PFilterEventInterface* inner = partCursor(0.0);
    void* note = nullptr;
    ASSERT_EQ(inner->createEvent(kFilterNote, &note), 0);
    EXPECT_EQ(inner->setFadeInLength(note, &half), 2);
    EXPECT_EQ(inner->getFadeOutCurve(note, &kind, &count, nullptr, nullptr), 2);
    EXPECT_EQ(inner->setFadeOutCurve(note, 0, 3, x, y), 2);
    void* partner = nullptr;
    EXPECT_EQ(inner->getCrossFadePartner(note, &partner), 2);
    inner->release();
}

// A missing partner is not an error: the call answers 0 and writes null. Once a crossfade exists,
// a further one for the same event answers 2 and the first partner is kept.
TEST_F(FilterEvents, AnAudioEventTakesOneCrossFade)
{
    void* first = audioEvent();
    void* second = audioEvent();
    void* third = audioEvent();
    void* partner = reinterpret_cast<void*>(1);
    ASSERT_EQ(audioCursor->getCrossFadePartner(first, &partner), 0);
    EXPECT_EQ(partner, nullptr);
    ASSERT_EQ(audioCursor->createCrossFade(first, second), 0);
    ASSERT_EQ(audioCursor->getCrossFadePartner(first, &partner), 0);
    EXPECT_EQ(partner, second);
    EXPECT_EQ(audioCursor->createCrossFade(first, third), 2);
    ASSERT_EQ(audioCursor->getCrossFadePartner(first, &partner), 0);
    EXPECT_EQ(partner, second) << "the first crossfade stays";
    // The root is no audio event, so offering it as a partner is answered with 2 as well.
    EXPECT_EQ(audioCursor->createCrossFade(second, handle(root())), 2);
}

TEST_F(FilterEvents, VolumeSnapPointClipAndMidiFields)
{
    void* event = audioEvent();
    float volume = 0.0f;
    ASSERT_EQ(audioCursor->getVolume(event, &volume), 0);
    EXPECT_FLOAT_EQ(volume, 1.0f);
    ASSERT_EQ(audioCursor->setVolume(event, 0.5f), 0);
    ASSERT_EQ(audioCursor->getVolume(event, &volume), 0);
    EXPECT_FLOAT_EQ(volume, 0.5f);
    const PFilterTime snap = seconds(0.5);
    // The point is given and read in seconds but compared with a tolerance, since it may pass
    // through another unit on its way.
    ASSERT_EQ(audioCursor->setSnapPoint(event, &snap), 0);
    PFilterTime read = seconds(0.0);
    ASSERT_EQ(audioCursor->getSnapPoint(event, &read), 0);
    EXPECT_NEAR(read.value, 0.5, 1e-9);

    // A clip of the other kind answers 2 and changes nothing.
    auto* video = new PVideoClip();
    EXPECT_EQ(audioCursor->setClip(event, handle(video)), 2);
    void* clip = reinterpret_cast<void*>(1);
    // An event without a clip answers 0 with null, so callers must check the pointer and not only
    // the result. It also shows that the refused video clip was not kept.
    ASSERT_EQ(audioCursor->getClip(event, &clip), 0);
    EXPECT_EQ(clip, nullptr);
    void* videoEvent = nullptr;
    ASSERT_EQ(audioCursor->createEvent(kFilterVideoEvent, &videoEvent), 0);
    ASSERT_EQ(audioCursor->setClip(videoEvent, handle(video)), 0);
    ASSERT_EQ(audioCursor->getClip(videoEvent, &clip), 0);
    EXPECT_EQ(clip, handle(video));
    video->release();

    PFilterEventInterface* inner = partCursor(0.0);
    void* note = nullptr;
    ASSERT_EQ(inner->createEvent(kFilterNote, &note), 0);
    EXPECT_EQ(inner->setVolume(note, 0.5f), 2);
    EXPECT_EQ(inner->getVolume(note, &volume), 2);
    // The note accepts the call with 0 but stores nothing. read still holds about 0.5 from the
    // audio event, so the 0 expected below has to be written by getSnapPoint.
    ASSERT_EQ(inner->setSnapPoint(note, &snap), 0);
    ASSERT_EQ(inner->getSnapPoint(note, &read), 0);
    EXPECT_DOUBLE_EQ(read.value, 0.0) << "a note keeps no snap point";
    // Channels at the bounds; values outside them are dropped with 0.
    for (const auto& [set, kept] : {std::pair{int16_t(0), 0}, {int16_t(15), 15}, {int16_t(16), 15}, {int16_t(-1), 15}}) {
        EXPECT_EQ(inner->setMidiChannel(note, set), 0);
        int16_t channel = -9;
        ASSERT_EQ(inner->getMidiChannel(note, &channel), 0);
        EXPECT_EQ(channel, kept) << set;
    }
    // Data bytes keep their low eight bits.
    for (const auto& [set, kept] : {std::pair{int16_t(255), 255}, {int16_t(256), 0}, {int16_t(300), 44}, {int16_t(127), 127}}) {
        EXPECT_EQ(inner->setMidiData1(note, set), 0);
        EXPECT_EQ(inner->setMidiData2(note, set), 0);
        EXPECT_EQ(inner->setMidiData3(note, set), 0);
        int16_t one = -1, two = -1, three = -1;
        ASSERT_EQ(inner->getMidiData1(note, &one), 0);
        ASSERT_EQ(inner->getMidiData2(note, &two), 0);
        ASSERT_EQ(inner->getMidiData3(note, &three), 0);
        EXPECT_EQ(one, kept) << set;
        EXPECT_EQ(two, kept) << set;
        EXPECT_EQ(three, kept) << set;
    }
    int16_t value = 0;
    // An audio event has no MIDI fields, so both setting and reading them answer 2.
    EXPECT_EQ(inner->setMidiData1(event, 1), 2);
    EXPECT_EQ(inner->getMidiChannel(event, &value), 2);
    // The channel is the low half of the status byte: 0x93 gives 3. Data 2 is the third byte, 99
    // here.
    auto* played = new PMidiEvent(0x93, 61, 99);
    ASSERT_EQ(inner->getMidiChannel(handle(played), &value), 0);
    EXPECT_EQ(value, 3);
    ASSERT_EQ(inner->getMidiData2(handle(played), &value), 0);
    EXPECT_EQ(value, 99);
    EXPECT_EQ(inner->setMidiData2(handle(played), 1), 2) << "playback events are read only";
    played->release();
    inner->release();
}

// Creating and inserting are checked separately: a part's cursor makes an audio event without
// complaint and refuses it only on insertion. The same answer, 1, is given for an object that is
// no event at all.
TEST_F(FilterEvents, InsertRefusesWhatTheContainerDoesNotHold)
{
    PFilterEventInterface* inner = partCursor(0.0);
    void* audio = nullptr;
    ASSERT_EQ(inner->createEvent(kFilterAudioEvent, &audio), 0);
    EXPECT_EQ(inner->insertEvent(audio), 1);
    void* note = nullptr;
    ASSERT_EQ(inner->createEvent(kFilterNote, &note), 0);
    EXPECT_EQ(inner->insertEvent(note), 0);
    EXPECT_EQ(inner->insertEvent(handle(root()->getPool())), 1);
    inner->release();
}

// Opens two cursors on one track and drops them without a release, as a careless component might.
// releaseAll answers how many it had to release, and the live count returns to 0.
TEST_F(FilterEvents, CursorsLeftOpenGoWithTheRun)
{
    MTrackEvent* track = addTrack(kFilterAudioTrack);
    // Kept in locals, not in the fixture's members: after releaseAll these pointers are dead, and
    // TearDown would release a member a second time.
    PFilterEventInterface* cursor = nullptr;
    ASSERT_EQ(project->openTrackEvents(handle(track), kFilterWrite, &cursor), 0);
    PFilterEventInterface* second = nullptr;
    ASSERT_EQ(project->openTrackEvents(handle(track), kFilterRead, &second), 0);
    EXPECT_EQ(filterInterfaces::liveCount(), 2);
    EXPECT_EQ(PFilterEvent::releaseAll(), 2);
    EXPECT_EQ(filterInterfaces::liveCount(), 0);
}

}} // namespace
} // namespace lumetra::test
