/*
 * Turns lists of played notes into a finished score that a spacing test can measure. Each list
 * becomes a track with one part, the project is opened on those parts, and key, clef and size are
 * written as staff settings before the score exists. The score then gets its staves, bar map and
 * voices, is built and run through the rebuild passes, and has its chords laid out last. Bars are
 * not spaced here; a test calls the layout itself on the score left in the fixture.
 */
#pragma once
// Scores built from MIDI notes as after a rebuild (builder, passes, chord layout): one staff
// per track, in numerator/4, each track's key and clef from its staff settings.

#include "score/data/ScAttribCommands.h"
#include "score/data/StaffSettings.h"
#include "score/elements/Chord.h"
#include "score/model/Score.h"
#include "score/model/ScoreBuilder.h"
#include "score/model/ScorePasses.h"
#include "score/model/ScoreStaffAccess.h"
#include "score/model/VoiceAssignment.h"
#include "score/model/tests/ScoreProjectFixture.h"
#include "score/settings/ScMeasureGrid.h"
#include "score/settings/ScSettingsSets.h"
#include "score/spacing/BarSpacer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace lumetra::test {

struct Played {
    int32_t at;
    int32_t length;
    int32_t pitch;
};

// A track's notes with its key code, clef kind and the size its staff settings give it.
struct StaffNotes {
    std::vector<Played> notes;
    int16_t key = 0;
    int16_t clef = 0;
    int16_t size = 100;
};

class BuiltScore : public ScoreProject {
protected:
    void SetUp() override
    {
        // The spacing and beam sets are global, so they are put back to defaults before each test
        // and one test's changes don't reach the next.
        ScoreProject::SetUp();
        ScSpacingSet::global().initDefaults();
        ScBeamSet::global().initDefaults();
    }
    void TearDown() override
    {
        // A test that never called build has no score to release; otherwise it goes before the
        // base fixture is torn down.
        if (score)
            score->release();
        ScoreProject::TearDown();
    }
    Voice* build(const std::vector<std::vector<Played>>& tracks, int16_t numerator = 4, int32_t bars = 2)
    {
        std::vector<StaffNotes> staves;
        // The size is left out here and so keeps its default of 100.
        for (const auto& notes : tracks)
            staves.push_back({notes, 0, 0});
        return build(staves, numerator, bars);
    }
    Voice* build(const std::vector<StaffNotes>& tracks, int16_t numerator, int32_t bars)
    {
        // A quarter is 480 ticks, so 2 bars of 4 quarters give parts of 3840 ticks and the second
        // bar starts at 1920.
        const int32_t length = bars * numerator * 480;
        std::vector<MContext*> contexts;
        for (const StaffNotes& staff : tracks) {
            MMidiTrackEvent* track = addTrack("Staff");
            MMidiPartEvent* part = addPart(track, 0, length);
            for (const Played& n : staff.notes)
                addNote(part, n.at, n.length, n.pitch);
            contexts.push_back(contextOf(track, part));
        }
        ScoreProject::open(contexts);
        // The index serves both as the track's place in the input and as the staff number, so
        // contexts must stay in input order.
        for (size_t i = 0; i < tracks.size(); ++i) {
            StaffKeyClefAttrib keyClef;
            keyClef.upperKey = tracks[i].key;
            keyClef.upperClef = tracks[i].clef;
            MSetStaffParam* command = ScoreStaffAccess(context, int16_t(i)).setKeyClef(keyClef);
            EXPECT_NE(command, nullptr);
            if (command) {
                command->execute();
                command->release();
            }
            // A size equal to the attribute's own default needs no command.
            if (tracks[i].size != StaffSizeAttrib().system) {
                StaffSizeAttrib size;
                size.system = tracks[i].size;
                MSetStaffParam* sized = ScoreStaffAccess(context, int16_t(i)).setSize(size);
                EXPECT_NE(sized, nullptr);
                if (sized) {
                    sized->execute();
                    sized->release();
                }
            }
        }
        score = new Score(&frame, context);
        score->init(0);
        // The line of a score window 600 pixels wide at the edit zoom.
        score->pageContentWidth = kLineWidth;
        score->createStaves(score->shownStart);
        // Changes must be filled in before build is called, as they are read only here; they
        // replace the numerator for the bar map, but not for the part length.
        signatures = std::make_unique<FakeSignatures>(
            signatureChanges.empty() ? std::vector<FakeSignatures::Change>{{0, numerator, 4}} : signatureChanges);
        ScTimeMapSource source;
        source.signatures = signatures.get();
        source.startTick = score->rangeStart;
        source.endTick = score->rangeEnd;
        score->barMap.rebuild(source);
        ScMeasureGrid::instance().reset();
        // Every staff's voice from its track's settings, as the score window gives them.
        for (Voice* staff = score->firstStaff; staff; staff = staff->nextStaff) {
            // Counts the earlier staves of the same track in this system: a track's first staff
            // gets 0, its second 1.
            int16_t n = 0;
            for (Voice* before = staff->systemFirst; before && before != staff; before = before->nextStaff)
                if (before->trackIndex == staff->trackIndex)
                    ++n;
            assignVoice(staff, n);
        }
        for (Voice* staff = score->firstStaff; staff; staff = staff->nextStaff) {
            // The builder runs once for each main header; other staves are passed over.
            if (!(staff->flags & Voice::kMainHeader))
                continue;
            ScoreBuilder whole(score, staff, score->shownStart, score->rangeEnd,
                               ScoreBuilder::kFromScoreStart | ScoreBuilder::kFullRebuild);
            EXPECT_TRUE(whole.build()) << "Score Error " << whole.errorCode;
        }
        runRebuildPasses(*score, nullptr, score->shownStart, score->rangeEnd, true);
        layOutChords(*score, nullptr);
        return score->firstStaff;
    }
    // Rests are listed too; a caller tells them apart by the missing kNoteChord flag.
    static std::vector<Chord*> chordsOf(Voice* staff)
    {
        std::vector<Chord*> chords;
        for (El* e = staff->next; e && !e->isListEnd(); e = e->next)
            if (isPlainChord(e))
                chords.push_back(static_cast<Chord*>(e));
        return chords;
    }
    // Gives the first chord or rest starting exactly at the tick, or null when none does.
    static Chord* chordAt(Voice* staff, int32_t tick)
    {
        for (Chord* c : chordsOf(staff))
            if (c->time == tick)
                return c;
        return nullptr;
    }

    static constexpr int16_t kLineWidth = 2320;
    Score* score = nullptr;
    std::unique_ptr<FakeSignatures> signatures;
    // The signatures the bar map is built from; none: numerator/4 throughout.
    std::vector<FakeSignatures::Change> signatureChanges;
};

} // namespace lumetra::test
